// The two start-up alarms and the purchase orders drafted from the stock
// alarm: STORELEDGER_BJ, STORELEDGER_BJ_Creat_CGDD, CLIENTYYYYMMDD_BJ.
#include "StockCalls.h"
#include "StockCommon.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/ProcedureRegistry.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>

namespace Stock {
namespace {

QString period(const ProcedureContext &c)
{
    const QString asked = c.text(QStringLiteral("@YYYYMM")).trimmed();
    return isPeriod(asked) ? asked : currentPeriod(c.connection());
}

// Stock of every item in a period over all stores, beside its limits.
// Weights are compared in tonnes; limits of 0 or none are not set.
// Sums are rounded to the 6 decimals the columns keep, so that a stock of
// exactly the limit never reads as a hair below it.
const char *StockBesideLimits =
    "SELECT G.GOODSID, ROUND(COALESCE(S.MEQTY, 0), 6) AS MEQTY, ROUND(COALESCE(S.EQTY, 0), 6) AS EQTY, "
    "COALESCE(G.DOWNQTY, 0) AS DOWNQTY, COALESCE(G.TOPQTY, 0) AS TOPQTY "
    "FROM GOODS G LEFT JOIN (SELECT GOODSID, SUM(EMQTY) AS MEQTY, SUM(EQTY) AS EQTY FROM GOODSINIT "
    "WHERE YYYYMM = ? GROUP BY GOODSID) S ON S.GOODSID = G.GOODSID ";
// The limits are pieces or tonnes as the account set's alarm basis
// (KuCunBJType) says: "数量" compares the stock quantity, anything else the
// weight.
bool alarmsOnQuantity(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT KuCunBJType FROM ACCINFO WHERE GUID = ?"), {QStringLiteral("0001")})
               .toString()
               .trimmed()
        == QStringLiteral("数量");
}

QString belowLower(bool onQuantity)
{
    return QStringLiteral("(G.DOWNQTY > 0 AND ROUND(COALESCE(S.%1, 0), 6) < G.DOWNQTY)")
        .arg(onQuantity ? QStringLiteral("MEQTY") : QStringLiteral("EQTY"));
}

QString aboveUpper(bool onQuantity)
{
    return QStringLiteral("(G.TOPQTY > 0 AND ROUND(COALESCE(S.%1, 0), 6) > G.TOPQTY)")
        .arg(onQuantity ? QStringLiteral("MEQTY") : QStringLiteral("EQTY"));
}

// STORELEDGER_BJ: @Flag 1 below the lower limit, 2 above the upper, 3 both.
void stockAlarm(ProcedureContext &c)
{
    const int flag = c.integer(QStringLiteral("@Flag"));
    const bool onQuantity = alarmsOnQuantity(c.connection());
    QStringList terms;
    if (flag == 1 || flag == 3)
        terms << belowLower(onQuantity);
    if (flag == 2 || flag == 3)
        terms << aboveUpper(onQuantity);
    if (terms.isEmpty())
        terms << QStringLiteral("1 = 0");
    c.setResult(c.query(QLatin1String(StockBesideLimits) + QStringLiteral("WHERE ") + terms.join(QStringLiteral(" OR "))
                            + QStringLiteral(" ORDER BY G.CODE, G.GOODSID"),
                        {period(c)}));
}

// Weights and quantities in millionths, so that shortfalls and whole units
// are worked out exactly.
qint64 micro(const QVariant &v) { return Decimal::fromVariant(v).units(); }
QVariant fromMicro(qint64 units) { return bound(Decimal::fromUnits(units)); }

QString callForText(ProcedureContext &c, const QString &name, QList<ProcParam> params, const QString &output)
{
    c.connection().procedureHost()->call(c.connection(), name, params, nullptr);
    for (const ProcParam &p : params)
        if (p.name.compare(output, Qt::CaseInsensitive) == 0)
            return p.value.toString().trimmed();
    return {};
}

QString newKey(ProcedureContext &c, const QString &table)
{
    return callForText(c, QStringLiteral("GETKEYVALUE"),
                       {{QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 0, table},
                        {QStringLiteral("@R_KEYVALUE"), ParamDirection::Output, QMetaType::QString, 20, {}}},
                       QStringLiteral("@R_KEYVALUE"));
}

QString newBillNumber(ProcedureContext &c, const QString &table, const QString &date, const QString &prefix)
{
    return callForText(c, QStringLiteral("GET_BILL_NO"),
                       {{QStringLiteral("@Table"), ParamDirection::Input, QMetaType::QString, 30, table},
                        {QStringLiteral("@sysdate"), ParamDirection::Input, QMetaType::QString, 10, date},
                        {QStringLiteral("@INOUTFlag"), ParamDirection::Input, QMetaType::QString, 2, prefix},
                        {QStringLiteral("@bill_no_selfd"), ParamDirection::ReturnValue, QMetaType::QString, 30, {}}},
                       QStringLiteral("@bill_no_selfd"));
}

struct OrderLine
{
    QString goods;
    QString store;
    qint64 unitQty = 0;         // whole units, 0 for goods without a unit weight
    qint64 weight = 0;          // millionths of a tonne
    Decimal price;
};

// STORELEDGER_BJ_Creat_CGDD: one unposted purchase order per vendor (the
// item's own vendor; items without one share an order without vendor) for
// the goods below their lower limit, each line the weight missing to the
// limit less what open orders still bring. Goods with a unit weight are
// ordered in whole units. Pressing twice orders nothing twice.
void draftPurchaseOrders(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const BillKind &order = BillKinds::byPosting(BillKind::Posting::Order, BillKind::Side::Purchase);
    const QString yyyymm = period(c);
    const QString date = c.text(QStringLiteral("@sysdate")).trimmed();
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        throw SqlError(QStringLiteral("Invalid bill date '%1': expected YYYY-MM-DD.").arg(date));
    const QString maker = c.text(QStringLiteral("@MAKEMAN")).trimmed();
    const bool onQuantity = alarmsOnQuantity(conn);
    // Drafting workstations wait for each other, so the second sees the
    // orders of the first as open and drafts nothing twice.
    c.nextCounter(QStringLiteral("STORELEDGER_BJ_Creat_CGDD"));

    const QString firstStore =
        text(conn.scalar(QStringLiteral("SELECT STOREID FROM STORE ORDER BY CODE, STOREID")));
    // The rows are read through before anything else runs on the connection.
    // OPENQTY: what orders not terminated still bring in.
    QSqlQuery q = conn.exec(
        QString::fromLatin1(StockBesideLimits).replace(QStringLiteral("SELECT G.GOODSID,"),
                                                 QStringLiteral("SELECT G.GOODSID, COALESCE(G.VENDORID, '') AS VENDORID, "
                                                                "COALESCE(G.STOREID, '') AS STOREID, COALESCE(G.RATE, 0) AS RATE, "
                                                                "COALESCE(G.DPPRICE, 0) AS DPPRICE, ROUND(COALESCE(O.OPENQTY, 0), 6) AS OPENQTY, "
                                                                "ROUND(COALESCE(O.OPENUNITS, 0), 6) AS OPENUNITS,"))
            + QStringLiteral("LEFT JOIN (SELECT D.GOODSID, SUM(CASE WHEN D.QUANTITY > COALESCE(D.WCquantity, 0) "
                             "THEN D.QUANTITY - COALESCE(D.WCquantity, 0) ELSE 0 END) AS OPENQTY, "
                             "SUM(CASE WHEN D.UNITQTY > COALESCE(D.WCunitqty, 0) "
                             "THEN D.UNITQTY - COALESCE(D.WCunitqty, 0) ELSE 0 END) AS OPENUNITS "
                             "FROM %1 D JOIN %2 M ON M.BILLID = D.BILLID "
                             "WHERE COALESCE(M.SFLAG, 0) = 0 "
                             "GROUP BY D.GOODSID) O ON O.GOODSID = G.GOODSID WHERE ")
                  .arg(order.detail, order.master)
            + belowLower(onQuantity) + QStringLiteral(" ORDER BY G.CODE, G.GOODSID"),
        {yyyymm});
    QMap<QString, QList<OrderLine>> byVendor;
    int lines = 0;
    while (q.next()) {
        // Pieces or millionths of a tonne, as the limits are kept.
        const qint64 missing =
            onQuantity ? micro(q.value(QStringLiteral("DOWNQTY"))) - micro(q.value(QStringLiteral("MEQTY")))
                             - micro(q.value(QStringLiteral("OPENUNITS")))
                       : micro(q.value(QStringLiteral("DOWNQTY"))) - micro(q.value(QStringLiteral("EQTY")))
                             - micro(q.value(QStringLiteral("OPENQTY")));
        if (missing <= 0)
            continue;
        OrderLine line;
        line.goods = text(q.value(QStringLiteral("GOODSID")));
        line.store = text(q.value(QStringLiteral("STOREID")));
        if (line.store.isEmpty())
            line.store = firstStore;
        line.price = decimal(q.value(QStringLiteral("DPPRICE")));
        const qint64 rate = micro(q.value(QStringLiteral("RATE")));    // millionths of a kilogram per unit
        if (onQuantity) {
            // Whole pieces, rounded up; their weight when the item has one.
            line.unitQty = (missing + 999999) / 1000000;
            line.weight = qint64((__int128(line.unitQty) * rate + 500) / 1000);
        } else if (rate > 0) {
            // Whole units: missing[t] × 1000 / rate[kg], rounded up.
            const __int128 scaled = __int128(missing) * 1000;
            line.unitQty = qint64((scaled + rate - 1) / rate);
            // Their weight in millionths of a tonne, half up.
            line.weight = qint64((__int128(line.unitQty) * rate + 500) / 1000);
        } else {
            line.weight = missing;
        }
        byVendor[text(q.value(QStringLiteral("VENDORID")))].append(line);
        ++lines;
    }
    if (lines == 0) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), QStringLiteral("没有需要补充采购的钢材，未生成采购订单"));
        return;
    }
    const Decimal taxRate = conn.scalarDecimal(QStringLiteral("SELECT CG_TAXRATE FROM ACCINFO WHERE GUID = '0001'"));
    QStringList codes;
    for (auto it = byVendor.cbegin(); it != byVendor.cend(); ++it) {
        const QString billId = newKey(c, order.master);
        const QString code = newBillNumber(c, order.master, date, order.prefix);
        qint64 total = 0;
        for (const OrderLine &l : it.value())
            total += l.weight;
        conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, BILLTYPE, VENDORID, VendorFlag, "
                                 "MAKEMAN, FLAGPOST, SFLAG, MEMO, SumQuanTITY) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0, 0, ?, ?)")
                      .arg(order.master),
                  {billId, code, conn.toDb(QDate::fromString(date, QStringLiteral("yyyy-MM-dd"))), yyyymm, order.code,
                   it.key().isEmpty() ? QVariant() : QVariant(it.key()), maker, QStringLiteral("库存报警生成"),
                   fromMicro(total)});
        for (const OrderLine &l : it.value())
            conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, "
                                     "PRICETYPE, UNITPRICE, DISC, TAXRATE) VALUES (?, ?, ?, ?, ?, ?, 1, ?, 100, ?)")
                          .arg(order.detail),
                      {newKey(c, order.detail), billId, l.store, l.goods, l.unitQty,
                       fromMicro(l.weight), bound(l.price), bound(taxRate)});
        codes << code;
    }
    QString answer = QStringLiteral("已生成%1张采购订单：").arg(codes.size()) + codes.join(QStringLiteral("，"));
    if (answer.size() > 60)
        answer = QStringLiteral("已生成%1张采购订单，首张单号%2").arg(codes.size()).arg(codes.first());
    c.setOutput(QStringLiteral("@RETURNSTRING"), answer);
}

// CLIENTYYYYMMDD_BJ: clients owing more than their credit limit, and
// clients owing money whose last receipt (or, never paid, their first
// receivable) lies more than their reminder days before @End_date.
// Receipts are the settling rows of the client ledger: sales receipts
// and the cash part of deliveries.
void receivablesAlarm(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    QDate end = QDate::fromString(c.text(QStringLiteral("@End_date")).trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!end.isValid())
        end = QDate::currentDate();
    const QVariant until = conn.toDb(end);
    RowSet rows = c.query(
        QStringLiteral(
            "SELECT C.CLIENTID, C.CODE, C.NAME, ROUND(COALESCE(C.BEGINAMOUNT, 0) + COALESCE(F.BAL, 0), 4) AS EAMOUNT, "
            "COALESCE(C.CREDIT, 0) AS CREDIT, R.LastSKDate, COALESCE(C.QiXianDays, 0) AS QiXianDays, "
            "F.FIRSTDATE "
            "FROM CLIENT C "
            "LEFT JOIN (SELECT CLIENTID, SUM(INAMOUNT - OUTAMOUNT) AS BAL, MIN(CASE WHEN INAMOUNT > 0 THEN BILLDATE END) "
            "AS FIRSTDATE FROM CLIENTBILLFLOW WHERE BILLDATE <= ? AND COALESCE(ClientFlag, 0) = 0 GROUP BY CLIENTID) F "
            "ON F.CLIENTID = C.CLIENTID "
            "LEFT JOIN (SELECT CLIENTID, MAX(BILLDATE) AS LastSKDate FROM CLIENTBILLFLOW WHERE BILLDATE <= ? "
            "AND OUTAMOUNT > 0 AND BILLTYPE IN (?, ?) AND COALESCE(ClientFlag, 0) = 0 GROUP BY CLIENTID) R "
            "ON R.CLIENTID = C.CLIENTID "
            "WHERE ROUND(COALESCE(C.BEGINAMOUNT, 0) + COALESCE(F.BAL, 0), 4) > 0 "
            "AND (COALESCE(C.CREDIT, 0) > 0 OR COALESCE(C.QiXianDays, 0) > 0) "
            "ORDER BY C.CODE, C.CLIENTID"),
        {until, until, BillKinds::tradeOf(BillKind::Side::Sales).code,
         BillKinds::relating(BillKind::Side::Sales, BillKind::Relation::Settles).code});
    // Columns in the order of the statement; FIRSTDATE is for the test only.
    const int amount = 3, credit = 4, last = 5, days = 6, first = 7;
    const auto asDate = [](const QVariant &v) {
        return v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime
                   ? v.toDate()
                   : QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    };
    QList<QVariantList> kept;
    for (const QVariantList &row : std::as_const(rows.rows)) {
        const Decimal owed = decimal(row[amount]);
        const Decimal limit = decimal(row[credit]);
        const int reminder = row[days].toInt();
        bool alarm = limit > Decimal() && owed > limit;
        if (!alarm && reminder > 0) {
            const QDate since = row[last].isNull() ? asDate(row[first]) : asDate(row[last]);
            alarm = since.isValid() && since.daysTo(end) > reminder;
        }
        if (alarm)
            kept.append(row.mid(0, first));
    }
    rows.columns = rows.columns.mid(0, first);
    rows.types = rows.types.mid(0, first);
    rows.rows = kept;
    c.setResult(rows);
}

} // namespace
} // namespace Stock

void registerAlarmProcedures(ProcedureRegistry &registry)
{
    using namespace Stock;
    registry.add(StockCall::StockAlarm.procedure(stockAlarm));
    registry.add(StockCall::DraftPurchaseOrders.procedure(draftPurchaseOrders, true));
    registry.add(StockCall::ReceivablesAlarm.procedure(receivablesAlarm));
}
