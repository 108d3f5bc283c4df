/*
 * Rebuilds the VIEWBILL view as a UNION ALL over the master tables of the bill kinds that are
 * posted and belong to a period.
 */
#include "BillView.h"

#include "BillKinds.h"

#include "platform/SqlConnection.h"

#include <QSet>
#include <QStringList>

namespace BillView {

void rebuild(SqlConnection &connection)
{
    QSet<QString> existing;
    for (const QString &t : connection.database().tables())
        existing.insert(t.toUpper());
    QStringList branches;
    for (const BillKind &k : BillKinds::all()) {
        // Sales and purchase orders drop out through periodBill. A table not in the database must
        // be left out, since the view would fail when read.
        if (!k.posted || !k.periodBill || k.master.isEmpty() || !existing.contains(k.master.toUpper()))
            continue;
        branches << QStringLiteral("SELECT '%1' AS TABLENAME, BILLID, CODE, BILLDATE, YYYYMM, "
                                   "COALESCE(FLAGPOST, 0) AS FLAGPOST FROM %1")
                        .arg(k.master);
    }
    TransactionScope scope(connection);
    connection.exec(QStringLiteral("DROP VIEW IF EXISTS VIEWBILL"));
    connection.exec(QStringLiteral("CREATE VIEW VIEWBILL AS ") + branches.join(QStringLiteral(" UNION ALL ")));
    scope.commit();
}

} // namespace BillView
