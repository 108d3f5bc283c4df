#include "WhereReport.h"

#include "platform/BulkRead.h"
#include "platform/DataSetCells.h"
#include "platform/Exceptions.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <optional>
#include <unordered_map>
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

// The partners' names of rows read with their marked keys (PartnerName on
// SQLite), written over the keys: each key's name read once, those a part
// brings that were not read before a few hundred to a look-up.
class PartnerNames
{
public:
    PartnerNames(SqlConnection &connection, int column, const WhereReport::PartnerName &partner)
        : m_connection(&connection), m_column(column), m_tables{partner.usualTable, partner.flaggedTable}
    {
    }

    // The rows from `from` on.
    void fill(DataSetCells &cells, int from)
    {
        const int rows = cells.rowCount();
        if (from >= rows)
            return;
        constexpr quint32 None = std::numeric_limits<quint32>::max();
        // A key kept as its bytes (keys each their own) has no place: its
        // text is read from the cell.
        constexpr quint32 Own = None - 1;
        std::vector<quint32> places(size_t(rows - from), None);
        QStringList missing;
        const auto want = [&](const QString &key) {
            if (!m_byKey.contains(key)) {
                m_byKey.insert(key, -1);
                missing << key;
            }
        };
        QString own;
        for (int r = from; r < rows; ++r) {
            if (cells.ownText(r, m_column, &own)) {
                places[size_t(r - from)] = Own;
                want(own);
                continue;
            }
            quint32 place;
            if (!cells.textIndex(r, m_column, &place))
                continue;       // a null key: a null name, as it stands
            places[size_t(r - from)] = place;
            if (!m_byPlace.count(place))
                want(*cells.text(r, m_column));
        }
        lookUp(missing);
        std::vector<int> which(places.size(), -1);
        for (size_t i = 0; i < places.size(); ++i) {
            if (places[i] == None)
                continue;
            if (places[i] == Own) {
                cells.ownText(from + int(i), m_column, &own);
                which[i] = m_byKey.value(own);
                continue;
            }
            auto found = m_byPlace.find(places[i]);
            if (found == m_byPlace.end())
                found = m_byPlace.emplace(places[i], m_byKey.value(*cells.text(from + int(i), m_column))).first;
            which[i] = found->second;
        }
        cells.setListed(m_column, from, m_names, which);
    }

private:
    // The names of the marked keys, a null text for a key of no partner.
    void lookUp(const QStringList &marked)
    {
        if (marked.isEmpty())
            return;
        const int none = int(m_names.size());
        m_names.append(QVariant(QMetaType::fromType<QString>()));
        for (int flag = 0; flag < 2; ++flag) {
            QStringList keys;
            for (const QString &key : marked)
                if (key.startsWith(QLatin1Char(flag ? '1' : '0')))
                    keys << key.mid(1);
            const QString &table = m_tables[flag];
            for (qsizetype at = 0; at < keys.size(); at += kMostKeys) {
                const QStringList some = keys.mid(at, kMostKeys);
                QVariantList values;
                for (const QString &key : some)
                    values << key;
                QStringList marks;
                marks.fill(QStringLiteral("?"), some.size());
                QSqlQuery q = m_connection->exec(QStringLiteral("SELECT %1ID, NAME FROM %1 WHERE %1ID IN (%2)")
                                                     .arg(table, marks.join(QLatin1Char(','))),
                                                 values);
                while (q.next()) {
                    const QVariant name = q.value(1);
                    // As BulkRead::writeAs() writes a text column's value.
                    m_byKey.insert(QLatin1Char(flag ? '1' : '0') + q.value(0).toString(), int(m_names.size()));
                    m_names.append(name.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(name.toString()));
                }
                SqlConnection::release(q);
            }
        }
        for (const QString &key : marked)
            if (m_byKey.value(key) < 0)
                m_byKey.insert(key, none);
    }

    static constexpr qsizetype kMostKeys = 500;
    SqlConnection *m_connection;
    int m_column;
    QString m_tables[2];
    QList<QVariant> m_names;
    QHash<QString, int> m_byKey;
    std::unordered_map<quint32, int> m_byPlace;
};

// A procedure's rows read on behind its first, each part's partner names
// written as it comes.
class NamedRows : public RowStream
{
public:
    NamedRows(std::shared_ptr<RowStream> rows, std::shared_ptr<PartnerNames> names)
        : m_rows(std::move(rows)), m_names(std::move(names))
    {
    }
    bool more(DataSetCells &cells, int most) override
    {
        const int from = cells.rowCount();
        const bool left = m_rows->more(cells, most);
        m_names->fill(cells, from);
        return left;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_rows->shownTypes(); }
    SqlConnection *connection() const override { return m_rows->connection(); }

private:
    std::shared_ptr<RowStream> m_rows;
    std::shared_ptr<PartnerNames> m_names;
};

} // namespace

namespace WhereReport {

namespace {

// The form's WHERE text with `condition` holding as well; empty where the
// text is not one WHERE clause.
QString whereAlso(const QString &where, const QString &condition)
{
    const QString text = where.trimmed();
    if (text.isEmpty())
        return QStringLiteral("WHERE ") + condition;
    static const QRegularExpression clause(QStringLiteral("^WHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!clause.match(text).hasMatch())
        return {};
    // On a line of its own: the text may end in a comment.
    return QStringLiteral("WHERE (") + text.mid(5) + QStringLiteral("\n) AND ") + condition;
}

// The first term of an ORDER BY, when it is a plain ascending one.
QString leadingKey(const QString &orderBy)
{
    static const QRegularExpression head(QStringLiteral("^\\s*ORDER\\s+BY\\s+"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(orderBy);
    if (!m.hasMatch())
        return {};
    QString key = orderBy.mid(m.capturedEnd()).section(QLatin1Char(','), 0, 0).trimmed();
    if (key.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive))
        key.chop(4);
    key = key.trimmed();
    return key.contains(QLatin1Char(' ')) || key.contains(QLatin1Char('(')) ? QString() : key;
}

void runWith(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
             const QString &joins, const QString &wholeView, const PartnerName *partner, Rest restBy)
{
    QStringList select;
    RowSet rows;
    // The partner's column when it reads marked keys, whose names are
    // written after; read by the driver, it reads the name per line.
    int named = -1;
    QStringList perLine;
    for (const Column &col : columns) {
        QString expression = QString::fromUtf8(col.expression);
        if (partner && partner->byKey && qstrcmp(col.expression, partner->expression.constData()) == 0 && !col.sortOnly) {
            named = int(rows.columns.size());
            perLine << QStringLiteral("%1 AS %2").arg(partner->perLine, QLatin1String(col.name));
        } else {
            perLine << QStringLiteral("%1 AS %2").arg(expression, QLatin1String(col.name));
        }
        select << QStringLiteral("%1 AS %2").arg(expression, QLatin1String(col.name));
        if (col.sortOnly)
            continue;
        rows.columns << QLatin1String(col.name);
        rows.types << col.type;
    }
    // The whole text the form built: the declared size never cuts it.
    const QString where = c.text(QStringLiteral("@WHERESTING"));
    // Captures its texts by value: a list read in parts makes its parts'
    // texts later.
    const auto fromOf = [joins](const QString &lines, const QString &where) {
        return joins.isEmpty() ? lines + QLatin1Char(' ') + where
                               : QStringLiteral("(SELECT * FROM %1 %2) %3 %4")
                                     .arg(lines, where, lines.section(QLatin1Char(' '), -1), joins);
    };
    const auto over = [&](const QString &lines) {
        return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
               + fromOf(lines, where) + QLatin1Char(' ') + orderBy;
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
            // Noted before the list's statement runs: see PartedRead.
            PartedRead::Plan plan;
            std::shared_ptr<PartedRead> parted;
            if (restBy == Rest::InParts && first > 0 && !postgres) {
                plan.keyExpression = leadingKey(orderBy);
                for (qsizetype i = 0; i < columns.size() && !plan.keyExpression.isEmpty(); ++i)
                    if (QLatin1String(columns[i].expression) == plan.keyExpression) {
                        plan.keyColumn = int(i);
                        break;
                    }
                if (plan.keyColumn >= 0 && !whereAlso(where, plan.keyExpression).isEmpty()) {
                    plan.lastKey = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC LIMIT 1")
                                       .arg(plan.keyExpression, fromOf(view, where));
                    plan.part = [select, orderBy, fromOf, view, where](const QString &condition) {
                        return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                               + fromOf(view, whereAlso(where, condition)) + QLatin1Char(' ') + orderBy;
                    };
                    parted = PartedRead::before(c.connection());
                }
            }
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
                // The partner's column, when it holds marked keys.
                std::shared_ptr<PartnerNames> names;
                if (named >= 0)
                    names = std::make_shared<PartnerNames>(*reader, named, *partner);
                if (names)
                    names->fill(*rows.cells, 0);
                if (!rest->atEnd()) {
                    std::shared_ptr<RowStream> behind = std::move(rest);
                    if (parted) {
                        parted->take(std::static_pointer_cast<BulkCursor>(behind), plan);
                        behind = std::move(parted);
                    }
                    if (names)
                        rows.rest = std::make_shared<NamedRows>(std::move(behind), std::move(names));
                    else
                        rows.rest = std::move(behind);
                }
                c.setResult(std::move(rows));
                return;
            }
        }
    }
    if (named >= 0)
        select = perLine;
    const int shown = int(rows.columns.size());
    std::optional<QList<int>> scales;
    answer(
        c, std::move(rows), over(view),
        [shown, columns, scales](const QSqlQuery &q, DataSetCells::RowWriter &out) mutable {
            if (!scales)
                scales = SqlConnection::numericScales(q);
            for (int i = 0; i < shown; ++i)
                BulkRead::writeAs(out, q.value(i), columns[i].type, scales->value(i, SqlConnection::NotNumeric));
        });
}

} // namespace

void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins, const QString &wholeView, Rest rest)
{
    runWith(c, view, columns, orderBy, joins, wholeView, nullptr, rest);
}

void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const PartnerName &partner, const QString &wholeView, Rest rest)
{
    runWith(c, view, columns, orderBy, partner.joins, wholeView, &partner, rest);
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
        perLine = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                      .arg(flagged, name.arg(flaggedTable, f, view, id), name.arg(usualTable, u, view, id));
        expression = QStringLiteral("CASE WHEN %1 THEN '1' ELSE '0' END || %2.%3").arg(flagged, view, id).toUtf8();
        this->flaggedTable = flaggedTable;
        this->usualTable = usualTable;
        byKey = true;
    }
}

} // namespace WhereReport
