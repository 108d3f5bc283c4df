// The sales line, summary and gross-profit reports on large books: from
// the query to the filled grid with its footers, one day's sales and the
// whole month, on SQLite and, when NORVIK_PG holds libpq options, on
// PostgreSQL. The delivery rows of the ledger (half of NORVIK_SCALE_ROWS,
// default 1000000, over NORVIK_SCALE_GOODS items, default 50000) get their
// bills and lines.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "reports/ConditionPanel.h"
#include "reports/GrossProfitReports.h"
#include "reports/SalesLineReports.h"
#include "reports/SalesSummaryReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace {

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
                                       QStringLiteral("norvik_bench_sales_%1").arg(QCoreApplication::applicationPid()));
        ScaleBooks::create(params, goods, 10000, rows);
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        // One posted delivery of one line per delivery row of the ledger.
        conn.exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, ClientFlag, FLAGPOST) "
                                 "SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, 'C00001', 0, 1 FROM DETAILBILLFLOW WHERE BILLTYPE = 2"));
        conn.exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, "
                                 "UNITPRICE, DISC, TAXRATE, APRICE, DETAILBILLFLOWID) "
                                 "SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, 4200, 100, 13, 3900, DETAILBILLFLOWID "
                                 "FROM DETAILBILLFLOW WHERE BILLTYPE = 2"));
        conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET SALEAMT = ROUND(QTY * 4200, 2), TAXAMT = ROUND(QTY * 4746, 2) "
                                 "WHERE BILLTYPE = 2"));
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

using MakeForm = std::function<SalesReportBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, bool oneDay)
{
    Books &b = books(engine);
    std::unique_ptr<SalesReportBase> form(make());
    form->dates()->box()->setChecked(true);
    form->dates()->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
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
        {"SalesLines/", [] { return new TFormXSMXB; }},
        {"SalesLinesByGoods/", [] { return new TFormXSCKBILLMXB; }},
        {"SalesLinesByClient/", [] { return new TFormCLIENTXSCKMXB; }},
        {"SalesPerGoods/", [] { return new TFormXSCKBILLHZTJB; }},
        {"SalesPerClient/", [] { return new TFormCLIENTXSCKHZTJB; }},
        {"SalesPerDay/", [] { return new TFormXSCKDayBB; }},
        {"SalesPerMonth/", [] { return new TFormXSCKMonthBB; }},
        {"GrossProfitPerClient/", [] { return new TFormCLIENTXSCKMLR; }},
        {"GrossProfitPerBill/", [] { return new TFormXSCKBILLMLR; }},
        {"GrossProfitPerGoods/", [] { return new TFormXSCKBILLMLRHZB; }},
        {"GrossProfitLines/", [] { return new TFormGOODSXSCKMLRMXB; }},
    };
    for (const bool oneDay : {true, false})
        for (const auto &[name, make] : forms)
            benchmark::RegisterBenchmark((std::string(name) + (oneDay ? "oneDay/" : "month/") + s).c_str(), openReport,
                                         engine, make, oneDay)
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
