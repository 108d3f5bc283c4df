#pragma once

#include "Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <QByteArrayView>
#include <QList>

#include <cmath>
#include <optional>
#include <vector>

// What the libpq paths (kept statements, bulk rows) share.
namespace PgText {

// '?' placeholders (outside quotes) as $1, $2, ...
inline QString numbered(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

// What text() made of a value.
enum class Form {
    Text,       // `out` holds it
    Null,       // a null value, a null text, an invalid date
    Other,      // no fixed form here (other types, a double that is not finite): the caller's choice
};

// A value in PostgreSQL's text form: a Decimal's exact digits, whole
// numbers, a double's shortest exact form, Booleans as 1 and 0, texts as
// UTF-8, dates as ISO and date-times as SqlConnection::toDb() writes them.
inline Form text(const QVariant &value, QByteArray &out)
{
    if (!value.isValid() || value.isNull())
        return Form::Null;
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        out = static_cast<const Decimal *>(value.constData())->toString().toLatin1();
        return Form::Text;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        out = QByteArray::number(value.toLongLong());
        return Form::Text;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        out = QByteArray::number(value.toULongLong());
        return Form::Text;
    case QMetaType::Bool:
        out = value.toBool() ? "1" : "0";
        return Form::Text;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return Form::Other;
        out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return Form::Text;
    }
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        if (text.isNull())
            return Form::Null;
        out = text.toUtf8();
        return Form::Text;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return Form::Null;
        out = date.toString(Qt::ISODate).toLatin1();
        return Form::Text;
    }
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid())
            return Form::Null;
        out = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
        return Form::Text;
    }
    default:
        return Form::Other;
    }
}

// `sql` with its '?' placeholders (outside quotes) as the values'
// literals: COPY runs a query of its own text, with no values bound. A
// null goes as NULL, the rest as a quoted text whose type the statement
// gives its place, as it gives a bound value's. Null when the values are
// not one per placeholder.
inline std::optional<QByteArray> withLiterals(const QString &sql, const QList<std::optional<QByteArray>> &values)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 32);
    qsizetype n = 0;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            if (n >= values.size())
                return std::nullopt;
            const std::optional<QByteArray> &value = values[n++];
            if (!value) {
                out += "NULL";
                continue;
            }
            // E'': the same reading whatever standard_conforming_strings says.
            out += "E'";
            for (const char v : *value) {
                if (v == '\'' || v == '\\')
                    out += v;
                out += v;
            }
            out += '\'';
            continue;
        }
        out += c;
    }
    if (n != values.size())
        return std::nullopt;
    return out;
}

// One row of COPY's text form: fields apart by tabs, the line ending in
// a newline, \N alone a null, and a backslash before a character the
// form would not carry as it is (\t \n \\, octal and hex bytes).
class CopyRow
{
public:
    // Splits `line` and undoes its escapes in place: the fields point into
    // it, valid as long as it is, each ending in a zero byte for the
    // readers of C strings (written over its tab or newline; the byte past
    // a line without one, which libpq's and QByteArray's buffers hold).
    void read(char *line, qsizetype length)
    {
        if (length > 0 && line[length - 1] == '\n')
            --length;
        m_fields.clear();
        char *p = line;
        char *const end = line + length;
        for (;;) {
            char *const start = p;
            while (p < end && *p != '\t' && *p != '\\')
                ++p;
            if (p < end && *p == '\\') {
                if (p == start && p + 1 < end && p[1] == 'N' && (p + 2 == end || p[2] == '\t')) {
                    m_fields.push_back({nullptr, -1});
                    p += 2;
                } else {
                    char *out = p;
                    while (p < end && *p != '\t') {
                        if (*p != '\\' || p + 1 == end) {
                            *out++ = *p++;
                            continue;
                        }
                        p = unescape(p + 1, end, out);
                    }
                    m_fields.push_back({start, int(out - start)});
                    *out = 0;
                }
            } else {
                m_fields.push_back({start, int(p - start)});
            }
            if (p >= end) {
                *p = 0;
                return;
            }
            *p++ = 0;   // the tab
        }
    }

    int size() const { return int(m_fields.size()); }
    bool isNull(int column) const { return m_fields[size_t(column)].length < 0; }
    // The field's bytes; empty for a null.
    QByteArrayView field(int column) const
    {
        const Field &f = m_fields[size_t(column)];
        return f.length < 0 ? QByteArrayView() : QByteArrayView(f.data, f.length);
    }

private:
    struct Field
    {
        const char *data;
        int length;
    };
    std::vector<Field> m_fields;

    static int digit(char c, int base)
    {
        const int d = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
        return d < base ? d : -1;
    }

    // The character after a backslash at `p`, written at `out`; returns
    // what follows it.
    static char *unescape(char *p, char *end, char *&out)
    {
        const char c = *p++;
        switch (c) {
        case 'b': *out++ = '\b'; return p;
        case 'f': *out++ = '\f'; return p;
        case 'n': *out++ = '\n'; return p;
        case 'r': *out++ = '\r'; return p;
        case 't': *out++ = '\t'; return p;
        case 'v': *out++ = '\v'; return p;
        case 'x':
            if (p < end && digit(*p, 16) >= 0) {
                int value = digit(*p++, 16);
                if (p < end && digit(*p, 16) >= 0)
                    value = value * 16 + digit(*p++, 16);
                *out++ = char(value);
                return p;
            }
            break;
        default:
            if (digit(c, 8) >= 0) {
                int value = digit(c, 8);
                for (int more = 0; more < 2 && p < end && digit(*p, 8) >= 0; ++more)
                    value = value * 8 + digit(*p++, 8);
                *out++ = char(value);
                return p;
            }
        }
        *out++ = c;
        return p;
    }
};

} // namespace PgText
