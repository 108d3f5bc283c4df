#include "DayTotals.h"

#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Where a book's totals come from and go.
struct Tables
{
    const char *source;         // one row per posted line and per posted head
    const char *days;           // per day, kind, partner and salesman
    const char *goods;          // the same per store and goods item as well
    const char *noted;          // the days to work out again
    const char *partner;        // the partner's key and flag columns
    const char *dayAmounts;     // the amounts the partner summary sums
};

const Tables &tablesOf(DayTotals::Book book)
{
    // A purchase line without a ledger row counts at its own price in the
    // goods summary, at nothing in the vendor summary, as the line views do.
    static const Tables sales{"VIEWXSCK_TOTALSOURCE", "SALESDAYTOTAL", "SALESGOODSDAYTOTAL", "SALESTOTALDAY",
                              "CLIENTID, ClientFlag", "SUM(AMT), SUM(TAXAMT)"};
    static const Tables purchases{"VIEWCGRK_TOTALSOURCE", "PURCHASEDAYTOTAL", "PURCHASEGOODSDAYTOTAL",
                                  "PURCHASETOTALDAY", "VENDORID, VendorFlag", "SUM(LEDGERAMT), SUM(LEDGERTAXAMT)"};
    return book == DayTotals::Book::Sales ? sales : purchases;
}

// The totals of the days `where` picks (a condition on BILLDATE), from the
// lines, after the old ones are gone.
void workOut(SqlConnection &conn, const Tables &t, const QString &where, const QVariantList &values)
{
    const QString day = QStringLiteral("BILLDATE, BILLTYPE, %1, EMPID, BUMENID").arg(QLatin1String(t.partner));
    const QString goods = day + QStringLiteral(", STOREID, GOODSID");
    const QString source = QLatin1String(t.source);
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t.days), where), values);
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, QUANTITY, UNITQTY, AMT, TAXAMT, VendorHKSum) "
                             "SELECT %2, SUM(QUANTITY), SUM(UNITQTY), %3, SUM(VendorHKSum) FROM %4 WHERE %5 GROUP BY %2")
                  .arg(QLatin1String(t.days), day, QLatin1String(t.dayAmounts), source, where),
              values);
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t.goods), where), values);
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, QUANTITY, UNITQTY, AMT, TAXAMT) "
                             "SELECT %2, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT), SUM(TAXAMT) FROM %3 "
                             "WHERE ISLINE = 1 AND %4 GROUP BY %2")
                  .arg(QLatin1String(t.goods), goods, source, where),
              values);
}

} // namespace

namespace DayTotals {

void refresh(SqlConnection &connection, Book book)
{
    const Tables &t = tablesOf(book);
    const QString noted = QLatin1String(t.noted);
    QList<QVariant> days;
    {
        QSqlQuery q = connection.exec(QStringLiteral("SELECT DISTINCT BILLDATE FROM %1").arg(noted));
        while (q.next())
            days.append(q.value(0));
    }
    if (days.isEmpty())
        return;
    TransactionScope scope(connection);
    for (const QVariant &day : std::as_const(days)) {
        // The note goes first: a write noted after it (on PostgreSQL, by a
        // posting that commits meanwhile) notes its day again, and the
        // lines read below already see what was committed before.
        if (day.isNull()) {
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE BILLDATE IS NULL").arg(noted));
            workOut(connection, t, QStringLiteral("BILLDATE IS NULL"), {});
        } else {
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE BILLDATE = ?").arg(noted), {day});
            workOut(connection, t, QStringLiteral("BILLDATE = ?"), {day});
        }
    }
    scope.commit();
}

void rebuild(SqlConnection &connection)
{
    TransactionScope scope(connection);
    for (const Book book : {Book::Sales, Book::Purchases}) {
        const Tables &t = tablesOf(book);
        connection.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.noted)));
        workOut(connection, t, QStringLiteral("1 = 1"), {});
    }
    scope.commit();
}

} // namespace DayTotals
