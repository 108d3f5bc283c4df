#include "StockTestFixture.h"

#include <random>

// Random periods of receipts, deliveries beyond the stock, back-dated bills
// and cancelled postings, with the books checked after every step.
class StockInvariantTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        addGoods(QStringLiteral("G3"), 3);
        setMethod(QStringLiteral("G2"), 6);
    }

    StockLine randomLine()
    {
        static const QStringList goods{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};
        static const QStringList stores{QStringLiteral("S1"), QStringLiteral("S2")};
        StockLine l;
        l.goods = goods[pick(0, 2)];
        l.store = stores[pick(0, 1)];
        l.qty = pick(1, 4000) / 1000.0;
        l.unitQty = pick(1, 20);
        l.price = pick(50000, 150000) / 100.0;
        l.freight = pick(0, 3) == 0 ? pick(1, 5000) / 100.0 : 0;
        return l;
    }

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

    // FIFO layers hold exactly the stock of the FIFO item.
    void expectLayersMatchStock(const QString &p)
    {
        EXPECT_NEAR(number("SELECT COALESCE(SUM(QTY), 0) FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}),
                    number("SELECT COALESCE(SUM(EQTY), 0) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}), 1e-5);
        EXPECT_NEAR(number("SELECT COALESCE(SUM(AMOUNT), 0) FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}),
                    number("SELECT COALESCE(SUM(EAMOUNT), 0) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}), 0.011);
        // Issue values written into the delivery lines are the ledger's.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKD l JOIN DETAILBILLFLOW d ON d.DETAILBILLFLOWID = l.DETAILBILLFLOWID "
                         "WHERE ABS(l.APRICE - d.APRICE) > 0.0001").toInt(), 0);
    }

    void runPeriod(const QString &p, int steps)
    {
        QStringList posted;
        for (int step = 0; step < steps; ++step) {
            const int action = pick(0, 9);
            if (action == 0 && !posted.isEmpty()) {
                const QString id = posted.takeAt(pick(0, int(posted.size()) - 1));
                const char *table = id.startsWith(QLatin1Char('R')) ? Receipt : Delivery;
                const TallyResult r = cancel(table, id.mid(1));
                ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
                // The user then deletes the bill, or the month-end would wait for it.
                const QString master = QString::fromLatin1(table);
                exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master.chopped(1) + QLatin1Char('D')).toUtf8(), {id.mid(1)});
                exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master).toUtf8(), {id.mid(1)});
            } else {
                const bool in = action <= 4;
                const char *table = in ? Receipt : Delivery;
                StockBillOptions o;
                o.date = QDate(p.left(4).toInt(), p.mid(4).toInt(), pick(1, 28));     // often before bills posted earlier
                o.cash = pick(0, 3) == 0;
                QList<StockLine> lines;
                for (int i = pick(1, 3); i > 0; --i)
                    lines << randomLine();
                const QString id = bill(table, lines, o);
                if (pick(0, 2) == 0) {
                    const std::string before = snapshot(allStockTables());
                    ASSERT_EQ(post(table, id).flag, 2);
                    ASSERT_EQ(cancel(table, id).flag, 2);
                    ASSERT_EQ(snapshot(allStockTables()), before) << "step " << step;
                }
                const TallyResult r = post(table, id);
                ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
                posted << QLatin1Char(in ? 'R' : 'D') + id;
            }
            expectBalancesMatchLedger(p);
            if (step % 10 == 9) {
                ASSERT_EQ(recost(p), 2);
                expectBalancesMatchLedger(p);
                expectLayersMatchStock(p);
            }
        }
    }

    std::mt19937 rng{20260312};
};

TEST_P(StockInvariantTest, RandomPeriodsKeepTheBooksConsistent)
{
    startBooks({{.qty = 8, .price = 1000}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 5, .price = 900},
                {.goods = QStringLiteral("G3"), .qty = 3, .price = 1100}});
    runPeriod(QStringLiteral("202603"), 40);
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    const std::string costed = snapshot(allStockTables());

    // Month-end then its undo leave March as it was.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    ASSERT_EQ(call(QStringLiteral("SM_DataToNextDel"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202604")}})
                  .value(QStringLiteral("@IsSuccess")).toString(), QStringLiteral("1"));
    EXPECT_EQ(snapshot(allStockTables()), costed);

    // April opens with March's closing, layers included.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    runPeriod(QStringLiteral("202604"), 20);
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    expectBalancesMatchLedger(QStringLiteral("202604"));
    expectLayersMatchStock(QStringLiteral("202604"));
}

NORVIK_ENGINE_TESTS(StockInvariantTest);
