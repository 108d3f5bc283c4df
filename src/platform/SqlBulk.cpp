/*
 * Moves many rows out of and into SQLite or PostgreSQL through the databases' own C interfaces. A
 * RowStream is advanced with next(), after which its accessors read the current row from a SQLite
 * statement, a chunk of a PostgreSQL cursor or a row of a whole read. A RowWriter takes the values
 * of a row from left to right, then endRow(), and finish() once after the last row. On SQLite each
 * row runs a prepared statement; on PostgreSQL rows are gathered as COPY text, and an update
 * copies them to a temporary table that finish() joins with the target. Both use the connection's
 * own handle, so the connection must outlive them.
 */
#include "SqlBulk.h"

#include "Exceptions.h"
#include "PgText.h"
#include "SqlConnection.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>

namespace SqlBulk {
namespace {

// Numbers the temporary tables of updating(), so that two writers on one connection do not ask for
// the same name.
QAtomicInt g_serial;

sqlite3 *sqliteHandle(SqlConnection &connection)
{
    if (sqlite3 *db = connection.sqliteHandle())
        return db;
    throw DatabaseError(QStringLiteral("The connection has no sqlite3* handle"));
}

// Returns the handle only when no command is in progress on it, since the cursor or COPY that
// follows needs the connection to itself.
PGconn *pgHandle(SqlConnection &connection)
{
    PGconn *pg = connection.pgHandle();
    if (!pg)
        throw DatabaseError(QStringLiteral("The connection has no PGconn handle"));
    // The driver reads rows as they are asked for: a statement read in
    // part still holds the connection. Any statement through the driver
    // makes it finish that one first.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
        QSqlQuery settle = connection.exec(QStringLiteral("SELECT 1"));
        // Read to its end, or this statement would itself keep the connection active.
        while (settle.next()) {
        }
    }
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DatabaseError(QStringLiteral("The connection is busy with another statement"));
    return pg;
}

// SQLite keeps only the error of the latest call on the handle, so this must run before another
// call on it. The code is the extended one, for instance 2067 for a broken unique constraint
// rather than the plain 19.
[[noreturn]] void raiseSqlite(sqlite3 *db, const QString &sql)
{
    throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" (") + sql + QLatin1Char(')'),
                   QString::number(sqlite3_extended_errcode(db)));
}

// A finished PGresult, or the error it carries.
struct PgResult
{
    PGresult *r = nullptr;
    explicit PgResult(PGresult *result) : r(result) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
};

// On success the caller still owns r and has to clear it; on failure it is cleared here before the
// throw, so the caller must not touch it again. A null r counts as a failure, with the message
// taken from the connection.
void checkPg(PGconn *pg, PGresult *r, const QString &sql)
{
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN)
        return;
    const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    // The message and the code were copied above because their memory goes with the result.
    PQclear(r);
    if (code == QLatin1String("23505"))
        throw DuplicateKeyError(message + QStringLiteral(" (") + sql + QLatin1Char(')'), code);
    throw SqlError(message + QStringLiteral(" (") + sql + QLatin1Char(')'), code);
}

void execPg(PGconn *pg, const QString &sql)
{
    PGresult *r = PQexec(pg, sql.toUtf8().constData());
    checkPg(pg, r, sql);
    PQclear(r);
}

// A bound value as PostgreSQL's text form; null stays null. A null text or
// an invalid date go as an empty text and other types as their text, as
// the SQLite rows bind them.
std::optional<QByteArray> pgText(const QVariant &value)
{
    QByteArray text;
    switch (PgText::text(value, text)) {
    case PgText::Form::Text:
        return text;
    case PgText::Form::Null:
        // A QVariant holding a null QString is not null itself, so it becomes an empty text; only
        // an invalid or null variant becomes nullopt.
        return value.isValid() && !value.isNull() ? std::optional<QByteArray>(QByteArray("")) : std::nullopt;
    case PgText::Form::Other:
        break;
    }
    return value.toString().toUtf8();
}

// Binds one value to the parameter at, counted from 1. Decimals and texts are read in place from
// the variant; the rest goes through toDb first, and what that returns as null is bound as NULL.
void bindSqlite(sqlite3 *db, sqlite3_stmt *stmt, int at, const QVariant &raw, const SqlConnection &connection,
                const QString &sql)
{
    int rc;
    if (raw.metaType() == QMetaType::fromType<Decimal>() && !raw.isNull()) {
        // As SqlConnection::toDb gives it, without the copies: whole values
        // as integers, others as the double SQLite keeps.
        const Decimal d = *static_cast<const Decimal *>(raw.constData());
        // The remainder by One tells whether there is a fraction: 5 * One units are bound as the
        // integer 5, while half a One more makes it a double.
        rc = d.units() % Decimal::One == 0 ? sqlite3_bind_int64(stmt, at, d.units() / Decimal::One)
                                           : sqlite3_bind_double(stmt, at, d.toDouble());
        if (rc != SQLITE_OK)
            raiseSqlite(db, sql);
        return;
    }
    if (raw.typeId() == QMetaType::QString && !raw.isNull()) {
        const QByteArray text = static_cast<const QString *>(raw.constData())->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is gone when
        // this function returns and the statement is stepped later.
        if (sqlite3_bind_text(stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            raiseSqlite(db, sql);
        return;
    }
    const QVariant value = connection.toDb(raw);
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, at);
    } else {
        // Whatever toDb leaves outside the listed types is bound as its text.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt, at, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, at, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        raiseSqlite(db, sql);
}

// The COPY escapes of a text value's bytes.
void appendCopyText(QByteArray &out, QByteArrayView text)
{
    // Tab separates the fields, a line break ends the row and a backslash starts an escape, so
    // none may appear bare in a value. A text that reads \N gets its backslash doubled and stays
    // different from null. Working byte by byte does not harm UTF-8, whose multi-byte characters
    // contain no ASCII bytes.
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Exact text of the value: "-1234.56", "100".
void appendDecimal(QByteArray &out, const Decimal &value)
{
    const qint64 units = value.units();
    // Negated as an unsigned number, because the smallest qint64 has no positive counterpart in
    // its own type.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    char text[32];
    char *end = std::to_chars(text, text + sizeof text, magnitude / quint64(Decimal::One)).ptr;
    quint64 fraction = magnitude % quint64(Decimal::One);
    if (fraction) {
        // Cuts trailing zeros. With a Scale of 4, for example, 1234.56 has the fraction 5600,
        // which becomes 56 with two digits left. The loop ends because the fraction is not zero.
        int digits = Decimal::Scale;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *end++ = '.';
        // Filled from the right so that leading zeros stay: a fraction of 5 with two digits left
        // is written as "05".
        for (int i = digits - 1; i >= 0; --i, fraction /= 10)
            end[i] = char('0' + fraction % 10);
        end += digits;
    }
    // The sign comes from units, not from the whole part, which is 0 for -0.5 and would lose it.
    if (units < 0)
        out += '-';
    out.append(text, end - text);
}

// Text of one COPY line's field: \N for null, the escapes COPY reads.
void appendCopyField(QByteArray &out, const QVariant &value)
{
    const std::optional<QByteArray> text = pgText(value);
    if (!text) {
        // Written directly, since appendCopyText would double the backslash and turn the null into
        // a text.
        out += "\\N";
        return;
    }
    appendCopyText(out, *text);
}

// "-1234.5600" without going through a double; other forms (more than six
// decimals, exponents) through Decimal::parse.
Decimal parseDecimal(const char *s, int length)
{
    int i = 0;
    const bool negative = length > 0 && s[0] == '-';
    if (negative || (length > 0 && s[0] == '+'))
        ++i;
    qint64 units = 0;
    // Stays at -1 until the point is seen, then counts the digits after it.
    int decimals = -1;
    // An empty text or a lone sign is not simple and is left to Decimal::parse.
    bool simple = i < length;
    for (; i < length && simple; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            // The margin of 10 keeps units * 10 plus a digit within qint64. Numbers too long for
            // it, or with more decimals than Scale, take the slower way.
            if (decimals >= Decimal::Scale || units > (std::numeric_limits<qint64>::max() / 10) - 10) {
                simple = false;
                break;
            }
            units = units * 10 + (c - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            simple = false;
        }
    }
    if (simple) {
        // Brings the number to Scale decimals: with a Scale of 4, "12.5" arrives as 125 with one
        // decimal and is multiplied by ten three times, to 125000.
        for (int d = std::max(decimals, 0); d < Decimal::Scale; ++d) {
            if (units > std::numeric_limits<qint64>::max() / 10) {
                simple = false;
                break;
            }
            units *= 10;
        }
    }
    if (simple)
        return Decimal::fromUnits(negative ? -units : units);
    const QString text = QString::fromUtf8(s, length);
    const auto parsed = Decimal::parse(text);
    if (!parsed)
        throw Exception(QStringLiteral("“%1”不是有效的数值").arg(text));
    return *parsed;
}

} // namespace

// The state of one read, which uses one of three sources: stmt, a cursor with its chunks, or a
// whole read with its fields. The accessors test stmt first, then whole, and otherwise take the
// chunk.
struct RowStream::Engine
{
    // SQLite
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // PostgreSQL: a cursor of the connection's, read in chunks
    SqlConnection *conn = nullptr;
    PGconn *pg = nullptr;
    // What startWhole or declareCursor returned. While it is empty there is nothing to close.
    QByteArray cursor;
    // or its whole read's row, split into its fields
    bool whole = false;
    PgText::CopyRow fields;
    PGresult *chunk = nullptr;
    // Index within the chunk, not within the whole read; -1 before the chunk's first row.
    int row = -1;
    int rows = 0;
    bool last = false;
    QString sql;

    // Also runs when the constructor of RowStream throws after d was built, so each field may
    // still be unset and is tested.
    ~Engine()
    {
        if (stmt)
            sqlite3_finalize(stmt);
        if (chunk)
            PQclear(chunk);
        if (conn && !cursor.isEmpty())
            conn->closeCursor(cursor);
    }

    // Used for asking and for recognising the end alike: fewer rows than this mean that the cursor
    // is exhausted.
    static constexpr int Chunk = 20000;

    bool fetch()
    {
        if (chunk)
            PQclear(chunk);
        // Forgotten before the next call that can throw, or the destructor would clear it a second
        // time. For the same reason chunk takes r only after checkPg, which clears a failed result
        // itself.
        chunk = nullptr;
        PGresult *r = conn->takeFetch(cursor, Chunk);
        checkPg(pg, r, sql);
        chunk = r;
        rows = PQntuples(r);
        row = -1;
        // A full chunk may still be the last one. Of 45000 rows the third chunk brings 5000 and
        // ends the read; of 40000 it takes a third, empty chunk to find the end.
        last = rows < Chunk;
        // The server reads the next chunk while the caller works on this one.
        if (!last)
            conn->sendFetch(cursor, Chunk);
        return rows > 0;
    }
};

RowStream::RowStream(SqlConnection &connection, const QString &sql, const QVariantList &values, Plan plan)
    : d(std::make_unique<Engine>())
{
    // The statement as the caller wrote it, kept for error messages; SQLite runs its translated
    // form.
    d->sql = sql;
    if (connection.isSQLite()) {
        const QString text = connection.translate(sql);
        d->db = sqliteHandle(connection);
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(d->db, utf8.constData(), int(utf8.size()), &d->stmt, nullptr) != SQLITE_OK)
            raiseSqlite(d->db, sql);
        // SQLite counts parameters from 1, the list from 0.
        for (int i = 0; i < values.size(); ++i)
            bindSqlite(d->db, d->stmt, i + 1, values[i], connection, sql);
        return;
    }
    d->pg = pgHandle(connection);
    QList<std::optional<QByteArray>> texts;
    for (const QVariant &v : values)
        texts << pgText(v);
    // The cursor lives in the transaction the connection keeps for its
    // cursors, or in the caller's.
    if (plan == Plan::Whole) {
        d->cursor = connection.startWhole(sql, texts);
        d->whole = true;
    } else {
        d->cursor = connection.declareCursor(sql, texts,
                                             plan == Plan::AllRows ? SqlConnection::CursorPlan::AllRows
                                                                   : SqlConnection::CursorPlan::FirstRows);
    }
    // Set once the cursor is open; the destructor closes a cursor only when both are there.
    d->conn = &connection;
}

// Defined here because destroying the unique_ptr needs the complete Engine.
RowStream::~RowStream() = default;

// Has to return true before an accessor is used. Do not call it again after false: a finished
// SQLite statement would start over from its first row.
bool RowStream::next()
{
    if (d->stmt) {
        const int rc = sqlite3_step(d->stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            raiseSqlite(d->db, d->sql);
        return false;
    }
    if (d->whole) {
        char *row = nullptr;
        const qsizetype length = d->conn->takeWholeRow(d->cursor, &row);
        if (length < 0)
            return false;
        d->fields.read(row, length);
        return true;
    }
    if (d->chunk && d->row + 1 < d->rows) {
        ++d->row;
        return true;
    }
    // With no chunk yet, or with a full one used up, the next is fetched. After a short chunk the
    // answer is false without asking the server.
    if ((d->chunk && d->last) || !d->fetch())
        return false;
    d->row = 0;
    return true;
}

// Columns count from 0 here and in the accessors below, unlike the parameters.
bool RowStream::isNull(int column) const
{
    if (d->stmt)
        return sqlite3_column_type(d->stmt, column) == SQLITE_NULL;
    if (d->whole)
        return d->fields.isNull(column);
    return PQgetisnull(d->chunk, d->row, column);
}

// Null reads as 0, so ask isNull() where the two differ. A text such as "12.50" gives 12, because
// conversion stops at the point.
qint64 RowStream::integer(int column) const
{
    if (d->stmt)
        return sqlite3_column_int64(d->stmt, column);
    if (d->whole) {
        // The digits as the server writes them.
        const QByteArrayView b = d->fields.field(column);
        const char *at = b.data();
        qint64 value = 0;
        // Leaves value at 0 when there are no digits to read.
        std::from_chars(at, b.data() + b.size(), value);
        return value;
    }
    if (PQgetisnull(d->chunk, d->row, column))
        return 0;
    return std::strtoll(PQgetvalue(d->chunk, d->row, column), nullptr, 10);
}

Decimal RowStream::decimal(int column) const
{
    if (d->stmt) {
        // SQLite stores a type with each value, not with the column, so it has to be asked for
        // every row.
        switch (sqlite3_column_type(d->stmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return Decimal::fromWhole(sqlite3_column_int64(d->stmt, column));
        case SQLITE_FLOAT:
            return Decimal::fromDouble(sqlite3_column_double(d->stmt, column));
        default: {
            const QByteArrayView b = bytes(column);
            // A blank text counts as a null here instead of failing in parseDecimal.
            if (QByteArrayView(b).trimmed().isEmpty())
                return {};
            return parseDecimal(b.data(), int(b.size()));
        }
        }
    }
    if (d->whole) {
        if (d->fields.isNull(column))
            return {};
        const QByteArrayView b = d->fields.field(column);
        return parseDecimal(b.data(), int(b.size()));
    }
    if (PQgetisnull(d->chunk, d->row, column))
        return {};
    return parseDecimal(PQgetvalue(d->chunk, d->row, column), PQgetlength(d->chunk, d->row, column));
}

// Returns a view, not a copy. It holds until the next call of next(), which steps the statement or
// may clear the chunk; copy what has to last longer. On SQLite and in chunks a null gives an empty
// view.
QByteArrayView RowStream::bytes(int column) const
{
    if (d->stmt) {
        // The text is asked for before its length: this call may convert the value, and
        // sqlite3_column_bytes then counts the converted bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(d->stmt, column));
        return text ? QByteArrayView(text, sqlite3_column_bytes(d->stmt, column)) : QByteArrayView();
    }
    if (d->whole)
        return d->fields.field(column);
    return QByteArrayView(PQgetvalue(d->chunk, d->row, column), PQgetlength(d->chunk, d->row, column));
}

// Makes a copy without blanks at either end; use bytes() where those matter.
QString RowStream::text(int column) const
{
    return QString::fromUtf8(bytes(column)).trimmed();
}

struct RowWriter::Engine
{
    SqlConnection &conn;
    int width = 0;                      // values per row
    int at = 0;                         // values of the row so far
    // SQLite: the statement, stepped per row
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QString sql;
    // PostgreSQL: COPY, begun with the first value
    PGconn *pg = nullptr;
    QString copy;
    // True from begin() until finish() or the destructor ends the COPY. Until then the connection
    // can take no other statement.
    bool copying = false;
    // COPY text not yet handed to libpq.
    QByteArray buffer;
    // PostgreSQL update: the temporary table and what it is made and joined with
    QString temp;
    QString create;
    QString update;
    QVariantList updateValues;

    explicit Engine(SqlConnection &connection) : conn(connection) {}

    ~Engine()
    {
        if (stmt)
            sqlite3_finalize(stmt);
        // Reached when the writer goes away without finish(), for instance through an exception.
        // Ending the COPY with a message makes the server refuse it, so none of its rows stay, and
        // a surrounding transaction is left failed. Reading the results to the end frees the
        // connection.
        if (copying) {
            PQputCopyEnd(pg, "not finished");
            while (PGresult *r = PQgetResult(pg))
                PQclear(r);
        }
    }

    // One mebibyte. It is tested only after a complete row, so the buffer can exceed it by up to
    // one row.
    static constexpr qsizetype Flush = 1 << 20;

    void bound(int rc)
    {
        if (rc != SQLITE_OK)
            raiseSqlite(db, sql);
    }

    // The next value's place: SQLite's parameter, or COPY's field.
    int next()
    {
        // Tested before the COPY begins or a separator is written, so the extra value leaves no
        // trace in the buffer.
        if (at == width)
            throw DatabaseError(QStringLiteral("More values than columns (%1)").arg(sql.isEmpty() ? copy : sql));
        if (pg) {
            if (!copying)
                begin();
            // at still counts the values before this one, so the first field gets no tab.
            if (at)
                buffer += '\t';
        }
        return ++at;
    }

    void begin()
    {
        // Left until the first value arrives, so an update without rows creates no table.
        if (!create.isEmpty())
            execPg(pg, create);
        PGresult *start = PQexec(pg, copy.toUtf8().constData());
        checkPg(pg, start, copy);
        PQclear(start);
        copying = true;
    }

    void send()
    {
        // The null result makes checkPg throw with the connection's own message.
        if (PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1)
            checkPg(pg, nullptr, copy);
        buffer.clear();
    }

    void endRow()
    {
        // A short row must not pass: SQLite would reuse the value bound for the previous row, and
        // COPY would refuse the line much later.
        if (at != width)
            throw DatabaseError(QStringLiteral("%1 values for %2 columns (%3)").arg(at).arg(width).arg(sql.isEmpty() ? copy : sql));
        at = 0;
        if (stmt) {
            const int rc = sqlite3_step(stmt);
            // Reset before the result is judged, so that the statement is ready for the next row.
            // The step's error survives the reset and can still be reported.
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE)
                raiseSqlite(db, sql);
            return;
        }
        buffer += '\n';
        if (buffer.size() >= Flush)
            send();
    }

    void finish()
    {
        if (at)
            throw DatabaseError(QStringLiteral("A row left unfinished (%1)").arg(sql.isEmpty() ? copy : sql));
        // Nothing is left to do on SQLite, where the rows already ran, or on PostgreSQL when no
        // value was added.
        if (!copying)
            return;
        if (!buffer.isEmpty())
            send();
        // Cleared before the end is sent, so that the destructor does not end the COPY again if a
        // check below throws. If send() throws above, it is still set and the destructor cancels.
        copying = false;
        PQputCopyEnd(pg, nullptr);
        PGresult *end = PQgetResult(pg);
        // The first result tells how the COPY went. The rest has to be read up to null, before the
        // check can throw, or the connection would not accept another command.
        while (PGresult *more = PQgetResult(pg))
            PQclear(more);
        checkPg(pg, end, copy);
        PQclear(end);
        if (temp.isEmpty())
            return;
        // PostgreSQL does not gather statistics for temporary tables by itself, and without them
        // the join would be planned on guessed row counts.
        execPg(pg, QStringLiteral("ANALYZE %1").arg(temp));
        // The join hashed in memory walks the table once in its order; in
        // parts it would visit every page again for each part.
        PQclear(PQexec(pg, "SELECT set_config('work_mem', '64MB', true) WHERE "
                           "pg_size_bytes(current_setting('work_mem')) < pg_size_bytes('64MB')"));
        if (updateValues.isEmpty()) {
            execPg(pg, update);
        } else {
            QList<std::optional<QByteArray>> texts;
            // Points into the byte arrays held by texts, which must therefore be complete before
            // the pointers are taken and stay alive until the call returns. A null pointer is
            // passed as NULL.
            QList<const char *> pointers;
            for (const QVariant &v : std::as_const(updateValues))
                texts << pgText(v);
            for (const auto &t : texts)
                pointers << (t ? t->constData() : nullptr);
            const QByteArray sql = update.toUtf8();
            PGresult *r = PQexecParams(pg, sql.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                                       nullptr, 0);
            checkPg(pg, r, update);
            PQclear(r);
        }
        // Frees the table now rather than at commit, which matters when one transaction runs many
        // updates.
        execPg(pg, QStringLiteral("DROP TABLE %1").arg(temp));
    }
};

RowWriter::RowWriter(std::unique_ptr<Engine> engine) : d(std::move(engine)) {}
// Defined here, like the destructor, where Engine is complete.
RowWriter::RowWriter(RowWriter &&) noexcept = default;
RowWriter::~RowWriter() = default;

// The table and column names go into the statement as given, so a name that needs quoting has to
// arrive quoted. The column types are not used here. On PostgreSQL nothing is sent for the COPY
// until the first value.
RowWriter RowWriter::inserting(SqlConnection &connection, const QString &table, const QList<Column> &columns)
{
    auto d = std::make_unique<Engine>(connection);
    d->width = int(columns.size());
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    if (connection.isPostgres()) {
        d->pg = pgHandle(connection);
        d->copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, names.join(QStringLiteral(", ")));
        return RowWriter(std::move(d));
    }
    d->db = sqliteHandle(connection);
    // Two columns a and b give INSERT INTO t (a, b) VALUES (?, ?), run once per row.
    d->sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QStringLiteral(", ")),
                      QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    const QByteArray utf8 = d->sql.toUtf8();
    if (sqlite3_prepare_v2(d->db, utf8.constData(), int(utf8.size()), &d->stmt, nullptr) != SQLITE_OK)
        raiseSqlite(d->db, d->sql);
    return RowWriter(std::move(d));
}

// Each row must give its keys first and then the new values, in the order of the two lists. Keep
// the keys distinct among the rows: on SQLite the last row with a key wins, while the PostgreSQL
// join updates a target row once, from a row that cannot be foretold.
RowWriter RowWriter::updating(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                              const QList<Column> &columns)
{
    auto d = std::make_unique<Engine>(connection);
    d->width = int(keys.size() + columns.size());
    if (connection.isSQLite()) {
        // Parameters numbered in the row's order: keys first.
        QStringList sets;
        QStringList matches;
        // With the key id and the columns a and b, the statement is UPDATE t SET a = ?2, b = ?3
        // WHERE id = ?1. The numbers let the keys come first in the row though they stand last in
        // the text.
        for (int k = 0; k < keys.size(); ++k)
            matches << QStringLiteral("%1 = ?%2").arg(keys[k].name).arg(k + 1);
        for (int c = 0; c < columns.size(); ++c)
            sets << QStringLiteral("%1 = ?%2").arg(columns[c].name).arg(keys.size() + c + 1);
        d->db = sqliteHandle(connection);
        d->sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(table, sets.join(QStringLiteral(", ")), matches.join(QStringLiteral(" AND ")));
        const QByteArray utf8 = d->sql.toUtf8();
        if (sqlite3_prepare_v2(d->db, utf8.constData(), int(utf8.size()), &d->stmt, nullptr) != SQLITE_OK)
            raiseSqlite(d->db, d->sql);
        return RowWriter(std::move(d));
    }
    d->pg = pgHandle(connection);
    d->temp = QStringLiteral("norvik_bulk_%1").arg(g_serial.fetchAndAddRelaxed(1));
    QStringList definitions;
    QStringList names;
    QStringList sets;
    QStringList matches;
    for (const Column &k : keys) {
        // The type must be valid in CREATE TABLE and should be that of the target's column, so
        // that the join compares like with like.
        definitions << k.name + QLatin1Char(' ') + k.type;
        names << k.name;
        matches << QStringLiteral("%1.%2 = %3.%2").arg(table, k.name, d->temp);
    }
    for (const Column &c : columns) {
        definitions << c.name + QLatin1Char(' ') + c.type;
        names << c.name;
        // PostgreSQL allows no table name before the column being set, so only the source is
        // qualified, as in a = norvik_bulk_0.a.
        sets << QStringLiteral("%1 = %2.%1").arg(c.name, d->temp);
    }
    // ON COMMIT DROP makes an open transaction a precondition: without one the table would be gone
    // as soon as its own CREATE had committed, before the COPY.
    d->create = QStringLiteral("CREATE TEMPORARY TABLE %1 (%2) ON COMMIT DROP").arg(d->temp, definitions.join(QStringLiteral(", ")));
    d->copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(d->temp, names.join(QStringLiteral(", ")));
    // Keys are compared with =, so a row with a null key matches nothing.
    d->update = QStringLiteral("UPDATE %1 SET %2 FROM %3 WHERE %4")
                    .arg(table, sets.join(QStringLiteral(", ")), d->temp, matches.join(QStringLiteral(" AND ")));
    return RowWriter(std::move(d));
}

RowWriter RowWriter::updating(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                              const QList<Column> &columns, const QString &where, const QVariantList &whereValues)
{
    RowWriter writer = updating(connection, table, keys, columns);
    // Each row is found by its keys: on SQLite the condition adds nothing.
    if (writer.d->pg) {
        // The parentheses keep an OR inside the condition from loosening the key match before it.
        writer.d->update += QStringLiteral(" AND (%1)").arg(PgText::numbered(connection.translate(where)));
        writer.d->updateValues = whereValues;
    }
    return writer;
}

RowWriter &RowWriter::add(qint64 value)
{
    // Called before anything is written, as it starts the COPY and adds the tab between fields.
    // The number it returns matters only to SQLite.
    const int at = d->next();
    if (d->stmt) {
        d->bound(sqlite3_bind_int64(d->stmt, at, value));
        return *this;
    }
    // Enough for the longest value, -9223372036854775808, with its 20 characters.
    char text[24];
    d->buffer.append(text, std::to_chars(text, text + sizeof text, value).ptr - text);
    return *this;
}

RowWriter &RowWriter::add(const Decimal &value)
{
    const int at = d->next();
    if (d->stmt) {
        // As SqlConnection::toDb gives it: whole values as integers, others
        // as the double SQLite keeps.
        d->bound(value.units() % Decimal::One == 0 ? sqlite3_bind_int64(d->stmt, at, value.units() / Decimal::One)
                                                   : sqlite3_bind_double(d->stmt, at, value.toDouble()));
        return *this;
    }
    // Digits, sign and point need no COPY escapes.
    appendDecimal(d->buffer, value);
    return *this;
}

RowWriter &RowWriter::addText(QStringView text)
{
    return addUtf8(text.toUtf8());
}

RowWriter &RowWriter::addUtf8(QByteArrayView utf8)
{
    const int at = d->next();
    if (d->stmt) {
        // Copied by SQLite, because the view may point to memory, such as the temporary in
        // addText, that is gone before endRow() steps the statement.
        d->bound(sqlite3_bind_text(d->stmt, at, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    appendCopyText(d->buffer, utf8);
    return *this;
}

RowWriter &RowWriter::addNull()
{
    const int at = d->next();
    if (d->stmt)
        d->bound(sqlite3_bind_null(d->stmt, at));
    else
        d->buffer += "\\N";
    return *this;
}

// For values whose type is known only at run time; a null variant is written as null on both
// databases.
RowWriter &RowWriter::addValue(const QVariant &value)
{
    const int at = d->next();
    if (d->stmt)
        bindSqlite(d->db, d->stmt, at, value, d->conn, d->sql);
    else
        appendCopyField(d->buffer, value);
    return *this;
}

void RowWriter::endRow()
{
    d->endRow();
}

void RowWriter::finish()
{
    d->finish();
}

// Every row needs as many values as there are columns, or the writer throws. The exception then
// destroys the writer: on PostgreSQL that cancels the COPY, while on SQLite the rows already
// inserted stay unless the caller's transaction is rolled back.
void insertRows(SqlConnection &connection, const QString &table, const QList<Column> &columns,
                const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    RowWriter writer = RowWriter::inserting(connection, table, columns);
    for (const QVariantList &row : rows) {
        for (const QVariant &value : row)
            writer.addValue(value);
        writer.endRow();
    }
    writer.finish();
}

// Each row holds the keys followed by the new values. On PostgreSQL the target table changes only
// in finish(); on SQLite it changes with each endRow().
void updateRows(SqlConnection &connection, const QString &table, const QList<Column> &keys,
                const QList<Column> &columns, const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    RowWriter writer = RowWriter::updating(connection, table, keys, columns);
    for (const QVariantList &row : rows) {
        for (const QVariant &value : row)
            writer.addValue(value);
        writer.endRow();
    }
    writer.finish();
}

} // namespace SqlBulk
