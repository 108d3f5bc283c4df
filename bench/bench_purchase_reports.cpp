// The purchase line reports and summaries on large books: from the query
// to the filled grid with its footers, one day and the whole month, on
// SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL. The
// receipt rows of the ledger (half of NORVIK_SCALE_ROWS, default 1000000,
// over NORVIK_SCALE_GOODS items, default 50000) get their bills and lines;
// one in twenty becomes a purchase return.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "reports/ConditionPanel.h"
#include "reports/PurchaseLineReports.h"
#include "reports/PurchaseSummaryReports.h"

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
                                       QStringLiteral("norvik_bench_purchase_%1").arg(QCoreApplication::applicationPid()));
        ScaleBooks::create(params, goods, 10000, rows);
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET BILLTYPE = 7, INOUTFLAG = -1 "
                                 "WHERE BILLTYPE = 1 AND DETAILBILLFLOWID % 20 = 0"));
        conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET SALEAMT = ROUND(QTY * 3900, 2), TAXAMT = ROUND(QTY * 4407, 2) "
                                 "WHERE BILLTYPE IN (1, 7)"));
        // One posted bill of one line per receipt or return row, the
        // vendors taken in turn.
        const QString vendor = QStringLiteral("'V' || CAST(1000001 + DETAILBILLFLOWID % 5000 AS VARCHAR(20))");
        const struct
        {
            const char *master, *detail;
            int type;
        } kinds[] = {{"STORECGRKM", "STORECGRKD", 1}, {"STORECGTHM", "STORECGTHD", 7}};
        for (const auto &k : kinds) {
            const bool receipt = k.type == 1;
            conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, VendorFlag, EMPID, FLAGPOST, "
                                     "SUMAMT%2) SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, %3, 0, 'E1', 1, TAXAMT%4 "
                                     "FROM DETAILBILLFLOW WHERE BILLTYPE = %5")
                          .arg(QLatin1String(k.master), receipt ? QStringLiteral(", VendorHKSum") : QString(), vendor,
                               receipt ? QStringLiteral(", TAXAMT") : QString())
                          .arg(k.type));
            conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, "
                                     "UNITPRICE, DISC, TAXRATE, APRICE, DETAILBILLFLOWID) "
                                     "SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, 3900, 100, 13, 3900, "
                                     "DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLTYPE = %2")
                          .arg(QLatin1String(k.detail))
                          .arg(k.type));
        }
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

using MakeForm = std::function<PurchaseReportBase *()>;

enum class Span { OneDay, Month, OneVendorMonth };

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    Books &b = books(engine);
    std::unique_ptr<PurchaseReportBase> form(make());
    form->dates()->box()->setChecked(true);
    const bool oneDay = span == Span::OneDay;
    form->dates()->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
    if (span == Span::OneVendorMonth) {
        form->vendor()->box()->setChecked(true);
        // A vendor the receipt rows of the books reach (even ledger rows).
        form->vendor()->setKey(QStringLiteral("V1000043"));
    }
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
        {"PurchaseLines/", [] { return new TFormCGMXB; }},
        {"PurchaseLinesByGoods/", [] { return new TFormStoreDoubleMXB; }},
        {"VendorSupplyLines/", [] { return new TFormVENDORCGRKMXB; }},
        {"PurchasePerGoods/", [] { return new TFormStoreDoubleHZTJB; }},
        {"PurchasePerVendor/", [] { return new TFormVENDORCGRKHZTJB; }},
    };
    const std::pair<Span, const char *> spans[] = {
        {Span::OneDay, "oneDay/"}, {Span::OneVendorMonth, "oneVendorMonth/"}, {Span::Month, "month/"}};
    for (const auto &[span, spanName] : spans)
        for (const auto &[name, make] : forms)
            benchmark::RegisterBenchmark((std::string(name) + spanName + s).c_str(), openReport, engine, make, span)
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
