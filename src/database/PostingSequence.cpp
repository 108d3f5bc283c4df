#include "PostingSequence.h"

#include "BillKinds.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char *const kMasterColumns[] = {"OLDBILLCODE", "VENDORID", "CLIENTID", "BUMENID", "EMPID", "MAKEMAN", "POSTMAN", "MEMO"};

// The master columns of the period's bills kept in `table`, by bill: one
// read per table, not one per bill (a busy period holds half a million). A
// column the table lacks stays empty; a table this account set lacks gives
// none.
QHash<QString, QVariantList> mastersOf(SqlConnection &connection, const QString &table, const QString &period)
{
    QHash<QString, QVariantList> byBill;
    // PostgreSQL's catalogue spells a table made with an unquoted name in
    // lower case.
    const QSqlRecord record = connection.database().record(connection.isPostgres() ? table.toLower() : table);
    if (record.isEmpty())
        return byBill;
    QStringList columns{QStringLiteral("m.BILLID")};
    QList<bool> present;
    for (const char *name : kMasterColumns) {
        const int index = record.indexOf(QLatin1String(name));
        present << (index >= 0);
        columns << (index < 0 ? QStringLiteral("NULL") : QStringLiteral("m.") + record.fieldName(index));
    }
    QSqlQuery q = connection.exec(QStringLiteral("SELECT %1 FROM %2 m WHERE m.BILLID IN "
                                                 "(SELECT BILLID FROM DETAILBILLFLOW WHERE YYYYMM = ?)")
                                      .arg(columns.join(QStringLiteral(", ")), table),
                                  {period});
    while (q.next()) {
        const QString billId = q.value(0).toString();
        if (byBill.contains(billId))
            continue;
        QVariantList values;
        for (int i = 0; i < present.size(); ++i)
            values << (present[i] ? q.value(i + 1) : QVariant());
        byBill.insert(billId, values);
    }
    return byBill;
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

    const QString period = ctx.text(QStringLiteral("@YYYYMM"));
    QSqlQuery q = ctx.connection().exec(
        QStringLiteral("SELECT BILLID, BILLTYPE, MIN(DETAILBILLFLOWID) AS FIRSTID, MIN(BILLDATE) AS BILLDATE, "
                       "MIN(BILLCODE) AS BILLCODE FROM DETAILBILLFLOW WHERE YYYYMM = ? "
                       "GROUP BY BILLID, BILLTYPE ORDER BY MIN(DETAILBILLFLOWID)"),
        {period});
    // The bills are read to the end before their masters are looked up: a
    // look-up that fails must not cut the list short.
    while (q.next())
        rows.rows << QVariantList{q.value(2).toString(), q.value(3), q.value(0).toString(), q.value(1).toInt(),
                                  q.value(4)};
    q.finish();
    QHash<QString, QHash<QString, QVariantList>> masters;
    const QVariantList none(int(std::size(kMasterColumns)));
    for (QVariantList &row : rows.rows) {
        const BillKind *kind = BillKinds::byCode(row[3].toInt());
        const QString table = kind ? kind->master : QString();
        if (!table.isEmpty() && !masters.contains(table))
            masters.insert(table, mastersOf(ctx.connection(), table, period));
        row += table.isEmpty() ? none : masters[table].value(row[2].toString(), none);
    }
    ctx.setResult(rows);
}

} // namespace

void registerPostingSequenceProcedures(ProcedureRegistry &registry)
{
    registry.add(PostingSequenceCall::PostedBills.procedure(postedBills));
}
