#pragma once

#include "Decimal.h"

#include <QByteArrayView>
#include <QList>
#include <QStringView>
#include <QString>
#include <QVariantList>

#include <memory>

class SqlConnection;

// Reading and writing hundreds of thousands of rows in one transaction
// through the engines' own interfaces (SQLite's statements, libpq), past
// the per-cell QVariant of QSqlQuery. For the runs that touch a whole
// period; everyday statements go through SqlConnection.
namespace SqlBulk {

// A forward-only read of one query. On PostgreSQL the rows come through a
// cursor of the connection's (SqlConnection::declareCursor()) in chunks, so
// memory stays flat however many there are, the next chunk on its way
// while the caller works on one; other statements and readers may run on
// the connection between rows.
class RowStream
{
public:
    // How PostgreSQL plans the read: to give its first rows soon (walking
    // an index in its order), or to give all of them (the table in its
    // own order, which a large read that does not need the index's order
    // takes much faster). Whole: all of them, by a statement the server
    // may plan with parallel workers (SqlConnection::startWhole()), for a
    // reader that takes every row with nothing else on the connection
    // until the last: a statement there meanwhile first reads the rest
    // into memory.
    enum class Plan { FirstRows, AllRows, Whole };

    RowStream(SqlConnection &connection, const QString &sql, const QVariantList &values = {},
              Plan plan = Plan::FirstRows);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    bool next();
    bool isNull(int column) const;
    qint64 integer(int column) const;       // null: 0
    // Exact: PostgreSQL's digits as sent; a SQLite REAL as Decimal::fromDouble reads it.
    Decimal decimal(int column) const;      // null: 0
    // The value's UTF-8 bytes as stored (valid until next()).
    QByteArrayView bytes(int column) const;
    QString text(int column) const;         // trimmed, as the stock procedures read keys

private:
    struct Engine;
    std::unique_ptr<Engine> d;
};

// A column of a bulk write and the SQL type its values have.
struct Column
{
    QString name;
    QString type;
};

// Rows written value by value, each value in its column's order, without
// a QVariant per value: the runs that write hundreds of thousands of rows
// build no list of them. SQLite steps one prepared statement per row;
// PostgreSQL sends the rows by COPY, for an update into a temporary table
// joined in one UPDATE by finish(). A writer left unfinished (an exception
// on the way) sends nothing more; the caller's transaction is to be rolled
// back.
class RowWriter
{
public:
    // INSERT of the columns.
    static RowWriter inserting(SqlConnection &connection, const QString &table, const QList<Column> &columns);
    // UPDATE of the columns of the row found by its keys: each row gives
    // its keys first, then one value per column.
    static RowWriter updating(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                              const QList<Column> &columns);
    // The same, for rows that all meet `where` (a condition on the table
    // with ? for its values): PostgreSQL's one UPDATE then reads only those
    // rows of the table, not all of it.
    static RowWriter updating(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                              const QList<Column> &columns, const QString &where, const QVariantList &whereValues);
    RowWriter(RowWriter &&) noexcept;
    ~RowWriter();

    RowWriter &add(qint64 value);
    RowWriter &add(const Decimal &value);   // exact on PostgreSQL; SQLite keeps it as insertRows does
    RowWriter &addText(QStringView text);
    RowWriter &addUtf8(QByteArrayView text);   // text already in UTF-8: a key written on many rows
    RowWriter &addNull();
    RowWriter &addValue(const QVariant &value);  // any value insertRows takes
    void endRow();
    // Sends what is left; on PostgreSQL runs the update.
    void finish();

private:
    struct Engine;
    explicit RowWriter(std::unique_ptr<Engine> engine);
    std::unique_ptr<Engine> d;
};

// Inserts the rows (one value per column, a Decimal as
// QVariant::fromValue) into the table: COPY on PostgreSQL, one statement
// stepped per row on SQLite.
void insertRows(SqlConnection &connection, const QString &table, const QList<Column> &columns,
                const QList<QVariantList> &rows);

// Sets columns of the rows found by their key: each row is its keys, then
// one value per column. SQLite steps one UPDATE per row; PostgreSQL copies
// the rows into a temporary table and joins it in one UPDATE.
void updateRows(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                const QList<Column> &columns, const QList<QVariantList> &rows);

} // namespace SqlBulk
