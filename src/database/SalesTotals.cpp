#include "SalesTotals.h"

#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

const char *const DayColumns = "BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID";
const char *const GoodsColumns = "BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID";

// The totals of the days `where` picks (a condition on BILLDATE), from the
// lines, after the old ones are gone.
void workOut(SqlConnection &conn, const QString &where, const QVariantList &values)
{
    const QString day = QLatin1String(DayColumns);
    const QString goods = QLatin1String(GoodsColumns);
    conn.exec(QStringLiteral("DELETE FROM SALESDAYTOTAL WHERE %1").arg(where), values);
    conn.exec(QStringLiteral("INSERT INTO SALESDAYTOTAL (%1, QUANTITY, UNITQTY, AMT, TAXAMT, VendorHKSum) "
                             "SELECT %1, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT), SUM(TAXAMT), SUM(VendorHKSum) "
                             "FROM VIEWXSCK_TOTALSOURCE WHERE %2 GROUP BY %1")
                  .arg(day, where),
              values);
    conn.exec(QStringLiteral("DELETE FROM SALESGOODSDAYTOTAL WHERE %1").arg(where), values);
    conn.exec(QStringLiteral("INSERT INTO SALESGOODSDAYTOTAL (%1, QUANTITY, UNITQTY, AMT, TAXAMT) "
                             "SELECT %1, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT), SUM(TAXAMT) "
                             "FROM VIEWXSCK_TOTALSOURCE WHERE ISLINE = 1 AND %2 GROUP BY %1")
                  .arg(goods, where),
              values);
}

} // namespace

namespace SalesTotals {

void refresh(SqlConnection &connection)
{
    QList<QVariant> days;
    {
        QSqlQuery noted = connection.exec(QStringLiteral("SELECT DISTINCT BILLDATE FROM SALESTOTALDAY"));
        while (noted.next())
            days.append(noted.value(0));
    }
    if (days.isEmpty())
        return;
    TransactionScope scope(connection);
    for (const QVariant &day : std::as_const(days)) {
        // The note goes first: a write noted after it (on PostgreSQL, by a
        // posting that commits meanwhile) notes its day again, and the
        // lines read below already see what was committed before.
        if (day.isNull()) {
            connection.exec(QStringLiteral("DELETE FROM SALESTOTALDAY WHERE BILLDATE IS NULL"));
            workOut(connection, QStringLiteral("BILLDATE IS NULL"), {});
        } else {
            connection.exec(QStringLiteral("DELETE FROM SALESTOTALDAY WHERE BILLDATE = ?"), {day});
            workOut(connection, QStringLiteral("BILLDATE = ?"), {day});
        }
    }
    scope.commit();
}

void rebuild(SqlConnection &connection)
{
    TransactionScope scope(connection);
    connection.exec(QStringLiteral("DELETE FROM SALESTOTALDAY"));
    workOut(connection, QStringLiteral("1 = 1"), {});
    scope.commit();
}

} // namespace SalesTotals
