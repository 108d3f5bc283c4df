/*
 * Checks and converts values against the declared types of a table's columns. TableColumns::read()
 * asks the database for the declarations, and ruleOf() boils each down to a kind with its limits,
 * kept under the column's lower-case name. A value then goes through refusal(), which gives a
 * message for the user or an empty text when it fits, and after that through stored(), which gives
 * the form to write. That order matters, because stored() does not report a failed conversion.
 */
#include "ColumnRules.h"

#include "DataSet.h"
#include "Decimal.h"
#include "SqlConnection.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace {

// A text of blanks counts as empty, just as a null does; refusal() and stored() both rest on this.
bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 is shown as 0.3, not
// 0.30000000000000004.
QString shown(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

double magnitude(const QVariant &number)
{
    if (number.metaType() == QMetaType::fromType<Decimal>())
        return std::fabs(number.value<Decimal>().toDouble());
    return std::fabs(number.toDouble());
}

// Unknown stands for the kinds that need no conversion; stored() hands their values back
// unchanged.
FieldType fieldType(ColumnRule::Kind kind)
{
    switch (kind) {
    case ColumnRule::Kind::Number:
        return FieldType::Float;
    case ColumnRule::Kind::Whole:
        return FieldType::Integer;
    case ColumnRule::Kind::Date:
        return FieldType::DateTime;
    default:
        return FieldType::Unknown;
    }
}

// A column's rule from its declared type: "VARCHAR(50)", "NUMERIC(18,4)",
// "INTEGER", "TIMESTAMP" (SQLite), or PostgreSQL's catalogue names.
ColumnRule ruleOf(const QString &declared, int length, int precision, int scale)
{
    static const QRegularExpression sized(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QString type = declared.trimmed().toUpper();
    const QRegularExpressionMatch m = sized.match(type);
    if (m.hasMatch()) {
        // Figures passed in by the caller win; those in the type's text fill in what is not given.
        // NUMERIC(18,4) without figures gives precision 18 and scale 4, NUMERIC(10) a scale of 0.
        if (length <= 0)
            length = m.captured(1).toInt();
        if (precision <= 0) {
            precision = m.captured(1).toInt();
            scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        }
    }
    ColumnRule r;
    if (type.contains(QLatin1String("CHAR")) || type.startsWith(QLatin1String("TEXT"))) {
        r.kind = ColumnRule::Kind::Text;
        // A length of 0 means no limit, which refusal() tests for.
        r.length = type.startsWith(QLatin1String("TEXT")) ? 0 : std::max(0, length);
    } else if (type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("DECIMAL"))) {
        r.kind = ColumnRule::Kind::Number;
        if (precision > 0) {
            // What counts is the places before the decimal point: NUMERIC(18,4) leaves 14. A scale
            // of -1, meaning not given, is taken as 0.
            r.digits = precision - std::max(0, scale);
            r.scale = std::max(0, scale);
        }
    } else if (type.startsWith(QLatin1String("REAL")) || type.startsWith(QLatin1String("FLOAT"))
               || type.startsWith(QLatin1String("DOUBLE"))) {
        r.kind = ColumnRule::Kind::Number;
    } else if (type.startsWith(QLatin1String("SMALLINT"))) {
        r.kind = ColumnRule::Kind::Whole;
        // For whole numbers digits holds the width in bits, not decimal places; refusal() picks
        // its limit by it.
        r.digits = 16;
    } else if (type.startsWith(QLatin1String("BIGINT"))) {
        r.kind = ColumnRule::Kind::Whole;
        r.digits = 64;
    } else if (type.startsWith(QLatin1String("INT"))) {
        r.kind = ColumnRule::Kind::Whole;
        r.digits = 32;
    } else if (type.startsWith(QLatin1String("DATE")) || type.startsWith(QLatin1String("TIMESTAMP"))) {
        r.kind = ColumnRule::Kind::Date;
    }
    return r;
}

} // namespace

// An empty value passes for all kinds; whether the column may be null is not decided here.
QString ColumnRule::refusal(const QVariant &value) const
{
    if (isEmpty(value))
        return {};
    switch (kind) {
    case Kind::Text: {
        // Counts UTF-16 units of the text as given, outer blanks included, so a character beyond
        // the basic plane counts as two.
        const qsizetype n = value.toString().size();
        if (length > 0 && n > length)
            return QStringLiteral("最多只能输入%1个字符，现在有%2个字符").arg(length).arg(n);
        return {};
    }
    case Kind::Number: {
        QVariant number;
        if (!ConvertToFieldType(FieldType::Float, value, &number))
            return QStringLiteral("“%1”不是有效的数字").arg(shown(value));
        // With 4 places before the point the bound is 10000: 9999.99 passes, 10000 and -10000 are
        // refused.
        if (digits > 0 && magnitude(number) >= std::pow(10.0, digits))
            return QStringLiteral("“%1”超出范围，整数部分最多%2位").arg(shown(value)).arg(digits);
        return {};
    }
    case Kind::Whole: {
        // A whole number, as the forms read it.
        QVariant number;
        if (!ConvertToFieldType(FieldType::Float, value, &number))
            return QStringLiteral("“%1”不是有效的整数").arg(shown(value));
        const double v = number.metaType() == QMetaType::fromType<Decimal>() ? number.value<Decimal>().toDouble()
                                                                             : number.toDouble();
        // The bounds apply to both signs, so -32768 is refused for 16 bits as 32768 is. The 64-bit
        // bound lies a little below 2^63, where doubles are too coarse to tell neighbouring whole
        // numbers apart. Other widths get the 32-bit bound.
        const double limit = digits == 16 ? 32768.0 : digits == 64 ? 9.2e18 : 2147483648.0;
        if (std::fabs(v) >= limit)
            return QStringLiteral("“%1”超出范围").arg(shown(value));
        return {};
    }
    case Kind::Date: {
        QVariant date;
        if (!ConvertToFieldType(FieldType::DateTime, value, &date))
            return QStringLiteral("“%1”不是有效的日期，日期应写成YYYY-MM-DD").arg(shown(value));
        return {};
    }
    case Kind::Other:
        return {};
    }
    return {};
}

QVariant ColumnRule::stored(const QVariant &value) const
{
    // Blank text stays as typed in a text column; in a column of another kind it becomes null.
    if (isEmpty(value))
        return kind == Kind::Text && value.isValid() && !value.isNull() ? value : QVariant();
    const FieldType type = fieldType(kind);
    if (type == FieldType::Unknown)
        return value;
    QVariant out;
    ConvertToFieldType(type, value, &out);
    if (kind == Kind::Date && value.typeId() == QMetaType::QString) {
        // A day without a time is kept as the day.
        const QString text = value.toString().trimmed();
        // Ten characters are the length of a plain day: "2026-03-12" is stored as a date,
        // "2026-03-12 08:30" keeps its time.
        if (text.size() <= 10)
            return out.toDateTime().date();
    }
    return out;
}

TableColumns TableColumns::read(SqlConnection &connection, const QString &table)
{
    TableColumns out;
    if (connection.isSQLite()) {
        QSqlQuery info = connection.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        // table_info gives the name in column 1 and the declared type in column 2. SQLite keeps
        // sizes within the type's text, so 0, 0 and -1 tell ruleOf() to look there.
        while (info.next())
            out.m_rules.insert(info.value(1).toString().toLower(), ruleOf(info.value(2).toString(), 0, 0, -1));
    } else {
        // PostgreSQL folds unquoted names to lower case, hence the lowered table name. A table not
        // found gives no rows, and so no rules.
        QSqlQuery info = connection.exec(
            QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale "
                           "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = ?"),
            {table.toLower()});
        while (info.next()) {
            QString type = info.value(1).toString();
            if (type.startsWith(QLatin1String("double")))
                type = QStringLiteral("DOUBLE");
            else if (type.startsWith(QLatin1String("character")))
                type = QStringLiteral("VARCHAR");
            // The precision is passed on for numeric alone, since for integer and floating types
            // the catalogue counts it in bits.
            out.m_rules.insert(info.value(0).toString().toLower(),
                               ruleOf(type, info.value(2).isNull() ? 0 : info.value(2).toInt(),
                                      type == QLatin1String("numeric") && !info.value(3).isNull() ? info.value(3).toInt() : 0,
                                      info.value(4).isNull() ? -1 : info.value(4).toInt()));
        }
    }
    return out;
}

// Null when the table has no such column. The pointer leads into this object's own rules, so it
// must not outlive the object.
const ColumnRule *TableColumns::rule(const QString &column) const
{
    const auto it = m_rules.constFind(column.toLower());
    return it == m_rules.constEnd() ? nullptr : &*it;
}
