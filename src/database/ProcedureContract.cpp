#include "ProcedureContract.h"

#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

namespace ContractDetail {

void call(SqlConnection &connection, const QString &name, QList<ProcParam> &params, RowSet *result)
{
    ProcedureHost *host = connection.procedureHost();
    if (!host)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    host->call(connection, name, params, result);
}

void prepare(StoredProc &proc, const QString &name, QList<ProcParam> params)
{
    proc.close();
    proc.setProcedureName(name);
    proc.params() = std::move(params);
}

} // namespace ContractDetail
