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
        // ledger columns alone. The look-up runs in a savepoint of its own:
        // on PostgreSQL a failed statement would end the caller's
        // transaction too.
        try {
            TransactionScope lookUp(connection);
            QSqlQuery q = connection.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(table), {billId});
            if (q.next())
                record = q.record();
            lookUp.commit();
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
    // The bills are read to the end before their masters are looked up: a
    // look-up that fails must not cut the list short.
    while (q.next())
        rows.rows << QVariantList{q.value(2).toString(), q.value(3), q.value(0).toString(), q.value(1).toInt(),
                                  q.value(4)};
    q.finish();
    for (QVariantList &row : rows.rows) {
        const BillKind *kind = BillKinds::byCode(row[3].toInt());
        row += masterValues(ctx.connection(), kind ? kind->master : QString(), row[2].toString());
    }
    ctx.setResult(rows);
}

} // namespace

void registerPostingSequenceProcedures(ProcedureRegistry &registry)
{
    registry.add(PostingSequenceCall::PostedBills.procedure(postedBills));
}
