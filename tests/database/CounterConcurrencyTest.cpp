/*
 * Starts four threads that each call one counter procedure 40 times over a connection of their
 * own, then checks that the 160 results are exactly the numbers 1 to 160. The fixture builds the
 * counter table and registers the procedure before a thread exists. The threads share that
 * registry, the result lists and the mutex guarding the lists, and the results are judged after
 * all threads have been joined.
 */
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "platform/StoredProc.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>

#include <mutex>
#include <thread>

// Several workstations draw numbers from one counter at the same time.
class CounterConcurrencyTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);     // the counter table
        registry.add({QStringLiteral("NEXT_TEST_NO"),
                      {{QStringLiteral("@NAME"), ParamDirection::Input, QMetaType::QString, 50},
                       {QStringLiteral("@NO"), ParamDirection::Output, QMetaType::LongLong, 0}},
                      true,
                      [](ProcedureContext &c) {
                          c.setOutput(QStringLiteral("@NO"), c.nextCounter(c.text(QStringLiteral("@NAME"))));
                      }});
    }
    ProcedureRegistry registry;
};

TEST_P(CounterConcurrencyTest, ConcurrentCallersNeverShareANumber)
{
    constexpr int Threads = 4;
    constexpr int CallsEach = 40;
    std::mutex lock;
    QList<qint64> drawn;
    QStringList errors;

    auto workstation = [&] {
        // An exception that leaves a std::thread function ends the process, so it is caught here
        // and kept as text for the assertion after the join.
        try {
            // A connection belongs to the thread that opened it.
            SqlConnection own(db->params());
            own.setProcedureHost(&registry);
            own.open();
            StoredProc proc(&own, QStringLiteral("NEXT_TEST_NO"));
            proc.addParam(QStringLiteral("@NAME"), ParamDirection::Input, QMetaType::QString, 50,
                          QStringLiteral("STOREXSCKM"));
            proc.addParam(QStringLiteral("@NO"), ParamDirection::Output, QMetaType::LongLong);
            // Numbers gather in a local list so that the mutex is not held during the calls.
            // Holding it there would make the threads take turns and remove the contention under
            // test.
            QList<qint64> mine;
            for (int i = 0; i < CallsEach; ++i) {
                proc.execProc();
                mine.append(proc.paramByName(QStringLiteral("@NO"))->value.toLongLong());
            }
            std::lock_guard guard(lock);
            drawn += mine;
        } catch (const std::exception &e) {
            std::lock_guard guard(lock);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(workstation);
    for (auto &t : threads)
        t.join();

    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(drawn.size(), Threads * CallsEach);
    const QSet<qint64> distinct(drawn.begin(), drawn.end());
    EXPECT_EQ(distinct.size(), drawn.size());
    // 160 distinct values with 1 as the lowest and 160 as the highest leave no gap, so no number
    // was drawn and lost.
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 1);
    EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), Threads * CallsEach);
}

NORVIK_ENGINE_TESTS(CounterConcurrencyTest);
