#include "StockTestFixture.h"

#include "database/stock/Costing.h"

using Costing::Movement;

namespace {

Movement receipt(double qty, double amount)
{
    Movement m;
    m.in = true;
    m.fixed = true;
    m.qty = qty;
    m.amount = amount;
    return m;
}

Movement issue(double qty, double batchPrice = std::numeric_limits<double>::quiet_NaN())
{
    Movement m;
    m.in = false;
    m.qty = qty;
    m.batchPrice = batchPrice;
    return m;
}

struct CostingCase
{
    const char *name;
    Costing::Method method;
    Costing::Position opening;
    double lastPrice;
    QList<Movement> rows;
    QList<double> issues;               // expected amounts of the issues, in order
    double closingAmount;
};

} // namespace

// Hand-computed periods: opening 10 t worth 1000, a receipt of 10 t for
// 1200, an issue of 5 t, a receipt of 5 t for 650, an issue of 12 t.
TEST(StockCostingEngine, HandComputedPeriods)
{
    const Costing::Position ten{0, 10, 1000, {}};
    const QList<Movement> period{receipt(10, 1200), issue(5), receipt(5, 650), issue(12)};
    QList<Movement> specific = period;
    specific[1].batchPrice = 120;
    const Costing::Position empty{};
    const Costing::Position three{0, 3, 100, {}};
    const QList<CostingCase> cases{
        // 20 t at 110: 550; then 20 t worth 2300 at 115: 1380.
        {"moving average", Costing::MovingAverage, ten, 0, period, {550, 1380}, 920},
        // (1000 + 1200 + 650) / 25 t = 114 for the whole period.
        {"monthly average", Costing::MonthlyAverage, ten, 0, period, {570, 1368}, 912},
        // 5 t of the opening layer; then its other 5 t and 7 t at 120.
        {"first in first out", Costing::FirstInFirstOut, ten, 0, period, {500, 1340}, 1010},
        // The batch at 120; then 20 t worth 2250 at 112.5.
        {"specific identification", Costing::SpecificIdentification, ten, 0, specific, {600, 1350}, 900},
        // Issued short at the last price 100, then covered by a receipt at
        // 50: the issue is re-valued at the receipt's cost.
        {"moving average, short", Costing::MovingAverage, empty, 100, {issue(2), receipt(5, 250)}, {100}, 150},
        {"first in first out, short", Costing::FirstInFirstOut, empty, 100, {issue(2), receipt(5, 250)}, {100}, 150},
        {"monthly average, short", Costing::MonthlyAverage, empty, 100, {issue(2), receipt(5, 250)}, {100}, 150},
        // A charge without weight is part of what the stock is worth.
        {"moving average, charge", Costing::MovingAverage, empty, 0, {receipt(2, 200), receipt(0, 10), issue(2)}, {210}, 0},
        {"first in first out, charge", Costing::FirstInFirstOut, empty, 0, {receipt(2, 200), receipt(0, 10), issue(2)}, {210}, 0},
        // 100.00 for 3 t: the issue that empties the stock takes the cent.
        {"moving average, residue", Costing::MovingAverage, three, 0, {issue(1), issue(1), issue(1)}, {33.33, 33.33, 33.34}, 0},
        {"monthly average, residue", Costing::MonthlyAverage, three, 0, {issue(1), issue(1), issue(1)}, {33.33, 33.33, 33.34}, 0},
    };
    for (const CostingCase &c : cases) {
        QList<Movement> rows = c.rows;
        const Costing::Result r = Costing::value(c.method, true, c.opening, c.lastPrice, rows);
        QList<double> issued;
        double in = 0;
        double out = 0;
        for (const Movement &m : rows) {
            if (!m.in)
                issued << m.amount;
            (m.in ? in : out) += m.amount;
        }
        ASSERT_EQ(issued.size(), c.issues.size()) << c.name;
        for (qsizetype i = 0; i < issued.size(); ++i)
            EXPECT_NEAR(issued[i], c.issues[i], 1e-9) << c.name << " issue " << i;
        EXPECT_NEAR(r.closing.amount, c.closingAmount, 1e-9) << c.name;
        EXPECT_NEAR(c.opening.amount + in - out, r.closing.amount, 1e-9) << c.name;
        if (c.method == Costing::FirstInFirstOut) {
            double layered = 0;
            double weight = 0;
            for (const Costing::Layer &l : r.closing.layers) {
                layered += l.amount;
                weight += l.qty;
            }
            EXPECT_NEAR(layered, r.closing.amount, 1e-9) << c.name;
            EXPECT_NEAR(weight, r.closing.qty, 1e-9) << c.name;
        }
    }
}

class StockCostingTest : public StockFixture
{
};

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

NORVIK_ENGINE_TESTS(StockCostingTest);
