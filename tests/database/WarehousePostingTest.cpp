#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

// Posting of transfers, stock counts and other stock-in and stock-out.
namespace {

struct WLine
{
    QString goods = QStringLiteral("G1");
    QString store = QStringLiteral("S1");
    double unitQty = 0;
    double qty = 0;
    double price = 0;           // the count: book quantity
    int priceType = 1;
    double bookQty = 0;         // the count: book weight (PRICE)
};

constexpr const char *Transfer = "STORECKDBM";
constexpr const char *Count = "STORECKPDM";
constexpr const char *OtherIn = "STOREQTRKM";
constexpr const char *OtherOut = "STOREQTCKM";

} // namespace

class WarehousePostingTest : public StockFixture
{
protected:
    // A saved warehouse bill; `from`/`to` fill CLIENTID/VENDORID.
    QString wbill(const char *table, const QList<WLine> &lines, const QString &from = {}, const QString &to = {},
                  int typedPrice = 0)
    {
        const QString master = QString::fromLatin1(table);
        const QString id = newBillId();
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, SFLAG) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)")
                       .arg(master),
                   {id, id, conn->toDb(QDate(2026, 3, 10)), period(), from, to, typedPrice});
        int n = 0;
        for (const WLine &l : lines)
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                      "UNITPRICE, PRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(master.chopped(1) + QLatin1Char('D')),
                       {id + QStringLiteral("-%1").arg(++n), id, l.goods, l.store, l.unitQty, l.qty, l.priceType,
                        l.price, l.bookQty});
        scope.commit();
        return id;
    }

    QString wpost(const char *table, const QList<WLine> &lines, const QString &from = {}, const QString &to = {},
                  int typedPrice = 0)
    {
        const QString id = wbill(table, lines, from, to, typedPrice);
        const TallyResult r = post(table, id);
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        return id;
    }

    Decimal stock(const char *column, const char *goods, const char *store)
    {
        return exact(QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = '202603' AND GOODSID = ? AND STOREID = ?")
                          .arg(QLatin1String(column))
                          .toUtf8()
                          .constData(),
                      {goods, store});
    }

    void transferCase(bool perStore);

    static QStringList tables()
    {
        return allStockTables() + QStringList{QStringLiteral("STORECKDBD"), QStringLiteral("STORECKPDD"),
                                              QStringLiteral("STOREQTRKD"), QStringLiteral("STOREQTCKD")};
    }
};

TEST_P(WarehousePostingTest, OtherStockInAndOutPostAtTheirValues)
{
    startBooks({{.unitQty = 100, .qty = 10, .price = 900}});
    // In at the typed amounts: 1.005 t × 100 = 100.50, 3 units × 10.125 = 30.38.
    const QString in = wpost(OtherIn, {{.qty = 1.005, .price = 100},
                                       {.goods = QStringLiteral("G2"), .unitQty = 3, .price = 10.125, .priceType = 0},
                                       {.goods = QString()}});
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G1'", {in}), 100.5_d);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G2'", {in}), 30.38_d);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND COSTFIXED = 1 AND INOUTFLAG = 1", {in}).toInt(), 2);

    // Out at cost: 11.005 t worth 9100.50 on hand, 5 t of it 4134.71.
    const QString atCost = wpost(OtherOut, {{.unitQty = 50, .qty = 5, .price = 1}});
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {atCost}), 4134.71_d);
    EXPECT_EQ(scalar("SELECT COSTFIXED FROM DETAILBILLFLOW WHERE BILLID = ?", {atCost}).toInt(), 0);
    // Out at the typed price when the bill says so: 1 t × 700.
    const QString typed = wpost(OtherOut, {{.unitQty = 10, .qty = 1, .price = 700}}, {}, {}, 1);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {typed}), 700);
    EXPECT_EQ(scalar("SELECT COSTFIXED FROM DETAILBILLFLOW WHERE BILLID = ?", {typed}).toInt(), 1);
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 5.005_d);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 9100.50_d - 4134.71_d - 700);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // Cancel posting takes each bill out again, to the row.
    const QString again = wbill(OtherOut, {{.unitQty = 10, .qty = 1}});
    const std::string before = snapshot(tables());
    EXPECT_EQ(post(OtherOut, again).flag, 2);
    EXPECT_EQ(cancel(OtherOut, again).flag, 2);
    EXPECT_EQ(snapshot(tables()), before);

    // A line without a store, or a bill without goods, is refused.
    EXPECT_EQ(post(OtherIn, wbill(OtherIn, {{.store = QString(), .qty = 1}})).reason,
              QStringLiteral("货品:Steel G1的仓库不能为空！"));
    EXPECT_EQ(post(OtherOut, wbill(OtherOut, {{.goods = QString()}})).reason, QStringLiteral("单据明细不能为空，不能记帐"));
}

void WarehousePostingTest::transferCase(bool perStore)
{
    exec("UPDATE ACCINFO SET STOREHSFS = ?", {perStore ? 1 : 0});
    startBooks({{.unitQty = 100, .qty = 10, .price = 900}, {.store = QStringLiteral("S2"), .unitQty = 10, .qty = 1, .price = 1000}});

    // 4 t leave S1 at its cost (per store 900 a tonne; over all stores the
    // average of 11 t worth 10000) and arrive in S2 with that value.
    const QString id = wbill(Transfer, {{.store = QStringLiteral("000000"), .unitQty = 40, .qty = 4}},
                             QStringLiteral("S1"), QStringLiteral("S2"));
    const std::string before = snapshot(tables());
    ASSERT_EQ(post(Transfer, id).flag, 2);
    const Decimal value = perStore ? 3600 : 3636.36_d;
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = -1 AND STOREID = 'S1'", {id}), value);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = 1 AND STOREID = 'S2'", {id}), value);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 5", {id}).toInt(), 2);
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 6);
    EXPECT_EQ(stock("EMQTY", "G1", "S2"), 50);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S2"), 1000 + value);
    expectBalancesMatchLedger(QStringLiteral("202603"));
    EXPECT_EQ(cancel(Transfer, id).flag, 2);
    EXPECT_EQ(snapshot(tables()), before);

    // The costing run keeps the value of the goods as a whole.
    ASSERT_EQ(post(Transfer, id).flag, 2);
    EXPECT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), 10000);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S2"), 1000 + value);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // The typed price, when the bill says so: 4 t × 950 each way.
    const QString typed = wpost(Transfer, {{.store = QStringLiteral("000000"), .unitQty = 40, .qty = 4, .price = 950}},
                                QStringLiteral("S1"), QStringLiteral("S2"), 1);
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ?", {typed}), 7600);
}

// 1.5 × 4.21 = 6.315 and 0.285 × 5 = 1.425 (by hand) round up to 6.32 and
// 1.43, on a typed amount as on the last cost a count's surplus takes.
TEST_P(WarehousePostingTest, HalfCentsRoundUpOnTypedAmountsAndTheLastCost)
{
    addGoods(QStringLiteral("H1"), 1);
    startBooks({{.qty = 10, .price = 900}});
    const QString in = wpost(OtherIn, {{.goods = QStringLiteral("G2"), .qty = 1.5, .price = 4.21}});
    const QString typedOut =
        wpost(OtherOut, {{.goods = QStringLiteral("G2"), .unitQty = 0.285, .price = 5, .priceType = 0}}, {}, {}, 1);
    // 2 t in for 8.42 and out again; the count then finds 1.5 t.
    wpost(OtherIn, {{.goods = QStringLiteral("H1"), .qty = 2, .price = 4.21}});
    wpost(OtherOut, {{.goods = QStringLiteral("H1"), .qty = 2}});
    const QString count = wpost(Count, {{.goods = QStringLiteral("H1"), .qty = 1.5}});

    const struct
    {
        const char *path;
        QString billId;
        const char *expected;
    } cases[] = {
        {"other stock-in by weight", in, "6.32"},
        {"typed other stock-out by quantity", typedOut, "1.43"},
        {"count surplus at the last cost", count, "6.32"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::roundLedger(Decimal::fromVariant(
                                         scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ?", {c.billId})))
                      .toString()
                      .toStdString(),
                  c.expected)
            << c.path;
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

TEST_P(WarehousePostingTest, TransferWithCostsPerStore)
{
    transferCase(true);
}

TEST_P(WarehousePostingTest, TransferWithCostsOverAllStoresAndRefusals)
{
    transferCase(false);
    const QList<std::tuple<QString, QString, QString>> refusals = {
        {QStringLiteral("S1"), QString(), QStringLiteral("转出仓库和转入仓库不能为空，不能记帐")},
        {QString(), QStringLiteral("S2"), QStringLiteral("转出仓库和转入仓库不能为空，不能记帐")},
        {QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("转出仓库和转入仓库不能相同，不能记帐")},
    };
    for (const auto &[from, to, reason] : refusals) {
        const TallyResult r = post(Transfer, wbill(Transfer, {{.qty = 1}}, from, to));
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.reason, reason);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLTYPE = 5").toInt(), 4);
}

TEST_P(WarehousePostingTest, CostingRunCarriesTheSourceStoresCostToTheTransferIn)
{
    // Costs per store. S1 opens with 10 t worth 9000, S2 with 5 t worth 5000.
    exec("UPDATE ACCINFO SET STOREHSFS = 1");
    startBooks({{.qty = 10, .price = 900}, {.store = QStringLiteral("S2"), .qty = 5, .price = 1000}});
    // Either way round: the run meets S1 before S2, so a transfer into S1
    // waits for S2.
    struct Case
    {
        const char *from;
        const char *to;
        double tonnes;
        double receiptPrice;       // a back-dated receipt into the source store
        Decimal value;              // the transfer's value after the run
    };
    // S1: (9000 + 10 × 1200) / 20 t = 1050 a tonne, 4 t = 4200.
    // S2: (5000 + 10 × 1200) / 15 t = 1133.333.., 3 t = 3400.
    const Case cases[] = {{"S1", "S2", 4, 1200, 4200}, {"S2", "S1", 3, 1200, 3400}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        const QString transfer = wpost(Transfer, {{.store = QStringLiteral("000000"), .qty = c.tonnes}},
                                       QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        StockBillOptions earlier;
        earlier.date = QDate(2026, 3, 5);
        const QString receipt = postNew(Receipt, {{.store = QString::fromLatin1(c.from), .qty = 10, .price = c.receiptPrice}}, earlier);
        EXPECT_EQ(recost(QStringLiteral("202603")), 2);
        EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 5 AND INOUTFLAG = -1", {transfer}), c.value);
        EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 5 AND INOUTFLAG = 1", {transfer}), c.value);
        EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), Decimal::fromDouble(9000 + 5000 + 10 * c.receiptPrice));
        expectBalancesMatchLedger(QStringLiteral("202603"));
        // A second run changes nothing.
        const std::string once = snapshot(tables());
        EXPECT_EQ(recost(QStringLiteral("202603")), 2);
        EXPECT_EQ(snapshot(tables()), once);
        EXPECT_EQ(cancel(Receipt, receipt).flag, 2);
        EXPECT_EQ(cancel(Transfer, transfer).flag, 2);
    }
}

TEST_P(WarehousePostingTest, TransferOverAllStoresStaysValueNeutralUnderFirstInFirstOut)
{
    // One costing key over both stores; the transfer was posted at the
    // average (14000 / 15 t × 4 = 3733.33), FIFO issues it from the oldest
    // layer (S1's 10 t worth 9000): 3600, and the receipt follows.
    setMethod(QStringLiteral("G1"), 6);
    startBooks({{.qty = 10, .price = 900}, {.store = QStringLiteral("S2"), .qty = 5, .price = 1000}});
    const QString transfer = wpost(Transfer, {{.store = QStringLiteral("000000"), .qty = 4}}, QStringLiteral("S1"),
                                   QStringLiteral("S2"));
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 5 AND INOUTFLAG = 1", {transfer}), 3733.33_d);
    EXPECT_EQ(recost(QStringLiteral("202603")), 2);
    for (const int direction : {-1, 1})
        EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 5 AND INOUTFLAG = ?",
                                {transfer, direction}), 3600);
    EXPECT_EQ(exact("SELECT SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = '202603'"), 14000);
    EXPECT_EQ(exact("SELECT SUM(AMOUNT) FROM STOCKLAYER WHERE YYYYMM = '202603'"), 14000);
    expectBalancesMatchLedger(QStringLiteral("202603"));
    // The receipt still names its issue, so a second run finds it again.
    const std::string once = snapshot(tables());
    EXPECT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(snapshot(tables()), once);
}

// The count books what its lines show: counted minus the book figures the
// line took when it was entered, even when stock moved before posting.
TEST_P(WarehousePostingTest, CountBooksTheDifferenceItsLinesShow)
{
    startBooks({{.unitQty = 100, .qty = 10, .price = 900}, {.goods = QStringLiteral("G2"), .unitQty = 50, .qty = 5, .price = 800}});
    // What the lines of a count show in total, and what posting booked.
    const auto shown = [&](const QString &id, const char *counted, const char *book) {
        return exact(QStringLiteral("SELECT SUM(%1 - %2) FROM STORECKPDD WHERE BILLID = ?")
                          .arg(QLatin1String(counted), QLatin1String(book)).toUtf8().constData(), {id});
    };
    const auto booked = [&](const QString &id, const char *column) {
        return exact(QStringLiteral("SELECT SUM(INOUTFLAG * %1) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6")
                          .arg(QLatin1String(column)).toUtf8().constData(), {id});
    };
    // Entered against the book of then: G1 100 / 10 t, G2 50 / 5 t; both
    // show 10 pieces and 1 t lost.
    const QString count = wbill(Count, {{.unitQty = 90, .qty = 9, .price = 100, .bookQty = 10},
                                        {.goods = QStringLiteral("G2"), .unitQty = 40, .qty = 4, .price = 50, .bookQty = 5}});
    // 2 t of G1 leave before the count is posted: 80 / 8 t worth 7200 remain.
    wpost(OtherOut, {{.unitQty = 20, .qty = 2}});
    const std::string before = snapshot(allStockTables());

    ASSERT_EQ(post(Count, count).flag, 2);
    // G1: 1 t lost at 900 a tonne (7200 / 8), 7 t worth 6300 left; G2: 1 t
    // lost at 800, 4 t worth 3200 left.
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 7);
    EXPECT_EQ(stock("EMQTY", "G1", "S1"), 70);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 6300);
    EXPECT_EQ(stock("EQTY", "G2", "S1"), 4);
    EXPECT_EQ(stock("EAMOUNT", "G2", "S1"), 3200);
    EXPECT_EQ(scalar("SELECT INOUTFLAG FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G1'", {count}).toInt(), -1);
    EXPECT_EQ(exact("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G1'", {count}), 900);
    // The lines keep the book figures they showed.
    EXPECT_EQ(exact("SELECT PRICE FROM STORECKPDD WHERE BILLID = ? AND GOODSID = 'G1'", {count}), 10);
    EXPECT_EQ(exact("SELECT UNITPRICE FROM STORECKPDD WHERE BILLID = ? AND GOODSID = 'G1'", {count}), 100);
    EXPECT_EQ(shown(count, "QUANTITY", "PRICE"), -2);
    EXPECT_EQ(booked(count, "QTY"), -2);
    EXPECT_EQ(booked(count, "MQTY"), -20);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    EXPECT_EQ(cancel(Count, count).flag, 2);
    EXPECT_EQ(snapshot(allStockTables()), before);

    // Now 80 / 8 t. A count equal to its book moves nothing; pieces up and
    // tonnes down cannot be one movement.
    const QString equal = wpost(Count, {{.unitQty = 80, .qty = 8, .price = 80, .bookQty = 8}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6", {equal}).toInt(), 0);
    // Two piles of one item in one store: the first line stands for the
    // book, the second shows none; 50 / 5 t and 30 / 3 t are the 80 / 8 t.
    const QString piles = wpost(Count, {{.unitQty = 50, .qty = 5, .price = 80, .bookQty = 8}, {.unitQty = 30, .qty = 3}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6", {piles}).toInt(), 0);
    // 50 / 5 t and 40 / 4 t: 10 pieces and 1 t gained, booked on the first
    // line at the cost on hand.
    const QString gain = wpost(Count, {{.unitQty = 50, .qty = 5, .price = 80, .bookQty = 8}, {.unitQty = 40, .qty = 4}});
    EXPECT_EQ(exact("SELECT QTY FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6 AND INOUTFLAG = 1", {gain}), 1);
    EXPECT_EQ(scalar("SELECT ITEMNO FROM STORECKPDD WHERE BILLID = ? AND DETAILBILLFLOWID IS NOT NULL", {gain}).toString(),
              gain + QStringLiteral("-1"));
    EXPECT_EQ(shown(gain, "UNITQTY", "UNITPRICE"), booked(gain, "MQTY"));
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 9);
    EXPECT_EQ(stock("EMQTY", "G1", "S1"), 90);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 8100);
    const TallyResult mixed = post(Count, wbill(Count, {{.unitQty = 91, .qty = 8.5, .price = 90, .bookQty = 9}}));
    EXPECT_EQ(mixed.reason, QStringLiteral("货品:Steel G1的盘点数量和重量一盈一亏，不能记帐"));
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

NORVIK_ENGINE_TESTS(WarehousePostingTest);
