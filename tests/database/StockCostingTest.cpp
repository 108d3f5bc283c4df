#include "StockTestFixture.h"

#include "database/stock/Costing.h"

using Costing::Movement;

namespace {

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

Movement receipt(const char *qty, const char *amount, const char *mqty = "0")
{
    Movement m;
    m.in = true;
    m.fixed = true;
    m.mqty = dec(mqty);
    m.qty = dec(qty);
    m.amount = dec(amount);
    return m;
}

Movement issue(const char *qty, const char *mqty = "0")
{
    Movement m;
    m.in = false;
    m.mqty = dec(mqty);
    m.qty = dec(qty);
    return m;
}

Movement batchIssue(const char *qty, int batchPrice)
{
    Movement m = issue(qty);
    m.batchPrice = WideDecimal(batchPrice);
    return m;
}

Costing::Position position(const char *qty, const char *amount, const char *mqty = "0")
{
    return {dec(mqty), dec(qty), dec(amount), {}};
}

// Goods a client brings back: valued by the run at the current cost.
Movement returned(const char *qty)
{
    Movement m = receipt(qty, "0");
    m.fixed = false;
    return m;
}

// Goods sent back to a vendor: they leave at what they were bought for.
Movement sentBack(const char *qty, const char *amount)
{
    Movement m = issue(qty);
    m.fixed = true;
    m.amount = dec(amount);
    return m;
}

struct CostingCase
{
    const char *name;
    Costing::Method method;
    Costing::Position opening;
    int lastPrice;
    QList<Movement> rows;
    QList<const char *> issues;         // expected amounts of the issues, in order
    const char *closingAmount;
    const char *adjustment = "0";       // of the receipts together
};

} // namespace

// Hand-computed periods. The first four: opening 10 t worth 1000, a
// receipt of 10 t for 1200, an issue of 5 t, a receipt of 5 t for 650, an
// issue of 12 t.
TEST(StockCostingEngine, HandComputedPeriods)
{
    const Costing::Position ten = position("10", "1000");
    const QList<Movement> period{receipt("10", "1200"), issue("5"), receipt("5", "650"), issue("12")};
    QList<Movement> specific = period;
    specific[1].batchPrice = WideDecimal(120);
    const Costing::Position empty{};
    const Costing::Position three = position("3", "100");
    // Closed March 5 t short, charged at the last cost 100/t.
    const Costing::Position shortFive = position("-5", "-500");
    const QList<Movement> covered{receipt("5.1", "765"), issue("0.1")};
    // 10 t and 20 pieces worth 5000 (250 a piece); 4 pieces leave without weight.
    const Costing::Position pieces = position("10", "5000", "20");
    const QList<CostingCase> cases{
        // 20 t at 110: 550; then 20 t worth 2300 at 115: 1380.
        {"moving average", Costing::MovingAverage, ten, 0, period, {"550", "1380"}, "920"},
        // (1000 + 1200 + 650) / 25 t = 114 for the whole period.
        {"monthly average", Costing::MonthlyAverage, ten, 0, period, {"570", "1368"}, "912"},
        // 5 t of the opening layer; then its other 5 t and 7 t at 120.
        {"first in first out", Costing::FirstInFirstOut, ten, 0, period, {"500", "1340"}, "1010"},
        // The batch at 120; then 15 t worth 1600 plus 650: 20 t at 112.5.
        {"specific identification", Costing::SpecificIdentification, ten, 0, specific, {"600", "1350"}, "900"},
        // 10 t at 100 and 10 t at 200; 5 t of the 200 batch; the other
        // 5 t at what is left: 2000 / 15 t.
        {"specific identification, average after a batch", Costing::SpecificIdentification, empty, 0,
         {receipt("10", "1000"), receipt("10", "2000"), batchIssue("5", 200), issue("5")}, {"1000", "666.67"}, "1333.33"},
        // Issued short at the last price 100, then covered by a receipt at
        // 50: the issue is re-valued at the receipt's cost.
        {"moving average, short", Costing::MovingAverage, empty, 100, {issue("2"), receipt("5", "250")}, {"100"}, "150"},
        {"first in first out, short", Costing::FirstInFirstOut, empty, 100, {issue("2"), receipt("5", "250")}, {"100"}, "150"},
        {"monthly average, short", Costing::MonthlyAverage, empty, 100, {issue("2"), receipt("5", "250")}, {"100"}, "150"},
        // A shortfall carried in: 5 t of the receipt at 150 cover it (750
        // against the 500 charged: 250 adjustment); 0.1 t left at 150.
        {"moving average, carried short", Costing::MovingAverage, shortFive, 100, covered, {"15"}, "0", "250"},
        {"specific identification, carried short", Costing::SpecificIdentification, shortFive, 100, covered, {"15"}, "0", "250"},
        {"monthly average, carried short", Costing::MonthlyAverage, shortFive, 100, covered, {"15"}, "0", "250"},
        {"first in first out, carried short", Costing::FirstInFirstOut, shortFive, 100, covered, {"15"}, "0", "250"},
        // 10 t short at 3000, 12 t bought at 3200: 2000 adjustment, 2 t at 3200.
        {"moving average, carried short, 2 t left", Costing::MovingAverage, position("-10", "-30000"), 3000,
         {receipt("12", "38400")}, {}, "6400", "2000"},
        // Covered in part: 2 t at 150 against 2 t charged 100: 100 adjustment.
        {"moving average, carried short, covered in part", Costing::MovingAverage, shortFive, 100,
         {receipt("2", "300")}, {}, "-300", "100"},
        // Pieces without weight go by the value of a piece.
        {"moving average, pieces", Costing::MovingAverage, pieces, 0, {issue("0", "4")}, {"1000"}, "4000"},
        {"monthly average, pieces", Costing::MonthlyAverage, pieces, 0, {issue("0", "4")}, {"1000"}, "4000"},
        {"first in first out, pieces", Costing::FirstInFirstOut, pieces, 0, {issue("0", "4")}, {"1000"}, "4000"},
        // A charge without weight is part of what the stock is worth.
        {"moving average, charge", Costing::MovingAverage, empty, 0, {receipt("2", "200"), receipt("0", "10"), issue("2")}, {"210"}, "0"},
        {"first in first out, charge", Costing::FirstInFirstOut, empty, 0, {receipt("2", "200"), receipt("0", "10"), issue("2")}, {"210"}, "0"},
        // 100.00 for 3 t: 33.33, then 66.67 for 2 t (33.335 a tonne), then
        // the issue that empties the stock takes what is left.
        {"moving average, residue", Costing::MovingAverage, three, 0, {issue("1"), issue("1"), issue("1")}, {"33.33", "33.34", "33.33"}, "0"},
        // One price for the period; the last issue takes the cent.
        {"monthly average, residue", Costing::MonthlyAverage, three, 0, {issue("1"), issue("1"), issue("1")}, {"33.33", "33.33", "33.34"}, "0"},
        // Returns: 18 t worth 1960 after 2 t go back for 240; 3 t come back
        // at 1960 / 18 (326.67); the last issue empties the stock.
        {"moving average, returns", Costing::MovingAverage, ten, 0,
         {receipt("10", "1200"), sentBack("2", "240"), returned("3"), issue("21")}, {"240", "2286.67"}, "0"},
        // 110 for the period from the opening and the fixed receipt: the
        // issue 550 and the return 330.
        {"monthly average, returns", Costing::MonthlyAverage, ten, 0,
         {receipt("10", "1200"), issue("5"), returned("3"), sentBack("2", "240")}, {"550", "240"}, "1740"},
        // The return at the cost of the layer issues draw on: 300.
        {"first in first out, returns", Costing::FirstInFirstOut, ten, 0,
         {receipt("10", "1200"), issue("5"), returned("3")}, {"500"}, "2000"},
    };
    for (const CostingCase &c : cases) {
        QList<Movement> rows = c.rows;
        const Costing::Result r = Costing::value(c.method, true, c.opening, WideDecimal(c.lastPrice), rows);
        QStringList issued;
        Decimal in;
        Decimal out;
        Decimal adjusted;
        for (const Movement &m : rows) {
            if (!m.in)
                issued << m.amount.toString();
            (m.in ? in : out) += m.amount;
            adjusted += m.adjustment;
        }
        QStringList expected;
        for (const char *e : c.issues)
            expected << dec(e).toString();
        EXPECT_EQ(issued, expected) << c.name;
        EXPECT_EQ(r.closing.amount, dec(c.closingAmount)) << c.name;
        EXPECT_EQ(adjusted, dec(c.adjustment)) << c.name;
        // The adjustment leaves with the issues, not with the stock.
        EXPECT_EQ(c.opening.amount + in - out - adjusted, r.closing.amount) << c.name;
        if (c.method == Costing::FirstInFirstOut) {
            Decimal layered;
            Decimal weight;
            for (const Costing::Layer &l : r.closing.layers) {
                layered += l.amount;
                weight += l.qty;
            }
            EXPECT_EQ(layered, r.closing.amount) << c.name;
            EXPECT_EQ(weight, r.closing.qty) << c.name;
        }
    }
}

class StockCostingTest : public StockFixture
{
protected:
    bool closeMonth(const QString &p)
    {
        return call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), p}, {QStringLiteral("@IsSuccess"), 0}})
                   .value(QStringLiteral("@IsSuccess"))
                   .toInt()
            == 1;
    }
    // The cost value of the bill's ledger rows of an item, issues and
    // adjustments apart, as the ledger keeps them.
    std::string amount(const QString &bill, const char *goods, int costFixed = -1)
    {
        return atScale(scalar("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = ? "
                              "AND (? = -1 AND COSTFIXED <> 2 OR COSTFIXED = ?)",
                              {bill, QString::fromLatin1(goods), costFixed, costFixed}),
                       2);
    }
    std::string balance(const char *column, const QString &p, const char *goods)
    {
        return atScale(scalar(QStringLiteral("SELECT SUM(%1) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ?")
                                  .arg(QString::fromLatin1(column)).toUtf8(),
                              {p, QString::fromLatin1(goods)}),
                       4);
    }
};

// March closes 5 t short, charged at the last cost 100/t (500). April
// buys 5.1 t at 150/t (765): 5 t of it cover the shortfall at 750, 250
// more than charged, booked as a cost adjustment of April; the 0.1 t left
// cost 15.00 and the stock that returns to zero holds nothing. Each
// costing method, at posting, after the run and after the month-end.
TEST_P(StockCostingTest, ShortfallCarriedOverMonthEndIsCoveredAtTheReceiptsCost)
{
    const char *goods[] = {"G1", "G2", "G3", "G4"};
    addGoods(QStringLiteral("G3"), 3);
    addGoods(QStringLiteral("G4"), 6);
    setMethod(QStringLiteral("G2"), 2);
    QList<StockLine> opening, march, april, last;
    for (const char *g : goods) {
        opening << StockLine{.goods = QString::fromLatin1(g), .qty = 1, .price = 100};
        march << StockLine{.goods = QString::fromLatin1(g), .qty = 6, .price = 300};
        april << StockLine{.goods = QString::fromLatin1(g), .qty = 5.1, .price = 150};
        last << StockLine{.goods = QString::fromLatin1(g), .qty = 0.1, .price = 300};
    }
    startBooks(opening);
    // 1 t at 100 and 5 t short at 100.
    const QString issued = postNew(Delivery, march);
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    for (const char *g : goods)
        EXPECT_EQ(amount(issued, g), "600") << g;
    ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
    for (const char *g : goods) {
        EXPECT_EQ(balance("BQTY", QStringLiteral("202604"), g), "-5") << g;
        EXPECT_EQ(balance("BAMOUNT", QStringLiteral("202604"), g), "-500") << g;
    }

    StockBillOptions o;
    o.date = QDate(2026, 4, 2);
    const QString receipt = postNew(Receipt, april, o);
    o.date = QDate(2026, 4, 3);
    const QString delivery = postNew(Delivery, last, o);
    const auto expectApril = [&](const char *when) {
        for (const char *g : goods) {
            EXPECT_EQ(amount(receipt, g, 1), "765") << g << when;
            EXPECT_EQ(amount(receipt, g, 2), "250") << g << when;
            EXPECT_EQ(amount(delivery, g), "15") << g << when;
            EXPECT_EQ(balance("EQTY", QStringLiteral("202604"), g), "0") << g << when;
            EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202604"), g), "0") << g << when;
            EXPECT_EQ(balance("OUTAMOUNT", QStringLiteral("202604"), g), "265") << g << when;
        }
        expectBalancesMatchLedger(QStringLiteral("202604"));
    };
    expectApril(" at posting");
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    expectApril(" after the run");
    const std::string once = snapshot(allStockTables());
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    EXPECT_EQ(snapshot(allStockTables()), once);
    ASSERT_TRUE(closeMonth(QStringLiteral("202604")));
    expectApril(" after the month-end");
    for (const char *g : goods) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM GOODSINIT WHERE YYYYMM = '202605' AND GOODSID = ?", {QString::fromLatin1(g)})
                      .toInt(), 0) << g;
        EXPECT_EQ(atScale(scalar("SELECT APRICE FROM GOODS WHERE GOODSID = ?", {QString::fromLatin1(g)}), 6), "150") << g;
    }
    EXPECT_EQ(atScale(call(QStringLiteral("GET_EPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")},
                                                          {QStringLiteral("@STOREID"), QStringLiteral("S1")}})
                          .value(QStringLiteral("@EPRICE")), 6),
              "150");
    // Cancelling the receipt takes its adjustment with it.
    ASSERT_TRUE(call(QStringLiteral("SM_DataToNextDel"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202605")}})
                    .value(QStringLiteral("@IsSuccess")).toString() == QStringLiteral("1"));
    ASSERT_EQ(cancel(Delivery, delivery).flag, 2);
    ASSERT_EQ(cancel(Receipt, receipt).flag, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE YYYYMM = '202604'").toInt(), 0);
    EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202604"), "G1"), "-500");
}

// 10 t in 20 pieces worth 5000 (250 a piece). Four pieces leave without
// weight: G1 has no weight per piece and is valued by its pieces; G2
// weighs 500 kg a piece, so they weigh 2 t. Four pieces of G2 come in
// without weight at 250 each and add their 2 t.
TEST_P(StockCostingTest, LinesWithoutWeightGoByTheirPieces)
{
    exec("UPDATE GOODS SET RATE = 500 WHERE GOODSID = 'G2'");
    startBooks({{.goods = QStringLiteral("G1"), .unitQty = 20, .qty = 10, .price = 500},
                {.goods = QStringLiteral("G2"), .unitQty = 20, .qty = 10, .price = 500}});
    const QString delivery = postNew(Delivery, {{.goods = QStringLiteral("G1"), .unitQty = 4, .price = 300, .priceType = 0},
                                                {.goods = QStringLiteral("G2"), .unitQty = 4, .price = 300, .priceType = 0}});
    const QString receipt = postNew(Receipt, {{.goods = QStringLiteral("G2"), .unitQty = 4, .price = 250, .priceType = 0}});
    const auto expectMarch = [&](const char *when) {
        EXPECT_EQ(amount(delivery, "G1"), "1000") << when;
        EXPECT_EQ(amount(delivery, "G2"), "1000") << when;
        EXPECT_EQ(amount(receipt, "G2"), "1000") << when;
        EXPECT_EQ(atScale(scalar("SELECT QTY FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G2'", {delivery}), 6), "2") << when;
        EXPECT_EQ(balance("EQTY", QStringLiteral("202603"), "G1"), "10") << when;
        EXPECT_EQ(balance("EMQTY", QStringLiteral("202603"), "G1"), "16") << when;
        EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202603"), "G1"), "4000") << when;
        EXPECT_EQ(balance("EQTY", QStringLiteral("202603"), "G2"), "10") << when;
        EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202603"), "G2"), "5000") << when;
        expectBalancesMatchLedger(QStringLiteral("202603"));
    };
    expectMarch(" at posting");
    // The lines keep what the form shows: no weight, the amount by pieces.
    EXPECT_EQ(number("SELECT SUM(QUANTITY) FROM STOREXSCKD WHERE BILLID = ?", {delivery}), 0);
    EXPECT_EQ(atScale(scalar("SELECT SALEAMT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G2'", {delivery}), 2), "1200");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    expectMarch(" after the run");
    EXPECT_EQ(atScale(scalar("SELECT APRICE FROM GOODS WHERE GOODSID = 'G2'"), 6), "500");
    ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
    expectMarch(" after the month-end");
    EXPECT_EQ(balance("BAMOUNT", QStringLiteral("202604"), "G1"), "4000");
}

// 10 t at 100 and 10 t at 200; 5 t named from the 200 batch cost 1000;
// 5 t more without a batch take the average of what is left, 2000 / 15 t.
TEST_P(StockCostingTest, IssueAfterABatchIssueTakesTheAverageLeft)
{
    setMethod(QStringLiteral("G1"), 2);
    startBooks({});
    StockBillOptions o;
    o.date = QDate(2026, 3, 2);
    postNew(Receipt, {{.qty = 10, .price = 100}}, o);
    o.date = QDate(2026, 3, 3);
    const QString dear = postNew(Receipt, {{.qty = 10, .price = 200}}, o);
    const qint64 batch = scalar("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = ?", {dear}).toLongLong();
    o.date = QDate(2026, 3, 4);
    const QString named = postNew(Delivery, {{.qty = 5, .price = 300, .batch = batch}}, o);
    o.date = QDate(2026, 3, 5);
    const QString plain = postNew(Delivery, {{.qty = 5, .price = 300}}, o);
    const auto expectMarch = [&](const char *when) {
        EXPECT_EQ(amount(named, "G1"), "1000") << when;
        EXPECT_EQ(amount(plain, "G1"), "666.67") << when;
        EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202603"), "G1"), "1333.33") << when;
    };
    expectMarch(" at posting");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    expectMarch(" after the run");
    ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
    expectMarch(" after the month-end");
    EXPECT_EQ(atScale(scalar("SELECT APRICE FROM GOODS WHERE GOODSID = 'G1'"), 6), "133.333");
}

// The batch a delivery names was received in the month before: the run
// still prices the issue by it. 10 t at 100 and 10 t at 200 in March; in
// April 5 t of the 200 batch cost 1000 (the average would give 750) and
// 5 t more take what is left, 2000 / 15 t.
TEST_P(StockCostingTest, BatchFromAnEarlierMonthPricesItsIssue)
{
    setMethod(QStringLiteral("G1"), 2);
    startBooks({});
    StockBillOptions o;
    o.date = QDate(2026, 3, 2);
    postNew(Receipt, {{.qty = 10, .price = 100}}, o);
    o.date = QDate(2026, 3, 3);
    const QString dear = postNew(Receipt, {{.qty = 10, .price = 200}}, o);
    const qint64 batch = scalar("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = ?", {dear}).toLongLong();
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
    o.date = QDate(2026, 4, 4);
    const QString named = postNew(Delivery, {{.qty = 5, .price = 300, .batch = batch}}, o);
    o.date = QDate(2026, 4, 5);
    const QString plain = postNew(Delivery, {{.qty = 5, .price = 300}}, o);
    // What posting wrote is forgotten: the run alone has to find the batch.
    exec("UPDATE DETAILBILLFLOW SET AMOUNT = 0, APRICE = 0 WHERE YYYYMM = '202604'");
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    EXPECT_EQ(amount(named, "G1"), "1000");
    EXPECT_EQ(amount(plain, "G1"), "666.67");
    EXPECT_EQ(balance("EAMOUNT", QStringLiteral("202604"), "G1"), "1333.33");
    EXPECT_EQ(atScale(scalar("SELECT APRICE FROM STOREXSCKD WHERE BILLID = ?", {named}), 6), "200");
}

// A delivery posted at the average of its day, then a receipt dated
// before it: the costing run values the period in date order.
TEST_P(StockCostingTest, BackDatedReceiptRevaluesLaterIssues)
{
    startBooks({{.qty = 10, .price = 100}});
    StockBillOptions day;
    day.date = QDate(2026, 3, 5);
    postNew(Receipt, {{.qty = 10, .price = 120}}, day);
    day.date = QDate(2026, 3, 20);
    const QString delivery = postNew(Delivery, {{.qty = 5, .price = 200}}, day);
    EXPECT_DOUBLE_EQ(number("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 550);
    day.date = QDate(2026, 3, 1);
    postNew(Receipt, {{.qty = 10, .price = 90}}, day);

    EXPECT_EQ(recost(QStringLiteral("202603")), 2);
    // 30 t worth 3100 by the 20th.
    EXPECT_DOUBLE_EQ(number("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 516.67);
    EXPECT_NEAR(number("SELECT APRICE FROM STOREXSCKD WHERE BILLID = ?", {delivery}), 103.334, 1e-6);
    EXPECT_DOUBLE_EQ(number("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603'"), 2583.33);
    EXPECT_NEAR(number("SELECT APRICE FROM GOODS WHERE GOODSID = 'G1'"), 2583.33 / 25, 1e-6);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // Another period, or books that were never started, are refused.
    EXPECT_EQ(recost(QStringLiteral("202602")), 0);
}

TEST_P(StockCostingTest, PerStoreCostingKeepsEachStoresAverage)
{
    startBooks({{.qty = 10, .price = 100}, {.store = QStringLiteral("S2"), .qty = 10, .price = 300}});
    const QList<StockLine> issue{{.store = QStringLiteral("S2"), .qty = 1, .price = 500}};
    exec("UPDATE ACCINFO SET STOREHSFS = 1");
    const QString perStore = postNew(Delivery, issue);
    EXPECT_DOUBLE_EQ(number("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 300);
    exec("UPDATE ACCINFO SET STOREHSFS = 0");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    // Over both stores the item is worth 200 a tonne.
    EXPECT_DOUBLE_EQ(number("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 200);
    EXPECT_DOUBLE_EQ(call(QStringLiteral("GET_EPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")},
                                                         {QStringLiteral("@STOREID"), QStringLiteral("S2")}})
                         .value(QStringLiteral("@EPRICE")).toDouble(), 200);
    exec("UPDATE ACCINFO SET STOREHSFS = 1");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_DOUBLE_EQ(number("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 300);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(StockCostingTest, FifoLayersAreKeptAndRunTwiceChangesNothing)
{
    setMethod(QStringLiteral("G1"), 6);
    startBooks({{.qty = 4, .price = 100}});
    postNew(Receipt, {{.qty = 4, .price = 150}});
    postNew(Delivery, {{.qty = 6, .price = 300}});
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_DOUBLE_EQ(number("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 2"), 700);
    EXPECT_DOUBLE_EQ(number("SELECT SUM(QTY) FROM STOCKLAYER WHERE YYYYMM = '202603'"), 2);
    EXPECT_DOUBLE_EQ(number("SELECT SUM(AMOUNT) FROM STOCKLAYER WHERE YYYYMM = '202603'"), 300);
    const std::string once = snapshot(allStockTables());
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(snapshot(allStockTables()), once);
}

// Run again after a change, the item that moved gets its layers anew or
// loses them when its stock is gone; the other item's stay as they were.
TEST_P(StockCostingTest, RunAgainRewritesTheLayersThatChanged)
{
    setMethod(QStringLiteral("G1"), 6);
    setMethod(QStringLiteral("G2"), 6);
    startBooks({{.qty = 4, .price = 100}, {.goods = QStringLiteral("G2"), .qty = 2, .price = 50}});
    postNew(Receipt, {{.qty = 4, .price = 150}});
    const auto layers = [this] {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT GOODSID, SEQ, QTY, AMOUNT FROM STOCKLAYER WHERE YYYYMM = '202603' "
                                                "ORDER BY GOODSID, SEQ"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString().trimmed(), q.value(1).toString(),
                                                      QString::number(q.value(2).toDouble(), 'f', 2),
                                                      QString::number(q.value(3).toDouble(), 'f', 2));
        return rows.join(QStringLiteral("; ")).toStdString();
    };
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(layers(), "G1 1 4.00 400.00; G1 2 4.00 600.00; G2 1 2.00 100.00");
    // 5 t out: the opening 4 t (400) and 1 t of the receipt (150).
    postNew(Delivery, {{.qty = 5, .price = 300}});
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(layers(), "G1 1 3.00 450.00; G2 1 2.00 100.00");
    postNew(Delivery, {{.qty = 3, .price = 300}});
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(layers(), "G2 1 2.00 100.00");
    EXPECT_DOUBLE_EQ(number("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 2"), 1000);
}

NORVIK_ENGINE_TESTS(StockCostingTest);
