#include "syspublic.h"

#include "platform/DataSet.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <limits>

qint64 RoundHalfUp(double x)
{
    // 2^63 is exactly representable; anything at or beyond it cannot be cut
    // to a 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    if (!(std::fabs(x) < limit))
        throw Exception(QStringLiteral("数值超出可处理的范围：%1").arg(x, 0, 'g', 17));
    const double whole = std::trunc(x);
    const qint64 result = qint64(whole);
    return x - whole >= 0.5 ? result + 1 : result;
}

double SumDataSetField(DataSet *dataSet, const QString &fieldName)
{
    if (!dataSet || !dataSet->isActive())
        return 0;
    if (dataSet->isEditing())
        dataSet->post();

    dataSet->disableControls();
    const DataSet::Bookmark mark = dataSet->bookmark();
    const auto restore = [&] {
        if (dataSet->bookmarkValid(mark))
            dataSet->gotoBookmark(mark);
        dataSet->enableControls();
    };

    double sum = 0;
    try {
        const Field *field = dataSet->fieldByName(fieldName);
        for (dataSet->first(); !dataSet->eof(); dataSet->next())
            sum += field->asFloat();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return sum;
}

double SumDataSetFieldRounded(DataSet *dataSet, const QString &fieldName)
{
    return RoundHalfUp(SumDataSetField(dataSet, fieldName) * 10000) / 10000.0;
}

double SumAmtField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("Amt")); }
double SumTaxJinField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("taxjin")); }
double SumQuantityField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("QUANTITY")); }
double SumTaxAmtField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("TAXAMT")); }
double SumUnitQtyField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("UNITQTY")); }

namespace {

// Place names from the lowest place (分) up: 19 places of cents.
const QString kUnits = QStringLiteral("分角圆拾佰仟万拾佰仟亿拾佰仟万拾佰仟万");
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QChar kZero = kDigits.at(0);

bool isGroupUnit(QChar unit)
{
    return unit == QChar(u'圆') || unit == QChar(u'亿') || unit == QChar(u'万');
}

// Numeral + place name for every digit of the cents, then the zeros folded:
// a run of zeros leaves one 零, and a group's place name is never dropped.
QString spellCents(qint64 cents)
{
    const QString digits = QString::number(cents);
    const int n = int(digits.size());
    QString r;
    for (int i = 0; i < n; ++i) {
        const QChar numeral = kDigits.at(digits.at(i).digitValue());
        const QChar unit = kUnits.at(n - 1 - i);
        if (numeral != kZero) {
            r += numeral;
            r += unit;
        } else if (i == 0) {
            continue;                   // only for zero cents
        } else if (isGroupUnit(unit)) {
            if (r.endsWith(kZero))
                r.back() = unit;
            else
                r += unit;
        } else if (!r.endsWith(kZero)) {
            r += kZero;
        }
    }

    if (r.endsWith(QStringLiteral("圆零")))
        r.replace(r.size() - 2, 2, QStringLiteral("圆整"));
    else if (r.endsWith(QStringLiteral("角零")))
        r.replace(r.size() - 2, 2, QStringLiteral("角整"));
    else if (r.endsWith(kZero))
        r.back() = QChar(u'整');
    else if (r.isEmpty())
        r = QStringLiteral("零圆整");
    return r;
}

} // namespace

QString MoneyToChinese(double amount)
{
    // The product at extended precision, rounded to double before rounding
    // to cents, so that 0.005 gives one fen.
    const double product = double(static_cast<long double>(std::fabs(amount)) * 100.0L);
    QString text = spellCents(RoundHalfUp(product));
    if (amount < 0)
        text.prepend(QChar(u'负'));

    // A hundred-million group followed by an empty ten-thousand group.
    const int at = int(text.indexOf(QStringLiteral("亿万")));
    if (at >= 0)
        text.remove(at + 1, 1);
    return text;
}
