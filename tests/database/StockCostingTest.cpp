#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

#include "database/stock/Costing.h"

#include <random>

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

// Goods moved between two stores of one key: the issue at `out`, its
// receipt (posted at the issue's provisional value) at `in`.
QList<Movement> movedWithin(QList<Movement> rows, qsizetype out, qsizetype in)
{
    rows[out].transfer = in;
    rows[in].transfer = out;
    return rows;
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
    // 10 t at 100; 4 t out; 10 t at 130; 3 t moved to another store of the
    // key (posted at the average then, 1900 / 16 t × 3 = 356.25); 8 t out;
    // 1 t returned; 12 t out, 3 t short.
    const QList<Movement> moved = movedWithin({receipt("10", "1000"), issue("4"), receipt("10", "1300"), issue("3"),
                                               receipt("3", "356.25"), issue("8"), returned("1"), issue("12")},
                                              3, 4);
    // The same month in the store the goods leave, costs kept per store.
    const QList<Movement> left{receipt("10", "1000"), issue("4"), receipt("10", "1300"), issue("3"), issue("8"),
                               returned("1"), issue("12")};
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
        // 100.01 for 3 t, 1.5 t out: exactly 50.005, so 50.01 (a price
        // cut to 18 decimals first, 33.3366…, makes it 50.0049… and 50.00).
        {"moving average, exact half cent", Costing::MovingAverage, position("3", "100.01"), 0, {issue("1.5")}, {"50.01"}, "50"},
        {"monthly average, exact half cent", Costing::MonthlyAverage, position("3", "100.01"), 0, {issue("1.5")}, {"50.01"}, "50"},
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
        // Moved inside the key: 4 × 100; then 16 t worth 1900, 118.75 a
        // tonne: 3 t moved at 356.25 and back; 8 × 118.75 = 950 leaves 950
        // for 8 t; the return at 118.75; 12 t: the 9 t worth 1068.75 and 3 t
        // short at 118.75 (356.25): 1425. Closing 2300 + 118.75 − 400 − 950
        // − 1425 = −356.25.
        {"moving average, moved between stores", Costing::MovingAverage, empty, 0, moved,
         {"400", "356.25", "950", "1425"}, "-356.25"},
        // One price, 2300 / 20 t = 115, the move not counted in it.
        {"monthly average, moved between stores", Costing::MonthlyAverage, empty, 0, moved, {"460", "345", "920", "1380"}, "-345"},
        // 4 t of the 100 layer: 400; the 3 t moved are 3 × 100 and stay in
        // their layer, before the 130 one; 8 t: 6 × 100 + 2 × 130 = 860; the return at 130; 12 t:
        // 8 × 130 + 130 + 3 short × 130 = 1560. Closing 2300 + 130 − 400 −
        // 860 − 1560 = −390.
        {"first in first out, moved between stores", Costing::FirstInFirstOut, empty, 0, moved, {"400", "300", "860", "1560"}, "-390"},
        // Two lines of one bill: the second takes the layers after the
        // first's (1 × 100 + 2 × 130 = 360); back in, the layers are 4 t at
        // 100 and 10 t at 130 again, and 5 t cost 400 + 130.
        {"first in first out, two lines moved", Costing::FirstInFirstOut, position("4", "400"), 0,
         movedWithin(movedWithin({receipt("10", "1300"), issue("3"), issue("3"), receipt("3", "345"), receipt("3", "345"),
                                  issue("5")}, 1, 3), 2, 4),
         {"300", "360", "530"}, "1170"},
        // Per store the transfer leaves like any issue. (1000 + 1300) / 20 t:
        // 4, 3, 8 and 12 t at 115; closing 2300 + 115 − 27 × 115 = −690.
        {"monthly average, the store goods leave", Costing::MonthlyAverage, empty, 0, left, {"460", "345", "920", "1380"}, "-690"},
        // 4 t: 400; the 3 t moved take 300 of the 100 layer; 8 t: the 3 t
        // left at 100 and 5 t at 130, 950; the return at 130; 12 t: 5 × 130
        // + 130 + 6 short × 130 = 1560. Closing 2430 − 3210 = −780.
        {"first in first out, the store goods leave", Costing::FirstInFirstOut, empty, 0, left, {"400", "300", "950", "1560"}, "-780"},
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
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 550);
    day.date = QDate(2026, 3, 1);
    postNew(Receipt, {{.qty = 10, .price = 90}}, day);

    EXPECT_EQ(recost(QStringLiteral("202603")), 2);
    // 30 t worth 3100 by the 20th.
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {delivery}), 516.67_d);
    EXPECT_EQ(exact("SELECT APRICE FROM STOREXSCKD WHERE BILLID = ?", {delivery}), 103.334_d);
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603'"), 2583.33_d);
    EXPECT_EQ(exact("SELECT APRICE FROM GOODS WHERE GOODSID = 'G1'"), 103.3332_d);     // 2583.33 / 25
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
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 300);
    exec("UPDATE ACCINFO SET STOREHSFS = 0");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    // Over both stores the item is worth 200 a tonne.
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 200);
    EXPECT_EQ(Decimal::fromVariant(call(QStringLiteral("GET_EPRICE"), {{QStringLiteral("@GOODSID"), QStringLiteral("G1")},
                                                         {QStringLiteral("@STOREID"), QStringLiteral("S2")}})
                         .value(QStringLiteral("@EPRICE"))), 200);
    exec("UPDATE ACCINFO SET STOREHSFS = 1");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {perStore}), 300);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(StockCostingTest, FifoLayersAreKeptAndRunTwiceChangesNothing)
{
    setMethod(QStringLiteral("G1"), 6);
    startBooks({{.qty = 4, .price = 100}});
    postNew(Receipt, {{.qty = 4, .price = 150}});
    postNew(Delivery, {{.qty = 6, .price = 300}});
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 2"), 700);
    EXPECT_EQ(exact("SELECT SUM(QTY) FROM STOCKLAYER WHERE YYYYMM = '202603'"), 2);
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM STOCKLAYER WHERE YYYYMM = '202603'"), 300);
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
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 2"), 1000);
}

// Costs over all stores. 2 t at 100 and 2 t at 200 (150 a tonne); 7 t
// delivered: 7 × 150 = 1050, the item 3 t short worth −450. 1 t then moves
// from S1 to S2, posted at the last cost, 200: its receipt brings back
// what its issue took and covers none of the shortfall (covering 1 t of
// 4 t short worth −650 would book 200 − 162.50 = 37.50 as a cost
// adjustment). The run values the move at 150, the item's cost, and the
// item stays 3 t short worth −450: S1 600 − 1050 − 150 = −600, S2 150.
TEST_P(StockCostingTest, TransferInsideAShortKeyCoversNothing)
{
    startBooks({});
    StockBillOptions o;
    o.date = QDate(2026, 3, 2);
    postNew(Receipt, {{.qty = 2, .price = 100}}, o);
    o.date = QDate(2026, 3, 3);
    postNew(Receipt, {{.qty = 2, .price = 200}}, o);
    o.date = QDate(2026, 3, 4);
    const QString delivery = postNew(Delivery, {{.qty = 7, .price = 300}}, o);
    o.date = QDate(2026, 3, 5);
    const QString transfer = transferBill({{.qty = 1}}, QStringLiteral("S1"), QStringLiteral("S2"), o);
    ASSERT_EQ(post(StoreTransfer, transfer).flag, 2);
    const auto expect = [&](const char *moved, const char *s1, const char *s2, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(amount(delivery, "G1"), "1050");
        for (const int inOut : {-1, 1})
            EXPECT_EQ(atScale(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = ? AND COSTFIXED <> 2",
                                     {transfer, inOut}), 2), moved) << inOut;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE COSTFIXED = 2").toInt(), 0);
        EXPECT_EQ(atScale(scalar("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S1'"), 2), s1);
        EXPECT_EQ(atScale(scalar("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603' AND STOREID = 'S2'"), 2), s2);
        expectBalancesMatchLedger(QStringLiteral("202603"));
    };
    // S1: 600 − 1050 − 200 = −650; S2: 200.
    expect("200", "-650", "200", "at posting");
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    expect("150", "-600", "150", "after the run");
}

namespace {

// The transfer month, one costing method and one keying option, worked by
// hand. March, all in S1 unless said: 10 t at 100 (1000); 4 t delivered;
// 10 t at 130 (1300); 3 t moved from S1 to S2; 8 t delivered; 1 t
// returned by the client; 12 t delivered, 3 t more than the item holds
// (S1 ends 6 t short, S2 holds 3 t). April: 10 t at 150 (1500) into S1,
// then 2 t delivered from S2.
struct TransferMonth
{
    const char *name;
    int method;
    bool perStore;
    // March after the run: the deliveries, the transfer (both sides), the return.
    const char *first, *moved, *second, *returned, *third;
    const char *thirdCost;              // the third delivery's line cost per tonne
    const char *s1, *s2;                // March closing values
    const char *layers;                 // March FIFO layers: "store qty amount; ..."
    // April, alike at posting and after the run.
    const char *adjustment, *fourth;
    const char *s1April, *s2April;
    const char *aprilLayers;
};

// At posting every method takes the moving average of the key, over all
// stores and in S1 alike: 4 t at 100: 400; then 16 t worth 1900, 118.75 a
// tonne: 3 t moved 356.25 (over all stores the key keeps 16 t worth 1900);
// 8 t: 950; the return 1 t at 118.75; 12 t of 9 t worth 1068.75: 12 ×
// 118.75 = 1425. S1: 1000 + 1300 + 118.75 − 400 − 356.25 − 950 − 1425 =
// −712.50; S2: 356.25.
const TransferMonth transferMonths[] = {
    // One price for March: 2300 / 20 t = 115; the transfer is no receipt
    // and leaves the price alone (posted at 356.25, it is 345). 4 × 115, 3 × 115, 8 × 115, 1 × 115,
    // 12 × 115. The item closes 3 t short worth −345 (S1 −690, S2 345).
    // April: the 3 t short cost 3 × 150 = 450 against 345 charged: 105;
    // the other 7 t are worth 1050, 150 a tonne: 2 t 300. S1: −690 + 1500
    // − 105 = 705; S2: 345 − 300 = 45.
    {"monthly average over all stores", 3, false, "460", "345", "920", "115", "1380", "115", "-690", "345", "",
     "105", "300", "705", "45", ""},
    // S1's price: (1000 + 1300) / 20 t = 115, the same figures; S2 gets
    // 3 t at S1's 345, 115 a tonne. April: S1's 6 t short cost 6 × 150 =
    // 900 against 690 charged: 210, its 4 t left 600; S2 delivers 2 × 115
    // = 230 and keeps 115.
    {"monthly average per store", 3, true, "460", "345", "920", "115", "1380", "115", "-690", "345", "",
     "210", "230", "600", "115", ""},
    // Layers 10 t at 100; 4 t: 400 (6 t at 100 left); 10 t at 130. The 3 t
    // moved are worth 3 × 100 = 300 and keep their place: 8 t after them
    // take the 6 t at 100 and 2 t at 130, 600 + 260 = 860. The return at
    // the cost of the layer issues draw on, 130. 12 t: 8 t at 130 (1040),
    // the returned 1 t (130) and 3 t short at 130 (390): 1560, 130 a tonne.
    // The item closes 3 t short worth −390 (one layer); S1: 2300 + 130 −
    // 400 − 300 − 860 − 1560 = −690, S2: 300. April: the 3 t short cost
    // 450 against 390 charged: 60; 7 t left at 150, 2 t of them 300. S1:
    // −690 + 1500 − 60 = 750, S2: 300 − 300 = 0; one layer of 5 t, 750.
    {"first in first out over all stores", 6, false, "400", "300", "860", "130", "1560", "130", "-690", "300",
     "-3 -390", "60", "300", "750", "0", "5 750"},
    // S1 gives the 3 t of its oldest layer (300) and keeps 3 t at 100: 8 t
    // take those and 5 t at 130, 300 + 650 = 950. The return at 130; 12 t:
    // 5 t at 130 (650), the returned 1 t (130), 6 t short at 130 (780):
    // 1560. S1: 2300 + 130 − 400 − 300 − 950 − 1560 = −780; S2 holds the
    // 3 t it got as a layer worth 300. April: S1's 6 t short cost 900
    // against 780 charged: 120, 4 t left worth 600; S2 delivers 2 t of its
    // layer at 100: 200, 1 t left worth 100.
    {"first in first out per store", 6, true, "400", "300", "950", "130", "1560", "130", "-780", "300",
     "S1 -6 -780; S2 3 300", "120", "200", "600", "100", "S1 4 600; S2 1 100"},
};

} // namespace

// The transfer month on one method and keying option: at posting, after
// one run, after a second (which changes nothing), after the month-end and
// in April.
class StockTransferMonthTest : public StockCostingTest
{
protected:
    void transferMonth(const TransferMonth &c)
    {
        SCOPED_TRACE(c.name);
        addGoods(QStringLiteral("G5"), c.method);
        exec("UPDATE ACCINFO SET STOREHSFS = ?", {c.perStore ? 1 : 0});
        const QStringList tables = allStockTables() + QStringList{QStringLiteral("STORECKDBM"), QStringLiteral("STORECKDBD")};
        startBooks({});
        const auto on = [](int month, int day) {
            StockBillOptions o;
            o.date = QDate(2026, month, day);
            return o;
        };
        const auto line = [](double qty, double price, const char *store = "S1") {
            return StockLine{.goods = QStringLiteral("G5"), .store = QString::fromLatin1(store), .qty = qty, .price = price};
        };
        postNew(Receipt, {line(10, 100)}, on(3, 2));
        const QString first = postNew(Delivery, {line(4, 200)}, on(3, 3));
        postNew(Receipt, {line(10, 130)}, on(3, 5));
        const QString transfer = transferBill({line(3, 0)}, QStringLiteral("S1"), QStringLiteral("S2"), on(3, 8));
        ASSERT_EQ(post(StoreTransfer, transfer).flag, 2);
        const QString second = postNew(Delivery, {line(8, 200)}, on(3, 10));
        const QString returned = postNew(SalesReturn, {line(1, 200)}, on(3, 15));
        const QString third = postNew(Delivery, {line(12, 200)}, on(3, 20));

        const auto side = [&](const QString &bill, int inOut) {
            return atScale(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = ? AND COSTFIXED <> 2",
                                  {bill, inOut}), 2);
        };
        const auto store = [&](const char *column, const QString &p, const char *s) {
            return atScale(scalar(QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G5' AND STOREID = ?")
                                      .arg(QString::fromLatin1(column)).toUtf8(),
                                  {p, QString::fromLatin1(s)}), 4);
        };
        const auto layers = [&](const QString &p) {
            QSqlQuery q = exec("SELECT STOREID, QTY, AMOUNT FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G5' "
                               "ORDER BY STOREID, SEQ", {p});
            QStringList rows;
            while (q.next()) {
                const QString s = q.value(0).toString().trimmed();
                rows << (s.isEmpty() ? QString() : s + QLatin1Char(' ')) + QString::fromStdString(atScale(q.value(1), 6))
                            + QLatin1Char(' ') + QString::fromStdString(atScale(q.value(2), 2));
            }
            return rows.join(QStringLiteral("; ")).toStdString();
        };
        const auto expectMarch = [&](const char *d1, const char *moved, const char *d2, const char *back, const char *d3,
                                     const char *s1, const char *s2, const char *when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(side(first, -1), d1);
            EXPECT_EQ(side(transfer, -1), moved);
            EXPECT_EQ(side(transfer, 1), moved);
            EXPECT_EQ(side(second, -1), d2);
            EXPECT_EQ(side(returned, 1), back);
            EXPECT_EQ(side(third, -1), d3);
            EXPECT_EQ(store("EQTY", QStringLiteral("202603"), "S1"), "-6");
            EXPECT_EQ(store("EQTY", QStringLiteral("202603"), "S2"), "3");
            EXPECT_EQ(store("EAMOUNT", QStringLiteral("202603"), "S1"), s1);
            EXPECT_EQ(store("EAMOUNT", QStringLiteral("202603"), "S2"), s2);
            expectBalancesMatchLedger(QStringLiteral("202603"));
        };
        expectMarch("400", "356.25", "950", "118.75", "1425", "-712.5", "356.25", "at posting");
        const auto expectCosted = [&](const char *when) {
            expectMarch(c.first, c.moved, c.second, c.returned, c.third, c.s1, c.s2, when);
            EXPECT_EQ(atScale(scalar("SELECT APRICE FROM STOREXSCKD WHERE BILLID = ?", {third}), 6), c.thirdCost) << when;
            EXPECT_EQ(layers(QStringLiteral("202603")), c.layers) << when;
        };
        ASSERT_EQ(recost(QStringLiteral("202603")), 2);
        expectCosted("after one run");
        const std::string once = snapshot(tables);
        ASSERT_EQ(recost(QStringLiteral("202603")), 2);
        EXPECT_EQ(snapshot(tables), once);
        ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
        expectCosted("after the month-end");
        EXPECT_EQ(store("BAMOUNT", QStringLiteral("202604"), "S1"), c.s1);
        EXPECT_EQ(store("BAMOUNT", QStringLiteral("202604"), "S2"), c.s2);

        const QString receipt = postNew(Receipt, {line(10, 150)}, on(4, 2));
        const QString fourth = postNew(Delivery, {line(2, 200, "S2")}, on(4, 5));
        const auto expectApril = [&](const char *when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(amount(receipt, "G5", 1), "1500");
            EXPECT_EQ(amount(receipt, "G5", 2), c.adjustment);
            EXPECT_EQ(side(fourth, -1), c.fourth);
            EXPECT_EQ(store("EQTY", QStringLiteral("202604"), "S1"), "4");
            EXPECT_EQ(store("EQTY", QStringLiteral("202604"), "S2"), "1");
            EXPECT_EQ(store("EAMOUNT", QStringLiteral("202604"), "S1"), c.s1April);
            EXPECT_EQ(store("EAMOUNT", QStringLiteral("202604"), "S2"), c.s2April);
            expectBalancesMatchLedger(QStringLiteral("202604"));
        };
        expectApril("April at posting");
        ASSERT_EQ(recost(QStringLiteral("202604")), 2);
        expectApril("April after one run");
        EXPECT_EQ(layers(QStringLiteral("202604")), c.aprilLayers);
        const std::string april = snapshot(tables);
        ASSERT_EQ(recost(QStringLiteral("202604")), 2);
        EXPECT_EQ(snapshot(tables), april);
    }
};

TEST_P(StockTransferMonthTest, MonthlyAverageOverAllStores)
{
    transferMonth(transferMonths[0]);
}

TEST_P(StockTransferMonthTest, MonthlyAveragePerStore)
{
    transferMonth(transferMonths[1]);
}

TEST_P(StockTransferMonthTest, FirstInFirstOutOverAllStores)
{
    transferMonth(transferMonths[2]);
}

TEST_P(StockTransferMonthTest, FirstInFirstOutPerStore)
{
    transferMonth(transferMonths[3]);
}

// Random months of receipts, deliveries beyond the stock, client returns
// and transfers either way, some valued at typed prices, dated anywhere in
// the month, for every costing method: one run gives the final figures,
// so a second changes no row; over all stores a transfer's two sides carry
// one value.
class StockCostingRandomTest : public StockCostingTest
{
protected:
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

    StockLine randomLine()
    {
        static const char *goods[] = {"G1", "G2", "G3", "G4"};
        StockLine l;
        l.goods = QString::fromLatin1(goods[pick(0, 3)]);
        l.store = pick(0, 1) ? QStringLiteral("S2") : QStringLiteral("S1");
        l.qty = pick(1, 4000) / 1000.0;
        l.price = pick(50000, 150000) / 100.0;
        return l;
    }

    void randomMonth(const QString &p, bool perStore)
    {
        for (int step = 1; step <= 36; ++step) {
            StockBillOptions o;
            o.date = QDate(p.left(4).toInt(), p.mid(4).toInt(), pick(1, 28));
            QList<StockLine> lines;
            for (int i = pick(1, 3); i > 0; --i)
                lines << randomLine();
            const int action = pick(0, 9);
            if (action <= 2) {
                postNew(Receipt, lines, o);
            } else if (action <= 5) {
                postNew(Delivery, lines, o);
            } else if (action == 6) {
                postNew(SalesReturn, lines, o);
            } else {
                const bool back = pick(0, 1);
                const QString id = transferBill(lines, back ? QStringLiteral("S2") : QStringLiteral("S1"),
                                                back ? QStringLiteral("S1") : QStringLiteral("S2"), o, action == 9);
                ASSERT_EQ(post(StoreTransfer, id).flag, 2);
            }
            if (step % 6 == 0)
                expectOneRunIsFinal(p, perStore, step);
        }
    }

    void expectOneRunIsFinal(const QString &p, bool perStore, int step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(recost(p), 2);
        const std::string once = snapshot(tables());
        ASSERT_EQ(recost(p), 2);
        const std::string twice = snapshot(tables());
        EXPECT_EQ(twice, once);
        expectBalancesMatchLedger(p);
        // A circle of transfers between two stores, each valued apart,
        // keeps the values the receipts were posted with.
        if (!perStore) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW i JOIN DETAILBILLFLOW o "
                             "ON o.DETAILBILLFLOWID = i.REDETAILBILLFLOWID "
                             "WHERE i.YYYYMM = ? AND i.BILLTYPE = 5 AND i.INOUTFLAG = 1 AND i.AMOUNT <> o.AMOUNT",
                             {p}).toInt(), 0);
        }
        // The FIFO item's layers hold its stock.
        EXPECT_EQ(sum("SELECT QTY FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", p),
                  sum("SELECT EQTY FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", p));
        EXPECT_EQ(sum("SELECT AMOUNT FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", p),
                  sum("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", p));
    }

    // Summed here: SQLite sums doubles.
    std::string sum(const char *sql, const QString &p)
    {
        Decimal total;
        QSqlQuery q = exec(sql, {p});
        while (q.next())
            total += Decimal::fromVariant(q.value(0));
        return total.toString().toStdString();
    }

    void randomMonths(bool perStore)
    {
        addGoods(QStringLiteral("G3"), 3);
        addGoods(QStringLiteral("G4"), 2);
        setMethod(QStringLiteral("G2"), 6);
        exec("UPDATE ACCINFO SET STOREHSFS = ?", {perStore ? 1 : 0});
        startBooks({{.qty = 8, .price = 1000}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 5, .price = 900},
                    {.goods = QStringLiteral("G3"), .qty = 3, .price = 1100}, {.goods = QStringLiteral("G4"), .qty = 2, .price = 950}});
        randomMonth(QStringLiteral("202603"), perStore);
        ASSERT_TRUE(closeMonth(QStringLiteral("202603")));
        randomMonth(QStringLiteral("202604"), perStore);
    }

    static QStringList tables()
    {
        return allStockTables() + QStringList{QStringLiteral("STORECKDBM"), QStringLiteral("STORECKDBD")};
    }

    std::mt19937 rng{20261213};
};

TEST_P(StockCostingRandomTest, OneRunIsFinalOverAllStores)
{
    randomMonths(false);
}

TEST_P(StockCostingRandomTest, OneRunIsFinalPerStore)
{
    randomMonths(true);
}

NORVIK_ENGINE_TESTS(StockCostingTest);
NORVIK_ENGINE_TESTS(StockTransferMonthTest);
NORVIK_ENGINE_TESTS(StockCostingRandomTest);
