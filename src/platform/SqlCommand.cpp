/*
 * Runs SQL text and kept prepared statements on a SqlConnection. Text that is a procedure call is
 * parsed into a name and values and handed to the connection's ProcedureHost; other text goes to
 * execCommand(). Kept statements go straight to the engine where their values allow it, bound and
 * stepped on SQLite or sent through libpq on PostgreSQL, with the Qt driver as the fallback. What
 * is kept per connection lives in a KeptState. Its list of waiting writes is filled inside a
 * KeptPipeline and taken out by sendPg(), which puts those writes ahead of whatever is sent next.
 */
#include "SqlCommand.h"

#include "Decimal.h"
#include "MetaTypes.h"
#include "PgText.h"
#include "SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <QAtomicInteger>
#include <QLocale>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Walks the text from left to right with m_pos as its one piece of state. What does not match is
// reported by an empty name, nullopt or false rather than by an exception, so that the caller
// decides whether it is an error.
class CallScanner
{
public:
    explicit CallScanner(const QString &text) : m_text(text) {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        // A trailing ';' ends the statement like the end of the text.
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(';')) {
            // Looks ahead with its own index, so m_pos stays on the ';'. `P 1 ; ` is at its end,
            // while `P 1; Q` is not, and the comma() that follows then fails on the ';'.
            int p = m_pos + 1;
            while (p < m_text.size() && m_text[p].isSpace())
                ++p;
            return p == m_text.size();
        }
        return m_pos >= m_text.size();
    }
    // A procedure name: letters, digits, '_', an owner prefix "dbo." and a
    // group number ";1". Empty when there is none.
    QString name()
    {
        skipSpace();
        const int start = m_pos;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')
                   || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(';')) {
            int p = m_pos + 1;
            while (p < m_text.size() && m_text[p].isDigit())
                ++p;
            // A ';' without digits behind it is not part of the name and is left for atEnd():
            // `dbo.P;1` is read whole, `P;` gives `P`.
            if (p > m_pos + 1)
                m_pos = p;
        }
        return m_text.mid(start, m_pos - start);
    }
    // The next argument, or nothing when the text there is not one.
    std::optional<QVariant> argument()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return std::nullopt;
        QChar c = m_text[m_pos];
        // The N of N'...' is stepped over only when a quote follows at once, so a word such as
        // NULL still reaches name() below.
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && m_pos + 1 < m_text.size()
            && m_text[m_pos + 1] == QLatin1Char('\'')) {
            ++m_pos;
            c = m_text[m_pos];
        }
        if (c == QLatin1Char('\''))
            return quoted();
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
            return number();
        const int start = m_pos;
        const QString word = name();
        if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return QVariant();
        // A bare word other than NULL is no argument. Going back to its start lets the error text
        // begin with the word itself.
        m_pos = start;
        return std::nullopt;
    }
    bool comma()
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(',')) {
            ++m_pos;
            return true;
        }
        return false;
    }
    int position() const { return m_pos; }

private:
    std::optional<QVariant> quoted()
    {
        QString value = QStringLiteral("");     // '' is an empty text, not NULL
        ++m_pos;
        while (m_pos < m_text.size()) {
            // A doubled quote stands for one quote in the value, a single one ends it: 'it''s'
            // gives it's.
            if (m_text[m_pos] == QLatin1Char('\'')) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return QVariant(value);
            }
            value += m_text[m_pos++];
        }
        return std::nullopt;   // unclosed quote
    }
    // Takes a sign and the digits and points after it as one token and lets Qt's conversion judge
    // it: 12 gives an int, 3000000000 a qlonglong because it is above INT_MAX, 1.5 a double. A
    // whole number too large for 64 bits ends as a double too. 1.2.3 or a lone sign gives nullopt,
    // with m_pos put back.
    std::optional<QVariant> number()
    {
        const int start = m_pos;
        if (m_text[m_pos] == QLatin1Char('-') || m_text[m_pos] == QLatin1Char('+'))
            ++m_pos;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        const QString token = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (!token.contains(QLatin1Char('.'))) {
            const qlonglong n = token.toLongLong(&ok);
            if (ok)
                return n >= INT_MIN && n <= INT_MAX ? QVariant(int(n)) : QVariant(n);
        }
        const double d = token.toDouble(&ok);
        if (ok)
            return QVariant(d);
        m_pos = start;
        return std::nullopt;
    }

    // A reference, not a copy: the text must outlive the scanner.
    const QString &m_text;
    int m_pos = 0;
};

bool isExecKeyword(const QString &word)
{
    return word.compare(QLatin1String("exec"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("execute"), Qt::CaseInsensitive) == 0;
}

// Quotes up to 20 characters of the text from `position` on, which is where the scanner stopped.
[[noreturn]] void syntaxError(const QString &text, int position)
{
    throw SqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(text.mid(position, 20).trimmed()));
}

} // namespace

// With EXEC or EXECUTE in front the text has to be a call, and what cannot be parsed raises.
// Without it the first word must be known to isProcedure, and a text that then does not read as a
// list of values gives nullopt, to be run as plain SQL. `exec P 1, 'a'` gives the name P, the int
// 1 and the text a.
std::optional<ProcedureCallText> parseProcedureCall(
    const QString &text, const std::function<bool(const QString &)> &isProcedure)
{
    CallScanner scan(text);
    QString name = scan.name();
    const bool explicitCall = isExecKeyword(name);
    if (explicitCall) {
        name = scan.name();
        if (name.isEmpty())
            syntaxError(text, scan.position());
    } else if (name.isEmpty() || !isProcedure || !isProcedure(name)) {
        return std::nullopt;
    }

    ProcedureCallText call{name, {}};
    if (scan.atEnd())
        return call;
    // A value is required at the top of the loop, so a comma with nothing behind it is refused:
    // `exec P 1,` raises, `P 1,` gives nullopt.
    for (;;) {
        const std::optional<QVariant> value = scan.argument();
        if (!value) {
            if (explicitCall)
                syntaxError(text, scan.position());
            return std::nullopt;    // "NAME ..." that is not a call after all
        }
        call.arguments.append(*value);
        if (scan.atEnd())
            return call;
        if (!scan.comma()) {
            if (explicitCall)
                syntaxError(text, scan.position());
            return std::nullopt;
        }
    }
}

SqlCommand::SqlCommand(QObject *parent)
    : QObject(parent)
{
}

SqlCommand::SqlCommand(SqlConnection *connection, const QString &text, QObject *parent)
    : QObject(parent), m_connection(connection), m_text(text)
{
}

int SqlCommand::execute()
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("Missing connection for command"));
    return execute(*m_connection, m_text);
}

// Returns what execCommand() returns for plain SQL, and -1 for a procedure call, as no row count
// is taken from the host.
int SqlCommand::execute(SqlConnection &connection, const QString &text)
{
    ProcedureHost *host = connection.procedureHost();
    // Without a host no bare word counts as a procedure, so the "Could not find" error below can
    // come only from an explicit EXEC.
    const auto isProcedure = [host](const QString &name) { return host && host->hasProcedure(name); };
    const std::optional<ProcedureCallText> call = parseProcedureCall(text, isProcedure);
    if (!call)
        return connection.execCommand(text);
    if (!host)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(call->name));
    // Unnamed input values: the host binds them to the declared inputs in order.
    QList<ProcParam> params;
    for (const QVariant &value : call->arguments)
        params.append(ProcParam{QString(), ParamDirection::Input, QMetaType::QString, 0, value});
    host->call(connection, call->name, params, nullptr);
    return -1;
}

// Stores each name as written, in upper case and in lower case, so that the usual spellings are
// found without a conversion. m_upper holds the upper-case form again for the lookup by const char
// *. With the columns Id and ID the loop ends on column 0, which overwrites the entries of column
// 1.
KeptColumns::KeptColumns(const QStringList &columnNames)
    : names(columnNames)
{
    // The first column of a name wins, as a lookup by name finds it.
    for (int c = int(names.size()) - 1; c >= 0; --c) {
        index.insert(names[c], c);
        index.insert(names[c].toUpper(), c);
        index.insert(names[c].toLower(), c);
        m_upper[names[c].toUpper().toStdString()] = c;
    }
}

// Folds the name to upper case in a buffer on the stack and looks it up in m_upper, so a hit
// builds no QString. The folding covers a to z. Gives -1 when there is no such column.
int KeptColumns::find(const char *latin1) const
{
    char upper[64];
    size_t n = 0;
    for (; latin1[n]; ++n) {
        // Checked before the write: a name of 64 characters still fills the buffer exactly, and at
        // the 65th the QString overload takes over.
        if (n == sizeof upper)
            return find(QString::fromLatin1(latin1));
        const char c = latin1[n];
        upper[n] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    const auto it = m_upper.find(std::string_view(upper, n));
    return it == m_upper.end() ? -1 : it->second;
}

// The name as written hits for the three spellings the constructor stored; a mixed one such as
// `nAmE` is found through its upper-case form. Gives -1 when neither is there.
int KeptColumns::find(const QString &name) const
{
    const auto it = index.constFind(name);
    if (it != index.cend())
        return it.value();
    return index.value(name.toUpper(), -1);
}

namespace {

// What the kept statements keep per connection beside the driver's: the
// column names of each read, and on PostgreSQL the statements prepared on
// the server and the writes a KeptPipeline holds back.
struct PgStatement
{
    QByteArray name;
    // Whether the server is taken to have the statement. sendPg() sets this and takes it back when
    // a prepare in a pipeline did not succeed.
    bool prepared = false;
    // The column names from an earlier read, shared with the KeptRows handed out.
    std::shared_ptr<const KeptColumns> shape;
};

struct PgCall
{
    // Points into KeptState::pgStatements. An unordered_map leaves its elements in place as it
    // grows, so a waiting call keeps its statement while others are added.
    PgStatement *statement = nullptr;
    QByteArray sql;                         // placeholders numbered
    QString text;                           // as written, for errors
    std::vector<QByteArray> values;
    // Runs parallel to `values`; the flag is what tells NULL from an empty text.
    std::vector<bool> nulls;
};

// A child object of the connection, so it is deleted along with it. keptState() finds it again by
// its object name.
class KeptState : public QObject
{
public:
    explicit KeptState(SqlConnection *connection) : QObject(connection) { setObjectName(tag()); }
    static QString tag() { return QStringLiteral("norvik.keptState"); }

    // The connection's statementGeneration() for which the caches below were filled.
    quint64 generation = 0;
    // SQLite: the names of a read's columns by statement, checked against
    // the statement's own before use.
    struct SqliteShape
    {
        std::vector<std::string> names;
        // Where SQLite kept each name: the same pointers mean the same
        // names without comparing them (a statement prepared anew after a
        // schema change has new ones).
        std::vector<const char *> at;
        std::shared_ptr<const KeptColumns> shape;
    };
    std::unordered_map<const void *, SqliteShape> sqliteShapes;
    // PostgreSQL: by the statement's text.
    PGconn *pg = nullptr;
    std::unordered_map<QString, PgStatement> pgStatements;
    // Calls not yet sent, in the order they were run; sendPg() takes them out.
    std::vector<PgCall> waiting;
    // The number of living KeptPipeline objects, as `folds` is of KeptCommitFold. They may be
    // nested, and the end of the outermost one is what counts.
    int pipelines = 0;
    int folds = 0;
    // keptText() by key.
    std::unordered_map<QString, QString> texts;
};

// Access to the caches starts here, so that a change of generation is noticed before something
// stale is used. The clearing ends the references and PgStatement pointers taken before it; do not
// hold them across a change of generation.
KeptState &keptState(SqlConnection &connection)
{
    // Searched for as a QObject and then cast, because KeptState has no Q_OBJECT macro, which
    // findChild() needs to look for a class of its own.
    auto *state = dynamic_cast<KeptState *>(
        connection.findChild<QObject *>(KeptState::tag(), Qt::FindDirectChildrenOnly));
    if (!state)
        state = new KeptState(&connection);
    if (state->generation != connection.statementGeneration()) {
        // The statements behind these are gone; the server's stay unused.
        state->sqliteShapes.clear();
        state->pgStatements.clear();
        state->texts.clear();
        state->generation = connection.statementGeneration();
    }
    return *state;
}

// Null when the query has no SQLite statement behind it, which sends the caller to the driver. The
// type name is checked before the variant's data is read as a pointer.
sqlite3_stmt *sqliteHandle(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// Binds as the SQLite driver binds each type; false for a type it leaves
// to the driver. Texts go as UTF-8, the file's own encoding, kept in
// `texts` until the statement has run.
bool bindSqlite(sqlite3_stmt *stmt, int at, const QVariant &v, std::vector<QByteArray> &texts)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, at) == SQLITE_OK;
    if (isWholeNumberType(v.typeId()) || v.typeId() == QMetaType::Bool)
        return sqlite3_bind_int64(stmt, at, v.toLongLong()) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, at, v.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        // In Qt 6 QVariant::isNull() does not look into the string, so a null text gets past the
        // check at the top. It becomes NULL here, while an empty text that is not null stays an
        // empty text.
        if (text.isNull())
            return sqlite3_bind_null(stmt, at) == SQLITE_OK;
        texts.push_back(text.toUtf8());
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, which is why the bytes
        // have to live on in `texts`.
        return sqlite3_bind_text(stmt, at, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        if (!date.isValid())
            return sqlite3_bind_null(stmt, at) == SQLITE_OK;
        texts.push_back(date.toString(Qt::ISODate).toLatin1());
        return sqlite3_bind_text(stmt, at, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC) == SQLITE_OK;
    }
    default:
        return false;
    }
}

// Readies the kept statement for a new run and binds `values` on SQLite's
// statement; false when a value is of a type left to the driver. `texts` and
// `stored` hold what is bound in place until the statement has run.
bool bindAll(SqlConnection &connection, QSqlQuery &statement, sqlite3_stmt *stmt, const QVariantList &values,
             std::vector<QByteArray> &texts, std::vector<QVariant> &stored)
{
    // A run the driver left open holds the statement: let it go first.
    if (statement.isActive())
        statement.finish();
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(stmt);
    texts.reserve(size_t(values.size()));
    // When the number of values differs from the number of placeholders, nothing is bound and the
    // caller turns to the driver.
    bool bound = sqlite3_bind_parameter_count(stmt) == values.size();
    for (qsizetype i = 0; bound && i < values.size(); ++i) {
        const QVariant &v = values[i];
        const int at = int(i + 1);
        // Texts and decimals, most of what runs per row, bind without a
        // converted copy; a decimal as toDb() stores it on SQLite.
        if (v.typeId() == QMetaType::QString) {
            bound = bindSqlite(stmt, at, v, texts);
        } else if (v.metaType() == QMetaType::fromType<Decimal>() && !v.isNull()) {
            // units() counts in steps of 1/One. A value without a remainder is bound as an
            // integer, another as a double: 5 goes in as the integer 5, 5.25 as a double.
            const qint64 units = static_cast<const Decimal *>(v.constData())->units();
            bound = (units % Decimal::One == 0 ? sqlite3_bind_int64(stmt, at, units / Decimal::One)
                                               : sqlite3_bind_double(stmt, at, double(units) / double(Decimal::One)))
                == SQLITE_OK;
        } else {
            if (stored.empty())
                stored.reserve(size_t(values.size()));   // bound in place: no moves
            stored.push_back(connection.toDb(v));
            bound = bindSqlite(stmt, at, stored.back(), texts);
        }
    }
    return bound;
}

// The column names of a read on SQLite, made once per statement.
std::shared_ptr<const KeptColumns> sqliteShape(SqlConnection &connection, sqlite3_stmt *stmt)
{
    const int width = sqlite3_column_count(stmt);
    // The key is the statement's address, which a later statement may get once this one is
    // finalized. That is why the entry is checked against the statement's own columns before it is
    // used.
    KeptState::SqliteShape &known = keptState(connection).sqliteShapes[stmt];
    bool same = known.shape && int(known.names.size()) == width;
    bool moved = false;
    for (int c = 0; same && c < width; ++c) {
        const char *name = sqlite3_column_name(stmt, c);
        // The addresses are compared first, and the text only of a name that has moved. One name
        // that differs ends the loop, and the whole list is made anew.
        if (name != known.at[size_t(c)]) {
            same = known.names[size_t(c)] == name;
            moved = true;
        }
    }
    if (!same) {
        known.names.clear();
        QStringList names;
        for (int c = 0; c < width; ++c) {
            known.names.emplace_back(sqlite3_column_name(stmt, c));
            names << QString::fromUtf8(known.names.back());
        }
        known.shape = std::make_shared<const KeptColumns>(names);
    }
    // The addresses are stored again even when the names stayed the same; otherwise each later run
    // would have to compare the texts.
    if (!same || moved) {
        known.at.resize(size_t(width));
        for (int c = 0; c < width; ++c)
            known.at[size_t(c)] = sqlite3_column_name(stmt, c);
    }
    return known.shape;
}

// --- PostgreSQL through libpq ---

QAtomicInteger<quint64> g_pgStatementSerial;

// Null for another engine or an unexpected handle, and callers then go through the driver. The two
// type names are the typedef and the struct behind it, either of which the variant may report.
PGconn *pgConnection(SqlConnection &connection)
{
    if (!connection.isPostgres())
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// The driver reads rows as they are asked for: a statement read in part
// still holds the connection (its rows come one by one). The rows it did
// not ask for are let go here; that statement reads no further rows.
void settleDriver(PGconn *pg)
{
    // PQTRANS_ACTIVE means a command is still under way. PQgetResult() gives null once the command
    // has no more results, and the connection then takes a new one.
    if (PQtransactionStatus(pg) != PQTRANS_ACTIVE)
        return;
    while (PGresult *rest = PQgetResult(pg))
        PQclear(rest);
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DatabaseError(QStringLiteral("The connection is busy with another statement"));
}

// A value as PostgreSQL's text form; false for what is left to the driver.
bool pgText(const QVariant &v, QByteArray &text, bool &null)
{
    const PgText::Form form = PgText::text(v, text);
    null = form == PgText::Form::Null;
    return form != PgText::Form::Other;
}

void namePgCall(KeptState &state, PgCall &call);

// The call of a kept statement with its values; false when a value is of
// a type left to the driver.
bool pgCall(SqlConnection &connection, KeptState &state, QSqlQuery &statement, const QVariantList &values, PgCall &call)
{
    // A run the driver left open holds the connection: let it go first.
    if (statement.isActive())
        statement.finish();
    call.values.resize(size_t(values.size()));
    call.nulls.resize(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        bool null = false;
        // When a value is left to the driver the call is given up half filled, before
        // namePgCall(), so no statement is registered for it.
        if (!pgText(connection.toDb(values[i]), call.values[size_t(i)], null))
            return false;
        call.nulls[size_t(i)] = null;
    }
    // The text is what identifies a statement: two queries with the same text share one statement
    // on the server.
    call.text = statement.lastQuery();
    namePgCall(state, call);
    return true;
}

// A statement of a fixed text without values (BEGIN, COMMIT): the driver
// cannot prepare those, libpq can.
PgCall pgTextCall(KeptState &state, const QString &text)
{
    PgCall call;
    call.text = text;
    namePgCall(state, call);
    return call;
}

// Finds or adds the entry for the call's text. The SQL with numbered placeholders is made only
// while the server does not have the statement, since sendPg() reads it for nothing but the
// prepare.
void namePgCall(KeptState &state, PgCall &call)
{
    auto it = state.pgStatements.find(call.text);
    if (it == state.pgStatements.end()) {
        it = state.pgStatements.emplace(call.text, PgStatement{}).first;
        // The serial runs through the whole process and does not start again when keptState()
        // clears the map. The server still has the old statements then, and preparing under a name
        // in use would fail.
        it->second.name = "norvik_kept_" + QByteArray::number(++g_pgStatementSerial);
    }
    call.statement = &it->second;
    if (!call.statement->prepared)
        call.sql = PgText::numbered(call.text).toUtf8();
}

// With a null result the message comes from the connection and there is no SQLSTATE. The same
// message stands in when the result has none of its own.
[[noreturn]] void raisePg(PGresult *r, PGconn *pg, const QString &sql)
{
    QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    Q_UNUSED(sql);
    // 23505 is PostgreSQL's unique_violation. It gets its own exception type, so a caller can
    // catch a duplicate key apart from other errors.
    if (code == QLatin1String("23505"))
        throw DuplicateKeyError(message, code);
    throw SqlError(message, code);
}

// A value of PostgreSQL's text form as the driver reads it.
QVariant pgValue(const PGresult *r, int row, int column, Oid type, bool exactNumeric)
{
    // The object ids of PostgreSQL's built-in types, which are fixed in its catalog.
    constexpr Oid Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, Float4 = 700, Float8 = 701,
                  Numeric = 1700, Date = 1082, Time = 1083, Timestamp = 1114, TimestampTz = 1184;
    // A null keeps the type of its column: a null int4 is a null QVariant of type Int, not an
    // invalid one.
    if (PQgetisnull(r, row, column)) {
        switch (type) {
        case Bool: return QVariant(QMetaType(QMetaType::Bool));
        case Int8: return QVariant(QMetaType(QMetaType::LongLong));
        case Int2:
        case Int4: return QVariant(QMetaType(QMetaType::Int));
        case Float4:
        case Float8: return QVariant(QMetaType(QMetaType::Double));
        case Numeric: return QVariant(QMetaType(exactNumeric ? QMetaType::QString : QMetaType::Double));
        case Date: return QVariant(QMetaType(QMetaType::QDate));
        case Time: return QVariant(QMetaType(QMetaType::QTime));
        case Timestamp:
        case TimestampTz: return QVariant(QMetaType(QMetaType::QDateTime));
        case Bytea: return QVariant(QMetaType(QMetaType::QByteArray));
        default: return QVariant(QMetaType(QMetaType::QString));
        }
    }
    const char *text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type) {
    case Bool:
        return QVariant(text[0] == 't');
    case Int8:
        return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
    case Int2:
    case Int4:
        return QVariant(int(std::strtol(text, nullptr, 10)));
    case Numeric:
        // As text a numeric keeps digits a double would lose: 12345678901234567.89 has more than
        // the 15 to 17 a double can hold. Without exactNumeric it is read as a double, like the
        // floats.
        if (exactNumeric)
            return QVariant(QString::fromLatin1(text, length));
        Q_FALLTHROUGH();
    case Float4:
    case Float8:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case Date:
        return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    case Time:
        return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs));
    case Timestamp:
        // PostgreSQL's ISO style writes `2024-01-02 10:20:30.5`; the blank becomes the T that
        // stands between date and time in the ISO form.
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, length).replace(QLatin1Char(' '), QLatin1Char('T')),
                                              Qt::ISODateWithMs));
    // Comes with an offset from UTC at its end. It is parsed with it and then turned into local
    // time.
    case TimestampTz:
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, length).replace(QLatin1Char(' '), QLatin1Char('T')),
                                              Qt::ISODateWithMs)
                            .toLocalTime());
    case Bytea: {
        size_t size = 0;
        // PQunescapeBytea() allocates what it returns, so the bytes are copied into `data` before
        // PQfreemem() gives them back.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

void readPgRows(PGresult *r, PgStatement &statement, bool exactNumeric, KeptRows &kept)
{
    const int width = PQnfields(r);
    // The names are made at the statement's first read and used again while the number of columns
    // stays the same, so that its reads share one list.
    if (!statement.shape || statement.shape->names.size() != width) {
        QStringList names;
        for (int c = 0; c < width; ++c)
            names << QString::fromUtf8(PQfname(r, c));
        statement.shape = std::make_shared<const KeptColumns>(names);
    }
    kept.shape = statement.shape;
    std::vector<Oid> types(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c)
        types[size_t(c)] = PQftype(r, c);
    const int count = PQntuples(r);
    kept.rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QVariantList values;
        values.reserve(width);
        for (int c = 0; c < width; ++c)
            values.append(pgValue(r, row, c, types[size_t(c)], exactNumeric));
        kept.rows.append(std::move(values));
    }
}

// Owns one PGresult. PQclear() accepts null, so an empty or moved-from object needs no check.
struct PgResult
{
    PGresult *r = nullptr;
    PgResult() = default;
    explicit PgResult(PGresult *result) : r(result) {}
    ~PgResult() { PQclear(r); }
    PgResult(PgResult &&other) noexcept : r(std::exchange(other.r, nullptr)) {}
    // Swapping leaves the result held until now with `other`, whose destructor clears it.
    PgResult &operator=(PgResult &&other) noexcept
    {
        std::swap(r, other.r);
        return *this;
    }
};

// Sends the waiting calls and then `lasts` and returns the results of
// `lasts`. One call goes as a plain exchange, several in one pipeline;
// statements new to the server are prepared on the way. The first error
// raises once every answer is in.
std::vector<PgResult> sendPg(SqlConnection &connection, KeptState &state, PGconn *pg, std::vector<PgCall> lasts)
{
    // Taken out before anything can fail: after an error these calls are gone and do not go out
    // again with a later statement.
    std::vector<PgCall> calls = std::move(state.waiting);
    state.waiting.clear();
    // The index in `calls` at which `lasts` begins. With 3 calls waiting and 2 in `lasts` it is 3,
    // and the result of calls[4] goes to answers[1].
    const size_t firstLast = calls.size();
    for (PgCall &call : lasts)
        calls.push_back(std::move(call));
    std::vector<PgResult> answers(lasts.size());
    if (calls.empty())
        return answers;
    settleDriver(pg);
    // The pointers lead into the call's own byte arrays and hold only while `calls` is alive and
    // unchanged. A null pointer is how libpq is given NULL. The lengths have no effect for
    // parameters in text form, as these are.
    const auto params = [](const PgCall &call, std::vector<const char *> &values, std::vector<int> &lengths) {
        values.resize(call.values.size());
        lengths.resize(call.values.size());
        for (size_t i = 0; i < call.values.size(); ++i) {
            values[i] = call.nulls[i] ? nullptr : call.values[i].constData();
            lengths[i] = int(call.values[i].size());
        }
    };
    std::vector<const char *> values;
    std::vector<int> lengths;
    if (calls.size() == 1) {
        PgCall &call = calls.front();
        if (!call.statement->prepared) {
            // No parameter types are given, so the server infers them from the statement.
            PgResult prepared(PQprepare(pg, call.statement->name.constData(), call.sql.constData(),
                                        int(call.values.size()), nullptr));
            if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK)
                raisePg(prepared.r, pg, call.text);
            // Set only after the server has confirmed; a statement it refused is prepared again on
            // the next run.
            call.statement->prepared = true;
        }
        params(call, values, lengths);
        PgResult result(PQexecPrepared(pg, call.statement->name.constData(), int(values.size()), values.data(),
                                       lengths.data(), nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            raisePg(result.r, pg, call.text);
        // `answers` is empty when the one call was a waiting write and nothing came in `lasts`.
        if (!answers.empty())
            answers.front() = std::move(result);
        return answers;
    }

    // In pipeline mode commands are sent without waiting for their answers. After an error the
    // server skips what follows up to the sync point, so no later write runs behind a failed one.
    if (PQenterPipelineMode(pg) != 1)
        raisePg(nullptr, pg, calls.front().text);
    // What the server answers, in order: a prepare and an execution per call.
    struct Expect
    {
        PgCall *call;
        bool prepare;
    };
    std::vector<Expect> expected;
    bool sent = true;
    for (PgCall &call : calls) {
        if (!call.statement->prepared) {
            // After a failed send the && holds back the remaining ones, but `expected` still
            // grows, so that the flags of these prepares can be set back below.
            sent = sent && PQsendPrepare(pg, call.statement->name.constData(), call.sql.constData(),
                                         int(call.values.size()), nullptr) == 1;
            expected.push_back({&call, true});
            // Taken for prepared: a later call of the same text in this
            // pipeline must not prepare it twice.
            call.statement->prepared = true;
        }
        params(call, values, lengths);
        sent = sent && PQsendQueryPrepared(pg, call.statement->name.constData(), int(values.size()), values.data(),
                                           lengths.data(), nullptr, 0) == 1;
        expected.push_back({&call, false});
    }
    // The sync ends the group: the server sends out its answers and, after an error, takes
    // commands again from here.
    sent = sent && PQpipelineSync(pg) == 1;

    PgResult failure;
    const PgCall *failed = nullptr;
    bool broken = !sent;
    for (const Expect &e : expected) {
        if (broken)
            break;
        PgResult r(PQgetResult(pg));
        // A null where an answer is due means that the order of answers is lost, so none of the
        // rest is read.
        if (!r.r) {
            broken = true;
            break;
        }
        const ExecStatusType status = PQresultStatus(r.r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        // This also covers a prepare that was skipped because an earlier command failed: the
        // server does not have it, so the next run must send it again.
        if (!ok && e.prepare)
            e.call->statement->prepared = false;
        // Keeps the first real error. The commands behind it answer PGRES_PIPELINE_ABORTED, which
        // says nothing about the cause.
        if (!ok && !failed && status != PGRES_PIPELINE_ABORTED) {
            failed = e.call;
            failure = std::move(r);
        } else if (ok && !e.prepare && size_t(e.call - calls.data()) >= firstLast) {
            answers[size_t(e.call - calls.data()) - firstLast] = std::move(r);
        }
        // Each answer ends with a null result.
        while (PGresult *rest = PQgetResult(pg))
            PQclear(rest);
    }
    // Up to the sync point, then out of pipeline mode.
    for (PGresult *r; !broken && (r = PQgetResult(pg));) {
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    // libpq refuses to leave pipeline mode while answers are unread, hence the reading up to the
    // sync point first. The error is raised after this, so that the connection is ready for the
    // caller's rollback.
    const bool left = PQexitPipelineMode(pg) == 1;
    if (broken || !left) {
        for (const Expect &e : expected)
            if (e.prepare)
                e.call->statement->prepared = false;
        raisePg(nullptr, pg, calls.front().text);
    }
    if (failed)
        raisePg(failure.r, pg, failed->text);
    return answers;
}

// For a single call, which is moved from. With `last` null it just sends what waits, and the
// result it returns is empty.
PgResult sendPg(SqlConnection &connection, KeptState &state, PGconn *pg, PgCall *last)
{
    std::vector<PgCall> lasts;
    if (last)
        lasts.push_back(std::move(*last));
    std::vector<PgResult> answers = sendPg(connection, state, pg, std::move(lasts));
    return answers.empty() ? PgResult() : std::move(answers.front());
}

} // namespace

// make() runs only for a key that is not there yet. The reference stays good while more texts are
// added and ends when keptState() clears the map for a new statement generation.
const QString &keptText(SqlConnection &connection, const QString &key, const std::function<QString()> &make)
{
    auto &texts = keptState(connection).texts;
    auto it = texts.find(key);
    if (it == texts.end())
        it = texts.emplace(key, make()).first;
    return it->second;
}

// Tries the engine's own interface first and falls through to the driver when a value cannot be
// bound there. Inside a KeptPipeline on PostgreSQL it returns with the write still waiting, so an
// error in that write comes out later, from the call that sends it.
void runKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values)
{
    if (sqlite3_stmt *stmt = connection.isSQLite() ? sqliteHandle(statement) : nullptr) {
        std::vector<QByteArray> texts;
        std::vector<QVariant> stored;
        const bool bound = bindAll(connection, statement, stmt, values, texts, stored);
        if (bound) {
            int rc;
            // Rows, such as those of a RETURNING clause, are stepped over; the statement is
            // complete only at SQLITE_DONE.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) {
                sqlite3_reset(stmt);
                // The statement lives on while `texts` ends with this block, so its bindings must
                // not go on pointing there.
                sqlite3_clear_bindings(stmt);
                return;
            }
            sqlite3 *db = sqlite3_db_handle(stmt);
            // Read before the reset, because sqlite3_errmsg() reports on the most recent call on
            // the connection.
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int code = sqlite3_extended_errcode(db);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            SqlConnection::raise(QSqlError(QStringLiteral("Unable to execute statement"), message,
                                           QSqlError::StatementError, QString::number(code)),
                                 statement.lastQuery());
        }
        // Not every value could be bound. Those that were are dropped again, and the driver below
        // binds the whole list itself.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (PGconn *pg = pgConnection(connection)) {
        KeptState &state = keptState(connection);
        PgCall call;
        if (pgCall(connection, state, statement, values, call)) {
            // The order of the list is the order in which the server will run the writes.
            if (state.pipelines > 0) {
                state.waiting.push_back(std::move(call));
                return;
            }
            sendPg(connection, state, pg, &call);
            return;
        }
        // Nothing may overtake what waits.
        sendPg(connection, state, pg, nullptr);
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bindValue(int(i), connection.toDb(values[i]));
    connection.execPrepared(statement);
}

// Tries the same ways as runKept(), but copies the rows out in full, so the statement is free
// again on return. On PostgreSQL a read does not wait, even inside a KeptPipeline: the waiting
// writes go out just ahead of it, and it sees what they did.
KeptRows readKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values)
{
    KeptRows kept;
    if (sqlite3_stmt *stmt = connection.isSQLite() ? sqliteHandle(statement) : nullptr) {
        std::vector<QByteArray> texts;
        std::vector<QVariant> stored;
        const bool bound = bindAll(connection, statement, stmt, values, texts, stored);
        if (bound) {
            const int width = sqlite3_column_count(stmt);
            kept.shape = sqliteShape(connection, stmt);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                QVariantList row;
                row.reserve(width);
                for (int c = 0; c < width; ++c) {
                    // In SQLite the type belongs to the value, not to the column, so it is asked
                    // for each cell: one column may give an integer in one row and a double in the
                    // next.
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        row.append(QVariant(qlonglong(sqlite3_column_int64(stmt, c))));
                        break;
                    case SQLITE_FLOAT:
                        row.append(QVariant(sqlite3_column_double(stmt, c)));
                        break;
                    case SQLITE_NULL:
                        row.append(QVariant());
                        break;
                    case SQLITE_BLOB: {
                        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                        row.append(QVariant(QByteArray(data, sqlite3_column_bytes(stmt, c))));
                        break;
                    }
                    default: {
                        // The stored UTF-8 as it is: no conversion inside SQLite.
                        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        // The length is asked for after sqlite3_column_text(), so that it is the
                        // length of the UTF-8 form just fetched.
                        row.append(QVariant(QString::fromUtf8(data, sqlite3_column_bytes(stmt, c))));
                        break;
                    }
                    }
                }
                kept.rows.append(std::move(row));
            }
            sqlite3 *db = sqlite3_db_handle(stmt);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int code = sqlite3_extended_errcode(db);
            // Reset before the check of rc, so that a failed read lets go of the statement as
            // well.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (rc != SQLITE_DONE)
                SqlConnection::raise(QSqlError(QStringLiteral("Unable to fetch row"), message, QSqlError::StatementError,
                                               QString::number(code)),
                                     statement.lastQuery());
            return kept;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (PGconn *pg = pgConnection(connection)) {
        KeptState &state = keptState(connection);
        PgCall call;
        if (pgCall(connection, state, statement, values, call)) {
            // Taken beforehand, because sendPg() moves from the call.
            PgStatement &target = *call.statement;
            PgResult result = sendPg(connection, state, pg, &call);
            readPgRows(result.r, target, statement.numericalPrecisionPolicy() == QSql::HighPrecision, kept);
            return kept;
        }
        sendPg(connection, state, pg, nullptr);
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bindValue(int(i), connection.toDb(values[i]));
    connection.execPrepared(statement);
    const QSqlRecord record = statement.record();
    const int width = record.count();
    QStringList names;
    for (int c = 0; c < width; ++c)
        names << record.fieldName(c);
    // The driver's way keeps no entry for the statement, so the names are made anew for each read.
    kept.shape = std::make_shared<const KeptColumns>(names);
    while (statement.next()) {
        QVariantList row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row.append(statement.value(c));
        kept.rows.append(std::move(row));
    }
    SqlConnection::release(statement);
    return kept;
}

// On PostgreSQL the reads share one pipeline, so they do not each wait for a round trip; otherwise
// they run one after another. The entry at an index answers the read at the same index.
std::vector<KeptRows> readKeptTogether(SqlConnection &connection, const std::vector<KeptRead> &reads)
{
    std::vector<KeptRows> out;
    out.reserve(reads.size());
    if (PGconn *pg = pgConnection(connection)) {
        KeptState &state = keptState(connection);
        std::vector<PgCall> calls(reads.size());
        bool all = true;
        // One value left to the driver is enough to give up the pipeline for the whole list.
        // Nothing has been sent at this point, so the loop at the end can start from the first
        // read.
        for (size_t i = 0; all && i < reads.size(); ++i)
            all = pgCall(connection, state, *reads[i].statement, reads[i].values, calls[i]);
        if (all) {
            std::vector<PgStatement *> targets;
            // `calls` is moved into sendPg(), but the statements are still needed afterwards for
            // their column names.
            for (const PgCall &call : calls)
                targets.push_back(call.statement);
            std::vector<PgResult> results = sendPg(connection, state, pg, std::move(calls));
            for (size_t i = 0; i < reads.size(); ++i) {
                KeptRows kept;
                readPgRows(results[i].r, *targets[i], reads[i].statement->numericalPrecisionPolicy() == QSql::HighPrecision,
                           kept);
                out.push_back(std::move(kept));
            }
            return out;
        }
    }
    for (const KeptRead &read : reads)
        out.push_back(readKept(connection, *read.statement, read.values));
    return out;
}

// Notes how many exceptions are in flight now. The destructor compares with this number, so it can
// tell its own unwinding even when the object was made while another exception was already under
// way.
KeptPipeline::KeptPipeline(SqlConnection &connection)
    : m_connection(connection), m_exceptions(std::uncaught_exceptions())
{
    if (m_connection.isPostgres())
        ++keptState(m_connection).pipelines;
}

// Declared noexcept(false) because sending the waiting writes can raise. An inner pipeline just
// counts itself out and leaves the writes to the outer one.
KeptPipeline::~KeptPipeline() noexcept(false)
{
    if (!m_connection.isPostgres())
        return;
    KeptState &state = keptState(m_connection);
    if (--state.pipelines > 0)
        return;
    // More exceptions than at the start mean that this scope is being left by one. The writes are
    // dropped unsent; a second exception leaving the destructor now would end the program.
    if (std::uncaught_exceptions() > m_exceptions) {
        state.waiting.clear();
        return;
    }
    // Inside a KeptCommitFold and a transaction the writes go on waiting, so that commitKept() can
    // send them together with the COMMIT. Outside a transaction there is no COMMIT to wait for,
    // and they go out now.
    if (state.folds > 0 && m_connection.inTransaction()) {
        m_connection.setKeptHeld(!state.waiting.empty());
        return;
    }
    if (PGconn *pg = pgConnection(m_connection))
        sendPg(m_connection, state, pg, nullptr);
}

KeptCommitFold::KeptCommitFold(SqlConnection &connection)
    : m_connection(connection), m_exceptions(std::uncaught_exceptions())
{
    if (m_connection.isPostgres())
        ++keptState(m_connection).folds;
}

// Within the fold commitKept() takes the waiting writes along, so what is sent here is what was
// left without a commit. When an exception is leaving the scope they are dropped instead.
KeptCommitFold::~KeptCommitFold() noexcept(false)
{
    if (!m_connection.isPostgres())
        return;
    KeptState &state = keptState(m_connection);
    if (--state.folds > 0)
        return;
    if (std::uncaught_exceptions() > m_exceptions) {
        dropKeptHeld(m_connection);
        return;
    }
    sendKeptHeld(m_connection);
}

void sendKeptHeld(SqlConnection &connection)
{
    // Cleared first, so that the mark is off even when sending raises; by then sendPg() has
    // emptied the list as well.
    connection.setKeptHeld(false);
    if (!connection.isPostgres())
        return;
    KeptState &state = keptState(connection);
    if (state.waiting.empty())
        return;
    if (PGconn *pg = pgConnection(connection))
        sendPg(connection, state, pg, nullptr);
}

// For work that is given up: the waiting writes have not reached the server, so there is nothing
// to undo for them there.
void dropKeptHeld(SqlConnection &connection)
{
    connection.setKeptHeld(false);
    if (connection.isPostgres())
        keptState(connection).waiting.clear();
}

// Sends COMMIT as the last call behind the waiting writes, in one exchange. When one of the writes
// fails the server skips the COMMIT too, and the error is raised with the transaction still to be
// rolled back. False means that nothing was sent and the caller has to commit in another way.
bool commitKept(SqlConnection &connection)
{
    connection.setKeptHeld(false);
    PGconn *pg = pgConnection(connection);
    if (!pg)
        return false;
    KeptState &state = keptState(connection);
    PgCall commit = pgTextCall(state, QStringLiteral("COMMIT"));
    sendPg(connection, state, pg, &commit);
    return true;
}

KeptRows beginReading(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values)
{
    // One read in the list gives one entry back, so front() is there.
    return std::move(beginReading(connection, std::vector<KeptRead>{{&statement, values}}).front());
}

// Opens a transaction and makes its first reads. On success the transaction is left open for the
// caller to end; when a read fails it is rolled back before the exception goes on.
std::vector<KeptRows> beginReading(SqlConnection &connection, const std::vector<KeptRead> &reads)
{
    PGconn *pg = pgConnection(connection);
    if (!pg) {
        connection.beginTransaction();
        try {
            return readKeptTogether(connection, reads);
        } catch (...) {
            connection.rollback();
            throw;
        }
    }
    if (connection.inTransaction())
        throw DatabaseError(QStringLiteral("The connection is already in a transaction"));
    KeptState &state = keptState(connection);
    // Earlier writes go out on their own, so that they are not drawn into the new transaction and
    // an error of theirs is raised before the connection is told of one.
    if (!state.waiting.empty())
        sendPg(connection, state, pg, nullptr);
    // BEGIN waits to go out with the read.
    state.waiting.push_back(pgTextCall(state, QStringLiteral("BEGIN")));
    // The connection is told before the server has seen BEGIN, which leaves with the first read.
    // From here on a failure has to pass through the rollback() below.
    connection.takeBegunTransaction();
    try {
        return readKeptTogether(connection, reads);
    } catch (...) {
        // BEGIN may still be waiting if the read failed before anything was sent; left in the list
        // it would go out ahead of some later statement.
        state.waiting.clear();
        connection.rollback();
        throw;
    }
}
