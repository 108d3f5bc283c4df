/*
 * Drives the period procedures of the stock database through the fixture and checks the tables
 * they leave behind. A test starts the books, usually through startBooks, which opens period
 * 202603, saves or posts bills, then runs a procedure through a small wrapper that turns its
 * output parameters into a flag, a reason or a map. The order matters: a close needs started books
 * and no unposted bills, and an undo or a deletion needs a closed period behind it. Quantities and
 * amounts are compared as decimals, so the expected figures can be worked out by hand.
 */
#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

#include "platform/JobProgress.h"

// The month-end, its undo, the deletion of old data and the stock look-ups.
class StockMonthEndTest : public StockFixture
{
protected:
    // Gives 1 when the period was closed and 0 when the close was refused. No reason is read back,
    // so a test pins a refusal down by the state it sets up before the call.
    int close(const QString &p)
    {
        return call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), p}, {QStringLiteral("@IsSuccess"), 0}})
            .value(QStringLiteral("@IsSuccess")).toInt();
    }
    // p is the period that is current now, not the one to go back to: reopening 202604 makes
    // 202603 current again. The flag goes in and is read back as text, hence the comparisons with
    // "0" and "1".
    std::pair<QString, QString> reopen(const QString &p)
    {
        const QVariantMap r = call(QStringLiteral("SM_DataToNextDel"),
                                   {{QStringLiteral("@Current_YYYYMM"), p}, {QStringLiteral("@IsSuccess"), QStringLiteral("0")}});
        return {r.value(QStringLiteral("@IsSuccess")).toString(), r.value(QStringLiteral("@RETURNSTRING")).toString()};
    }
    // The end period p is itself included in the deletion. The second value holds the reason when
    // the procedure refuses.
    std::pair<int, QString> deleteUpTo(const QString &p, int what)
    {
        const QVariantMap r = call(QStringLiteral("SM_Data_DEL"), {{QStringLiteral("@END_YYYYMM"), p}, {QStringLiteral("@DELFLAG"), what}});
        return {r.value(QStringLiteral("@IsSuccess")).toInt(), r.value(QStringLiteral("@RETURNSTRING")).toString()};
    }
    // The store "0000" asks for the total over the stores: with 5 t in S1 and 1 t in S2 it gives
    // 6.
    QVariantMap stockOf(const char *store, const char *goods = "G1")
    {
        return call(QStringLiteral("GET_MQTY_EQTY_2011"),
                    {{QStringLiteral("@GOODSID"), QString::fromLatin1(goods)}, {QStringLiteral("@STOREID"), QString::fromLatin1(store)}});
    }
};

TEST_P(StockMonthEndTest, CloseChecksThePeriodAndTheUnpostedBillsItself)
{
    EXPECT_EQ(close(period()), 0);                  // books not started
    startBooks({{.qty = 5, .price = 100}});
    // bill only saves the document. As long as it is not posted, it has to hold up the close of
    // its period.
    const QString open = bill(Delivery, {{.qty = 1, .price = 200}});
    // Takes the CODE of the first row the procedure returns. The StoredProc lives only inside the
    // lambda, so it is gone before the close below runs.
    const RowSet unposted = [&] {
        StoredProc p(conn.get(), QStringLiteral("GET_CURR_YYYYMM_FlagPost"));
        p.open();
        RowSet r;
        r.rows = {{p.fieldByName(QStringLiteral("CODE"))->value()}};
        return r;
    }();
    EXPECT_EQ(unposted.rows.value(0).value(0).toString(), open);
    EXPECT_EQ(close(QStringLiteral("202603")), 0);  // whatever the client's list said
    ASSERT_EQ(post(Delivery, open).flag, 2);
    EXPECT_EQ(close(QStringLiteral("202602")), 0);  // a stale period
    EXPECT_EQ(period(), QStringLiteral("202603"));
    EXPECT_EQ(close(QStringLiteral("202603")), 1);
    EXPECT_EQ(period(), QStringLiteral("202604"));
    // 5 t opened and 1 t issued leave 4 t. The issue is valued at the cost of 100, not at the
    // sales price of 200, so 500 − 100 = 400 is carried into April.
    EXPECT_EQ(exact("SELECT BQTY FROM GOODSINIT WHERE YYYYMM = '202604'"), 4);
    EXPECT_EQ(exact("SELECT BAMOUNT FROM GOODSINIT WHERE YYYYMM = '202604'"), 400);
    // March is closed for posting.
    StockBillOptions march;
    march.period = QStringLiteral("202603");
    EXPECT_EQ(post(Delivery, bill(Delivery, {{.qty = 1}}, march)).reason, QStringLiteral("不是本会计期间的单据，不能记帐"));
}

// The close tells the window waiting on it each step as it starts: the
// costing run's five, then the carry into the next period, and only once
// the close is sure to run.
TEST_P(StockMonthEndTest, CloseTellsItsStepsInOrder)
{
    QStringList told;
    // The listener writes into told by reference, so told is declared first and outlives it. A
    // step without a total is kept as its bare name, which is how the carry into the next period
    // shows up at the end of the list.
    const JobProgress::Listening listening([&](const QString &step, int done, int total) {
        told << (total > 0 ? QStringLiteral("%1 %2/%3").arg(step).arg(done).arg(total) : step);
    });
    EXPECT_EQ(close(period()), 0);                  // books not started
    EXPECT_TRUE(told.isEmpty());
    startBooks({{.qty = 5, .price = 100}});
    ASSERT_EQ(post(Delivery, bill(Delivery, {{.qty = 1, .price = 200}})).flag, 2);
    EXPECT_EQ(close(QStringLiteral("202603")), 1);
    EXPECT_EQ(told, (QStringList{QStringLiteral("读取期初结存 1/5"), QStringLiteral("计算出入库成本 2/5"),
                                 QStringLiteral("回填单据成本价 3/5"), QStringLiteral("写入期末结存 4/5"),
                                 QStringLiteral("更新货品成本价 5/5"), QStringLiteral("结转下期结存")}));
}

TEST_P(StockMonthEndTest, UndoRestoresThePeriodAndRefusesWithReasons)
{
    setMethod(QStringLiteral("G2"), 6);
    startBooks({{.qty = 5, .price = 100}, {.goods = QStringLiteral("G2"), .qty = 3, .price = 10}});
    // G2 now has two layers, 3 t at 10 and 3 t at 20. The March issue of 4 t uses up the first and
    // 1 t of the second, so 2 t at 20 are left for April; an average would have been 15.
    postNew(Receipt, {{.goods = QStringLiteral("G2"), .qty = 3, .price = 20}});
    postNew(Delivery, {{.qty = 1, .price = 200}, {.goods = QStringLiteral("G2"), .qty = 4, .price = 50}});
    EXPECT_EQ(reopen(QStringLiteral("202603")), std::make_pair(QStringLiteral("0"), QStringLiteral("已经是启用期间，不能取消结帐")));
    // The close runs the costing itself. Costing the month beforehand puts those figures into the
    // snapshot already, so that the comparison at the end sees only what the close and its undo
    // change.
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    const std::string before = snapshot(allStockTables());

    ASSERT_EQ(close(QStringLiteral("202603")), 1);
    // The current period is 202604 by now, so a caller still holding 202603 is turned away before
    // anything is undone.
    EXPECT_EQ(reopen(QStringLiteral("202603")), std::make_pair(QStringLiteral("0"), QStringLiteral("当前会计期间已改变，请重新登录")));
    const QString april = postNew(Delivery, {{.goods = QStringLiteral("G2"), .qty = 1, .price = 50}});
    EXPECT_EQ(reopen(QStringLiteral("202604")), std::make_pair(QStringLiteral("0"), QStringLiteral("本期已有记帐单据，不能取消结帐")));
    // April's issue takes what is left of March's receipt at 20.
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {april}), 20);
    // Cancelling takes back the posting but leaves the document. Its lines and header are deleted
    // by hand as well, since the snapshot was taken before this bill existed.
    ASSERT_EQ(cancel(Delivery, april).flag, 2);
    exec("DELETE FROM STOREXSCKD WHERE BILLID = ?", {april});
    exec("DELETE FROM STOREXSCKM WHERE BILLID = ?", {april});

    EXPECT_EQ(reopen(QStringLiteral("202604")).first, QStringLiteral("1"));
    EXPECT_EQ(period(), QStringLiteral("202603"));
    EXPECT_EQ(snapshot(allStockTables()), before);
}

TEST_P(StockMonthEndTest, DecemberClosesIntoJanuary)
{
    // Starts the books directly and without opening stock, because startBooks would begin in
    // March. Adding 1 to 202612 as a plain number would give 202613; the year has to roll over.
    ASSERT_EQ(call(QStringLiteral("SM_Data_START"), {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202612")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    EXPECT_EQ(close(QStringLiteral("202612")), 1);
    EXPECT_EQ(period(), QStringLiteral("202701"));
}

TEST_P(StockMonthEndTest, DeletionUpToAClosedPeriodKeepsBalances)
{
    startBooks({{.qty = 5, .price = 100}});
    const QString delivery = postNew(Delivery, {{.qty = 2, .price = 300}});
    ASSERT_EQ(close(QStringLiteral("202603")), 1);
    // This bill belongs to the period after the cut-off, so its line must still be there after the
    // deletion.
    const QString april = postNew(Delivery, {{.qty = 1, .price = 300}});

    // The current period and a later one are refused alike, since both would take in the bills
    // still being worked on.
    for (const QString &p : {QStringLiteral("202604"), QStringLiteral("202605")})
        EXPECT_EQ(deleteUpTo(p, 3).second, QStringLiteral("不能删除当前会计期间的单据，请重新选择截止会计期间"));
    EXPECT_EQ(deleteUpTo(QString(), 3).second, QStringLiteral("请选择截止会计期间"));

    // Noted before the deletion: whatever happens to the client's old ledger rows, the net debt
    // must come out the same.
    const Decimal owed = exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1'");
    ASSERT_EQ(deleteUpTo(QStringLiteral("202603"), 3).first, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKM WHERE BILLID = ?", {delivery}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKD WHERE BILLID = ?", {delivery}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STORECSHD").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKD WHERE BILLID = ?", {april}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE YYYYMM <= '202603'").toInt(), 0);
    EXPECT_EQ(exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1'"), owed);
    // 5 opened − 2 in March − 1 in April = 2 t, although the March bill behind the carried balance
    // is gone.
    EXPECT_EQ(Decimal::fromVariant(stockOf("S1").value(QStringLiteral("@EQTY"))), 2);
    expectBalancesMatchLedger(QStringLiteral("202604"));
}

TEST_P(StockMonthEndTest, StockAndPriceLookups)
{
    startBooks({{.unitQty = 8, .qty = 5, .price = 100}, {.store = QStringLiteral("S2"), .unitQty = 2, .qty = 1, .price = 160}});
    // The second line has pieces but no weight and is priced per piece. Over both stores the goods
    // taken in are now worth 500 + 160 + 180 + 30 = 870 for 5 + 1 + 2 = 8 t, which the cost price
    // below relies on.
    postNew(Receipt, {{.qty = 2, .price = 90}, {.unitQty = 3, .price = 10, .priceType = 0}});
    postNew(Delivery, {{.qty = 1, .price = 200}, {.qty = 1, .price = 210}});
    exec("UPDATE GOODS SET DSPRICE = 220, MQTYSPRICE = 12 WHERE GOODSID = 'G1'");

    const QVariantMap s1 = stockOf("S1");
    // S1 holds 5 + 2 − 1 − 1 = 5 t and 8 + 3 = 11 pieces.
    EXPECT_EQ(Decimal::fromVariant(s1.value(QStringLiteral("@EQTY"))), 5);
    EXPECT_EQ(Decimal::fromVariant(s1.value(QStringLiteral("@MEQTY"))), 11);
    EXPECT_EQ(Decimal::fromVariant(stockOf("0000").value(QStringLiteral("@EQTY"))), 6);
    EXPECT_TRUE(stockOf("S1", "G2").value(QStringLiteral("@EQTY")).isNull());   // never there

    // Asks for G1 in S2 in March; only the procedure and the output parameter to read differ
    // between the two calls.
    const auto periodStock = [&](const char *procedure, const char *out) {
        return Decimal::fromVariant(call(QString::fromLatin1(procedure), {{QStringLiteral("@STOREID"), QStringLiteral("S2")},
                                                                          {QStringLiteral("@GOODSID"), QStringLiteral("G1")},
                                                                          {QStringLiteral("@YYYYMM"), QStringLiteral("202603")}})
                                        .value(QString::fromLatin1(out)));
    };
    EXPECT_EQ(periodStock("GETGOODSIDEQTY", "@EQTY"), 1);
    EXPECT_EQ(periodStock("GETGOODSIDMEQTY", "@MEQTY"), 2);

    const QVariantMap prices = call(QStringLiteral("GETALLPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")}});
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@DXSTOPPRICE"))), 210);
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@DXSDOWNPRICE"))), 200);
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@DXSAVGPRICE"))), 205);
    // Prices by weight and by piece are kept apart: the line at 10 a piece does not pull the
    // average of 90 a tonne down.
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@DCGAVGPRICE"))), 90);
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@MCGTOPPRICE"))), 10);
    EXPECT_EQ(Decimal::fromVariant(prices.value(QStringLiteral("@EQTY"))), 6);

    const QVariantMap sales = call(QStringLiteral("GETXSPrice"), {{QStringLiteral("@GoodsID"), QStringLiteral("G1")}});
    EXPECT_EQ(Decimal::fromVariant(sales.value(QStringLiteral("@DXSPrice"))), 220);
    EXPECT_EQ(Decimal::fromVariant(sales.value(QStringLiteral("@MXSPrice"))), 12);

    // 8 t worth 870 (the piece-priced line's 30 included): 108.75 a tonne.
    EXPECT_EQ(Decimal::fromVariant(call(QStringLiteral("GET_EPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")}})
                         .value(QStringLiteral("@EPRICE"))), 108.75_d);
    // The procedure has to run first, as it brings the balance table read next up to date; the 6 t
    // are those of both stores together.
    call(QStringLiteral("Store_Yue_JiSuan"));
    EXPECT_EQ(exact("SELECT EQTY FROM Store_GoodsID_YUE WHERE GOODSID = 'G1'"), 6);

    // The average sales price is the exact quotient to six decimals, half
    // up: (200 + 210 + 3 × 210.000001) / 5 t = 208.0000006.
    postNew(Delivery, {{.qty = 3, .price = 210.000001}});
    // Compared as text so that the last decimal counts: 1040.000003 / 5 must end in 1 at the sixth
    // place, where cutting off would give 208.
    EXPECT_EQ(call(QStringLiteral("GETALLPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")}})
                  .value(QStringLiteral("@DXSAVGPRICE")).toString(),
              QStringLiteral("208.000001"));
}

NORVIK_ENGINE_TESTS(StockMonthEndTest);
