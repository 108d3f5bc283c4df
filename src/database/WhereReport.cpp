#include "WhereReport.h"

#include "platform/BulkRead.h"
#include "platform/DataSetCells.h"
#include "platform/Exceptions.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <optional>
#include <utility>

namespace {

// The rows of a statement, each written by its writer, a part at a time.
// Read in parts on PostgreSQL, they come through a cursor of the server:
// planned to start soon, and the connection free between parts.
class QueryRows : public RowStream
{
public:
    QueryRows(SqlConnection &connection, const QString &sql, QList<QMetaType::Type> types, WhereReport::WriteRow row,
              bool inParts)
        : m_connection(&connection), m_types(std::move(types)), m_row(std::move(row))
    {
        if (inParts && connection.isPostgres()) {
            m_cursor = connection.declareCursor(sql, {});
            return;
        }
        m_query = connection.prepareExact(sql);
        connection.execPrepared(m_query);
    }
    ~QueryRows() override { finish(); }

    bool more(DataSetCells &cells, int most) override
    {
        if (m_end)
            return false;
        const int before = cells.rowCount();
        try {
            DataSetCells::RowWriter out(cells);
            if (!m_cursor.isEmpty()) {
                if (most == 0)
                    return true;
                m_query = m_connection->fetchCursor(m_cursor, most);
                int read = 0;
                for (; m_query.next(); ++read) {
                    m_row(m_query, out);
                    out.endRow();
                }
                const QSqlError error = m_query.lastError();
                if (error.isValid())
                    SqlConnection::raise(error, m_query.lastQuery());
                SqlConnection::release(m_query);
                if (most >= 0 && read >= most)
                    return true;
                finish();
                return false;
            }
            for (int read = 0; most < 0 || read < most; ++read) {
                if (!m_query.next()) {
                    const QSqlError error = m_query.lastError();
                    finish();
                    if (error.isValid())
                        SqlConnection::raise(error, m_query.lastQuery());
                    return false;
                }
                m_row(m_query, out);
                out.endRow();
            }
        } catch (...) {
            while (cells.rowCount() > before)
                cells.removeRow(cells.rowCount() - 1);
            finish();
            throw;
        }
        return true;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_types; }
    SqlConnection *connection() const override { return m_connection; }

private:
    void finish()
    {
        if (m_end)
            return;
        m_end = true;
        if (!m_cursor.isEmpty()) {
            // A part still on its way is stopped as the cursor closes.
            m_connection->closeCursor(std::exchange(m_cursor, QByteArray()));
            m_query = QSqlQuery();
            return;
        }
        try {
            SqlConnection::release(m_query);
        } catch (...) {
        }
    }

    SqlConnection *m_connection;
    QSqlQuery m_query;
    QByteArray m_cursor;
    QList<QMetaType::Type> m_types;
    WhereReport::WriteRow m_row;
    bool m_end = false;
};

} // namespace

namespace WhereReport {

void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins, const QString &wholeView)
{
    QStringList select;
    RowSet rows;
    for (const Column &col : columns) {
        select << QStringLiteral("%1 AS %2").arg(QString::fromUtf8(col.expression), QLatin1String(col.name));
        if (col.sortOnly)
            continue;
        rows.columns << QLatin1String(col.name);
        rows.types << col.type;
    }
    // The whole text the form built: the declared size never cuts it.
    const QString where = c.text(QStringLiteral("@WHERESTING"));
    const auto over = [&](const QString &lines) {
        const QString from = joins.isEmpty()
                                 ? lines + QLatin1Char(' ') + where
                                 : QStringLiteral("(SELECT * FROM %1 %2) %3 %4")
                                       .arg(lines, where, lines.section(QLatin1Char(' '), -1), joins);
        return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from
               + QLatin1Char(' ') + orderBy;
    };
    const QString sql = over(view);
    const QString whole = wholeView.isEmpty() || wholeView == view ? QString() : over(wholeView);
    // Each value written as declared, as a list read in parts is read:
    // PostgreSQL's parts through a cursor of the server, SQLite's rows,
    // in parts or whole, straight from its statement.
    const int first = c.firstRows();
    const bool postgres = c.connection().isPostgres();
    if (first > 0 || !postgres) {
        if (SqlConnection *reader = first > 0 ? c.connection().readingConnection() : &c.connection()) {
            std::shared_ptr<BulkCursor> rest;
            RowSet read;
            try {
                rest = std::make_shared<BulkCursor>(*reader, sql, QVariantList(), whole, rows.types);
                read = rest->first(first > 0 ? first : std::numeric_limits<int>::max(), 0);
            } catch (const Exception &) {
                // What that connection cannot run is read here, whole (and
                // what none can, raised there).
                rest.reset();
            }
            if (rest) {
                rows.cells = std::move(read.cells);
                if (!rest->atEnd())
                    rows.rest = std::move(rest);
                c.setResult(std::move(rows));
                return;
            }
        }
    }
    const int shown = int(rows.columns.size());
    std::optional<QList<int>> scales;
    answer(
        c, std::move(rows), sql,
        [shown, columns, scales](const QSqlQuery &q, DataSetCells::RowWriter &out) mutable {
            if (!scales)
                scales = SqlConnection::numericScales(q);
            for (int i = 0; i < shown; ++i)
                BulkRead::writeAs(out, q.value(i), columns[i].type, scales->value(i, SqlConnection::NotNumeric));
        });
}

void answer(ProcedureContext &c, RowSet rows, const QString &sql, WriteRow row)
{
    // Straight into the data set's cells: a month is half a million lines.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    // A caller that takes the rows in parts gets the first at once and the
    // rest read behind them, on a connection of their own: the statement
    // stays open until its end is read.
    if (const int first = c.firstRows(); first > 0) {
        if (SqlConnection *reader = c.connection().readingConnection()) {
            std::shared_ptr<QueryRows> rest;
            try {
                rest = std::make_shared<QueryRows>(*reader, sql, rows.types, row, true);
            } catch (const Exception &) {
                // What that connection cannot run is read here, whole.
            }
            if (rest) {
                if (rest->more(*rows.cells, first))
                    rows.rest = std::move(rest);
                c.setResult(std::move(rows));
                return;
            }
        }
    }
    QueryRows all(c.connection(), sql, rows.types, std::move(row), false);
    all.more(*rows.cells, -1);
    c.setResult(std::move(rows));
}

PartnerName::PartnerName(const ProcedureContext &c, const QString &view, const QString &flag, const QString &id,
                         const QString &flaggedTable, const QString &usualTable)
{
    const QString flagged = QStringLiteral("COALESCE(%1.%2, 0) = 1").arg(view, flag);
    const auto alias = [](const QString &table) { return QLatin1Char('p') + table.left(1).toLower(); };
    const QString f = alias(flaggedTable);
    const QString u = alias(usualTable);
    if (c.connection().isPostgres()) {
        expression = QStringLiteral("CASE WHEN %1 THEN %2.NAME ELSE %3.NAME END").arg(flagged, f, u).toUtf8();
        joins = QStringLiteral("LEFT JOIN %1 %2 ON %3 AND %2.%1ID = %4.%5 "
                               "LEFT JOIN %6 %7 ON COALESCE(%4.%8, 0) <> 1 AND %7.%6ID = %4.%5")
                    .arg(flaggedTable, f, flagged, view, id, usualTable, u, flag);
    } else {
        const QString name = QStringLiteral("(SELECT %2.NAME FROM %1 %2 WHERE %2.%1ID = %3.%4)");
        expression = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                         .arg(flagged, name.arg(flaggedTable, f, view, id), name.arg(usualTable, u, view, id))
                         .toUtf8();
    }
}

} // namespace WhereReport
