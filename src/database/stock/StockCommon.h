#pragma once

#include "database/TradeAmounts.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>

class QSqlQuery;
class SqlConnection;

// What the stock procedures share: periods, settings, locks and rounding.
namespace Stock {

// "202603" -> "202604"; December rolls into January of the next year.
QString nextPeriod(const QString &period);
QString previousPeriod(const QString &period);
bool isPeriod(const QString &text);

// How the period lock is taken. Posting and cancel posting take it shared,
// so that they run side by side; the costing run, the month-end and the
// start of the books take it exclusive and wait for every posting in
// flight. On SQLite every writing transaction already holds the file.
enum class PeriodLock { Shared, Exclusive };

// The current stock period, read under the lock (needs a transaction).
QString lockPeriod(SqlConnection &connection, PeriodLock lock);
QString currentPeriod(SqlConnection &connection);
void setCurrentPeriod(SqlConnection &connection, const QString &period);

// The period under its lock with the two settings posting needs, read in
// one statement.
struct PeriodState
{
    QString period;
    bool booksStarted = false;
    bool perStore = false;
};
PeriodState lockPeriodState(SqlConnection &connection, PeriodLock lock);
// The read behind lockPeriodState(), for a caller that sends it with
// others, and the state its rows give.
KeptRead periodStateRead(SqlConnection &connection, PeriodLock lock);
PeriodState periodStateOf(SqlConnection &connection, const KeptRows &rows);
// The same, and the rows of `also` (a kept read that needs nothing of the
// period) after it: on PostgreSQL in the same round trip.
PeriodState lockPeriodState(SqlConnection &connection, PeriodLock lock, const KeptRead &also, KeptRows &alsoRows);

bool booksStarted(SqlConnection &connection);
// Costs kept per item and store (1) rather than per item over all stores.
bool costsPerStore(SqlConnection &connection);

// Reserves `count` consecutive numbers of a counter row and returns the
// first. The row stays locked until the transaction ends, so rows numbered
// this way are numbered in commit order.
qint64 reserveNumbers(SqlConnection &connection, const QString &counter, int count);
// The statement that adds `count` to an existing counter row and gives
// its new value (PostgreSQL), for a caller that sends it with others.
KeptRead counterBump(SqlConnection &connection, const QString &counter, int count);

// Writing many rows with few statements: each statement carries a chunk
// of rows (the engines' limits on bound values respected).
// Inserts rows of values for the columns; `suffix` ends each statement
// (e.g. "ON CONFLICT DO NOTHING").
void insertRows(SqlConnection &connection, const QString &table, const QStringList &columns,
                const QList<QVariantList> &rows, const QString &suffix = {});
// Sets columns of rows found by key: each row is its key, then one value
// per column. Each column names the type its values are cast to.
struct TypedColumn
{
    QString name;
    QString type;
};
void updateByKey(SqlConnection &connection, const QString &table, const QString &keyColumn,
                 const QList<TypedColumn> &columns, const QList<QVariantList> &rows);
// Writes into a bill's lines the cost price and the ledger row posting
// gave them; each row: ITEMNO, APRICE, DETAILBILLFLOWID. With the bill's
// id the lines are found through their bill.
void writeLineCosts(SqlConnection &connection, const QString &table, const QList<QVariantList> &rows,
                    const QString &billId = {});
// The same for many rows: each statement joins a list of values to the
// table by its typed key, so the work per row stays constant.
void updateFromValues(SqlConnection &connection, const QString &table, const TypedColumn &key,
                      const QList<TypedColumn> &columns, const QList<QVariantList> &rows);
// The same with a key of several columns (each row: the keys, then the values).
void updateFromValues(SqlConnection &connection, const QString &table, const QList<TypedColumn> &keys,
                      const QList<TypedColumn> &columns, const QList<QVariantList> &rows);

// What a column keeps: amounts 4 decimals, weights, quantities and prices 6,
// by the amounts' rounding rule. Written through these, SQLite stores what
// PostgreSQL's NUMERIC columns store, and sums agree to the last decimal.
inline constexpr int AmountScale = 4;
inline constexpr int WeightScale = 6;
// Weights, quantities and prices are Decimals already (six decimals).
// A value already at that scale, as sums of ledger amounts are, is left
// as it is without the rounding's wide arithmetic.
inline Decimal amountToScale(const Decimal &value)
{
    return value.units() % 100 == 0 ? value : ::Money::round(value, AmountScale);
}

// A value read from the database as text without padding or as a number;
// null reads as "" or 0.
inline QString text(const QVariant &v) { return v.toString().trimmed(); }
// The exact figure: PostgreSQL's digits when read as text (ExactNumbers),
// else the decimal a double stands for.
inline Decimal decimal(const QVariant &v) { return Decimal::fromVariant(v); }
// A Decimal bound as a value: PostgreSQL gets its exact digits.
inline QVariant bound(const Decimal &d) { return QVariant::fromValue(d); }

// While it lives, the query hands NUMERIC columns over as PostgreSQL's own
// digits, so that decimal() reads them whole; the query's policy comes back
// after. On SQLite nothing changes (its REAL reads as a double).
class ExactNumbers
{
public:
    ExactNumbers(SqlConnection &connection, QSqlQuery &query);
    ~ExactNumbers();
    ExactNumbers(const ExactNumbers &) = delete;
    ExactNumbers &operator=(const ExactNumbers &) = delete;

private:
    QSqlQuery *m_query = nullptr;
    int m_policy = 0;
};

// A row read through a kept statement, its columns found by name without
// regard to case; a column the table lacks reads as null.
struct KeptRow
{
    std::shared_ptr<const KeptRows> source;
    qsizetype at = 0;

    QVariant value(const char *name) const
    {
        const int c = source->column(name);
        return c < 0 ? QVariant() : source->rows[at][c];
    }
    QString text(const char *name) const { return Stock::text(value(name)); }
    Decimal number(const char *name) const { return decimal(value(name)); }
    int integer(const char *name) const { return value(name).toInt(); }
};

// The rows of a bill's lines in ITEMNO order, with those of `columns` the
// table has (found once per connection); numbers read exactly.
std::shared_ptr<const KeptRows> readLineRows(SqlConnection &connection, const QString &table, const QString &billId,
                                             std::initializer_list<const char *> columns);
// The statement readLineRows() runs (its one value: the BILLID); read it
// under ExactNumbers.
QSqlQuery &lineRowsStatement(SqlConnection &connection, const QString &table, std::initializer_list<const char *> columns);

} // namespace Stock
