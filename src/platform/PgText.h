#pragma once

#include "Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <cmath>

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

} // namespace PgText
