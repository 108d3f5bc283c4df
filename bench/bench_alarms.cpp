// The two start-up alarms over a large account set: 50 000 items with
// stock in two stores (one in ten below its lower limit, one in twenty
// above its upper) and 10 000 clients with ten ledger rows each (one in
// ten over its credit limit). SQLite, and PostgreSQL when NORVIK_PG holds
// libpq options.
#include "BenchAccountSet.h"

#include "database/stock/StockCalls.h"
#include "platform/HugePages.h"
#include "platform/StoredProc.h"

#include <benchmark/benchmark.h>

namespace {

// Each benchmark function builds its own Fixture, an account set filled so that the number of
// alarm rows can be worked out beforehand, then calls one alarm procedure through rowsOf in the
// timed loop and checks the last count. The filling lies outside the loop and is not timed. The
// names given in registerFor spell out 50000 and 10000, so they must change along with these
// constants.
constexpr int GoodsCount = 50000;
constexpr int ClientCount = 10000;
// Must stay at 31 or less, as each row takes its own day of March; the debt worked out in
// receivablesAlarm holds for exactly 10.
constexpr int RowsPerClient = 10;

struct Fixture : BenchAccountSet
{
    // The base has opened the connection before this body runs. If the filling throws, the base's
    // destructor still drops the database.
    explicit Fixture(SqlEngine engine)
        : BenchAccountSet(engine, "alarms")
    {
        // One transaction around all 260 000 inserts, so that the engine does not commit every row
        // by itself.
        conn->beginTransaction();
        QSqlQuery goods = conn->prepare(
            QStringLiteral("INSERT INTO GOODS (GOODSID, CODE, NAME, DOWNQTY, TOPQTY) VALUES (?, ?, ?, ?, ?)"));
        QSqlQuery stock = conn->prepare(QStringLiteral(
            "INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, EMQTY, EQTY, EAMOUNT) VALUES ('202603', ?, ?, ?, ?, 0)"));
        for (int g = 0; g < GoodsCount; ++g) {
            const QString id = QStringLiteral("G%1").arg(g, 6, 10, QLatin1Char('0'));
            goods.bindValue(0, id);
            goods.bindValue(1, id);
            goods.bindValue(2, id);
            goods.bindValue(3, 10.0);
            goods.bindValue(4, 100.0);
            conn->execPrepared(goods);
            // 2 × 3 t below 10 for one in ten, 2 × 60 t above 100 for one in twenty.
            const double each = g % 10 == 0 ? 3.0 : g % 20 == 5 ? 60.0 : 20.0;
            for (const char *store : {"S1", "S2"}) {
                stock.bindValue(0, id);
                stock.bindValue(1, QLatin1String(store));
                // EQTY decides the alarm, not EMQTY: a low item has 2 × 30 = 60 here, which would
                // lie within its limits.
                stock.bindValue(2, each * 10);
                stock.bindValue(3, each);
                conn->execPrepared(stock);
            }
        }
        QSqlQuery client = conn->prepare(
            QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, CREDIT, QiXianDays, BEGINAMOUNT) VALUES (?, ?, ?, ?, 30, 0)"));
        QSqlQuery flow = conn->prepare(QStringLiteral(
            "INSERT INTO CLIENTBILLFLOW (ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, CLIENTID, ClientFlag, INAMOUNT, "
            "OUTAMOUNT) VALUES (?, '202603', ?, ?, ?, ?, ?, 0, ?, ?)"));
        // Runs on over all clients, so ids and bill numbers stay unique: 1 to 100 000.
        int id = 0;
        for (int c = 0; c < ClientCount; ++c) {
            const QString key = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
            client.bindValue(0, key);
            client.bindValue(1, key);
            client.bindValue(2, key);
            client.bindValue(3, c % 10 == 0 ? 5000.0 : 50000.0);
            conn->execPrepared(client);
            for (int r = 0; r < RowsPerClient; ++r) {
                // Rows 4 and 9 of the ten are receipts, the other eight deliveries.
                const bool receipt = r % 5 == 4;
                flow.bindValue(0, ++id);
                // The 1st to the 10th of March, all before the 20th the alarm is asked for.
                flow.bindValue(1, conn->toDb(QDate(2026, 3, 1 + r)));
                flow.bindValue(2, QStringLiteral("B%1").arg(id));
                flow.bindValue(3, QStringLiteral("B%1").arg(id));
                flow.bindValue(4, receipt ? 4 : 2);
                flow.bindValue(5, key);
                flow.bindValue(6, receipt ? 0.0 : 1500.0);
                flow.bindValue(7, receipt ? 1000.0 : 0.0);
                conn->execPrepared(flow);
            }
        }
        conn->commit();
    }
};

// In is deduced from the procedure alone, so callers may pass the inputs as a braced list. The
// call is made anew each time, so preparing it counts in the measured time.
template <typename In>
int rowsOf(SqlConnection &conn, const ProcedureContract<In> &procedure, const In &inputs)
{
    StoredProc sp(&conn, procedure.name());
    procedure.prepare(sp, inputs);
    sp.open();
    return sp.recordCount();
}

void stockAlarm(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    int rows = 0;
    for (auto _ : state)
        rows = rowsOf(*f.conn, StockCall::StockAlarm, {QStringLiteral("202603"), 3});
    // 5000 items below and 2500 above their limits make 7500 rows, one for each item though its
    // stock lies in two stores.
    if (rows != GoodsCount / 10 + GoodsCount / 20)
        state.SkipWithError("unexpected alarm rows");
    state.counters["rows"] = rows;
}

void receivablesAlarm(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    int rows = 0;
    for (auto _ : state)
        rows = rowsOf(*f.conn, StockCall::ReceivablesAlarm,
                      {QStringLiteral("2026-03-20"), QStringLiteral("2026-03-20"), QStringLiteral("202603")});
    // Each client owes 8 × 1500 − 2 × 1000 = 10 000: over 5000 for one in ten.
    if (rows != ClientCount / 10)
        state.SkipWithError("unexpected alarm rows");
    state.counters["rows"] = rows;
}

void registerFor(SqlEngine engine, const QString &suffix)
{
    const std::string s = suffix.toStdString();
    benchmark::RegisterBenchmark(("Alarms/stock50000Goods/" + s).c_str(), stockAlarm, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Alarms/receivables10000Clients/" + s).c_str(), receivablesAlarm, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before anything is set up, so that a restart loses no work.
    HugePages::restartIfWanted(argv);
    QCoreApplication app(argc, argv);
    registerFor(SqlEngine::SQLite, QStringLiteral("SQLite"));
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, QStringLiteral("PostgreSQL"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
