#include "ProcedureRegistry.h"

#include "platform/OneView.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {

bool isInput(ParamDirection d)
{
    return d == ParamDirection::Input || d == ParamDirection::InputOutput;
}

bool isOutput(ParamDirection d)
{
    return d != ParamDirection::Input;
}

QVariant converted(const QVariant &value, QMetaType::Type type, const QString &procedure,
                   const QString &param)
{
    if (!value.isValid() || value.isNull())
        return value;
    QVariant v = value;
    // A text input keeps what the caller typed (no trailing-zero games on numbers).
    if (!v.convert(QMetaType(type)))
        throw SqlError(QStringLiteral("Error converting parameter %1 of procedure %2 to %3.")
                           .arg(param, procedure, QString::fromLatin1(QMetaType(type).name())));
    return v;
}

[[noreturn]] void tooManyArguments(const QString &procedure)
{
    throw SqlError(QStringLiteral("Procedure or function %1 has too many arguments specified.")
                       .arg(procedure));
}

[[noreturn]] void refuseParameter(const QString &procedure, const QString &text)
{
    throw SqlError(QStringLiteral("Procedure or function %1: %2").arg(procedure, text));
}

// The caller's parameters laid over the declaration. A list without names
// (the arguments of a command text, or a call by position) fills the
// declared parameters in order, the arguments of a command text the inputs
// only. A named list binds by name, in any order: an unknown or repeated
// name, a declared input left out, an output asked of an input or a value
// that is not of the declared type is refused before the body runs.
// Names, directions, types and sizes become the declared ones.
QList<ProcParam> bind(const Procedure &proc, const QList<ProcParam> &given)
{
    QList<ProcParam> bound;
    bound.reserve(proc.params.size());
    for (const ProcedureParam &decl : proc.params)
        bound.append(ProcParam{decl.name, decl.direction, decl.type, decl.size, QVariant()});

    const bool unnamed = std::all_of(given.begin(), given.end(), [](const ProcParam &p) { return p.name.isEmpty(); });
    const bool unnamedInputs = unnamed && std::all_of(given.begin(), given.end(), [](const ProcParam &p) {
        return p.direction == ParamDirection::Input;
    });
    if (unnamedInputs) {
        qsizetype next = 0;
        for (ProcParam &p : bound)
            if (isInput(p.direction) && next < given.size())
                p.value = given[next++].value;
        if (next < given.size())
            tooManyArguments(proc.name);
    } else if (unnamed) {
        if (given.size() > bound.size())
            tooManyArguments(proc.name);
        for (qsizetype i = 0; i < given.size(); ++i)
            if (isInput(bound[i].direction))
                bound[i].value = given[i].value;
    } else {
        QList<bool> supplied(bound.size(), false);
        for (const ProcParam &g : given) {
            if (g.name.isEmpty())
                refuseParameter(proc.name, QStringLiteral("a parameter without a name among named ones."));
            const QString wanted = normalizedParamName(g.name);
            const auto at = std::find_if(bound.begin(), bound.end(),
                                         [&](const ProcParam &p) { return normalizedParamName(p.name) == wanted; });
            if (at == bound.end())
                refuseParameter(proc.name, QStringLiteral("%1 is not a parameter.").arg(g.name));
            const qsizetype i = at - bound.begin();
            if (supplied[i])
                refuseParameter(proc.name, QStringLiteral("%1 is given twice.").arg(g.name));
            supplied[i] = true;
            if (g.direction != ParamDirection::Input && !isOutput(at->direction))
                refuseParameter(proc.name, QStringLiteral("%1 is not an output parameter.").arg(at->name));
            if (isInput(at->direction))
                at->value = g.value;
        }
        for (qsizetype i = 0; i < bound.size(); ++i)
            if (bound[i].direction == ParamDirection::Input && !supplied[i])
                refuseParameter(proc.name, QStringLiteral("expects parameter %1, which was not supplied.")
                                               .arg(bound[i].name));
    }
    for (ProcParam &p : bound)
        p.value = converted(p.value, p.type, proc.name, p.name);
    return bound;
}

const QRegularExpression &identifierPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

void requireIdentifier(const QString &name)
{
    if (!identifierPattern().match(name).hasMatch())
        throw DatabaseError(QStringLiteral("Invalid identifier: %1").arg(name));
}

} // namespace

// --- ProcedureContext ---

ProcedureContext::ProcedureContext(SqlConnection &connection, QList<ProcParam> &params, RowSet *result)
    : m_connection(connection), m_params(params), m_result(result)
{
}

ProcParam &ProcedureContext::param(const QString &name) const
{
    const QString wanted = normalizedParamName(name);
    for (ProcParam &p : m_params)
        if (normalizedParamName(p.name) == wanted)
            return p;
    // A body asking for a parameter it did not declare is a programming error.
    throw DatabaseError(QStringLiteral("Procedure parameter '%1' is not declared").arg(name));
}

QVariant ProcedureContext::value(const QString &name) const
{
    return param(name).value;
}

bool ProcedureContext::isNull(const QString &name) const
{
    const QVariant v = value(name);
    return !v.isValid() || v.isNull();
}

void ProcedureContext::setOutput(const QString &name, const QVariant &value)
{
    ProcParam &p = param(name);
    p.value = converted(value, p.type, QString(), p.name);
}

void ProcedureContext::setResult(RowSet rows)
{
    if (m_result)
        *m_result = std::move(rows);
}

RowSet ProcedureContext::query(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q = m_connection.exec(sql, values);
    RowSet rows;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        rows.columns.append(record.fieldName(i));
        rows.types.append(QMetaType::Type(record.field(i).metaType().id()));
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(q.value(i));
        rows.rows.append(row);
    }
    // A row that cannot be made ends the loop like the last one: the rows
    // before it are no answer.
    if (q.lastError().isValid())
        SqlConnection::raise(q.lastError(), sql);
    return rows;
}

qint64 ProcedureContext::nextCounter(const QString &counter) const
{
    return nextCounter(QString::fromLatin1(CounterTable), QStringLiteral("CounterName"), counter,
                       QStringLiteral("CounterValue"));
}

qint64 ProcedureContext::nextCounter(const QString &table, const QString &keyColumn,
                                     const QVariant &key, const QString &valueColumn) const
{
    requireIdentifier(table);
    requireIdentifier(keyColumn);
    requireIdentifier(valueColumn);
    if (!m_connection.inTransaction())
        throw DatabaseError(QStringLiteral("A counter needs a transaction"));
    // The UPDATE takes the row's write lock (the whole file's on SQLite,
    // whose write transactions begin IMMEDIATE) before it reads the value, so
    // the SELECT after it sees our own increment and nobody else's.
    const QString bump = QStringLiteral("UPDATE %1 SET %3 = %3 + 1 WHERE %2 = ?")
                             .arg(table, keyColumn, valueColumn);
    if (m_connection.execCommand(bump, {key}) == 0) {
        // First use: create the row; a concurrent creator makes this a no-op.
        m_connection.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, 0) ON CONFLICT DO NOTHING")
                              .arg(table, keyColumn, valueColumn),
                          {key});
        m_connection.execCommand(bump, {key});
    }
    return m_connection
        .scalar(QStringLiteral("SELECT %3 FROM %1 WHERE %2 = ?").arg(table, keyColumn, valueColumn), {key})
        .toLongLong();
}

// --- ProcedureRegistry ---

QString ProcedureRegistry::key(const QString &name)
{
    QString k = name.trimmed();
    const int group = k.indexOf(QLatin1Char(';'));
    if (group >= 0)
        k.truncate(group);
    const int dot = k.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        k.remove(0, dot + 1);
    return k.toUpper();
}

void ProcedureRegistry::add(Procedure procedure)
{
    m_procedures.insert(key(procedure.name), std::move(procedure));
}

const Procedure *ProcedureRegistry::find(const QString &name) const
{
    auto it = m_procedures.constFind(key(name));
    return it == m_procedures.constEnd() ? nullptr : &it.value();
}

QStringList ProcedureRegistry::names() const
{
    QStringList out;
    for (const Procedure &p : m_procedures)
        out.append(p.name);
    out.sort(Qt::CaseInsensitive);
    return out;
}

bool ProcedureRegistry::hasProcedure(const QString &name) const
{
    return find(name) != nullptr;
}

void ProcedureRegistry::call(SqlConnection &connection, const QString &name,
                             QList<ProcParam> &params, RowSet *result)
{
    const Procedure *proc = find(name);
    if (!proc)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name.trimmed()));
    QList<ProcParam> bound = bind(*proc, params);
    RowSet rows;
    rows.firstRows = result ? result->firstRows : 0;
    ProcedureContext context(connection, bound, result ? &rows : nullptr);
    try {
        if (proc->writes) {
            TransactionScope scope(connection);
            proc->body(context);
            scope.commit();
        } else if (proc->oneView) {
            const OneView view(connection);
            proc->body(context);
        } else {
            proc->body(context);
        }
    } catch (const Exception &) {
        throw;
    } catch (const std::exception &e) {
        throw SqlError(QStringLiteral("%1: %2").arg(proc->name, QString::fromUtf8(e.what())));
    }
    // Outputs reach the caller only when the call succeeded.
    params = std::move(bound);
    if (result)
        *result = std::move(rows);
}
