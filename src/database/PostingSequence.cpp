#include "PostingSequence.h"

#include "BillKinds.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char *const kMasterColumns[] = {"OLDBILLCODE", "VENDORID", "CLIENTID", "BUMENID", "EMPID", "MAKEMAN", "POSTMAN", "MEMO"};

// The bill's own columns from its master row; a column the table lacks
// stays empty.
QVariantList masterValues(SqlConnection &connection, const QString &table, const QString &billId)
{
    QVariantList values;
    QSqlRecord record;
    if (!table.isEmpty()) {
        // A kind of bill whose tables this account set lacks lists its
        // ledger columns alone.
        try {
            QSqlQuery q = connection.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(table), {billId});
            if (q.next())
                record = q.record();
        } catch (const SqlError &) {
        }
    }
    for (const char *name : kMasterColumns) {
        int index = -1;
        for (int i = 0; i < record.count() && index < 0; ++i)
            if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                index = i;
        values << (index < 0 ? QVariant() : record.value(index));
    }
    return values;
}

void postedBills(ProcedureContext &ctx)
{
    RowSet rows;
    rows.columns = {QStringLiteral("ID"), QStringLiteral("BILLDATE"), QStringLiteral("BILLID"), QStringLiteral("BILLTYPE"),
                    QStringLiteral("BILLCODE")};
    for (const char *name : kMasterColumns)
        rows.columns << QLatin1String(name);
    rows.types = {QMetaType::QString, QMetaType::QDate, QMetaType::QString, QMetaType::Int, QMetaType::QString};
    for (int i = 0; i < int(std::size(kMasterColumns)); ++i)
        rows.types << QMetaType::QString;

    QSqlQuery q = ctx.connection().exec(
        QStringLiteral("SELECT BILLID, BILLTYPE, MIN(DETAILBILLFLOWID) AS FIRSTID, MIN(BILLDATE) AS BILLDATE, "
                       "MIN(BILLCODE) AS BILLCODE FROM DETAILBILLFLOW WHERE YYYYMM = ? "
                       "GROUP BY BILLID, BILLTYPE ORDER BY MIN(DETAILBILLFLOWID)"),
        {ctx.text(QStringLiteral("@YYYYMM"))});
    while (q.next()) {
        const QString billId = q.value(0).toString();
        const int type = q.value(1).toInt();
        QVariantList row{q.value(2).toString(), q.value(3), billId, type, q.value(4)};
        const BillKind *kind = BillKinds::byCode(type);
        row += masterValues(ctx.connection(), kind ? kind->master : QString(), billId);
        rows.rows << row;
    }
    ctx.setResult(rows);
}

} // namespace

void registerPostingSequenceProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("YYYYMMPOSTBILL"),
                  {{QStringLiteral("@YYYYMM"), ParamDirection::Input, QMetaType::QString, 10}},
                  false,
                  postedBills});
}
