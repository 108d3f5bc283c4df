/*
 * Posts sales and purchase returns into freshly started books and compares stock value, partner
 * balances and bank money with sums worked out by hand. Each test saves and posts bills through
 * the stock fixture, then reads the resulting ledger and balance rows back by SQL. Sales returns
 * come in at a provisional cost that the costing run may move, while purchase returns go out at a
 * fixed value that it must keep. Expected figures build on the bills posted earlier in the same
 * test, so the order of the posts matters. The last two tests cover cancelling and the month-end.
 */
#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

// Posting of sales and purchase returns.
class ReturnPostingTest : public StockFixture
{
};

TEST_P(ReturnPostingTest, SalesReturnComesBackAtTheCurrentCostAndLowersTheReceivable)
{
    startBooks({{.qty = 10, .price = 100}});
    // 4 × 150 × 1.13 = 678 is owed, and 4 × 100 = 400 of cost leaves the stock.
    postNew(Delivery, {{.qty = 4, .price = 150}});          // 678 owed, 400 issued
    StockBillOptions o;
    o.date = QDate(2026, 3, 12);
    o.partnerFlag = 1;                                      // as older returns stored it
    // The two lines go to different stores but take the same cost: (1 + 0.5) × 100 = 150. Their
    // sale prices of 150 and 160 affect the receivable and not the stock value.
    const QString ret = postNew(SalesReturn, {{.qty = 1, .price = 150}, {.store = QStringLiteral("S2"), .qty = 0.5, .price = 160}}, o);

    // 6 t worth 600 on hand: back at 100 a tonne until the costing run.
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ?", {ret}), 150);
    // COSTFIXED = 0 is what lets the costing run further down revalue these two rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = 1 AND COSTFIXED = 0 "
                     "AND BILLTYPE = 12", {ret}).toInt(), 2);
    // 169.50 + 90.40 with tax; the client owes 678 - 259.90.
    EXPECT_EQ(exact("SELECT SUMAMT FROM STOREXSTHM WHERE BILLID = ?", {ret}), 259.9_d);
    EXPECT_EQ(exact("SELECT OUTAMOUNT FROM CLIENTBILLFLOW WHERE BILLID = ?", {ret}), 259.9_d);
    EXPECT_EQ(exact("SELECT INAMOUNT FROM CLIENTBILLFLOW WHERE BILLID = ?", {ret}), 0);
    // The bill carries partner flag 1, yet its ledger row must join the client's rows under flag
    // 0. Under another flag the sum here would stay at 678.
    EXPECT_EQ(exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1' AND ClientFlag = 0"), 418.1_d);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE ClientFlag <> 0").toInt(), 0);
    // 10 opening − 4 delivered + 1 returned = 7. The half tonne went to S2, where it is worth 0.5
    // × 100 = 50.
    EXPECT_EQ(exact("SELECT EQTY FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 7);
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S2'"), 50);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // A receipt dated before both: 20 t worth 2300 from the 5th, so the
    // return is worth 115 a tonne: 115 + 57.50.
    StockBillOptions early;
    // Posted last but dated before the delivery of the first test step and the return, so the
    // costs already written are out of date until recost() runs. The average becomes (1000 + 1300)
    // / 20 = 115.
    early.date = QDate(2026, 3, 5);
    postNew(Receipt, {{.qty = 10, .price = 130}}, early);
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ?", {ret}), 172.5_d);
    // The new cost also has to reach the lines of the return itself, not just the stock ledger.
    // The tolerance allows for a unit cost that was obtained by division.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSTHD WHERE BILLID = ? AND ABS(APRICE - 115) < 0.000001", {ret}).toInt(), 2);
    // 2300 − 4 × 115 + 172.50 = 2012.50.
    EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), 2012.5_d);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(ReturnPostingTest, PurchaseReturnLeavesAtItsPurchaseValueAndLowersThePayable)
{
    startBooks({{.qty = 10, .price = 100}});
    postNew(Receipt, {{.qty = 10, .price = 120}});           // 1356 owed; 20 t worth 2200
    StockBillOptions o;
    o.partnerFlag = 1;
    const QString ret = postNew(PurchaseReturn, {{.qty = 2, .price = 120}, {.qty = 1, .price = 125, .taxRate = 17}}, o);
    // 2 × 120 + 1 × 125 = 365. At the average cost of 110 the three tonnes would leave at 330, so
    // this tells the purchase value from the average.
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND COSTFIXED = 1 AND INOUTFLAG = -1", {ret}), 365);
    // 271.20 + 146.25 with tax.
    EXPECT_EQ(exact("SELECT SUMAMT FROM STORECGTHM WHERE BILLID = ?", {ret}), 417.45_d);
    // 240 × 1.13 = 271.20 and 125 × 1.17 = 146.25: each line is taxed at its own rate. The payable
    // falls to 1356 − 417.45 = 938.55.
    EXPECT_EQ(exact("SELECT OUTAMOUNT FROM VENDORBILLFLOW WHERE BILLID = ?", {ret}), 417.45_d);
    EXPECT_EQ(exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM VENDORBILLFLOW WHERE VENDORID = 'V1' AND VendorFlag = 0"), 938.55_d);

    // Refunded in cash: the vendor's balance stays, the money comes in.
    StockBillOptions cash;
    cash.cash = true;
    const QString refunded = postNew(PurchaseReturn, {{.qty = 1, .price = 100}}, cash);
    // 100 × 1.13 = 113 counts as settled at once, because a cash return leaves nothing open.
    EXPECT_EQ(exact("SELECT DISCAMT FROM STORECGTHM WHERE BILLID = ?", {refunded}), 113);
    EXPECT_EQ(exact("SELECT INAMOUNT FROM BANKBILLFLOW WHERE BILLID = ?", {refunded}), 113);
    EXPECT_EQ(exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM VENDORBILLFLOW"), 938.55_d);

    // 16 t worth 2200 - 365 - 100; the costing run keeps the fixed values.
    EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), 1735);
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    // 365 + 100 = 465, the value both returns had before the run.
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 7"), 465);
    EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), 1735);
    EXPECT_EQ(exact("SELECT SUM(EQTY) FROM GOODSINIT WHERE YYYYMM = '202603'"), 16);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

// Cash returns: post then cancel leaves every row as it was; a settled or
// invoiced return keeps its posting; refusals give their reason.
TEST_P(ReturnPostingTest, CancelRestoresEveryRowUnlessSettled)
{
    startBooks({{.qty = 5, .price = 900}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 2, .price = 50}});
    StockBillOptions cash;
    cash.cash = true;
    // The second line is priced by quantity (price type 0), so 6 × 9.99 counts. Tax brings a third
    // and a fourth decimal, which checks the rounding to cents.
    const QList<StockLine> lines{{.qty = 2, .price = 1200},
                                 {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 6, .price = 9.99,
                                  .priceType = 0}};
    for (const char *table : {SalesReturn, PurchaseReturn}) {
        const QString id = bill(table, lines, cash);
        // Taken after the bill is saved and before it is posted, so cancelling has to lead back to
        // a saved, unposted bill.
        const std::string before = snapshot(allStockTables());
        ASSERT_EQ(post(table, id).flag, 2) << table;
        // 2712 + 67.73 with tax (9.99 × 6 = 59.94 at 13 %: 67.7322).
        const QString master = QString::fromLatin1(table);
        EXPECT_EQ(exact(QStringLiteral("SELECT DISCAMT FROM %1 WHERE BILLID = ?").arg(master).toUtf8(), {id}), 2779.73_d)
            << table;
        const bool sales = master == QLatin1String(SalesReturn);
        EXPECT_EQ(exact(sales ? "SELECT OUTAMOUNT FROM BANKBILLFLOW WHERE BILLID = ?"
                                      : "SELECT INAMOUNT FROM BANKBILLFLOW WHERE BILLID = ?", {id}), 2779.73_d) << table;
        // Posting a cash return already puts 2779.73 into DISCAMT, and that amount alone must not
        // block the cancel. Adding 1 stands for a later settlement or invoice. Each column is put
        // back before the next is tried; otherwise the second refusal could come from the first
        // column.
        for (const char *column : {"DISCAMT", "FaPiaoAMT"}) {
            exec(QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE BILLID = ?").arg(master, QLatin1String(column)).toUtf8(), {id});
            const TallyResult settled = cancel(table, id);
            EXPECT_EQ(settled.reason, QStringLiteral("单据已经收付款或开票，不能取消记帐")) << table << column;
            exec(QStringLiteral("UPDATE %1 SET %2 = %2 - 1 WHERE BILLID = ?").arg(master, QLatin1String(column)).toUtf8(), {id});
        }
        // Succeeds only after both columns are back at their posted values, which shows that the
        // refusals above left the posting whole.
        ASSERT_EQ(cancel(table, id).flag, 2) << table;
        EXPECT_EQ(snapshot(allStockTables()), before) << table;

        EXPECT_EQ(post(table, bill(table, {{.store = QString(), .qty = 1}})).reason,
                  QStringLiteral("货品:Steel G1的仓库不能为空！")) << table;
        StockBillOptions noAccount;
        noAccount.cash = true;
        noAccount.account.clear();
        EXPECT_EQ(post(table, bill(table, {{.qty = 1}}, noAccount)).flag, 0) << table;
    }
}

// The month-end waits for returns as for every other bill of the period.
TEST_P(ReturnPostingTest, UnpostedReturnHoldsTheMonthEnd)
{
    startBooks({{.qty = 10, .price = 100}});
    // The first return is posted before the second is saved, so each refusal of the month-end
    // comes from one kind of return alone.
    for (const char *table : {SalesReturn, PurchaseReturn}) {
        const QString id = bill(table, {{.qty = 1, .price = 100}});
        EXPECT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                      .value(QStringLiteral("@IsSuccess")).toInt(), 0) << table;
        ASSERT_EQ(post(table, id).flag, 2) << table;
    }
    // With both returns posted the same call goes through, so the two earlier attempts left the
    // period open.
    EXPECT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
}

NORVIK_ENGINE_TESTS(ReturnPostingTest);
