/*
 * Checks that two connections posting stock bills at once neither lose a balance update nor share
 * a ledger number. The bills are prepared up front on the test's own thread, so only the
 * STORE_Tally calls compete. Failures from both threads land in one list under a mutex, and the
 * totals are compared after the threads have joined.
 */
#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

#include <mutex>
#include <thread>

// Two workstations post deliveries of the same item at the same time.
class StockConcurrencyTest : public StockFixture
{
};

TEST_P(StockConcurrencyTest, ConcurrentDeliveriesLoseNoUpdate)
{
    startBooks({{.unitQty = 1000, .qty = 500, .price = 100}});
    constexpr int BillsEach = 12;
    std::vector<QStringList> bills(2);
    Decimal issued;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < BillsEach; ++i) {
            // Quantities cycle through 1, 1.5 and 2, so twelve bills take 18 plus 12 × 0.25, 21
            // per workstation and 42 in all; the balance must end at 458.
            const double qty = 1 + (i % 3) * 0.5;
            bills[w] << bill(Delivery, {{.unitQty = 2, .qty = qty, .price = 150}, {.unitQty = 1, .qty = 0.25, .price = 150}});
            issued += Decimal::fromDouble(qty) + 0.25_d;
        }

    std::mutex lock;
    QStringList errors;
    auto workstation = [&](const QStringList &mine) {
        // An exception leaving a thread's function would terminate the whole test program, so it
        // is kept as text; that workstation's remaining bills stay unposted.
        try {
            // Qt ties a database connection to the thread that created it.
            SqlConnection own(db->params());
            own.setProcedureHost(&registry);
            own.open();
            for (const QString &id : mine) {
                StoredProc p(&own, QStringLiteral("STORE_Tally"));
                p.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, id);
                p.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30, QString::fromLatin1(Delivery));
                p.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
                p.addParam(QStringLiteral("@flagreturn00"), ParamDirection::Output, QMetaType::Int);
                p.execProc();
                if (p.paramByName(QStringLiteral("@flagreturn00"))->value.toInt() != 2)
                    throw DatabaseError(QStringLiteral("not posted: ") + p.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString());
            }
        } catch (const std::exception &e) {
            std::lock_guard guard(lock);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::thread first(workstation, bills[0]);
    std::thread second(workstation, bills[1]);
    // Once both are joined, errors can be read without the lock.
    first.join();
    second.join();

    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(exact("SELECT EQTY FROM GOODSINIT WHERE YYYYMM = '202603'"), 500 - issued);
    // Each bill takes 2 + 1 units: 1000 − 72 = 928.
    EXPECT_EQ(exact("SELECT EMQTY FROM GOODSINIT WHERE YYYYMM = '202603'"), 1000 - 2 * BillsEach * 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLTYPE = 2").toInt(), 2 * BillsEach * 2);
    // Posting order is the numbering order: no two rows share a number.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT DETAILBILLFLOWID) FROM DETAILBILLFLOW").toInt(),
              scalar("SELECT COUNT(*) FROM DETAILBILLFLOW").toInt());
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

NORVIK_ENGINE_TESTS(StockConcurrencyTest);
