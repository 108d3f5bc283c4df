#include "Money.h"

#include "Exceptions.h"

#include <limits>

namespace Money {

namespace {

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

[[noreturn]] void outOfRange(const WideDecimal &value)
{
    throw Exception(QStringLiteral("数值超出可处理的范围：%1").arg(value.toString()));
}

// The rule on value × 10^-decimals, as a 128-bit integer.
__int128 roundScaled(__int128 value, int decimals)
{
    if (decimals <= 0)
        return value;
    const __int128 unit = pow10(decimals);
    const __int128 whole = value / unit;           // toward zero
    const __int128 fraction = value % unit;        // sign of value
    return fraction * 2 >= unit ? whole + 1 : whole;
}

} // namespace

qint64 roundHalfUp(const WideDecimal &value)
{
    const __int128 r = roundScaled(value.scaled(), value.decimals());
    if (r > std::numeric_limits<qint64>::max() || r < std::numeric_limits<qint64>::min())
        outOfRange(value);
    return qint64(r);
}

Decimal round(const WideDecimal &value, int decimals)
{
    decimals = std::clamp(decimals, 0, Decimal::Scale);
    const WideDecimal shifted = value.shifted(decimals);
    const __int128 units = roundScaled(shifted.scaled(), shifted.decimals()) * pow10(Decimal::Scale - decimals);
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        outOfRange(value);
    return Decimal::fromUnits(qint64(units));
}

QString footerText(const Decimal &value, int decimals)
{
    constexpr int Significant = 10;
    const qint64 whole = value.abs().units() / Decimal::One;
    const int wholeDigits = whole == 0 ? 0 : int(QString::number(whole).size());
    Decimal shown = value;
    if (wholeDigits > Significant) {
        const int power = wholeDigits - Significant;
        shown = Decimal::fromWhole(roundHalfUp(WideDecimal(value).shifted(-power))) ;
        for (int i = 0; i < power; ++i)
            shown = Decimal::fromUnits(shown.units() * 10);
    } else if (wholeDigits > Significant - Decimal::Scale) {
        shown = round(value, Significant - wholeDigits);
    }
    QString text = shown.toString(decimals);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    for (qsizetype at = point - 3; at > 0; at -= 3)
        text.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + text : text;
}

namespace {

// Place names from the lowest place (分) up: 19 places of fen.
const QString kUnits = QStringLiteral("分角圆拾佰仟万拾佰仟亿拾佰仟万拾佰仟万");
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QChar kZero = kDigits.at(0);

bool isGroupUnit(QChar unit)
{
    return unit == QChar(u'圆') || unit == QChar(u'亿') || unit == QChar(u'万');
}

// Numeral + place name for every digit of the fen, then the zeros folded:
// a run of zeros leaves one 零, and a group's place name is never dropped.
QString spellFen(qint64 fen)
{
    const QString digits = QString::number(fen);
    const int n = int(digits.size());
    QString r;
    for (int i = 0; i < n; ++i) {
        const QChar numeral = kDigits.at(digits.at(i).digitValue());
        const QChar unit = kUnits.at(n - 1 - i);
        if (numeral != kZero) {
            r += numeral;
            r += unit;
        } else if (i == 0) {
            continue;                   // only for zero fen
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

QString inCapitals(const WideDecimal &amount)
{
    const WideDecimal magnitude = amount.isNegative() ? -amount : amount;
    const qint64 fen = roundHalfUp(magnitude.shifted(Cents));
    if (QString::number(fen).size() > kUnits.size())
        outOfRange(amount);
    QString text = spellFen(fen);
    if (amount.isNegative())
        text.prepend(QChar(u'负'));

    // A hundred-million group followed by an empty ten-thousand group.
    const int at = int(text.indexOf(QStringLiteral("亿万")));
    if (at >= 0)
        text.remove(at + 1, 1);
    return text;
}

} // namespace Money
