// The order execution reports and the invoice lists on large books: from
// the query to the filled grid with its footers, one day and the whole
// month, as the forms open (open lines of running orders, every bill), on
// SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL.
//
// The ledger has NORVIK_SCALE_ROWS rows (default 1000000) over
// NORVIK_SCALE_GOODS items (default 50000), half receipts, half
// deliveries. Every receipt and delivery row is a posted bill wanting an
// invoice, a third of them invoiced. Every fifth row of each kind has an
// order line it was drawn on: of these, eight in ten are executed in full,
// one partly and one is terminated.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "reports/ConditionPanel.h"
#include "reports/InvoiceStatusReports.h"
#include "reports/OrderExecutionReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace {

// Bills and order lines for one side of the ledger (BILLTYPE 1 or 2).
void addSide(SqlConnection &conn, bool sales)
{
    const int type = sales ? 2 : 1;
    const QString bills = sales ? QStringLiteral("STOREXSCKM") : QStringLiteral("STORECGRKM");
    const QString lines = sales ? QStringLiteral("STOREXSCKD") : QStringLiteral("STORECGRKD");
    const QString party = sales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
    const QString partyKey = sales ? QStringLiteral("'C' || CAST(1000001 + DETAILBILLFLOWID % 5000 AS VARCHAR(20))")
                                   : QStringLiteral("'V' || CAST(1000001 + DETAILBILLFLOWID % 5000 AS VARCHAR(20))");
    const QString orders = sales ? QStringLiteral("STOREXSDDM") : QStringLiteral("STORECGDDM");
    const QString orderLines = sales ? QStringLiteral("STOREXSDDD") : QStringLiteral("STORECGDDD");
    // Amount with tax of q tonnes at 4200 and 13 %.
    conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, FLAGPOST, YaoPiaoFlag, SUMAMT, FaPiaoAMT, "
                             "STATUS, INVOICEFLAG, INVOICECODE, INVOICEDATE) "
                             "SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, %3, 1, 1, ROUND(QTY * 4746, 2), "
                             "CASE WHEN DETAILBILLFLOWID % 3 = 0 THEN ROUND(QTY * 4746, 2) ELSE 0 END, "
                             "CASE WHEN DETAILBILLFLOWID % 3 = 0 THEN 1 ELSE 0 END, 3, "
                             "CASE WHEN DETAILBILLFLOWID % 3 = 0 THEN 'FP' || BILLCODE END, "
                             "CASE WHEN DETAILBILLFLOWID % 3 = 0 THEN BILLDATE END "
                             "FROM DETAILBILLFLOW WHERE BILLTYPE = %4")
                  .arg(bills, party, partyKey)
                  .arg(type));
    conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE, DISC, "
                             "TAXRATE, DETAILBILLFLOWID) "
                             "SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, 4200, 100, 13, DETAILBILLFLOWID "
                             "FROM DETAILBILLFLOW WHERE BILLTYPE = %2")
                  .arg(lines)
                  .arg(type));
    // An order line for every fifth row, dated as its bill; by (row / 10) % 10: 0
    // terminated after half, 1 half executed, the rest executed in full.
    const QString picked = QStringLiteral("FROM DETAILBILLFLOW WHERE BILLTYPE = %1 AND (DETAILBILLFLOWID / 2) % 5 = 0").arg(type);
    conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, FLAGPOST, SFLAG) "
                             "SELECT 'O' || BILLID, 'O' || BILLCODE, BILLDATE, YYYYMM, %3, 1, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 = 0 THEN 1 ELSE 0 END %4")
                  .arg(orders, party, partyKey, picked));
    conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE, "
                             "DISC, TAXRATE, WCunitqty, WCquantity, WCTAXAMT, zzunitqty, zzquantity) "
                             "SELECT 'O' || ITEMNO, 'O' || BILLID, STOREID, GOODSID, 2 * MQTY, 2 * QTY, 1, 4200, 100, 13, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 IN (0, 1) THEN MQTY ELSE 2 * MQTY END, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 IN (0, 1) THEN QTY ELSE 2 * QTY END, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 IN (0, 1) THEN ROUND(QTY * 4746, 2) "
                             "ELSE ROUND(2 * QTY * 4746, 2) END, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 = 0 THEN MQTY ELSE 0 END, "
                             "CASE WHEN (DETAILBILLFLOWID / 10) % 10 = 0 THEN QTY ELSE 0 END %2")
                  .arg(orderLines, picked));
}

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
                                       QStringLiteral("norvik_bench_orders_%1").arg(QCoreApplication::applicationPid()));
        ScaleBooks::create(params, goods, 10000, rows);
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        addSide(conn, true);
        addSide(conn, false);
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

using MakeForm = std::function<TFormReportBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, bool oneDay)
{
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(make());
    DateRangeFilter *dates = nullptr;
    if (auto *orders = qobject_cast<OrderExecutionReport *>(form.get()))
        dates = orders->dates();
    else if (auto *invoices = qobject_cast<InvoiceStatusReport *>(form.get()))
        dates = invoices->dates();
    dates->box()->setChecked(true);
    // Orders are dated as the bills drawn on them: 10 to 28 March.
    dates->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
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
        {"SalesOrdersByClient/", [] { return new TFormCLIENTXSDDMXB; }},
        {"SalesOrdersByGoods/", [] { return new TFormGOODSXSDDMXB; }},
        {"PurchaseOrdersByVendor/", [] { return new TFormVENDORCGDDMXB; }},
        {"PurchaseOrdersByGoods/", [] { return new TFormGOODSCGDDMXB; }},
        {"SalesInvoices/", [] { return new TFormXSFaPiaoTJB; }},
        {"PurchaseInvoices/", [] { return new TFormCGFaPiaoTJB; }},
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
