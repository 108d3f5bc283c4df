// Opening a large dataset and sending a large batch, on SQLite and, when
// NORVIK_PG holds libpq options, on PostgreSQL.
#include "platform/DataSet.h"
#include "platform/HugePages.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// Every value bound in the fixture and every IDs range below hangs on this count; applyPending
// needs it above 34993, the highest record number it edits.
constexpr int OpenRows = 100000;
constexpr int PendingRows = 10000;

// A scratch database of its own with a table of OpenRows rows.
struct Fixture
{
    // Holds the SQLite file; on PostgreSQL only the database name built in the constructor counts.
    QTemporaryDir dir;
    ConnectionParams params;
    std::unique_ptr<SqlConnection> conn;

    explicit Fixture(SqlEngine engine)
    {
        // The process id keeps two runs at the same time on databases of their own.
        const QString name = QStringLiteral("norvik_bench_dataset_%1").arg(QCoreApplication::applicationPid());
        params = engine == SqlEngine::SQLite
            ? ConnectionParams::sqlite(dir.filePath(name + QStringLiteral(".db")))
            : ConnectionParams::postgres(qEnvironmentVariable("NORVIK_PG"), name);
        // A database left under this name would already hold table S, so it goes before the new
        // one is made.
        SqlConnection::dropDatabase(params);
        SqlConnection::createDatabase(params);
        conn = std::make_unique<SqlConnection>(params);
        conn->open();
        conn->exec(QStringLiteral("CREATE TABLE S (ID INTEGER PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(40), "
                                  "QTY NUMERIC(18,4), PRICE NUMERIC(18,4), D DATE)"));
        // One transaction for all the inserts, as a commit for each row would make the setup far
        // slower.
        conn->beginTransaction();
        QSqlQuery insert = conn->prepare(QStringLiteral("INSERT INTO S VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < OpenRows; ++i) {
            insert.bindValue(0, i);
            // A different code for each row: the grouped sum in sumRows therefore gives 100000
            // groups of one row.
            insert.bindValue(1, QStringLiteral("C%1").arg(i));
            insert.bindValue(2, QStringLiteral("steel item %1").arg(i));
            // The remainder is taken first: quantities run from 0 to 96 * 1.25 = 120, prices from
            // 0 to 12 * 100.5 = 1206.
            insert.bindValue(3, i % 97 * 1.25);
            insert.bindValue(4, i % 13 * 100.5);
            insert.bindValue(5, QStringLiteral("2016-03-05"));
            conn->execPrepared(insert);
        }
        conn->commit();
    }
    ~Fixture()
    {
        // The connection closes before the drop: PostgreSQL refuses to drop a database that still
        // has sessions.
        conn.reset();
        SqlConnection::dropDatabase(params);
    }

    // The data set works on the fixture's connection by plain pointer, so it must go before the
    // fixture does.
    std::unique_ptr<DataSet> dataSet() const
    {
        auto ds = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM S ORDER BY ID"));
        ds->setUpdateTable(QStringLiteral("S"), {QStringLiteral("ID")});
        // Posted changes wait in the data set until applyUpdates, which lets applyPending prepare
        // them outside the timed part.
        ds->setWriteMode(WriteMode::Cached);
        return ds;
    }
};

void openRows(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        // Made anew each time, so every iteration reads the table from the start; its making and
        // release are timed too.
        auto ds = f.dataSet();
        ds->open();
        benchmark::DoNotOptimize(ds->recordCount());
    }
    state.SetItemsProcessed(state.iterations() * OpenRows);
}

// Half updates of one column, half inserts, sent in one transaction that is
// rolled back so every iteration starts from the same table.
void applyPending(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        state.PauseTiming();
        auto ds = f.dataSet();
        ds->open();
        for (int i = 0; i < PendingRows / 2; ++i) {
            // Steps of 7 spread the edits over separate rows, from 0 to 4999 * 7 = 34993.
            ds->setRecNo(i * 7);
            ds->edit();
            ds->setFieldValue(QStringLiteral("QTY"), i + 0.5);
            ds->post();
        }
        for (int i = 0; i < PendingRows / 2; ++i) {
            ds->append();
            // New keys run from 100000 to 104999, clear of the table's 0 to 99999.
            ds->setFieldValue(QStringLiteral("ID"), OpenRows + i);
            ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("N%1").arg(i));
            ds->post();
        }
        // Only the start of the transaction and the sending are timed, neither the edits above nor
        // the rollback.
        state.ResumeTiming();
        f.conn->beginTransaction();
        ds->applyUpdates();
        state.PauseTiming();
        f.conn->rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * PendingRows);
}

// Sums taken in SQL over every row: plain columns, a product, and by group.
void sumRows(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    for (auto _ : state) {
        QSqlQuery q = f.conn->exec(QStringLiteral("SELECT SUM(QTY), SUM(PRICE), SUM(QTY * PRICE) FROM S"));
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        // Frees the first result before the next statement runs on the same connection.
        q.finish();
        QSqlQuery g = f.conn->exec(QStringLiteral("SELECT CODE, SUM(QTY) FROM S GROUP BY CODE"));
        int groups = 0;
        // Walking to the end makes the database deliver every group, not just the first.
        while (g.next())
            ++groups;
        benchmark::DoNotOptimize(groups);
    }
    // Four sums over each row, three plain and one grouped: 400000 items an iteration.
    state.SetItemsProcessed(state.iterations() * OpenRows * 4);
}

} // namespace

int main(int argc, char **argv)
{
    HugePages::restartIfWanted(argv);
    // Qt's SQL drivers are plugins and need the application object, so it exists before any
    // benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("DataSet/open100k/SQLite", openRows, SqlEngine::SQLite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DataSet/applyUpdates10k/SQLite", applyPending, SqlEngine::SQLite)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DataSet/sum100k/SQLite", sumRows, SqlEngine::SQLite)
        ->Unit(benchmark::kMillisecond);
    // A value of blanks alone counts as unset, and only SQLite is measured.
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty()) {
        benchmark::RegisterBenchmark("DataSet/sum100k/PostgreSQL", sumRows, SqlEngine::PostgreSQL)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DataSet/open100k/PostgreSQL", openRows, SqlEngine::PostgreSQL)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DataSet/applyUpdates10k/PostgreSQL", applyPending, SqlEngine::PostgreSQL)
            ->Unit(benchmark::kMillisecond);
    }
    // Takes the benchmark library's own options from the command line, such as a name filter,
    // before the run applies them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
