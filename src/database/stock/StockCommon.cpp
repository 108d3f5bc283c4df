/*
 * Gives the stock procedures their common ground: the current period with its lock, number ranges
 * from counter rows, and bulk writes and reads through prepared statements. Work that depends on
 * the period locks it first, inside an open transaction, and then goes by the value read under
 * that lock. The period read is built, run and interpreted in separate steps, so a caller can send
 * a read of its own along with it. The row inserts and the general updates supply only SQL text
 * and values, while one helper cuts the rows into chunks and runs them. PostgreSQL and SQLite part
 * ways where locking or the cost of a statement differs.
 */
#include "StockCommon.h"

#include "database/ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

#include <cmath>

namespace Stock {

namespace {

// Gives an invalid date rather than an error when the text is no month: "202413" becomes
// "20241301", which does not parse. The callers test for that.
QDate firstDay(const QString &period)
{
    return QDate::fromString(period + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
}

// Counting on dates carries the year: "202412" plus 1 goes from 2024-12-01 to 2025-01-01 and comes
// back as "202501". Bad text raises here, so a wrong period never travels on as an empty string.
QString shifted(const QString &period, int months)
{
    const QDate day = firstDay(period);
    if (!day.isValid())
        throw DatabaseError(QStringLiteral("Invalid stock period '%1'").arg(period));
    return day.addMonths(months).toString(QStringLiteral("yyyyMM"));
}

// The name of the accoptions row whose value is the current period. That row is also what the
// period lock is taken on.
const QString PeriodOption = QStringLiteral("YYYYMM");

} // namespace

// Has PostgreSQL's numerics fetched at high precision, not rounded through a double, for as long
// as this object lives. The old policy is remembered because the query may be a shared prepared
// one. The query must outlive this object, which keeps a pointer to it.
ExactNumbers::ExactNumbers(SqlConnection &connection, QSqlQuery &query)
{
    if (!connection.isPostgres())
        return;
    m_query = &query;
    m_policy = int(query.numericalPrecisionPolicy());
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// On other databases no query was noted, so there is nothing to put back.
ExactNumbers::~ExactNumbers()
{
    if (m_query)
        m_query->setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy(m_policy));
}

// Since periods are fixed-width yyyyMM text, they can be compared as strings, as the deletion's
// cut-off check does. Empty text and a month such as 00 or 13 fail.
bool isPeriod(const QString &text)
{
    return text.size() == 6 && firstDay(text).isValid();
}

QString nextPeriod(const QString &period)
{
    return shifted(period, 1);
}

QString previousPeriod(const QString &period)
{
    return shifted(period, -1);
}

// Returns the period as read under the lock. Shared holders can work side by side, but
// setCurrentPeriod in another transaction waits until they end; an exclusive holder also keeps the
// shared ones out.
QString lockPeriod(SqlConnection &connection, PeriodLock lock)
{
    // A row lock ends with its transaction. Outside one it would be gone as soon as the statement
    // finished, and the period could move under the caller.
    if (!connection.inTransaction())
        throw DatabaseError(QStringLiteral("The stock period is locked inside a transaction only"));
    QString sql = QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?");
    // Only PostgreSQL gets a locking clause; elsewhere this is a plain read inside the caller's
    // transaction.
    if (connection.isPostgres())
        sql += lock == PeriodLock::Shared ? QStringLiteral(" FOR SHARE") : QStringLiteral(" FOR UPDATE");
    return text(connection.scalar(sql, {PeriodOption}));
}

// Takes no lock, so the period may have moved on by the time the caller uses it. Writes that
// depend on the period go through lockPeriod or lockPeriodState instead.
QString currentPeriod(SqlConnection &connection)
{
    return text(connection.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                                  {PeriodOption}));
}

// Only updates: without the option's row nothing is stored. Callers take the exclusive period lock
// first, as starting and clearing the books do.
void setCurrentPeriod(SqlConnection &connection, const QString &period)
{
    connection.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                           {period, PeriodOption});
}

KeptRead periodStateRead(SqlConnection &connection, PeriodLock lock)
{
    // The left join keeps the period's row when ACCINFO has no matching one; both flags then read
    // as 0.
    QString sql = QStringLiteral("SELECT o.optionvalue, COALESCE(a.STATUS, 0), COALESCE(a.STOREHSFS, 0) FROM accoptions o "
                                 "LEFT JOIN ACCINFO a ON a.GUID = ? WHERE o.optionname = ?");
    // The lock names accoptions alone, because PostgreSQL refuses to lock the nullable side of an
    // outer join. The ACCINFO flags are therefore read but not locked.
    if (connection.isPostgres())
        sql += lock == PeriodLock::Shared ? QStringLiteral(" FOR SHARE OF o") : QStringLiteral(" FOR UPDATE OF o");
    // Values bind in the order of the question marks: the GUID in the join comes before the option
    // name in the WHERE.
    return {&connection.prepared(sql), {QStringLiteral("0001"), PeriodOption}};
}

// Expects the columns in the order periodStateRead selects them: period, started flag, per-store
// costing flag.
PeriodState periodStateOf(SqlConnection &connection, const KeptRows &rows)
{
    if (!rows.rows.isEmpty()) {
        const QVariantList &r = rows.rows.first();
        return {text(r[0]), r[1].toInt() == 1, r[2].toInt() == 1};
    }
    // The join starts from accoptions, so a missing option row hides the flags as well. They are
    // then asked for one by one, and the period stays empty.
    return {QString(), booksStarted(connection), costsPerStore(connection)};
}

namespace {

// The pointers also and alsoRows come as a pair: both null, or both set, since alsoRows is written
// whenever also is given.
PeriodState periodState(SqlConnection &connection, PeriodLock lock, const KeptRead *also, KeptRows *alsoRows)
{
    if (!connection.inTransaction())
        throw DatabaseError(QStringLiteral("The stock period is locked inside a transaction only"));
    const KeptRead period = periodStateRead(connection, lock);
    KeptRows rows;
    if (also) {
        // The period's read goes first in the list, so its lock is requested before the caller's
        // rows are read and its result is the first one.
        std::vector<KeptRows> read = readKeptTogether(connection, {period, *also});
        rows = std::move(read[0]);
        *alsoRows = std::move(read[1]);
    } else {
        rows = readKept(connection, *period.statement, period.values);
    }
    return periodStateOf(connection, rows);
}

} // namespace

PeriodState lockPeriodState(SqlConnection &connection, PeriodLock lock)
{
    return periodState(connection, lock, nullptr, nullptr);
}

PeriodState lockPeriodState(SqlConnection &connection, PeriodLock lock, const KeptRead &also, KeptRows &alsoRows)
{
    return periodState(connection, lock, &also, &alsoRows);
}

namespace {

// An ACCINFO flag through a kept statement: postings ask inside their
// pipeline of writes.
bool accountFlag(SqlConnection &connection, const QString &sql)
{
    const KeptRows rows = readKept(connection, connection.prepared(sql), {QStringLiteral("0001")});
    // A missing row counts as not set, and so does a flag value other than 1.
    return !rows.rows.isEmpty() && rows.rows.first().first().toInt() == 1;
}

} // namespace

bool booksStarted(SqlConnection &connection)
{
    return accountFlag(connection, QStringLiteral("SELECT COALESCE(STATUS, 0) FROM ACCINFO WHERE GUID = ?"));
}

bool costsPerStore(SqlConnection &connection)
{
    return accountFlag(connection, QStringLiteral("SELECT COALESCE(STOREHSFS, 0) FROM ACCINFO WHERE GUID = ?"));
}

// Builds the bump for a caller that runs it together with other statements. The value returned is
// the last number of the range, so the first is that value minus count plus 1. Unlike
// reserveNumbers, it does not create a missing counter: the result then has no row.
KeptRead counterBump(SqlConnection &connection, const QString &counter, int count)
{
    static const QString bump =
        QStringLiteral("UPDATE %1 SET CounterValue = CounterValue + ? WHERE CounterName = ? RETURNING CounterValue")
            .arg(QString::fromLatin1(CounterTable));
    return {&connection.prepared(bump), {count, counter}};
}

// Reserves count consecutive numbers and returns the first of them. The caller may use that one
// and the count - 1 that follow.
qint64 reserveNumbers(SqlConnection &connection, const QString &counter, int count)
{
    const QString table = QString::fromLatin1(CounterTable);
    // One statement: the row's write lock and the value it now holds.
    static const QString bump =
        QStringLiteral("UPDATE %1 SET CounterValue = CounterValue + ? WHERE CounterName = ? RETURNING CounterValue")
            .arg(QString::fromLatin1(CounterTable));
    std::optional<qint64> last;
    // The first pass expects the counter to exist. If no row comes back, the second creates it at
    // 0 and bumps again; should another connection have created it meanwhile, the insert does
    // nothing and the bump counts on from that value.
    for (int attempt = 0; attempt < 2 && !last; ++attempt) {
        if (attempt > 0)
            connection.exec(QStringLiteral("INSERT INTO %1 (CounterName, CounterValue) VALUES (?, 0) ON CONFLICT DO NOTHING")
                                .arg(table),
                            {counter});
        KeptRows rows;
        if (connection.isSQLite()) {
            // SQLite gathers RETURNING rows in a table of their own, which
            // costs more than reading the row again under the file's lock.
            static const QString add = QStringLiteral("UPDATE %1 SET CounterValue = CounterValue + ? WHERE CounterName = ?")
                                           .arg(QString::fromLatin1(CounterTable));
            static const QString read =
                QStringLiteral("SELECT CounterValue FROM %1 WHERE CounterName = ?").arg(QString::fromLatin1(CounterTable));
            // The addition has to come before the read: it takes the write lock, which an open
            // transaction keeps, so no other writer can change the value in between.
            runKept(connection, connection.prepared(add), {count, counter});
            rows = readKept(connection, connection.prepared(read), {counter});
        } else {
            rows = readKept(connection, connection.prepared(bump), {count, counter});
        }
        if (!rows.rows.isEmpty())
            last = rows.rows.first().first().toLongLong();
    }
    if (!last)
        throw DatabaseError(QStringLiteral("Counter %1 cannot be reserved").arg(counter));
    // With the counter at 41 and a count of 3, the row now holds 44 and the result is 42, for the
    // numbers 42 to 44.
    return *last - count + 1;
}

namespace {

// Bound values per statement: below SQLite's oldest limit of 999.
constexpr qsizetype MaxValues = 900;

QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// Runs `statement(count)` for chunks of rows, binding what `bind` lists for
// each chunk; each statement text is prepared once per connection.
template<typename Statement, typename Bind>
void inChunks(SqlConnection &connection, qsizetype rows, qsizetype valuesPerRow, Statement statement, Bind bind)
{
    // Seven values a row give chunks of 128 rows, so 300 rows run as 128, 128 and 44. A row wider
    // than the limit still goes alone. valuesPerRow must not be 0.
    const qsizetype chunk = std::max<qsizetype>(1, MaxValues / valuesPerRow);
    QSqlQuery *full = nullptr;
    for (qsizetype from = 0; from < rows; from += chunk) {
        const qsizetype count = std::min(chunk, rows - from);
        // Full chunks share one text and look it up once. Only the last chunk can be shorter, so a
        // call needs two texts at the most.
        if (count == chunk && !full)
            full = &connection.prepared(statement(chunk));
        QSqlQuery &q = count == chunk ? *full : connection.prepared(statement(count));
        runKept(connection, q, bind(from, count));
    }
}

} // namespace

// Each row holds its values in the order of columns, and as many of them. The suffix is put at the
// end of the statement as it stands and has no bound values of its own. On SQLite the chunk size
// comes out as 1.
void insertRows(SqlConnection &connection, const QString &table, const QStringList &columns,
                const QList<QVariantList> &rows, const QString &suffix)
{
    const QString row = QLatin1Char('(') + placeholders(columns.size()) + QLatin1Char(')');
    // SQLite runs a kept statement per row for the cost of a function
    // call, while a statement of many rows inside a transaction keeps a
    // journal of the pages it touches (a file once past 64 KiB): one row
    // a statement there.
    inChunks(
        connection, rows.size(), connection.isSQLite() ? MaxValues : columns.size(),
        [&](qsizetype count) {
            return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 %4")
                .arg(table, columns.join(QStringLiteral(", ")), QStringList(count, row).join(QStringLiteral(", ")), suffix);
        },
        [&](qsizetype from, qsizetype count) {
            QVariantList values;
            for (qsizetype r = from; r < from + count; ++r)
                values += rows[r];
            return values;
        });
}

// In each row the key comes first, then one value per entry of columns. A row binds its key and
// value once per column and its key once more for the IN list: two columns make 5 values, hence
// 180 rows a statement.
void updateByKey(SqlConnection &connection, const QString &table, const QString &keyColumn,
                 const QList<TypedColumn> &columns, const QList<QVariantList> &rows)
{
    inChunks(
        connection, rows.size(), 2 * columns.size() + 1,
        [&](qsizetype count) {
            QStringList sets;
            // The CAST gives each bound value its type, which a parameter inside a CASE does not
            // take from the column being set. If a key appears twice in a chunk, the first WHEN
            // wins.
            for (const TypedColumn &c : columns)
                sets << QStringLiteral("%1 = CASE %2%3 END")
                            .arg(c.name, keyColumn,
                                 QStringLiteral(" WHEN ? THEN CAST(? AS %1)").arg(c.type).repeated(int(count)));
            // The IN list is needed for more than speed: a row matching no WHEN would have its
            // columns set to NULL.
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 IN (%4)")
                .arg(table, sets.join(QStringLiteral(", ")), keyColumn, placeholders(count));
        },
        [&](qsizetype from, qsizetype count) {
            // The values follow the text: for rows A and B and two columns that is A a1 B b1, then
            // A a2 B b2, then the keys A B.
            QVariantList values;
            for (qsizetype c = 0; c < columns.size(); ++c)
                for (qsizetype r = from; r < from + count; ++r)
                    values << rows[r][0] << rows[r][c + 1];
            for (qsizetype r = from; r < from + count; ++r)
                values << rows[r][0];
            return values;
        });
}

// Each row is the line's ITEMNO, its cost price and its ledger row's ID, in that order; the ways
// of writing below all rely on it.
void writeLineCosts(SqlConnection &connection, const QString &table, const QList<QVariantList> &rows,
                    const QString &billId)
{
    if (rows.isEmpty())
        return;
    if (connection.isSQLite()) {
        // A kept statement per line costs less on SQLite than matching
        // every line against a list of keys.
        QSqlQuery &update = connection.prepared(keptText(connection, QStringLiteral("stock.lineCosts.") + table, [&] {
            return QStringLiteral("UPDATE %1 SET APRICE = ?, DETAILBILLFLOWID = ? WHERE ITEMNO = ?").arg(table);
        }));
        // The key is bound last here because the WHERE follows the SET.
        for (const QVariantList &row : rows)
            runKept(connection, update, {row[1], row[2], row[0]});
        return;
    }
    // Without a bill there is no BILLID to narrow the search by, and a long list is better cut
    // into chunks. updateByKey does both with the same row layout.
    if (billId.isEmpty() || rows.size() * 3 + 1 > MaxValues) {
        updateByKey(connection, table, QStringLiteral("ITEMNO"),
                    {{QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")},
                     {QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("INTEGER")}},
                    rows);
        return;
    }
    // Through the bill's index: a list of line keys alone leaves the
    // planner free to read the whole table while it is young and small.
    const qsizetype count = rows.size();
    // The number of lines shapes the text, so it is part of the name the text is kept under, along
    // with the table.
    QSqlQuery &update = connection.prepared(
        keptText(connection, QStringLiteral("stock.billLineCosts.%1.%2").arg(table).arg(count), [&] {
            return QStringLiteral("UPDATE %1 SET APRICE = CASE ITEMNO%2 END, DETAILBILLFLOWID = CASE ITEMNO%3 END "
                                  "WHERE BILLID = ? AND ITEMNO IN (%4)")
                .arg(table, QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(18,6))").repeated(int(count)),
                     QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)").repeated(int(count)), placeholders(count));
        }));
    // Same order as in the text: key and price of every line, key and ledger ID of every line, the
    // bill, then the keys for the IN list.
    QVariantList values;
    values.reserve(count * 5 + 1);
    for (const QVariantList &row : rows)
        values << row[0] << row[1];
    for (const QVariantList &row : rows)
        values << row[0] << row[2];
    values << billId;
    for (const QVariantList &row : rows)
        values << row[0];
    runKept(connection, update, values);
}

void updateFromValues(SqlConnection &connection, const QString &table, const TypedColumn &key,
                      const QList<TypedColumn> &columns, const QList<QVariantList> &rows)
{
    updateFromValues(connection, table, QList<TypedColumn>{key}, columns, rows);
}

// Rows carry the key values first, in the order of keys, then the values of columns. Keys should
// not repeat within rows: when several match one record, PostgreSQL applies just one of them, and
// which one is not defined. A NULL key matches nothing.
void updateFromValues(SqlConnection &connection, const QString &table, const QList<TypedColumn> &keys,
                      const QList<TypedColumn> &columns, const QList<QVariantList> &rows)
{
    QStringList casts;
    QStringList matches;
    QStringList sets;
    // Both databases name the columns of a VALUES list column1, column2 and so on. Appending the
    // cast first makes the list's size the number of the current column: two keys and one value
    // column give v.column1 and v.column2 to match on and v.column3 to set.
    for (const TypedColumn &k : keys) {
        casts << QStringLiteral("CAST(? AS %1)").arg(k.type);
        matches << QStringLiteral("%1.%2 = v.column%3").arg(table, k.name).arg(casts.size());
    }
    for (const TypedColumn &c : columns) {
        casts << QStringLiteral("CAST(? AS %1)").arg(c.type);
        sets << QStringLiteral("%1 = v.column%2").arg(c.name).arg(casts.size());
    }
    const QString row = QLatin1Char('(') + casts.join(QStringLiteral(", ")) + QLatin1Char(')');
    inChunks(
        connection, rows.size(), casts.size(),
        [&](qsizetype count) {
            return QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS v WHERE %4")
                .arg(table, sets.join(QStringLiteral(", ")), QStringList(count, row).join(QStringLiteral(", ")),
                     matches.join(QStringLiteral(" AND ")));
        },
        [&](qsizetype from, qsizetype count) {
            QVariantList values;
            values.reserve(count * casts.size());
            for (qsizetype r = from; r < from + count; ++r)
                values += rows[r];
            return values;
        });
}

// Selects only those wanted columns the table has, so tables with different columns can be read
// with one list. Positions in the result follow the columns present: when the second of three is
// missing, the third moves up to its place.
QSqlQuery &lineRowsStatement(SqlConnection &connection, const QString &table, std::initializer_list<const char *> columns)
{
    QStringList wanted;
    for (const char *c : columns)
        wanted << QLatin1String(c);
    QSqlQuery &statement = connection.prepared(
        keptText(connection, QStringLiteral("stock.lineRows.%1.%2").arg(table, wanted.join(QLatin1Char(','))), [&] {
            // The condition is never true, so this query returns no rows and serves only to learn
            // the column names.
            const QSqlRecord record =
                connection.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
            QStringList present;
            for (const QString &c : std::as_const(wanted))
                if (record.contains(c))
                    present << c;
            return QStringLiteral("SELECT %1 FROM %2 WHERE BILLID = ? ORDER BY ITEMNO")
                .arg(present.join(QStringLiteral(", ")), table);
        }));
    return statement;
}

std::shared_ptr<const KeptRows> readLineRows(SqlConnection &connection, const QString &table, const QString &billId,
                                             std::initializer_list<const char *> columns)
{
    QSqlQuery &statement = lineRowsStatement(connection, table, columns);
    // Has to stand before the read, as the policy must be set when the statement runs. It ends
    // after the rows are copied out, so the connection's shared statement gets its old policy back
    // even if the read raises.
    const ExactNumbers exact(connection, statement);
    return std::make_shared<const KeptRows>(readKept(connection, statement, {billId}));
}

} // namespace Stock
