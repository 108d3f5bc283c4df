#pragma once

#include "Exceptions.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class Decimal;
class ProcedureHost;
struct pg_conn;
struct pg_result;
struct sqlite3;

enum class SqlEngine { SQLite, PostgreSQL };

// Where a database lives. On SQLite `database` is a file path; on PostgreSQL
// it is the database name and `pgOptions` holds libpq-style options
// ("host=127.0.0.1 port=5432 user=norvik password=norvik").
struct ConnectionParams
{
    SqlEngine engine = SqlEngine::SQLite;
    QString database;
    QString pgOptions;

    static ConnectionParams sqlite(const QString &file);
    static ConnectionParams postgres(const QString &options, const QString &dbName);
    // The same server, another database.
    ConnectionParams withDatabase(const QString &name) const;

    // As one text, the form in which a chosen account set is handed on:
    // "sqlite:<file>" or "postgres:<libpq options> dbname=<name>".
    QString toLinkString() const;
    // The libpq options as key and value pairs.
    QList<QPair<QString, QString>> pgOptionPairs() const;
    static ConnectionParams fromLinkString(const QString &link);   // DatabaseError when malformed
};

// One connection to one database, the same on both engines.
// Write transactions on SQLite begin IMMEDIATE, so two workstations on one
// file queue for the write lock instead of deadlocking on an upgrade.
class SqlConnection : public QObject
{
    Q_OBJECT
public:
    explicit SqlConnection(QObject *parent = nullptr);
    explicit SqlConnection(const ConnectionParams &params, QObject *parent = nullptr);
    ~SqlConnection() override;

    void setParams(const ConnectionParams &params);
    const ConnectionParams &params() const { return m_params; }
    SqlEngine engine() const { return m_params.engine; }
    bool isSQLite() const { return m_params.engine == SqlEngine::SQLite; }
    bool isPostgres() const { return m_params.engine == SqlEngine::PostgreSQL; }

    // Throws SqlError when the database cannot be reached.
    void open();
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

    // A second connection to the same database, opened on first use and
    // closed with this one: for a read that stays open while the user
    // works on (a long report filled in parts), which must not hold this
    // connection. Null where the database cannot be reached twice (SQLite
    // in memory) or the second connection cannot be opened.
    SqlConnection *readingConnection();

    // Done with a query: finish() and, below it, the engine's own state.
    // finish() alone leaves a run open where the query's number reading
    // was switched meanwhile (SQLite: the statement goes on holding its
    // snapshot), and on PostgreSQL the rows not asked for stay on the
    // connection. Only for the query run last on its connection.
    static void release(QSqlQuery &query);

    // Cursors of the server (PostgreSQL). Every reader that takes a result
    // a part at a time on this connection holds one: the lists read as the
    // grid wants them (declareCursor()) and the streams of the procedures
    // (SqlBulk::RowStream). The connection keeps them in one registry and
    // in one transaction, begun for them when none is open and ended when
    // the last of them closes; a transaction of the caller's is never
    // ended here (one begun while cursors are open takes theirs over, and
    // they end with it). A FETCH sent ahead is read before any other
    // command goes on the connection and kept for its cursor.
    //
    // How the server plans a cursor: a list to show its first rows soon
    // (not compiled first), a walk to give its first rows soon (an index
    // in its order) or all of them (the table in its own order); walks
    // sort in memory. ListInOneView: a list whose rest may be read at once
    // by another statement (startWhole()); a transaction begun for it
    // keeps one view of the books (REPEATABLE READ), so that statement
    // sees the rows the cursor does (inOneView()). Readers that join that
    // transaction meanwhile see the books as of its beginning too.
    enum class CursorPlan { List, ListInOneView, FirstRows, AllRows };
    // A cursor over `sql` ('?' placeholders, `values` bound as the driver
    // binds them), read a part at a time by fetchCursor(). The server
    // plans it to give its first rows soon (List or ListInOneView): a list
    // in an index's order walks that index instead of sorting all of its
    // rows first. Raises SqlError; a text that fails leaves the connection
    // as it was.
    QByteArray declareCursor(const QString &sql, const QVariantList &values, CursorPlan plan = CursorPlan::List);
    // Whether a statement run now on the connection sees the books as the
    // open cursor does: their transaction was begun for a list in one view.
    bool inOneView(const QByteArray &cursor) const;
    // The same with the values already in PostgreSQL's text form (null:
    // NULL), for the readers through libpq.
    QByteArray declareCursor(const QString &sql, const QList<std::optional<QByteArray>> &values, CursorPlan plan);
    // The next `most` rows (negative: all that are left), to read with
    // next(): fewer than asked when the end came. NUMERIC arrives as text.
    QSqlQuery fetchCursor(const QByteArray &name, qint64 most);
    // The next `rows` rows through libpq: sendFetch() asks for them and
    // returns at once, takeFetch() gives the result (sending the FETCH
    // first when it was not sent ahead). The result is the caller's to
    // PQclear; it may hold the server's error. Raises SqlError when the
    // cursor is gone (its transaction ended) or the FETCH cannot be sent.
    void sendFetch(const QByteArray &name, int rows);
    pg_result *takeFetch(const QByteArray &name, int rows);
    // A query read to its end at once (PostgreSQL): a COPY of it, which
    // the server may plan with parallel workers where it never plans a
    // cursor so, its rows read as they come while the caller works on
    // those before. It sees the books as a cursor declared now would, in
    // the cursors' transaction (begun for it when none is open). Until its
    // end is read it holds the connection: any other statement there
    // first reads what is left into memory, kept for its reader. Raises
    // SqlError for a text that fails; the connection stays as it was.
    QByteArray startWhole(const QString &sql, const QList<std::optional<QByteArray>> &values);
    // The next row of it in COPY's text form (its newline included, the
    // bytes the caller's to change until the next call); -1 after the
    // last. A failure of the statement part-way raises SqlError once the
    // rows sent before it are taken.
    qsizetype takeWholeRow(const QByteArray &name, char **row);
    // Gives the cursor or the whole read up: a part still being sent is
    // cancelled. A cursor closed while a whole read's rows are on their
    // way is left to its transaction's end (the read goes on). Safe on one
    // the connection has closed meanwhile; never raises.
    void closeCursor(const QByteArray &name) noexcept;
    // Stops a statement of the driver's whose rows are still being sent
    // (a read given up half-way): the server is asked to stop and what it
    // sent meanwhile is dropped. A cursor's FETCH sent ahead is kept for
    // its reader. Never raises.
    void stopStatement() noexcept;
    // libpq's connection, free of any cursor's FETCH sent ahead: for
    // statements sent past the driver. Null on SQLite or when not open.
    pg_conn *pgHandle();
    // SQLite's connection, for statements stepped past the driver. Null on
    // PostgreSQL or when not open.
    sqlite3 *sqliteHandle() const;

    // Whether the connection keeps a read open: an unfinished statement or
    // a transaction. Between user actions it must not: on SQLite such a
    // connection goes on seeing the database as it was and its next write
    // fails with "database is locked"; on PostgreSQL it holds back
    // vacuum and the locks it took.
    bool holdsRead() const;

    // Transactions. QSqlDatabase keeps no flag of its own, so we do.
    bool inTransaction() const { return m_inTransaction; }
    void beginTransaction();             // throws when already in one
    void commit();                       // throws when not in one
    void rollback();                     // throws when not in one
    // The kept statements' flow began a transaction (beginReading()): the
    // connection takes it as its own.
    void takeBegunTransaction();
    // Whether kept statements wait to go out with the COMMIT
    // (KeptCommitFold): any other statement sends them first.
    void setKeptHeld(bool held) { m_keptHeld = held; }
    bool keptHeld() const { return m_keptHeld; }
    QString savepoint();                 // returns its name; needs a transaction
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);

    // Statements. Values are bound, never pasted: positional '?' or ':name'.
    // Errors become SqlError / DuplicateKeyError.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    QSqlQuery exec(const QString &sql, const QVariantMap &values);
    // These two keep the statement prepared on the connection and reuse it
    // for the same text: the statements a posting or a save runs per row
    // are parsed (on PostgreSQL: prepared) once per connection.
    int execCommand(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Tests: run before each statement of exec() and execCached() on any
    // connection (another workstation's work between two reads).
    static inline std::function<void()> beforeStatement;

    // A query prepared on this connection, with the engine's rewrites.
    QSqlQuery prepare(const QString &sql);
    // Binds and runs the prepared() statement of this text; read its rows
    // before the next use of the same text.
    QSqlQuery &execCached(const QString &sql, const QVariantList &values);
    // The statement of this text, prepared once on this connection and
    // kept until it closes or the schema changes: for statements run per
    // row or per bill. The same object comes back for the same text, so
    // its result lasts until the next use of that text; cached statements
    // are finished when a transaction ends.
    QSqlQuery &prepared(const QString &sql);
    void execPrepared(QSqlQuery &query);
    // Counts the times the prepared() statements were dropped (a schema
    // change, a closed connection): what is kept beside them goes too.
    quint64 statementGeneration() const { return m_statementGeneration; }

    // The text the engine runs for a portable statement (LIKE ignores case
    // on both engines).
    QString translate(const QString &sql) const;
    // `sum` (an SQL expression) rounded to a column's `places`: SQLite keeps
    // NUMERIC as REAL, and a total kept by adding to itself would drift off
    // the decimal it stands for.
    QString roundedSum(const QString &sum, int places) const;
    // Turns a value into what the engine stores (dates as ISO text on SQLite,
    // Booleans as 0/1, a Decimal as its exact digits on PostgreSQL).
    QVariant toDb(const QVariant &value) const;

    // Exact numbers. A NUMERIC column with a scale of at most six reads as a
    // Decimal variant: PostgreSQL's digits as the server sends them, SQLite's
    // value rounded to the column's declared scale. Other numbers are left
    // as the driver gives them. numericScales() gives per column the scale
    // to read at (-1: numeric of no declared scale, NotNumeric: other); call
    // it after the query ran.
    static constexpr int NotNumeric = -2;
    static QList<int> numericScales(const QSqlQuery &query);
    static QVariant exactNumber(const QVariant &value, int scale);
    // One value of a query as an exact decimal (null: zero); on PostgreSQL
    // the query must read NUMERIC as text (prepareExact()).
    static Decimal decimalValue(const QSqlQuery &query, int column);
    // prepare() whose NUMERIC values arrive as text, for decimalValue().
    QSqlQuery prepareExact(const QString &sql);
    // scalar() read exactly: a sum on SQLite is rounded to six decimals.
    Decimal scalarDecimal(const QString &sql, const QVariantList &values = {});

    // Procedures run through the connection's host, or the default one.
    ProcedureHost *procedureHost() const;
    void setProcedureHost(ProcedureHost *host) { m_procedureHost = host; }

    // A text value as an SQL literal: for the few places where a WHERE text
    // is handed around as a string.
    static QString quote(const QString &value);
    static QString quote(const QVariant &value);

    // Raises the error of a failed query as SqlError or DuplicateKeyError.
    [[noreturn]] static void raise(const QSqlError &error, const QString &sql = {});
    static bool isDuplicateKey(const QSqlError &error);

    // Creating and dropping whole databases (a file, or a PostgreSQL database).
    static bool databaseExists(const ConnectionParams &params);
    static void createDatabase(const ConnectionParams &params);
    static void dropDatabase(const ConnectionParams &params);

    // open() looks an SQLite file over for damage before it returns; a
    // caller with other work meanwhile turns that off and runs damageIn()
    // beside that work.
    void setCheckOnOpen(bool check) { m_checkOnOpen = check; }
    // What SQLite's quick check finds wrong in the file (empty when it is
    // sound), through a connection of its own: may run on any thread.
    static QString damageIn(const QString &file);
    // The error open() raises for a damaged file.
    static SqlError damagedFileError(const QString &file, const QString &damage);

Q_SIGNALS:
    void transactionFinished(bool committed);
    // close() begins: reads still open on the connection end now.
    void closing();

private:
    void configureSession();
    // Schema changes drop the prepared statements: their plans may name
    // what is gone.
    void forgetStatementsAfter(const QString &sql);
    void finishStatements();

    // Node-based: a statement stays where it is while others are added,
    // so callers may hold several prepared() references at once.
    std::unordered_map<QString, QSqlQuery> m_statements;

    ConnectionParams m_params;
    QString m_name;
    bool m_inTransaction = false;
    bool m_keptHeld = false;
    int m_savepointCounter = 0;
    ProcedureHost *m_procedureHost = nullptr;
    bool m_checkOnOpen = true;
    quint64 m_statementGeneration = 0;
    SqlConnection *m_reader = nullptr;
    // The cursors open on the server, their transaction and the FETCH on
    // its way (SqlCursors.cpp).
    struct Cursors;
    std::unique_ptr<Cursors> m_cursors;
    // Reads a FETCH sent ahead, if any, and keeps it for its cursor.
    void settleCursors() const;
    // The caller's transaction ended: cursors declared in it are gone.
    void cursorsEnded();
};

// Runs a block in a transaction: its own, or a savepoint inside the
// caller's. Rolls back unless commit() was called.
class TransactionScope
{
public:
    explicit TransactionScope(SqlConnection &connection);
    // Takes over a transaction just begun on the connection as its own.
    struct Begun {};
    TransactionScope(SqlConnection &connection, Begun);
    ~TransactionScope();
    void commit();

    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

private:
    SqlConnection &m_connection;
    QString m_savepoint;
    bool m_own = false;
    bool m_done = false;
};
