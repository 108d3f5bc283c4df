#include "StockTestFixture.h"

#include "platform/StoredProc.h"
#include "support/DecimalLiteral.h"

// The stock and receivables alarms, the purchase orders drafted from the
// stock alarm and the sales-price table per purchase batch.
class AlarmProceduresTest : public StockFixture
{
protected:
    // Rows of a procedure's result: the first column, then the named ones.
    QStringList rows(const QString &name, const QVariantMap &inputs, const QStringList &columns)
    {
        const Procedure *proc = registry.find(name);
        StoredProc sp(conn.get(), name);
        for (const ProcedureParam &p : proc->params)
            sp.addParam(p.name, p.direction, p.type, p.size, inputs.value(p.name));
        sp.open();
        QStringList out;
        for (sp.first(); !sp.eof(); sp.next()) {
            QStringList row{sp.field(0)->asString()};
            for (const QString &c : columns)
                row << sp.fieldByName(c)->displayText();
            out << row.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList stockAlarm(int flag)
    {
        return rows(QStringLiteral("STORELEDGER_BJ"),
                    {{QStringLiteral("@YYYYMM"), period()}, {QStringLiteral("@Flag"), flag}},
                    {QStringLiteral("EQTY")});
    }
    void limits(const QString &goods, double lower, double upper, double rate = 0, const QString &vendor = {})
    {
        exec("UPDATE GOODS SET DOWNQTY = ?, TOPQTY = ?, RATE = ?, VENDORID = ?, DPPRICE = 3800 WHERE GOODSID = ?",
             {lower, upper, rate, vendor.isEmpty() ? QVariant() : QVariant(vendor), goods});
    }
    QString draft()
    {
        return call(QStringLiteral("STORELEDGER_BJ_Creat_CGDD"),
                    {{QStringLiteral("@YYYYMM"), period()}, {QStringLiteral("@sysdate"), QStringLiteral("2026-03-12")},
                     {QStringLiteral("@MAKEMAN"), QStringLiteral("张三")}})
            .value(QStringLiteral("@RETURNSTRING"))
            .toString();
    }
};

TEST_P(AlarmProceduresTest, StockAlarmListsGoodsOutsideTheirLimitsByFlag)
{
    addGoods(QStringLiteral("G3"), 1);
    addGoods(QStringLiteral("G4"), 1);
    startBooks({{.qty = 4, .price = 900},
                {.goods = QStringLiteral("G2"), .qty = 8, .price = 900},
                {.goods = QStringLiteral("G4"), .store = QStringLiteral("S1"), .qty = 6, .price = 900},
                {.goods = QStringLiteral("G4"), .store = QStringLiteral("S2"), .qty = 4, .price = 900}});
    limits(QStringLiteral("G1"), 10, 0);        // 4 t below 10
    limits(QStringLiteral("G2"), 1, 5);         // 8 t above 5
    limits(QStringLiteral("G3"), 3, 0);         // never stocked: 0 below 3
    limits(QStringLiteral("G4"), 10, 10);       // 6 + 4 t: exactly at both limits
    const struct
    {
        int flag;
        QStringList expected;
    } cases[] = {
        {1, {QStringLiteral("G1 4"), QStringLiteral("G3 0")}},
        {2, {QStringLiteral("G2 8")}},
        {3, {QStringLiteral("G1 4"), QStringLiteral("G2 8"), QStringLiteral("G3 0")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stockAlarm(c.flag), c.expected) << c.flag;

    // A delivery that takes G4 below its limit brings it in.
    postNew(Delivery, {{.goods = QStringLiteral("G4"), .store = QStringLiteral("S2"), .qty = 0.5, .price = 1000}});
    EXPECT_EQ(stockAlarm(1).size(), 3);
    EXPECT_TRUE(stockAlarm(1).contains(QStringLiteral("G4 9.5")));
}

// With the account set's alarm basis 数量 the limits count pieces: 30
// pieces against a lower limit of 20 do not alarm, whatever they weigh, and
// the order drafted holds the missing pieces.
TEST_P(AlarmProceduresTest, AlarmBasisQuantityComparesPieces)
{
    addGoods(QStringLiteral("G3"), 1);
    startBooks({{.unitQty = 30, .qty = 0.6, .price = 900},
                {.goods = QStringLiteral("G2"), .unitQty = 12, .qty = 40, .price = 900},
                {.goods = QStringLiteral("G3"), .unitQty = 5, .qty = 3, .price = 900}});
    limits(QStringLiteral("G1"), 20, 0, 20, QStringLiteral("V1"));     // 30 pieces, 0.6 t
    limits(QStringLiteral("G2"), 20, 35, 0, QStringLiteral("V1"));     // 12 pieces, 40 t
    limits(QStringLiteral("G3"), 2, 4, 0, QStringLiteral("V1"));       // 5 pieces, 3 t
    // By weight (the default): G1 below, G2 above.
    EXPECT_EQ(stockAlarm(3), (QStringList{QStringLiteral("G1 0.6"), QStringLiteral("G2 40")}));
    exec("UPDATE ACCINFO SET KuCunBJType = '数量'");
    EXPECT_EQ(stockAlarm(1), (QStringList{QStringLiteral("G2 40")}));
    EXPECT_EQ(stockAlarm(2), (QStringList{QStringLiteral("G3 3")}));
    EXPECT_EQ(stockAlarm(3), (QStringList{QStringLiteral("G2 40"), QStringLiteral("G3 3")}));

    // 20 − 12 = 8 pieces of G2 missing, ordered as pieces.
    EXPECT_TRUE(draft().startsWith(QStringLiteral("已生成1张采购订单")));
    QSqlQuery q = exec("SELECT GOODSID, UNITQTY FROM STORECGDDD");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("G2"));
    EXPECT_EQ(q.value(1).toDouble(), 8);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(draft(), QStringLiteral("没有需要补充采购的钢材，未生成采购订单"));
}

TEST_P(AlarmProceduresTest, DraftedPurchaseOrdersHoldTheMissingWeightOncePerVendor)
{
    addGoods(QStringLiteral("G3"), 1);
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V2', 'V2', 'Other')");
    exec("UPDATE ACCINFO SET CG_TAXRATE = 13");
    startBooks({{.qty = 4, .price = 900}, {.goods = QStringLiteral("G2"), .qty = 8, .price = 900}});
    limits(QStringLiteral("G1"), 10.25, 0, 0, QStringLiteral("V1"));   // 6.25 t missing, sold by weight
    limits(QStringLiteral("G2"), 1, 5, 0, QStringLiteral("V1"));       // too much: not ordered
    // 3 t missing at 2 t per unit: two whole units, 4 t.
    limits(QStringLiteral("G3"), 3, 0, 2000, QStringLiteral("V2"));
    exec("UPDATE GOODS SET STOREID = 'S2' WHERE GOODSID = 'G3'");

    const QString answer = draft();
    EXPECT_TRUE(answer.startsWith(QStringLiteral("已生成2张采购订单"))) << answer.toStdString();
    EXPECT_LE(answer.size(), 60);
    QSqlQuery q = exec("SELECT M.VENDORID, M.FLAGPOST, M.YYYYMM, M.MAKEMAN, M.BILLTYPE, D.GOODSID, D.STOREID, "
                       "D.UNITQTY, D.QUANTITY, D.PRICETYPE, D.UNITPRICE, D.TAXRATE, M.CODE "
                       "FROM STORECGDDM M JOIN STORECGDDD D ON D.BILLID = M.BILLID ORDER BY D.GOODSID");
    QStringList lines;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 12; ++i)
            row << (q.value(i).toString().toDouble() == 0 && q.value(i).toString() != QLatin1String("0")
                        ? q.value(i).toString()
                        : QString::number(q.value(i).toDouble()));
        lines << row.join(QLatin1Char('|'));
        EXPECT_TRUE(answer.contains(q.value(12).toString()));
        EXPECT_TRUE(q.value(12).toString().startsWith(QStringLiteral("CD")));
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("V1|0|202603|张三|103|G1|S1|0|6.25|1|3800|13"),
                                  QStringLiteral("V2|0|202603|张三|103|G3|S2|2|4|1|3800|13")}));

    // The open orders cover the shortfall: nothing is drafted twice.
    EXPECT_EQ(draft(), QStringLiteral("没有需要补充采购的钢材，未生成采购订单"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STORECGDDM").toInt(), 2);
    // Once an order is terminated its remainder no longer counts.
    exec("UPDATE STORECGDDM SET SFLAG = 1 WHERE VENDORID = 'V1'");
    EXPECT_TRUE(draft().startsWith(QStringLiteral("已生成1张采购订单")));
}

TEST_P(AlarmProceduresTest, ReceivablesAlarmListsClientsOverCreditOrOverdue)
{
    startBooks({{.qty = 50, .price = 900}});
    exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME, CREDIT, QiXianDays, BEGINAMOUNT) VALUES "
         "('C2', 'C2', 'Under limit', 5000, 0, 0), ('C3', 'C3', 'Overdue', 0, 10, 0), "
         "('C4', 'C4', 'Paid recently', 0, 10, 0), ('C5', 'C5', 'Opening only', 100, 0, 250)");
    exec("UPDATE CLIENT SET CREDIT = 1000, QiXianDays = 0 WHERE CLIENTID = 'C1'");
    // 1 t at 1000 + 13 % tax: 1130 owed by each.
    for (const char *client : {"C1", "C2", "C3", "C4"}) {
        StockBillOptions o;
        o.partner = QString::fromLatin1(client);
        o.date = QDate(2026, 3, 2);
        postNew(Delivery, {{.qty = 1, .price = 1000}}, o);
    }
    // Receipts post into the client ledger as bill type 4.
    const auto receipt = [this](const char *client, const QDate &date, double amount) {
        exec("INSERT INTO CLIENTBILLFLOW (ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, CLIENTID, ClientFlag, "
             "INAMOUNT, OUTAMOUNT) VALUES ((SELECT COALESCE(MAX(ID), 0) + 1 FROM CLIENTBILLFLOW), '202603', ?, ?, ?, 4, ?, 0, 0, ?)",
             {conn->toDb(date), QStringLiteral("SK") + QString::fromLatin1(client), QStringLiteral("SK"),
              QString::fromLatin1(client), amount});
    };
    receipt("C3", QDate(2026, 3, 3), 100);
    receipt("C4", QDate(2026, 3, 18), 100);

    const QStringList columns{QStringLiteral("EAMOUNT"), QStringLiteral("CREDIT"), QStringLiteral("LastSKDate"),
                              QStringLiteral("QiXianDays")};
    const auto alarm = [&](const QString &date) {
        return rows(QStringLiteral("CLIENTYYYYMMDD_BJ"),
                    {{QStringLiteral("@Begin_Date"), date}, {QStringLiteral("@End_date"), date},
                     {QStringLiteral("@YYYYMM"), QStringLiteral("202603")}},
                    columns);
    };
    // On the 20th: C1 owes 1130 over 1000; C3 last paid 17 days ago with
    // 10 reminder days; C4 paid 2 days ago; C5's opening 250 is over 100.
    const QStringList on20 = alarm(QStringLiteral("2026-03-20"));
    ASSERT_EQ(on20.size(), 3);
    EXPECT_TRUE(on20[0].startsWith(QStringLiteral("C1 1130 1000 ")));
    EXPECT_TRUE(on20[1].startsWith(QStringLiteral("C3 1030 0 2026-03-03 10")));
    EXPECT_TRUE(on20[2].startsWith(QStringLiteral("C5 250 100 ")));
    // On the 12th C3 is nine days past its receipt: not yet; C4 (never
    // paid by then) owes since the 2nd, ten days: not more than ten.
    const QStringList on12 = alarm(QStringLiteral("2026-03-12"));
    ASSERT_EQ(on12.size(), 2);
    EXPECT_TRUE(on12[0].startsWith(QStringLiteral("C1 ")));
    EXPECT_TRUE(on12[1].startsWith(QStringLiteral("C5 ")));
    // Paid in full: nothing owed, no alarm however late.
    receipt("C3", QDate(2026, 3, 19), 1030);
    EXPECT_FALSE(alarm(QStringLiteral("2026-04-30")).join(QLatin1Char(',')).contains(QStringLiteral("C3")));
}

TEST_P(AlarmProceduresTest, BatchPriceTableFollowsPostedReceiptsAndKeepsItsPrices)
{
    startBooks({});
    exec("UPDATE GOODS SET RATE = 25, DSPRICE = 4000, DSPRICETax = 4520 WHERE GOODSID = 'G1'");
    StockBillOptions first;
    first.date = QDate(2026, 3, 2);
    const QString older = postNew(Receipt, {{.unitQty = 200, .qty = 5, .price = 3600, .disc = 90}}, first);
    StockBillOptions second;
    second.date = QDate(2026, 3, 5);
    const QString newer = postNew(Receipt, {{.unitQty = 120, .qty = 3, .price = 100, .priceType = 0}}, second);
    const QString g2 = postNew(Receipt, {{.goods = QStringLiteral("G2"), .qty = 1, .price = 1000}}, second);
    postNew(Delivery, {{.unitQty = 130, .qty = 4, .price = 4200}});

    ASSERT_EQ(call(QStringLiteral("CGRKGoodsPrice_Update")).size(), 0);
    const auto row = [this](const QString &bill, const char *columns) {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT %1 FROM CGRKGoodsPrice WHERE BILLID = ?").arg(QLatin1String(columns)),
                                 {bill});
        QStringList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << QString::number(q.value(i).toDouble(), 'f', 4);
        return values.join(QLatin1Char(' '));
    };
    const char *cols = "CGDSPRICE, CGMSPRICE, DEQTY, MEQTY, LSRATE, DSPRICE, MSPRICE, MSPRICETax";
    // 4 t and 190 pieces left: the newest receipt whole (3 t, 120 pieces),
    // the rest (1 t, 70 pieces) from the older one. 25 kg a piece is 0.025 t;
    // 4000 a tonne is 100 a piece. Net 3600 × 90 % = 3240 a tonne, 81 a
    // piece; 100 a piece × 120 / 3 t = 4000 a tonne.
    EXPECT_EQ(row(older, cols), QStringLiteral("3240.0000 81.0000 1.0000 70.0000 0.0250 4000.0000 100.0000 113.0000"));
    EXPECT_EQ(row(newer, cols), QStringLiteral("4000.0000 100.0000 3.0000 120.0000 0.0250 4000.0000 100.0000 113.0000"));

    // Prices set on a batch stay through the next refresh; a cancelled
    // receipt leaves the table.
    exec("UPDATE CGRKGoodsPrice SET DSPRICE = 4100, MSPRICE = 102.5 WHERE BILLID = ?", {older});
    ASSERT_EQ(cancel(Receipt, g2).flag, 2);
    call(QStringLiteral("CGRKGoodsPrice_Update"));
    EXPECT_EQ(row(older, "DSPRICE, MSPRICE, DEQTY"), QStringLiteral("4100.0000 102.5000 1.0000"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CGRKGoodsPrice WHERE BILLID = ?", {g2}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CGRKGoodsPrice").toInt(), 2);
}

// The table keeps a unit's weight in tonnes to nine decimals: 12.345678 kg
// is 0.012345678 t, and a price per unit is worked from all of them.
TEST_P(AlarmProceduresTest, BatchPriceTableKeepsTheRateToItsNinthDecimal)
{
    startBooks({});
    exec("UPDATE GOODS SET RATE = 12.345678, DSPRICE = 4321.5, DSPRICETax = 4883.295 WHERE GOODSID = 'G1'");
    const QString bill = postNew(Receipt, {{.unitQty = 100, .qty = 2, .price = 3600}});
    ASSERT_EQ(call(QStringLiteral("CGRKGoodsPrice_Update")).size(), 0);
    const auto billionths = [this](const QString &id) {
        return scalar("SELECT ROUND(LSRATE * 1000000000) FROM CGRKGoodsPrice WHERE BILLID = ?", {id}).toLongLong();
    };
    EXPECT_EQ(billionths(bill), 12345678);
    // 4321.5 × 0.012345678 = 53.351847477, 53.3518 at four decimals;
    // 4883.295 × 0.012345678 = 60.287587649010, 60.2876.
    EXPECT_EQ(exact("SELECT MSPRICE FROM CGRKGoodsPrice WHERE BILLID = ?", {bill}), 53.3518_d);
    EXPECT_EQ(exact("SELECT MSPRICETax FROM CGRKGoodsPrice WHERE BILLID = ?", {bill}), 60.2876_d);

    // The item's rate moves by a milligram a unit: the ninth
    // decimal of the batch's rate follows on the next refresh.
    exec("UPDATE GOODS SET RATE = 12.345679 WHERE GOODSID = 'G1'");
    call(QStringLiteral("CGRKGoodsPrice_Update"));
    EXPECT_EQ(billionths(bill), 12345679);
}

NORVIK_ENGINE_TESTS(AlarmProceduresTest);
