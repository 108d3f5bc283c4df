#include "SqlCommand.h"

#include "SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <climits>
#include <vector>

namespace {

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

    const QString &m_text;
    int m_pos = 0;
};

bool isExecKeyword(const QString &word)
{
    return word.compare(QLatin1String("exec"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("execute"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void syntaxError(const QString &text, int position)
{
    throw SqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(text.mid(position, 20).trimmed()));
}

} // namespace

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

int SqlCommand::execute(SqlConnection &connection, const QString &text)
{
    ProcedureHost *host = connection.procedureHost();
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

namespace {

sqlite3_stmt *sqliteHandle(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// Binds as the SQLite driver binds each type; false for a type it leaves
// to the driver. Texts are bound in place: `values` outlives the step.
bool bindSqlite(sqlite3_stmt *stmt, int at, const QVariant &v, std::vector<QString> &texts)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, at) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, at, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, at, v.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(v.constData());
        if (text.isNull())
            return sqlite3_bind_null(stmt, at) == SQLITE_OK;
        return sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        if (!date.isValid())
            return sqlite3_bind_null(stmt, at) == SQLITE_OK;
        texts.push_back(date.toString(Qt::ISODate));
        const QString &text = texts.back();
        return sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    default:
        return false;
    }
}

// Readies the kept statement for a new run and binds `values` on SQLite's
// statement; false when a value is of a type left to the driver. `texts` and
// `stored` hold what is bound in place until the statement has run.
bool bindAll(SqlConnection &connection, QSqlQuery &statement, sqlite3_stmt *stmt, const QVariantList &values,
             std::vector<QString> &texts, std::vector<QVariant> &stored)
{
    // A run the driver left open holds the statement: let it go first.
    if (statement.isActive())
        statement.finish();
    sqlite3_reset(stmt);
    stored.reserve(size_t(values.size()));
    bool bound = sqlite3_bind_parameter_count(stmt) == values.size();
    for (qsizetype i = 0; bound && i < values.size(); ++i) {
        stored.push_back(connection.toDb(values[i]));
        bound = bindSqlite(stmt, int(i + 1), stored.back(), texts);
    }
    return bound;
}

} // namespace

void runKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values)
{
    if (sqlite3_stmt *stmt = connection.isSQLite() ? sqliteHandle(statement) : nullptr) {
        std::vector<QString> texts;
        std::vector<QVariant> stored;
        const bool bound = bindAll(connection, statement, stmt, values, texts, stored);
        if (bound) {
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                return;
            }
            sqlite3 *db = sqlite3_db_handle(stmt);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int code = sqlite3_extended_errcode(db);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            SqlConnection::raise(QSqlError(QStringLiteral("Unable to execute statement"), message,
                                           QSqlError::StatementError, QString::number(code)),
                                 statement.lastQuery());
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bindValue(int(i), connection.toDb(values[i]));
    connection.execPrepared(statement);
}

namespace {

void nameColumns(KeptRows &kept)
{
    for (int c = 0; c < kept.columns.size(); ++c)
        kept.index.insert(kept.columns[c].toUpper(), c);
}

} // namespace

KeptRows readKept(SqlConnection &connection, QSqlQuery &statement, const QVariantList &values)
{
    KeptRows kept;
    if (sqlite3_stmt *stmt = connection.isSQLite() ? sqliteHandle(statement) : nullptr) {
        std::vector<QString> texts;
        std::vector<QVariant> stored;
        const bool bound = bindAll(connection, statement, stmt, values, texts, stored);
        if (bound) {
            const int width = sqlite3_column_count(stmt);
            for (int c = 0; c < width; ++c)
                kept.columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
            nameColumns(kept);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                QVariantList row;
                row.reserve(width);
                for (int c = 0; c < width; ++c) {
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
                        const auto *data = static_cast<const QChar *>(sqlite3_column_text16(stmt, c));
                        row.append(QVariant(QString(data, sqlite3_column_bytes16(stmt, c) / int(sizeof(QChar)))));
                        break;
                    }
                    }
                }
                kept.rows.append(std::move(row));
            }
            sqlite3 *db = sqlite3_db_handle(stmt);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int code = sqlite3_extended_errcode(db);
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
    for (qsizetype i = 0; i < values.size(); ++i)
        statement.bindValue(int(i), connection.toDb(values[i]));
    connection.execPrepared(statement);
    const QSqlRecord record = statement.record();
    const int width = record.count();
    for (int c = 0; c < width; ++c)
        kept.columns << record.fieldName(c);
    nameColumns(kept);
    while (statement.next()) {
        QVariantList row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row.append(statement.value(c));
        kept.rows.append(std::move(row));
    }
    statement.finish();
    return kept;
}
