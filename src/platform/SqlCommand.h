#pragma once

#include "ProcedureHost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <vector>

class QSqlQuery;
class SqlConnection;

// A procedure call written as a statement text.
struct ProcedureCallText
{
    QString name;
    QVariantList arguments;
};

// Reads "exec NAME arg, ...", "execute NAME ..." and, when isProcedure
// accepts NAME, the bare form "NAME arg, ...". Arguments are quoted strings
// ('' for a quote, an optional N prefix), numbers and NULL. Returns nothing
// when the text is not a procedure call; a call whose arguments cannot be
// read raises SqlError.
std::optional<ProcedureCallText> parseProcedureCall(
    const QString &text, const std::function<bool(const QString &)> &isProcedure = {});

// A statement without a result set: plain SQL run on the connection, or a
// procedure call run through the connection's procedure host with the
// arguments bound to the procedure's input parameters in order.
class SqlCommand : public QObject
{
    Q_OBJECT
public:
    explicit SqlCommand(QObject *parent = nullptr);
    SqlCommand(SqlConnection *connection, const QString &text, QObject *parent = nullptr);

    void setConnection(SqlConnection *connection) { m_connection = connection; }
    SqlConnection *connection() const { return m_connection; }
    void setCommandText(const QString &text) { m_text = text; }
    const QString &commandText() const { return m_text; }

    // Rows affected; -1 for a procedure call, which reports no count.
    int execute();
    static int execute(SqlConnection &connection, const QString &text);

private:
    QPointer<SqlConnection> m_connection;
    QString m_text;
};

// Binds the values in order to a statement kept on the connection
// (SqlConnection::prepared()) and runs it; for statements without a result
// run per bill or per batch. On SQLite the values go straight to the
// statement, past the driver's bookkeeping per bound value; on PostgreSQL
// through libpq to a statement prepared once per connection on the server
// (inside a KeptPipeline it waits to go out with the next ones). Values of
// other types take the driver's way. Errors raise as
// SqlConnection::execPrepared() raises them.
void runKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values);

// A text made once per connection for a key, e.g. a statement naming the
// columns a table has: `make` runs the first time and again after the
// connection dropped its kept statements (a schema change).
const QString &keptText(SqlConnection &connection, const QString &key, const std::function<QString()> &make);

// The columns of a kept statement's rows, named once per statement.
struct KeptColumns
{
    QStringList names;
    // Each name as read, in upper and in lower case -> its column.
    QHash<QString, int> index;

    explicit KeptColumns(const QStringList &columnNames);
    int find(const QString &name) const;
    // A name written in the code ("GOODSID"), found without making a QString.
    int find(const char *latin1) const;

private:
    struct Latin1Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // Upper-case Latin-1 names -> column.
    std::unordered_map<std::string, int, Latin1Hash, std::equal_to<>> m_upper;
};

// The rows of a statement read whole, its columns found by name without
// regard to case.
struct KeptRows
{
    std::shared_ptr<const KeptColumns> shape;
    QList<QVariantList> rows;

    int column(const QString &name) const { return shape ? shape->find(name) : -1; }
    int column(const char *latin1) const { return shape ? shape->find(latin1) : -1; }
};
// Runs a kept statement with these values and reads all its rows. Values
// read as the driver reads them: whole numbers as qlonglong (PostgreSQL:
// int for its 4-byte integers), other numbers as double (PostgreSQL's
// NUMERIC as text when the statement asks for high precision), texts as
// QString; a null is an invalid QVariant on SQLite.
KeptRows readKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values);

// readKept() of several kept statements, run in order: on PostgreSQL in
// one round trip (with what a KeptPipeline holds back). For reads that need
// nothing of one another's rows.
struct KeptRead
{
    QSqlQuery *statement = nullptr;
    QVariantList values;
};
std::vector<KeptRows> readKeptTogether(SqlConnection &connection, const std::vector<KeptRead> &reads);

// While it lives, runKept() on PostgreSQL does not wait for its statement:
// the statements go out together, in order, with the next readKept() or
// when the scope ends, in one round trip (libpq's pipeline), and an error
// raises there. Only kept statements may run on the connection meanwhile,
// so that nothing overtakes what waits. On SQLite it changes nothing.
class KeptPipeline
{
public:
    explicit KeptPipeline(SqlConnection &connection);
    // Sends what waits, unless an exception is on its way (the transaction
    // goes back anyway).
    ~KeptPipeline() noexcept(false);
    KeptPipeline(const KeptPipeline &) = delete;
    KeptPipeline &operator=(const KeptPipeline &) = delete;

private:
    SqlConnection &m_connection;
    int m_exceptions = 0;
};

// While it lives, what the outermost KeptPipeline holds back at its end
// stays back on PostgreSQL until the connection's COMMIT, which goes out
// with it in one round trip; any other statement through the connection
// sends it first. What is still held when it ends goes out then, unless
// an exception is on its way (the transaction goes back anyway).
class KeptCommitFold
{
public:
    explicit KeptCommitFold(SqlConnection &connection);
    ~KeptCommitFold() noexcept(false);
    KeptCommitFold(const KeptCommitFold &) = delete;
    KeptCommitFold &operator=(const KeptCommitFold &) = delete;

private:
    SqlConnection &m_connection;
    int m_exceptions = 0;
};

// Begins a transaction and runs a kept read as its first statement: on
// PostgreSQL BEGIN and the read in one round trip. The connection must not
// be in a transaction; if the read fails the transaction goes back.
KeptRows beginReading(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values);
// The same with several reads, run in order (readKeptTogether()).
std::vector<KeptRows> beginReading(SqlConnection &connection, const std::vector<KeptRead> &reads);

// For SqlConnection: sends what the kept statements hold back; ends the
// transaction on PostgreSQL with what they hold back in one round trip
// (false when the libpq way is not open, the caller commits its own way);
// drops what they hold back when the transaction goes back.
void sendKeptHeld(SqlConnection &connection);
bool commitKept(SqlConnection &connection);
void dropKeptHeld(SqlConnection &connection);
