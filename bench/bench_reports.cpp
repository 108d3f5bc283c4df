// The current-stock reports on large books: from the query to the filled
// grid with its footers, on SQLite and, when NORVIK_PG holds libpq options,
// on PostgreSQL. NORVIK_SCALE_GOODS (default 50000 items) and
// NORVIK_SCALE_ROWS (default 1000000 ledger rows) set the size.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "reports/UFormSTORELEDGER.h"
#include "reports/UFormSTORELEDGER_QTY.h"
#include "reports/UFormSTORELEDGER_XIAN.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace {

// Books of one engine, made once and logged into.
struct Books
{
    QTemporaryDir dir;
    ConnectionParams params;
    std::unique_ptr<TDMSystem> system;
    std::unique_ptr<TDmData> data;
    int goods = ScaleBooks::envCount("NORVIK_SCALE_GOODS", 50000);
    int rows = ScaleBooks::envCount("NORVIK_SCALE_ROWS", 1000000);

    explicit Books(SqlEngine engine)
    {
        params = ScaleBooks::paramsFor(engine, dir.path(),
                                       QStringLiteral("norvik_bench_reports_%1").arg(QCoreApplication::applicationPid()));
        ScaleBooks::create(params, goods, 10000, rows);
        system = std::make_unique<TDMSystem>();
        data = std::make_unique<TDmData>();
        data->ZembricADOSecurity1.LinkStr = params.toLinkString();
        data->ConnectDatabase();
        SystemInfo.CurYYYYMM = QStringLiteral("202603");
    }
    ~Books()
    {
        data.reset();
        system.reset();
        SqlConnection::dropDatabase(params);
    }
};

// Dropped before the application object goes.
std::map<SqlEngine, std::unique_ptr<Books>> g_books;

Books &books(SqlEngine engine)
{
    auto &b = g_books[engine];
    if (!b)
        b = std::make_unique<Books>(engine);
    return *b;
}

using MakeForm = std::function<TFormStockLedgerBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make)
{
    Books &b = books(engine);
    std::unique_ptr<TFormStockLedgerBase> form(make());
    form->resize(1200, 700);
    form->show();
    QApplication::processEvents();
    int shown = 0;
    for (auto _ : state) {
        form->query();
        QApplication::processEvents();
        shown = form->dataSet()->recordCount();
    }
    if (shown == 0)
        state.SkipWithError("the report showed no row");
    state.counters["rows"] = shown;
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const QString &suffix)
{
    const std::string s = suffix.toStdString();
    const int iterations = ScaleBooks::envCount("NORVIK_BENCH_ITERATIONS", 3);
    const std::pair<const char *, MakeForm> forms[] = {
        {"Report/currentStockValued/", [] { return new TFormSTORELEDGER; }},
        {"Report/currentStockQuantities/", [] { return new TFormSTORELEDGER_QTY; }},
        {"Report/currentStockFifo/", [] { return new TFormSTORELEDGER_XIAN; }},
    };
    for (const auto &[name, make] : forms)
        benchmark::RegisterBenchmark((name + s).c_str(), openReport, engine, make)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installProcedures();
    registerFor(SqlEngine::SQLite, QStringLiteral("SQLite"));
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, QStringLiteral("PostgreSQL"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_books.clear();
    return 0;
}
