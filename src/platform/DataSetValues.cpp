#include "DataSetValues.h"

#include "ColumnRules.h"
#include "MetaTypes.h"
#include "Money.h"
#include "MoneyText.h"

#include <algorithm>
#include <cmath>

namespace DataSetValues {

double roundCurrency(double v)
{
    return Money::roundLedger(Decimal::fromDouble(v)).toDouble();
}

bool parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed().toLower();
    *ok = true;
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t")
        || t == QLatin1String("y") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f")
        || t == QLatin1String("n") || t == QLatin1String("no"))
        return false;
    *ok = false;
    return false;
}

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// A number exactly, when the value is a Decimal or a plain decimal text of
// at most six decimals; other values are left to double.
std::optional<Decimal> exactNumber(const QVariant &in)
{
    if (isDecimal(in))
        return in.value<Decimal>();
    if (in.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = in.toString().trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > Decimal::Scale)
        return std::nullopt;
    for (QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    try {
        return Decimal::parse(text);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

// Converts a value to the given field type. Returns false when a non-empty
// value cannot be read as that type. Empty text counts as null for every
// type but String. `exact` keeps a number that is a Decimal (or a decimal
// text) as a Decimal: the form rows store; without it numbers are doubles,
// the form value() hands out.
bool toFieldType(FieldType type, int size, const QVariant &in, QVariant *out, bool exact)
{
    if (isBlank(in)) {
        *out = QVariant();
        return true;
    }
    const bool isText = in.typeId() == QMetaType::QString;
    if (type != FieldType::String && type != FieldType::Unknown && isText && in.toString().trimmed().isEmpty()) {
        *out = QVariant();
        return true;
    }
    bool ok = true;
    switch (type) {
    case FieldType::Unknown:
        *out = in;
        return true;
    case FieldType::String: {
        // Text that fits is kept as it is: no copy of its characters.
        if (isText && (size <= 0 || static_cast<const QString *>(in.constData())->size() <= size)) {
            *out = in;
            return true;
        }
        QString s;
        if (in.typeId() == QMetaType::QDate)
            s = in.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (in.typeId() == QMetaType::QDateTime)
            s = in.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else
            s = in.toString();
        if (size > 0 && s.size() > size)
            s.truncate(size);
        *out = s;
        return true;
    }
    case FieldType::Integer: {
        qlonglong v = 0;
        if (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float)
            v = qRound64(in.toDouble());
        else if (in.typeId() == QMetaType::Bool)
            v = in.toBool() ? 1 : 0;
        else if (isText) {
            const QString t = in.toString().trimmed();
            v = t.toLongLong(&ok);
            if (!ok) {
                const double dv = t.toDouble(&ok);
                ok = ok && std::isfinite(dv) && std::fabs(dv) < 9.2e18;
                v = ok ? qRound64(dv) : 0;
            }
        } else
            v = in.toLongLong(&ok);
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (exact) {
            if (const auto d = exactNumber(in)) {
                *out = QVariant::fromValue(type == FieldType::Currency ? Money::roundLedger(*d) : *d);
                return true;
            }
        }
        // A Decimal's double without the converter registry's look-up.
        double v = isText ? in.toString().trimmed().toDouble(&ok)
                   : isDecimal(in) ? static_cast<const Decimal *>(in.constData())->toDouble()
                                   : in.toDouble(&ok);
        // A number box takes amounts only: no inf or nan.
        ok = ok && std::isfinite(v);
        if (ok && type == FieldType::Currency)
            v = roundCurrency(v);
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    case FieldType::Date: {
        QDate d;
        if (in.typeId() == QMetaType::QDate)
            d = in.toDate();
        else if (in.typeId() == QMetaType::QDateTime)
            d = in.toDateTime().date();
        else
            d = parseDateTime(in.toString()).date();
        *out = d.isValid() ? QVariant(d) : QVariant();
        return d.isValid();
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (in.typeId() == QMetaType::QDateTime)
            dt = in.toDateTime();
        else if (in.typeId() == QMetaType::QDate)
            dt = in.toDate().startOfDay();
        else
            dt = parseDateTime(in.toString());
        *out = dt.isValid() ? QVariant(dt) : QVariant();
        return dt.isValid();
    }
    case FieldType::Boolean: {
        bool v = false;
        if (isText)
            v = parseBool(in.toString(), &ok);
        else
            v = in.toBool();
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    }
    return false;
}



// The form a row stores: numbers that are Decimals stay exact, and a
// number of a NUMERIC column is rounded to the column's scale, so that
// SQLite stores what PostgreSQL would (and by the amounts' rule).
QVariant storedForm(const Field *field, const QVariant &value)
{
    // The usual cells of a report as they stand: an exact number, or a
    // finite double, of a number column without a scale.
    if (field->dataType() == FieldType::Float && field->scale() < 0
        && (isDecimal(value)
            || (value.typeId() == QMetaType::Double && std::isfinite(*static_cast<const double *>(value.constData())))))
        return value;
    // A number of a column of up to six decimals, exact, whole or a finite
    // double (a look-up list's figures, its nulls taken as 0): the decimal
    // it stands for rounded to them, as below, without the conversions
    // between. Every whole number of the decimal's range is a double too.
    if (field->dataType() == FieldType::Float && field->scale() >= 0 && field->scale() <= Decimal::Scale) {
        static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
        const int type = value.typeId();
        const bool exact = isDecimal(value);
        if (exact && static_cast<const Decimal *>(value.constData())->units() % step[field->scale()] == 0)
            return value;
        const void *data = value.constData();
        if (exact || type == QMetaType::Int || type == QMetaType::LongLong
            || (type == QMetaType::Double && std::isfinite(*static_cast<const double *>(data)))) {
            try {
                const Decimal d = exact                        ? *static_cast<const Decimal *>(data)
                                  : type == QMetaType::Int      ? Decimal::fromWhole(*static_cast<const int *>(data))
                                  : type == QMetaType::LongLong ? Decimal::fromWhole(*static_cast<const qlonglong *>(data))
                                                                : Decimal::fromDouble(*static_cast<const double *>(data));
                return QVariant::fromValue(d.units() % step[field->scale()] == 0 ? d : Money::round(d, field->scale()));
            } catch (const Exception &) {
                // beyond the decimal's range: as below
            }
        }
    }
    QVariant out;
    toFieldType(field->dataType(), field->size(), value, &out, true);
    const FieldType type = field->dataType();
    if (field->scale() < 0 || isBlank(out) || (type != FieldType::Float && type != FieldType::Currency))
        return out;
    try {
        const Decimal d = isDecimal(out) ? out.value<Decimal>() : Decimal::fromDouble(out.toDouble());
        return QVariant::fromValue(Money::round(d, field->scale()));
    } catch (const Exception &) {
        return out;     // beyond the decimal's range: left to the database
    }
}

// A number's text: exact for a Decimal; a double as the decimal of at most
// six places it stands for when it is that within 1e-9 (what binary
// arithmetic leaves: 1.0000000002 is 1), else to fifteen digits.
QString numberText(const QVariant &v)
{
    if (isDecimal(v))
        return v.value<Decimal>().toString();
    const double x = v.toDouble();
    if (std::isfinite(x) && std::fabs(x) < 9e12) {
        const Decimal d = Decimal::fromDouble(x);
        if (std::fabs(d.toDouble() - x) <= 1e-9 * std::max(1.0, std::fabs(x)))
            return d.toString();
    }
    return QString::number(x, 'g', 15);
}


FieldType typeFromMeta(int metaType)
{
    if (metaType == qMetaTypeId<Decimal>())
        return FieldType::Float;
    if (isWholeNumberType(metaType))
        return FieldType::Integer;
    switch (metaType) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QString:
        return FieldType::String;
    default:
        return FieldType::Unknown;
    }
}

// Display masks ("0.00", "#,##0.00", "##,###.00;-##,###.00;#") are written
// by Money::text. A double is taken as the decimal it stands for (its own
// rounding would write 136463.555 as 136463.55); one beyond any column is
// written as zero, as before.
QString formatNumber(const QVariant &number, const QString &mask)
{
    if (isDecimal(number))
        return Money::text(number.value<Decimal>(), mask);
    const double value = number.toDouble();
    WideDecimal wide;
    if (std::isfinite(value) && std::fabs(value) < 1e18)
        wide = WideDecimal::fromDouble(value);
    return Money::text(wide, mask);
}

// Delphi date masks use m for month and n for minutes.
QString qtDateMask(const QString &mask)
{
    QString out = mask;
    for (QChar &c : out) {
        if (c == QLatin1Char('m'))
            c = QLatin1Char('M');
        else if (c == QLatin1Char('n'))
            c = QLatin1Char('m');
    }
    return out;
}

// What a calculated field keeps of a value written to it.
QVariant calculatedForm(const Field *field, const QVariant &value)
{
    // Text that fits and a finite number of a column without a scale are
    // stored as they come, as storedForm() would: reports fill these
    // for every row.
    const int typeId = value.typeId();
    const FieldType type = field->dataType();
    if (!value.isNull()
        && ((type == FieldType::String && typeId == QMetaType::QString
             && (field->size() <= 0 || static_cast<const QString *>(value.constData())->size() <= field->size()))
            || (type == FieldType::Float && typeId == QMetaType::Double && field->scale() < 0
                && std::isfinite(*static_cast<const double *>(value.constData())))))
        return value;
    return storedForm(field, value);
}

} // namespace DataSetValues

bool ConvertToFieldType(FieldType type, const QVariant &in, QVariant *out)
{
    return DataSetValues::toFieldType(type, 0, in, out, true);
}
