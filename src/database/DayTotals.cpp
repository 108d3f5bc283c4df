#include "DayTotals.h"

#include "platform/SqlConnection.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Where a book's totals come from and go.
struct Tables
{
    const char *source;         // one row per posted line and per posted head
    const char *days;           // per day, kind, partner and salesman (none: "")
    const char *goods;          // the same per store and goods item as well
    const char *noted;          // the days to work out again
    const char *partner;        // the partner's key and flag columns
    const char *dayAmounts;     // the amounts the partner summary sums
    const char *goodsMonths;    // the goods totals per month, without the partner
    const char *goodsView;      // the goods totals per day with the item's code
    const char *goodsMonthView; // the same per month
    const char *costs;          // the sales' cost and margin columns (none for purchases)
    const char *bills;          // per bill: the sums the gross profit per bill reads (none: "")
};

const Tables &tablesOf(DayTotals::Book book)
{
    // A purchase line without a ledger row counts at its own price in the
    // goods summary, at nothing in the vendor summary, as the line views do.
    static const Tables sales{"VIEWXSCK_TOTALSOURCE", "SALESDAYTOTAL", "SALESGOODSDAYTOTAL", "SALESTOTALDAY",
                              "CLIENTID, ClientFlag", "SUM(AMT), SUM(TAXAMT)", "SALESGOODSMONTHTOTAL",
                              "VIEWXSCKGOODSTOTAL", "VIEWXSCKGOODSMONTHTOTAL", "COSTAMT, PROFITAMT",
                              "SALESBILLTOTAL"};
    static const Tables purchases{"VIEWCGRK_TOTALSOURCE", "PURCHASEDAYTOTAL", "PURCHASEGOODSDAYTOTAL",
                                  "PURCHASETOTALDAY", "VENDORID, VendorFlag", "SUM(LEDGERAMT), SUM(LEDGERTAXAMT)",
                                  "PURCHASEGOODSMONTHTOTAL", "VIEWCGRKGOODSTOTAL", "VIEWCGRKGOODSMONTHTOTAL", "", ""};
    // The other stock-in and stock-out bills: their type stands for the
    // partner; no summary reads them per type alone.
    static const Tables stockIn{"VIEWQTRK_TOTALSOURCE", "", "STOCKINGOODSDAYTOTAL", "STOCKINTOTALDAY",
                                "CLIENTID, ClientFlag", "", "STOCKINGOODSMONTHTOTAL", "VIEWQTRKGOODSTOTAL",
                                "VIEWQTRKGOODSMONTHTOTAL", "", ""};
    static const Tables stockOut{"VIEWQTCK_TOTALSOURCE", "", "STOCKOUTGOODSDAYTOTAL", "STOCKOUTTOTALDAY",
                                 "CLIENTID, ClientFlag", "", "STOCKOUTGOODSMONTHTOTAL", "VIEWQTCKGOODSTOTAL",
                                 "VIEWQTCKGOODSMONTHTOTAL", "", ""};
    switch (book) {
    case DayTotals::Book::Sales: return sales;
    case DayTotals::Book::Purchases: return purchases;
    case DayTotals::Book::StockIn: return stockIn;
    case DayTotals::Book::StockOut: return stockOut;
    }
    return sales;
}

// The summed columns of the goods totals.
QStringList goodsFigures(const Tables &t)
{
    QStringList columns{QStringLiteral("QUANTITY"), QStringLiteral("UNITQTY"), QStringLiteral("AMT"), QStringLiteral("TAXAMT")};
    if (*t.costs)
        columns << QString::fromLatin1(t.costs).split(QStringLiteral(", "));
    return columns;
}

// The summed columns of the goods totals, each with `format` ("%1" its name).
QString eachGoodsFigure(const Tables &t, const QString &format)
{
    QStringList out;
    for (const QString &c : goodsFigures(t))
        out << format.arg(c);
    return out.join(QStringLiteral(", "));
}

// The totals of the days `where` picks (a condition on BILLDATE), from the
// lines, after the old ones are gone.
void workOut(SqlConnection &conn, const Tables &t, const QString &where, const QVariantList &values)
{
    const QString day = QStringLiteral("BILLDATE, BILLTYPE, %1, EMPID, BUMENID").arg(QLatin1String(t.partner));
    const QString goods = day + QStringLiteral(", STOREID, GOODSID");
    const QString source = QLatin1String(t.source);
    // The sales' day rows count their lines besides.
    const QString costs = *t.costs ? QStringLiteral(", COSTAMT, PROFITAMT, LINES") : QString();
    const QString costSums = *t.costs ? QStringLiteral(", SUM(COSTAMT), SUM(PROFITAMT), SUM(ISLINE)") : QString();
    if (*t.days) {
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t.days), where), values);
        conn.exec(QStringLiteral("INSERT INTO %1 (%2, QUANTITY, UNITQTY, AMT, TAXAMT, VendorHKSum%6) "
                                 "SELECT %2, SUM(QUANTITY), SUM(UNITQTY), %3, SUM(VendorHKSum)%7 FROM %4 WHERE %5 GROUP BY %2")
                      .arg(QLatin1String(t.days), day, QLatin1String(t.dayAmounts), source, where, costs, costSums),
                  values);
    }
    if (*t.bills) {
        // A bill moved to another day is in both days' notes: it goes with
        // the old day's rows and comes back with the new day's.
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t.bills), where), values);
        conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, BILLTYPE, BILLDATE, AMT, COSTAMT, PROFITAMT) "
                                 "SELECT BILLID, BILLTYPE, BILLDATE, SUM(AMT), SUM(COSTAMT), SUM(PROFITAMT) FROM %2 "
                                 "WHERE ISLINE = 1 AND %3 GROUP BY BILLID, BILLTYPE, BILLDATE")
                      .arg(QLatin1String(t.bills), source, where),
                  values);
    }
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(t.goods), where), values);
    conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, %4 FROM %5 WHERE ISLINE = 1 AND %6 GROUP BY %2")
                  .arg(QLatin1String(t.goods), goods, eachGoodsFigure(t, QStringLiteral("%1")),
                       eachGoodsFigure(t, QStringLiteral("SUM(%1)")), source, where),
              values);
}

// Adds a day's goods totals to its month's, or takes them off (`sign` -1).
// The month rows are keyed without nulls; a row no day row stands behind
// any longer goes.
void addToMonth(SqlConnection &conn, const Tables &t, const QDate &day, int sign)
{
    const QString months = QLatin1String(t.goodsMonths);
    const QString keys = QStringLiteral("BILLTYPE, COALESCE(EMPID, ''), COALESCE(STOREID, ''), COALESCE(GOODSID, '')");
    const QString minus = sign < 0 ? QStringLiteral("-") : QString();
    // A sum of nothing but nulls (a line never costed) adds nothing.
    const QString sums = eachGoodsFigure(t, minus + QStringLiteral("COALESCE(SUM(%1), 0)"));
    // Weights and pieces keep six places, amounts four.
    QStringList added;
    for (const QString &c : goodsFigures(t))
        added << QStringLiteral("%1 = %2").arg(c, conn.roundedSum(QStringLiteral("%1.%2 + excluded.%2").arg(months, c),
                                                                  c == QLatin1String("QUANTITY") || c == QLatin1String("UNITQTY") ? 6 : 4));
    const QString adds = QStringLiteral("DAYROWS = %1.DAYROWS + excluded.DAYROWS, ").arg(months) + added.join(QStringLiteral(", "));
    // PostgreSQL types a bare parameter in a select list as text.
    const QString month = conn.isPostgres() ? QStringLiteral("CAST(? AS DATE)") : QStringLiteral("?");
    const QDate first(day.year(), day.month(), 1);
    conn.exec(QStringLiteral("INSERT INTO %1 (BILLDATE, BILLTYPE, EMPID, STOREID, GOODSID, DAYROWS, %2) "
                             "SELECT %3, %4, %5COUNT(*), %6 FROM %7 WHERE BILLDATE = ? GROUP BY %4 "
                             "ON CONFLICT (BILLDATE, BILLTYPE, EMPID, STOREID, GOODSID) DO UPDATE SET %8")
                  .arg(months, eachGoodsFigure(t, QStringLiteral("%1")), month, keys, minus, sums, QLatin1String(t.goods),
                       adds),
              {first, day});
    if (sign < 0)
        return;
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE BILLDATE = ? AND DAYROWS = 0").arg(months), {first});
}

// The freight totals of the days `where` picks, from the freight list's
// kept rows (a day of them by its index, where the view joins every line
// of the day to its head), each row's freight to the cent as the list
// works it out.
void workOutFreight(SqlConnection &conn, const QString &where, const QVariantList &values)
{
    conn.exec(QStringLiteral("DELETE FROM FREIGHTDAYTOTAL WHERE %1").arg(where), values);
    conn.exec(QStringLiteral("INSERT INTO FREIGHTDAYTOTAL (BILLDATE, YunShuDWID, ROWSCOUNT, QUANTITY, AMT) "
                             "SELECT BILLDATE, YunShuDWID, COUNT(*), SUM(QUANTITY), "
                             "SUM(CENTS_OF_PRODUCT(QUANTITY, YunFeiPrice)) FROM FREIGHTLINE WHERE %1 "
                             "GROUP BY BILLDATE, YunShuDWID")
                  .arg(where),
              values);
}

// The freight list's rows anew from the bills, in the list's order.
void refillFreightLines(SqlConnection &conn)
{
    static const QString columns = QStringLiteral(
        "BILLDATE, CODE, ITEMNO, BILLTYPE, YunShuDWID, CarNO, YunFeiPrice, YunFeiZhiFuFX, BILLID, GOODSID, ClientID, "
        "ClientFlag, VendorID, VendorFlag, QUANTITY, OLDBILLCODE");
    conn.exec(QStringLiteral("DELETE FROM FREIGHTLINE"));
    conn.exec(QStringLiteral("INSERT INTO FREIGHTLINE (%1) SELECT %1 FROM VIEWYunFeiMXB "
                             "ORDER BY BILLDATE, CODE, ITEMNO, BILLTYPE, YunShuDWID")
                  .arg(columns));
}

// The days a table of notes names (a null day among them).
QList<QVariant> notedDays(SqlConnection &connection, const QString &noted)
{
    QList<QVariant> days;
    QSqlQuery q = connection.exec(QStringLiteral("SELECT DISTINCT BILLDATE FROM %1").arg(noted));
    while (q.next())
        days.append(q.value(0));
    return days;
}

// A date as a literal of the statement text.
QString dateLiteral(const QDate &date)
{
    return QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
}

} // namespace

namespace DayTotals {

void refresh(SqlConnection &connection, Book book)
{
    const Tables &t = tablesOf(book);
    const QString noted = QLatin1String(t.noted);
    const QList<QVariant> days = notedDays(connection, noted);
    if (days.isEmpty())
        return;
    TransactionScope scope(connection);
    // One refresh of a book at a time: taking a day off its month and
    // adding it again must not interleave with another workstation's.
    if (connection.isPostgres())
        connection.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(QLatin1String(t.goodsMonths)));
    for (const QVariant &day : std::as_const(days)) {
        // The note goes first: a write noted after it (on PostgreSQL, by a
        // posting that commits meanwhile) notes its day again, and the
        // lines read below already see what was committed before.
        if (day.isNull()) {
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE BILLDATE IS NULL").arg(noted));
            workOut(connection, t, QStringLiteral("BILLDATE IS NULL"), {});
        } else {
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE BILLDATE = ?").arg(noted), {day});
            const QDate date = day.toDate();
            addToMonth(connection, t, date, -1);
            workOut(connection, t, QStringLiteral("BILLDATE = ?"), {day});
            addToMonth(connection, t, date, 1);
        }
    }
    scope.commit();
}

void refreshFreight(SqlConnection &connection)
{
    const QList<QVariant> days = notedDays(connection, QStringLiteral("FREIGHTTOTALDAY"));
    if (days.isEmpty())
        return;
    TransactionScope scope(connection);
    // One refresh at a time: two working out the same day would both add
    // its rows.
    if (connection.isPostgres())
        connection.exec(QStringLiteral("LOCK TABLE FREIGHTDAYTOTAL IN SHARE ROW EXCLUSIVE MODE"));
    for (const QVariant &day : std::as_const(days)) {
        // The note goes first, as in refresh().
        if (day.isNull()) {
            connection.exec(QStringLiteral("DELETE FROM FREIGHTTOTALDAY WHERE BILLDATE IS NULL"));
            workOutFreight(connection, QStringLiteral("BILLDATE IS NULL"), {});
        } else {
            connection.exec(QStringLiteral("DELETE FROM FREIGHTTOTALDAY WHERE BILLDATE = ?"), {day});
            workOutFreight(connection, QStringLiteral("BILLDATE = ?"), {day});
        }
    }
    scope.commit();
}

void rebuild(SqlConnection &connection)
{
    TransactionScope scope(connection);
    connection.exec(QStringLiteral("DELETE FROM FREIGHTTOTALDAY"));
    refillFreightLines(connection);
    workOutFreight(connection, QStringLiteral("1 = 1"), {});
    for (const Book book : {Book::Sales, Book::Purchases, Book::StockIn, Book::StockOut}) {
        const Tables &t = tablesOf(book);
        connection.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.noted)));
        workOut(connection, t, QStringLiteral("1 = 1"), {});
        connection.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.goodsMonths)));
        QList<QDate> days;
        {
            QSqlQuery q = connection.exec(
                QStringLiteral("SELECT DISTINCT BILLDATE FROM %1 WHERE BILLDATE IS NOT NULL").arg(QLatin1String(t.goods)));
            while (q.next())
                days.append(q.value(0).toDate());
        }
        for (const QDate &day : std::as_const(days))
            addToMonth(connection, t, day, 1);
    }
    scope.commit();
}

void noteCostChanges(SqlConnection &connection, const QString &lineTable, const QString &from, const QString &changed,
                     const QVariantList &values)
{
    QString head;
    if (lineTable.compare(QLatin1String("STOREXSCKD"), Qt::CaseInsensitive) == 0)
        head = QStringLiteral("STOREXSCKM");
    else if (lineTable.compare(QLatin1String("STOREXSTHD"), Qt::CaseInsensitive) == 0)
        head = QStringLiteral("STOREXSTHM");
    else
        return;
    connection.exec(QStringLiteral("INSERT INTO %1 (BILLDATE) SELECT DISTINCT m.BILLDATE FROM %2, %3 m WHERE %4 "
                                   "AND m.BILLID = %5.BILLID AND m.FLAGPOST = 1")
                        .arg(QLatin1String(tablesOf(Book::Sales).noted), from, head, changed, lineTable),
                    values);
}

QString goodsView(Book book, const QDate &first, const QDate &last)
{
    const Tables &t = tablesOf(book);
    const QString days = QLatin1String(t.goodsView);
    if (!first.isValid() || !last.isValid() || first > last)
        return days;
    // The whole months of the range: from the first month that starts in
    // it to the last that ends in it.
    QDate from(first.year(), first.month(), 1);
    if (from < first)
        from = from.addMonths(1);
    QDate to(last.year(), last.month(), 1);
    if (to.addMonths(1).addDays(-1) > last)
        to = to.addMonths(-1);
    if (from > to)
        return days;
    const QString columns = QStringLiteral("BILLDATE, BILLTYPE, EMPID, STOREID, GOODSID, GOODSCODE, ")
                            + eachGoodsFigure(t, QStringLiteral("%1"));
    QStringList parts{QStringLiteral("SELECT %1 FROM %2 WHERE BILLDATE >= %3 AND BILLDATE <= %4")
                          .arg(columns, QLatin1String(t.goodsMonthView), dateLiteral(from), dateLiteral(to))};
    if (first < from)
        parts << QStringLiteral("SELECT %1 FROM %2 WHERE BILLDATE >= %3 AND BILLDATE < %4")
                     .arg(columns, days, dateLiteral(first), dateLiteral(from));
    if (const QDate after = to.addMonths(1); after <= last)
        parts << QStringLiteral("SELECT %1 FROM %2 WHERE BILLDATE >= %3 AND BILLDATE <= %4")
                     .arg(columns, days, dateLiteral(after), dateLiteral(last));
    return QStringLiteral("(") + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") TOTALS");
}

} // namespace DayTotals
