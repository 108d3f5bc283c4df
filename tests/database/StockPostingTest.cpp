/*
 * Posts and cancels stock bills and compares what lands in the ledgers, the period balances and
 * the bills themselves with figures worked out by hand. bill saves a document, post and cancel
 * book it or take it back and return a flag with a reason, and postNew does saving and posting in
 * one go. Except where refusal before the start is tested, the books are started first, since
 * other bills cannot be posted until then. Several tests end by checking the balances against the
 * ledger, so that a balance is not merely right by itself.
 */
#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

// Posting of the opening stock, purchase receipts and sales deliveries.
class StockPostingTest : public StockFixture
{
};

TEST_P(StockPostingTest, OpeningStockBecomesTheOpeningBalanceOfTheStartPeriod)
{
    // Saving works before the books are started; it is the posting that is refused.
    const QString early = bill(Receipt, {{.qty = 1, .price = 100}});
    EXPECT_EQ(post(Receipt, early).reason, QStringLiteral("帐套未启用，只能输入仓库库存初始化单据"));

    // The price type decides what the price multiplies: S1 is priced by weight, 5 × 900 = 4500,
    // whatever its 10 pieces, while type 0 in S2 prices the pieces, 4 × 25 = 100.
    startBooks({{.unitQty = 10, .qty = 5, .price = 900}, {.store = QStringLiteral("S2"), .unitQty = 4, .price = 25, .priceType = 0}});
    EXPECT_EQ(period(), QStringLiteral("202603"));
    EXPECT_EQ(scalar("SELECT STATUS FROM ACCINFO").toInt(), 1);
    EXPECT_EQ(exact("SELECT BQTY FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 5);
    EXPECT_EQ(exact("SELECT BAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 4500);
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S2'"), 100);

    const QString started = QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据");
    // Once the books run, the opening stock is frozen both ways: no further opening bill is
    // posted, and the one already posted, found by its FLAGPOST, cannot be cancelled.
    EXPECT_EQ(post(Opening, bill(Opening, {{.qty = 1, .price = 1}})).reason, started);
    EXPECT_EQ(cancel(Opening, scalar("SELECT BILLID FROM STORECSHM WHERE FLAGPOST = 1").toString()).reason, started);
    // A second start fails even for a later period, so the start period cannot be moved this way.
    EXPECT_EQ(call(QStringLiteral("SM_Data_START"), {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202604")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 0);
}

TEST_P(StockPostingTest, ReceiptAndDeliveryBookStockCostAndMoney)
{
    startBooks({{.qty = 5, .price = 900}});
    StockBillOptions freight;
    freight.forklift = QStringLiteral("Y1");
    freight.forkliftPrice = 5;
    freight.otherFees = 20;
    const QString receipt = postNew(Receipt, {{.qty = 10, .price = 1000, .freight = 50}}, freight);
    // Goods 10000 + freight share 50 is the cost; the vendor is owed the
    // goods with tax and the other fees, the carrier the forklift.
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {receipt}), 10050);
    // 10000 plus 13 % tax is 11300, and the other fees of 20 make 11320. The freight share of 50
    // raises the cost of the goods but not the debt to the vendor.
    EXPECT_EQ(exact("SELECT SUMAMT FROM STORECGRKM WHERE BILLID = ?", {receipt}), 11320);
    EXPECT_EQ(exact("SELECT INAMOUNT FROM VENDORBILLFLOW WHERE BILLID = ?", {receipt}), 11320);
    // The forklift is charged by weight: 10 t × 5 = 50.
    EXPECT_EQ(exact("SELECT INAMOUNT FROM YunShuDWBILLFLOW WHERE YunShuDWID = 'Y1'"), 50);
    // The unit cost is written back to the receipt line: 10050 / 10 t = 1005.
    EXPECT_EQ(exact("SELECT APRICE FROM STORECGRKD WHERE BILLID = ?", {receipt}), 1005);

    StockBillOptions cash;
    cash.cash = true;
    // A line of nothing is no line: the save drops it, posting refuses it.
    const QString empty = bill(Delivery, {{.qty = 4, .price = 1500}, {.qty = 0, .price = 0}}, cash);
    EXPECT_EQ(post(Delivery, empty).reason, QStringLiteral("货品:Steel G1的数量和重量都为零，不能记帐"));
    const QString delivery = postNew(Delivery, {{.qty = 4, .price = 1500}}, cash);
    // 15 t worth 14550 on hand: the issue takes the moving average 970.
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 3880);
    // The ledger row keeps the sale beside the cost: 4 × 1500 = 6000 before tax, and 6780 with 13
    // % on the bill.
    EXPECT_EQ(exact("SELECT SALEAMT FROM DETAILBILLFLOW WHERE BILLID = ? AND QTY = 4", {delivery}), 6000);
    EXPECT_EQ(exact("SELECT SUMAMT FROM STOREXSCKM WHERE BILLID = ?", {delivery}), 6780);
    // A cash sale is settled as it is posted: the whole 6780 counts as paid, the client's account
    // nets to zero and the money shows up in the bank ledger.
    EXPECT_EQ(exact("SELECT DISCAMT FROM STOREXSCKM WHERE BILLID = ?", {delivery}), 6780);
    EXPECT_EQ(exact("SELECT SUM(INAMOUNT - OUTAMOUNT) FROM CLIENTBILLFLOW"), 0);
    EXPECT_EQ(exact("SELECT INAMOUNT FROM BANKBILLFLOW WHERE BILLID = ?", {delivery}), 6780);
    // 15 − 4 = 11 t are left, worth 14550 − 3880 = 10670, which is still 970 a tonne.
    EXPECT_EQ(exact("SELECT EQTY FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 11);
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 10670);
    // Posting links the bill line to its ledger row; the count of 1 also shows that the line of
    // nothing was not saved.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKD WHERE BILLID = ? AND DETAILBILLFLOWID IS NOT NULL", {delivery}).toInt(), 1);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(StockPostingTest, TradeLinesPostTheCentsOfExactArithmetic)
{
    startBooks({{.qty = 100, .price = 1000}});
    // 6469 × 21.095 = 136463.555; 3987.65 × 0.858 = 3421.4037 at 13 %;
    // 3456.78 × 2.345 = 8106.1491 at 17 %; worked out by hand.
    const QString receipt = postNew(Receipt, {{.qty = 21.095, .price = 6469},
                                              {.qty = 0.858, .price = 3987.65},
                                              {.qty = 2.345, .price = 3456.78, .taxRate = 17}});
    // Gives one column of the receipt's ledger rows in line order, rounded to cents and joined by
    // spaces. The column name is put into the text because SQL cannot bind it as a parameter.
    // Trailing zeros are not printed, so 3421.40 reads 3421.4.
    const auto amounts = [&](const char *column) {
        QStringList out;
        QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM DETAILBILLFLOW WHERE BILLID = ? ORDER BY ITEMNO")
                               .arg(QLatin1String(column)).toUtf8(), {receipt});
        while (q.next())
            out << Money::roundLedger(Decimal::fromVariant(q.value(0))).toString();
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(amounts("SALEAMT"), QStringLiteral("136463.56 3421.4 8106.15"));
    // Tax has to be worked out on the unrounded product: 3421.4037 × 1.13 = 3866.186 gives
    // 3866.19. Rounding the net amount first would give 3866.18 here and 9484.20 instead of
    // 9484.19 on the 17 % line.
    EXPECT_EQ(amounts("TAXAMT"), QStringLiteral("154203.82 3866.19 9484.19"));
    EXPECT_EQ(amounts("AMOUNT"), QStringLiteral("136463.56 3421.4 8106.15"));
    // The vendor is owed the amounts with tax: 154203.82 + 3866.19 + 9484.19.
    EXPECT_EQ(Money::roundLedger(Decimal::fromVariant(scalar("SELECT SUMAMT FROM STORECGRKM WHERE BILLID = ?", {receipt}))),
              *Decimal::parse(u"167554.2"));
    EXPECT_EQ(Money::roundLedger(Decimal::fromVariant(scalar("SELECT INAMOUNT FROM VENDORBILLFLOW WHERE BILLID = ?", {receipt}))),
              *Decimal::parse(u"167554.2"));
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(StockPostingTest, IssueThatEmptiesTheStockTakesAllItsValue)
{
    startBooks({{.qty = 3, .price = 100.01}});      // 300.03 for 3 t
    const QString first = postNew(Delivery, {{.qty = 1, .price = 1}});
    const QString rest = postNew(Delivery, {{.qty = 2, .price = 1}});
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {first}), 100.01_d);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {rest}), 200.02_d);
    // Exactly zero: no cent of value may stay behind once the quantity is gone.
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT"), 0);
}

// Half cents round up on every path that prices a quantity: 1.5 × 4.21 =
// 6.315 and 0.285 × 5 = 1.425 (by hand) give 6.32 and 1.43. In binary the
// products fall just short of the half (6.3149999…), which gave 6.31 and 1.42.
TEST_P(StockPostingTest, HalfCentsRoundUpWhereverAQuantityIsPriced)
{
    // Each way of pricing an issue or freight gets goods of its own, so that the stock and cost of
    // one case cannot affect another.
    for (const char *goods : {"H1", "H2", "H3"})
        addGoods(QString::fromLatin1(goods), 1);
    setMethod(QStringLiteral("H2"), 2);     // specific identification
    // The two opening lines cover both price types: G1 multiplies the weight of 1.5, G2 the count
    // of 0.285.
    startBooks({{.goods = QStringLiteral("G1"), .qty = 1.5, .price = 4.21},
                {.goods = QStringLiteral("G2"), .unitQty = 0.285, .price = 5, .priceType = 0}});
    // The goods are part of the condition because the opening bill holds two lines, and the ledger
    // rows of both carry its id.
    const auto amountOf = [&](const QString &billId, const char *goods) {
        return Money::roundLedger(Decimal::fromVariant(
                                      scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = ?",
                                             {billId, goods})))
            .toString();
    };
    const QString opening = scalar("SELECT BILLID FROM STORECSHM").toString();

    // The forklift of 1.5 t at 4.21 a tonne.
    StockBillOptions forklift;
    forklift.forklift = QStringLiteral("Y1");
    forklift.forkliftPrice = 4.21;
    postNew(Receipt, {{.goods = QStringLiteral("H1"), .qty = 1.5, .price = 1000}}, forklift);
    // 2 t received for 8.42; 1.5 t of it named as the batch of a delivery.
    const QString batchReceipt = postNew(Receipt, {{.goods = QStringLiteral("H2"), .qty = 2, .price = 4.21}});
    // A batch is named by the id of the ledger row its receipt wrote, so the receipt must be
    // posted before a delivery can refer to it. This receipt has one line and therefore one row.
    const qint64 batch =
        scalar("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = ?", {batchReceipt}).toLongLong();
    const QString named = postNew(Delivery, {{.goods = QStringLiteral("H2"), .qty = 1.5, .price = 9, .batch = batch}});
    // 2 t received for 8.42 and all delivered; 1.5 t more leave at the last cost.
    postNew(Receipt, {{.goods = QStringLiteral("H3"), .qty = 2, .price = 4.21}});
    postNew(Delivery, {{.goods = QStringLiteral("H3"), .qty = 2, .price = 9}});
    // The stock of H3 is empty at this point, so there is no average to take. The posting still
    // goes through and values 1.5 t at 4.21, which leaves the quantity below zero.
    const QString lastCost = postNew(Delivery, {{.goods = QStringLiteral("H3"), .qty = 1.5, .price = 9}});

    // One row for each pricing path, filled after the last bill is posted. The path is printed
    // with a failed comparison, which tells the cases apart although most expect the same 6.32.
    const struct
    {
        const char *path;
        QString figure;
        const char *expected;
    } cases[] = {
        {"opening stock by weight", amountOf(opening, "G1"), "6.32"},
        {"opening stock by quantity", amountOf(opening, "G2"), "1.43"},
        {"forklift freight",
         Money::roundLedger(Decimal::fromVariant(scalar("SELECT INAMOUNT FROM YunShuDWBILLFLOW WHERE YunShuDWID = 'Y1'")))
             .toString(),
         "6.32"},
        {"issue of a named batch", amountOf(named, "H2"), "6.32"},
        {"issue at the last cost", amountOf(lastCost, "H3"), "6.32"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.figure.toStdString(), c.expected) << c.path;
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(StockPostingTest, RefusalsGiveTheirReason)
{
    startBooks({{.qty = 5, .price = 900}});
    const QString posted = postNew(Delivery, {{.qty = 1, .price = 1000}});
    // The flag has three values: 2 when the posting was changed, 1 when nothing was done, as for
    // this bill that is posted already, and 0 for a refusal, which comes with a reason.
    EXPECT_EQ(post(Delivery, posted).flag, 1);

    StockBillOptions february;
    february.period = QStringLiteral("202602");
    const TallyResult other = post(Delivery, bill(Delivery, {{.qty = 1}}, february));
    EXPECT_EQ(other.flag, 0);
    EXPECT_EQ(other.reason, QStringLiteral("不是本会计期间的单据，不能记帐"));

    // The null QString stands for a line without a store; the next case leaves out the goods
    // instead.
    const TallyResult noStore = post(Receipt, bill(Receipt, {{.store = QString(), .qty = 1}}));
    EXPECT_EQ(noStore.reason, QStringLiteral("货品:Steel G1的仓库不能为空！"));
    EXPECT_EQ(post(Receipt, bill(Receipt, {{.goods = QString(), .qty = 1}})).flag, 0);

    // A settled or invoiced delivery keeps its posting.
    for (const char *column : {"DISCAMT", "FaPiaoAMT"}) {
        // Either amount alone must block the cancelling. Each is set back to 0 at the end of its
        // round, so that the second column is tested by itself and the cancel further down can
        // succeed.
        exec(QStringLiteral("UPDATE STOREXSCKM SET %1 = 100 WHERE BILLID = ?").arg(QString::fromLatin1(column)).toUtf8(), {posted});
        const TallyResult settled = cancel(Delivery, posted);
        EXPECT_EQ(settled.flag, 0) << column;
        EXPECT_EQ(settled.reason, QStringLiteral("单据已经收付款或开票，不能取消记帐"));
        exec(QStringLiteral("UPDATE STOREXSCKM SET %1 = 0 WHERE BILLID = ?").arg(QString::fromLatin1(column)).toUtf8(), {posted});
    }
    // A bill of another period is not un-posted.
    exec("UPDATE accoptions SET optionvalue = '202604' WHERE optionname = 'YYYYMM'");
    EXPECT_EQ(cancel(Delivery, posted).flag, 1);
    exec("UPDATE accoptions SET optionvalue = '202603' WHERE optionname = 'YYYYMM'");
    EXPECT_EQ(cancel(Delivery, posted).flag, 2);
    EXPECT_EQ(cancel(Delivery, posted).flag, 1);
}

TEST_P(StockPostingTest, ReceiptDrawnOnByBatchCannotBeUnposted)
{
    setMethod(QStringLiteral("G2"), 2);
    // Starts without opening stock, so the two receipts are the only batches of G2.
    startBooks({});
    const QString receipt = postNew(Receipt, {{.goods = QStringLiteral("G2"), .qty = 10, .price = 700}});
    postNew(Receipt, {{.goods = QStringLiteral("G2"), .qty = 10, .price = 500}});
    const qint64 batch = scalar("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = ?", {receipt}).toLongLong();
    const QString delivery = postNew(Delivery, {{.goods = QStringLiteral("G2"), .qty = 2, .price = 900, .batch = batch}});
    // The batch's own cost, not the average 600.
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 1400);
    // The refusal names the bill that drew on the batch, so the user knows which one to cancel
    // first.
    EXPECT_EQ(cancel(Receipt, receipt).reason, QStringLiteral("此单据的货品已被销售出库%1按批次领用，不能取消记帐").arg(delivery));

    // An other stock-out naming the second receipt takes its 500 a tonne:
    // 3 t x 500 = 1500, and that receipt keeps its posting too.
    const QString second = scalar("SELECT BILLID FROM DETAILBILLFLOW WHERE BILLTYPE = 1 AND AMOUNT = 5000").toString();
    const qint64 secondBatch = scalar("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = ?", {second}).toLongLong();
    // Writes the stock-out straight into its tables. Its line has a unit price of 0 and names the
    // batch in REDETAILBILLFLOWID, so the 1500 expected below can only come from the batch's cost.
    exec("INSERT INTO STOREQTCKM (BILLID, CODE, BILLDATE, YYYYMM, SFLAG) VALUES ('Q1', 'Q1', ?, '202603', 0)",
         {conn->toDb(QDate(2026, 3, 20))});
    exec("INSERT INTO STOREQTCKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE, "
         "REDETAILBILLFLOWID) VALUES ('Q1-1', 'Q1', 'G2', 'S1', 0, 3, 1, 0, ?)",
         {secondBatch});
    ASSERT_EQ(post("STOREQTCKM", QStringLiteral("Q1")).flag, 2);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = 'Q1'"), 1500);
    EXPECT_EQ(cancel(Receipt, second).reason, QStringLiteral("此单据的货品已被出库单Q1按批次领用，不能取消记帐"));
}

TEST_P(StockPostingTest, PostThenCancelRestoresEveryRow)
{
    startBooks({{.qty = 5, .price = 900}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 2, .price = 50}});
    // Cash, a forklift carrier and a freight direction are all set so that the postings reach
    // money and carrier accounts as well as the stock, and the cancel has more than balances to
    // take back.
    StockBillOptions o;
    o.cash = true;
    o.forklift = QStringLiteral("Y1");
    o.forkliftPrice = 3;
    o.freightDirection = QStringLiteral("我方垫付运费");
    // The third line is for G2 in S1, where no opening stock was booked, so a cancel must also
    // remove whatever balance the posting had to create. As a delivery, the second line takes 3 t
    // where only 2 t lie, and posting still succeeds.
    const QList<StockLine> lines{{.qty = 2, .price = 1200}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 3, .price = 77.7},
                                 {.goods = QStringLiteral("G2"), .store = QStringLiteral("S1"), .unitQty = 6, .price = 9.99, .priceType = 0}};
    for (const char *table : {Receipt, Delivery}) {
        const QString id = bill(table, lines, o);
        // Taken after the bill is saved, because cancelling brings back the unposted bill and does
        // not delete it.
        const std::string before = snapshot(allStockTables());
        ASSERT_EQ(post(table, id).flag, 2);
        // Without this check, a posting that changed nothing would pass the comparison after the
        // cancel as well.
        EXPECT_NE(snapshot(allStockTables()), before);
        ASSERT_EQ(cancel(table, id).flag, 2);
        EXPECT_EQ(snapshot(allStockTables()), before) << table;
    }
}

// Balances add up bill after bill without binary drift: each stored value
// reads back as its decimal. By hand: out 0.1 + 0.2 + 0.333333 + 0.333333
// + 0.7 = 1.666666 t; in 0.1 × 3 = 0.3 t; closing 100 − 1.666666 + 0.3
// = 98.633334 t.
TEST_P(StockPostingTest, BalancesReadBackAsTheirDecimalsAfterManyBills)
{
    startBooks({{.qty = 100, .price = 900}});
    // These quantities are picked for having no exact binary form, so adding them up as doubles
    // could leave stray digits behind the sixth decimal.
    for (const double qty : {0.1, 0.2, 0.333333, 0.333333, 0.7})
        postNew(Delivery, {{.qty = qty, .price = 1000}});
    for (int i = 0; i < 3; ++i)
        postNew(Receipt, {{.qty = 0.1, .price = 1000}});
    // Reads the balance as text, since a comparison that rounds would hide a small drift. The
    // pointer from constData stays valid for the call, because the temporary byte array lives
    // until the end of the full expression.
    const auto stored = [&](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'")
                          .arg(QLatin1String(column)).toUtf8().constData())
            .toString();
    };
    EXPECT_EQ(stored("OUTQTY"), QStringLiteral("1.666666"));
    EXPECT_EQ(stored("INQTY"), QStringLiteral("0.3"));
    EXPECT_EQ(stored("EQTY"), QStringLiteral("98.633334"));
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

NORVIK_ENGINE_TESTS(StockPostingTest);
