#include "SqlCommand.h"

#include "SqlConnection.h"

#include <climits>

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
