#pragma once

#include "DataSet.h"
#include "DataSetCells.h"

#include <QDate>

#include <functional>
#include <memory>

class QSqlQuery;
class SqlConnection;

// Reads a long result straight from the engine's own client library (the
// SQLite statement, libpq's rows) instead of one driver call and variant
// copy per value, and keeps one copy of each text that repeats in a column.
// The rows are those DataSet::fetch() gives for the same text: the driver
// still prepares and runs the statement and names the columns and their
// types; only the values are read past it.
namespace BulkRead {
// Rows: as lists of values in RowSet::rows; Cells: straight into
// RowSet::cells, `spareColumns` wider, for a dataset to take as they are.
enum class Into { Rows, Cells };
RowSet rows(SqlConnection &connection, const QString &sql, int spareColumns = 0, Into into = Into::Rows);
// The rows of a query already run (prepared and bound, or not) and not yet
// read, with room for `spareColumns` more. A read that fails part-way
// raises SqlError: no rows of it are kept.
RowSet rest(QSqlQuery &query, int spareColumns = 0, Into into = Into::Rows);
// A value as a driver gives it written into the next cell of a column a
// report declares `type`: a number of a declared scale of at most six as
// the exact decimal read, any other number as a double, a day of a date,
// a time stamp or an ISO text, anything else as its text.
void writeAs(DataSetCells::RowWriter &out, const QVariant &value, QMetaType::Type type, int scale);
// The day an ISO text starts with ("2026-03-12", SQLite's stored days),
// read without the format parser where it is plain.
QDate isoDay(QStringView text);
QDate isoDay(QLatin1StringView text);
}

// A long result read in parts: the first rows at once, the rest as they
// are wanted, each part straight into a dataset's cells as BulkRead reads
// them. On SQLite its statement holds its connection and that
// connection's view of the file until the end is read or the cursor goes;
// on PostgreSQL it reads a cursor of the server a part at a time
// (SqlConnection::declareCursor()), whose transaction stays open as long.
// So it runs on a connection of its own (SqlConnection::readingConnection()).
// Planned to start soon, a server's cursor costs several times the whole
// read over a month; given `whole`, the same rows in the same order
// planned for all of them, every part behind the first rows is read from
// one COPY of it past those rows, in the cursor's view of the books (its
// readers read every row behind the first screen). Where that view cannot
// be had, the parts come through the cursor.
class BulkCursor : public RowStream
{
public:
    // Runs `sql` ('?' placeholders) with `values` bound; raises SqlError.
    // Given `declared`, the types a report declares for the text's first
    // columns, only those are kept, each value written as writeAs() writes
    // it; otherwise every column as the driver types it.
    BulkCursor(SqlConnection &connection, const QString &sql, const QVariantList &values,
               const QString &whole = {}, const QList<QMetaType::Type> &declared = {});
    // Gives up what is left unread: the server stops making it.
    ~BulkCursor() override;
    BulkCursor(const BulkCursor &) = delete;
    BulkCursor &operator=(const BulkCursor &) = delete;

    // The first `most` rows (at least one), as BulkRead::rest() gives them
    // into cells `spareColumns` wider. Once only, before more().
    RowSet first(int most, int spareColumns);
    // Up to `most` further rows appended to `cells`; false when none is
    // left. A failure raises SqlError, the rows of that part not kept.
    bool more(DataSetCells &cells, int most) override;
    bool atEnd() const;
    // As RowSet::shownTypes, over every row read so far.
    QList<QMetaType::Type> shownTypes() const override;
    SqlConnection *connection() const override;

private:
    friend class PartedRead;
    struct State;
    std::unique_ptr<State> m;
};

// The rest of a long list on SQLite read in parts at once, each part on a
// connection and a thread of its own: SQLite spends a month's read in its
// own B-tree look-ups and record decoding, one core's work, and a report
// runs on several. The parts are disjoint ranges of the list's leading
// order key, open at both ends: the list's own statement reads on to the
// first split (its nulls come first there), each further part from its
// split to the next, and they are appended in order, so the rows and their
// order are the list's. Every part sees the state of the books the list's
// statement does; where that cannot be made sure (a write came between, the
// books are busy) or the keys give no split, the statement reads the rest
// alone, as it would have.
class PartedRead : public RowStream
{
public:
    struct Plan
    {
        // The leading order key, as the statement's column and as the
        // texts name it.
        int keyColumn = -1;
        QString keyExpression;
        // The key's last value in the list: the key alone, in descending
        // order, one row.
        QString lastKey;
        // The list's text with `condition` (on the key, '?' placeholders)
        // holding as well.
        std::function<QString(const QString &condition)> part;
    };
    // To be made before the list's statement runs on `reader`, for
    // `connection`'s books: null where they cannot be read in parts (not
    // SQLite, in memory, no connection of its own to be had). `parts`: at
    // most so many (0: as the machine has cores, up to four).
    static std::shared_ptr<PartedRead> before(SqlConnection &connection, int parts = 0);
    ~PartedRead() override;
    PartedRead(const PartedRead &) = delete;
    PartedRead &operator=(const PartedRead &) = delete;

    // The rest of `head`, whose first rows are read; more() reads it.
    void take(std::shared_ptr<BulkCursor> head, Plan plan);
    bool more(DataSetCells &cells, int most) override;
    QList<QMetaType::Type> shownTypes() const override;
    SqlConnection *connection() const override;
    // How many parts the rest was read in (1: by the statement alone).
    int partsRead() const;

    struct State;

private:
    explicit PartedRead(std::unique_ptr<State> state);
    std::unique_ptr<State> m;
};

// A dataset whose open and refresh read through BulkRead when its text has
// no parameters: the long look-up lists read at start-up.
class BulkDataSet : public DataSet
{
    Q_OBJECT
public:
    using DataSet::DataSet;

    // As DataSet's, and counted: rows are read with room for these columns.
    void addCalculatedField(const QString &name, FieldType type, int size = 0);

protected:
    RowSet fetch() override;

private:
    int m_calculated = 0;
};
