// The receivables summary and the ledger of one client on large books: from
// the query to the filled grid with its footers, on SQLite and, when
// NORVIK_PG holds libpq options, on PostgreSQL. NORVIK_SCALE_PARTNERS
// clients (default 10000) share NORVIK_SCALE_ROWS rows of the client
// ledger (default 1000000) over February and March 2026; the summary asks
// for March, so every row is read for the opening or the range.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "platform/StoredProc.h"
#include "reports/ConditionPanel.h"
#include "reports/PartyBalanceReports.h"
#include "reports/PartyLedgerReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

struct Books
{
    QTemporaryDir dir;
    ConnectionParams params;
    std::unique_ptr<TDMSystem> system;
    std::unique_ptr<TDmData> data;
    int clients = ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000);
    int rows = ScaleBooks::envCount("NORVIK_SCALE_ROWS", 1000000);

    explicit Books(SqlEngine engine)
    {
        params = ScaleBooks::paramsFor(engine, dir.path(),
                                       QStringLiteral("norvik_bench_party_%1").arg(QCoreApplication::applicationPid()));
        // Twice the partners: half of them are clients.
        ScaleBooks::create(params, 10, 2 * clients, 0);
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        // Every client has rows in both months.
        const QString month = QStringLiteral("CAST(2 + (I / %1) % 2 AS VARCHAR(1))").arg(clients);
        QString day = QStringLiteral("'2026-0' || %1 || '-' || CAST(10 + (I / 7) % 19 AS VARCHAR(2))").arg(month);
        if (conn.isPostgres())
            day = QStringLiteral("CAST(%1 AS DATE)").arg(day);
        // Deliveries raise, receipts (every third row) settle.
        conn.exec(QStringLiteral("INSERT INTO CLIENTBILLFLOW (ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, CLIENTID, "
                                 "ClientFlag, INAMOUNT, OUTAMOUNT) "
                                 "SELECT I, '20260' || %1, %2, %3, %3, CASE WHEN I % 3 = 0 THEN 4 ELSE 2 END, %4, 0, "
                                 "CASE WHEN I % 3 = 0 THEN 0 ELSE 100.25 + I % 500 END, "
                                 "CASE WHEN I % 3 = 0 THEN 150.5 ELSE 0 END FROM %5 AS n")
                      .arg(month, day, ScaleBooks::code("P", QStringLiteral("I"), 8),
                           ScaleBooks::code("C", QStringLiteral("1 + I % %1").arg(clients), 6), ScaleBooks::numbers(rows)));
        conn.commit();
        if (conn.isPostgres())
            conn.exec(QStringLiteral("ANALYZE"));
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

std::map<SqlEngine, std::unique_ptr<Books>> g_books;

Books &books(SqlEngine engine)
{
    auto &b = g_books[engine];
    if (!b)
        b = std::make_unique<Books>(engine);
    return *b;
}

template <typename Form>
void run(benchmark::State &state, Books &b, Form &form)
{
    form.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    form.resize(1200, 700);
    form.show();
    QApplication::processEvents();
    int shown = 0;
    for (auto _ : state) {
        form.query();
        QApplication::processEvents();
        shown = form.dataSet()->recordCount();
    }
    if (shown == 0)
        state.SkipWithError("the report showed no row");
    state.counters["rows"] = shown;
    state.counters["partners"] = b.clients;
    state.counters["ledger rows"] = b.rows;
}

void summary(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    TFormCLIENTYYYYMMDD form;
    run(state, b, form);
}

void ledger(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    TFormCLIENTINOUTMXBREP form;
    form.partyFilter()->setKey(QStringLiteral("C1000042"));
    run(state, b, form);
}

// The procedure alone: what the database and the server side take.
void procedure(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    int shown = 0;
    for (auto _ : state) {
        StoredProc proc(b.data->cntRemote, QStringLiteral("CLIENTYYYYMMDD"));
        for (const char *value : {"2026-03-01", "2026-03-31", "202603", "GGGG", "GGGG", "GGGG"})
            proc.addParam(QString(), ParamDirection::Input, QMetaType::QString, 20, QString::fromLatin1(value));
        proc.addParam(QString(), ParamDirection::Input, QMetaType::Int, 0, 0);
        proc.open();
        shown = proc.recordCount();
    }
    state.counters["rows"] = shown;
}

void registerFor(SqlEngine engine, const std::string &suffix)
{
    benchmark::RegisterBenchmark(("ReceivablesProcedure/month/" + suffix).c_str(), procedure, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(ScaleBooks::envCount("NORVIK_BENCH_ITERATIONS", 3));
    const int iterations = ScaleBooks::envCount("NORVIK_BENCH_ITERATIONS", 3);
    benchmark::RegisterBenchmark(("ReceivablesSummary/month/" + suffix).c_str(), summary, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
    benchmark::RegisterBenchmark(("ClientLedger/month/" + suffix).c_str(), ledger, engine)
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
    registerFor(SqlEngine::SQLite, "SQLite");
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, "PostgreSQL");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_books.clear();
    return 0;
}
