#include "WhereReport.h"

#include "platform/DataSetCells.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

// SQLite's dates are ISO texts: read straight when they are, the format
// parser (slow per row) only for anything else.
QDate dateOf(const QString &text)
{
    const auto digit = [&text](int i) {
        const char16_t c = text.at(i).unicode();
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
    };
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        int parts[8];
        bool ok = true;
        for (int i = 0, k = 0; i < 10; ++i)
            if (i != 4 && i != 7)
                ok = ok && (parts[k++] = digit(i)) >= 0;
        if (ok)
            return QDate(parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3], parts[4] * 10 + parts[5],
                         parts[6] * 10 + parts[7]);
    }
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

// A value written into its cell as the column declares it. A number of a
// column with a declared scale of at most six goes in as the exact decimal
// read (PostgreSQL's digits, SQLite's at that scale); any other number (a
// ratio the statement works out) as before.
void write(DataSetCells::RowWriter &out, const QVariant &value, QMetaType::Type type, int scale)
{
    if (value.isNull()) {
        out.null(QMetaType(type));
        return;
    }
    switch (type) {
    case QMetaType::Double:
        if (scale >= 0 && scale <= Decimal::Scale) {
            const QVariant exact = SqlConnection::exactNumber(value, scale);
            if (exact.metaType() == QMetaType::fromType<Decimal>()) {
                out.number(exact.value<Decimal>());
                return;
            }
        }
        out.real(value.toDouble());
        return;
    case QMetaType::Int: out.integer(value.toInt()); return;
    case QMetaType::QDate:
        if (value.typeId() == QMetaType::QDate)
            out.day(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            out.day(value.toDateTime().date());
        else
            out.day(dateOf(value.toString()));
        return;
    default: out.text(value.toString()); return;
    }
}

} // namespace

namespace WhereReport {

void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins)
{
    QStringList select;
    RowSet rows;
    for (const Column &col : columns) {
        select << QStringLiteral("%1 AS %2").arg(QString::fromUtf8(col.expression), QLatin1String(col.name));
        rows.columns << QLatin1String(col.name);
        rows.types << col.type;
    }
    // The whole text the form built: the declared size never cuts it.
    const QString where = c.text(QStringLiteral("@WHERESTING"));
    const QString from = joins.isEmpty()
                             ? view + QLatin1Char(' ') + where
                             : QStringLiteral("(SELECT * FROM %1 %2) %1 %3").arg(view, where, joins);
    // PostgreSQL hands over a NUMERIC's own digits.
    QSqlQuery q = c.connection().prepareExact(QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
                                              + QStringLiteral(" FROM ") + from + QLatin1Char(' ') + orderBy);
    c.connection().execPrepared(q);
    const QList<int> scales = SqlConnection::numericScales(q);
    // Straight into the data set's cells: a month is half a million lines.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(columns.size()));
    DataSetCells::RowWriter out(*rows.cells);
    while (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            write(out, q.value(i), columns[i].type, scales.value(i, SqlConnection::NotNumeric));
        out.endRow();
    }
    c.setResult(rows);
}

} // namespace WhereReport
