/*
 * Runs a stored procedure through the connection's ProcedureHost, for its effects alone or to fill
 * the dataset's rows. execProc() and fetch() share call() and differ only in whether it gets a
 * RowSet. The connection and name are checked there, at each run, so both may be set after
 * construction.
 */
#include "StoredProc.h"

#include "SqlConnection.h"

StoredProc::StoredProc(QObject *parent)
    : DataSet(parent)
{
}

StoredProc::StoredProc(SqlConnection *connection, const QString &procedureName, QObject *parent)
    : DataSet(parent), m_procedureName(procedureName)
{
    setConnection(connection);
}

void StoredProc::setProcedureName(const QString &name)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot change the procedure of an open dataset"));
    m_procedureName = name;
}

ProcParam &StoredProc::addParam(const QString &name, ParamDirection direction,
                                QMetaType::Type type, int size, const QVariant &value)
{
    // A name already present is not refused: findParam() returns the first match, so a later
    // duplicate is not reached by name.
    m_params.append(ProcParam{name, direction, type, size, value});
    return m_params.last();
}

ProcParam *StoredProc::findParam(const QString &name)
{
    const QString wanted = normalizedParamName(name);
    for (ProcParam &p : m_params)
        if (normalizedParamName(p.name) == wanted)
            return &p;
    return nullptr;
}

ProcParam *StoredProc::paramByName(const QString &name)
{
    if (ProcParam *p = findParam(name))
        return p;
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void StoredProc::execProc()
{
    call(nullptr);
}

RowSet StoredProc::fetch()
{
    RowSet rows;
    // Set before the call, as the host receives this same RowSet.
    rows.firstRows = firstRowsWanted();
    call(&rows);
    return rows;
}

void StoredProc::call(RowSet *result)
{
    SqlConnection *conn = connection();
    if (!conn)
        throw DatabaseError(QStringLiteral("Missing connection for procedure %1").arg(m_procedureName));
    // Trimmed for this test only; the host gets the name as it was set.
    if (m_procedureName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Missing procedure name"));
    ProcedureHost *host = conn->procedureHost();
    if (!host)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(m_procedureName));
    host->call(*conn, m_procedureName, m_params, result);
}

QString normalizedParamName(const QString &name)
{
    QString n = name.trimmed();
    // Trimmed first, so an @ behind spaces is still seen; one @ goes: " @id" gives "ID", "@@id"
    // gives "@ID".
    if (n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    return n.toUpper();
}
