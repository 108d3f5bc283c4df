// The stock movement, stock-by-store and warehouse-document reports on
// large books: from the query to the filled grid with its footers, on
// SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL. The
// ledger's receipts and issues (NORVIK_SCALE_ROWS, default 1000000, over
// NORVIK_SCALE_GOODS items, default 50000) become posted other stock-in
// and stock-out bills of one line each; every item has a transfer line and
// a count line besides.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Procedures.h"
#include "platform/DataSet.h"
#include "reports/ConditionPanel.h"
#include "reports/StockMovementReport.h"
#include "reports/WarehouseBillReports.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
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
                                       QStringLiteral("norvik_bench_stock_reports_%1").arg(QCoreApplication::applicationPid()));
        ScaleBooks::create(params, goods, 10000, rows);
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET BILLTYPE = 9 WHERE BILLTYPE = 1"));
        conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET BILLTYPE = 10 WHERE BILLTYPE = 2"));
        for (const auto &[master, type, price] : {std::tuple{"STOREQTRKM", 9, "APRICE"}, std::tuple{"STOREQTCKM", 10, "4200"}}) {
            const QString m = QLatin1String(master);
            const QString d = m.chopped(1) + QLatin1Char('D');
            conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, EMPID, BUMENID, FLAGPOST) "
                                     "SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, 'T1', 'E1', 'D1', 1 FROM DETAILBILLFLOW "
                                     "WHERE BILLTYPE = %2")
                          .arg(m)
                          .arg(type));
            conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, "
                                     "UNITPRICE, DETAILBILLFLOWID) SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, "
                                     "%2, DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLTYPE = %3")
                          .arg(d, QLatin1String(price))
                          .arg(type));
        }
        // One transfer and one count line per item, a bill for each.
        const QString date = conn.isPostgres() ? QStringLiteral("CAST('2026-03-15' AS DATE)") : QStringLiteral("'2026-03-15'");
        for (const char *master : {"STORECKDBM", "STORECKPDM"}) {
            const QString m = QLatin1String(master);
            conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, EMPID, FLAGPOST) "
                                     "SELECT 'W' || GOODSID, 'W' || GOODSID, %2, '202603', 'S1', 'S2', 'E1', 1 FROM GOODS")
                          .arg(m, date));
            conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, "
                                     "UNITPRICE, PRICE) SELECT 'W' || GOODSID, 'W' || GOODSID, 'S1', GOODSID, 39, 99.5, 1, "
                                     "40, 100 FROM GOODS")
                          .arg(m.chopped(1) + QLatin1Char('D')));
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

// The range asked for: one day of the month, the whole month, or the whole
// month of one item.
enum class Span { OneDay, Month, OneItemMonth };

using MakeForm = std::function<TFormReportBase *(Span)>;

void setDates(DateRangeFilter *dates, Span span)
{
    if (QCheckBox *box = dates->box())
        box->setChecked(true);
    dates->setRange(QDate(2026, 3, span == Span::OneDay ? 12 : 1), QDate(2026, 3, span == Span::OneDay ? 12 : 31));
}

void setCode(TextFilter *code, Span span)
{
    if (span != Span::OneItemMonth)
        return;
    code->box()->setChecked(true);
    code->edit()->setText(QStringLiteral("G1004242"));
}

template <typename Form>
MakeForm movement()
{
    return [](Span span) {
        auto *f = new Form;
        setDates(f->dates(), span);
        setCode(f->codeFilter(), span);
        return f;
    };
}

template <typename Form>
MakeForm warehouse()
{
    return [](Span span) {
        auto *f = new Form;
        setDates(f->dates(), span);
        setCode(f->goodsCode(), span);
        return f;
    };
}

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(make(span));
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
    const struct
    {
        const char *name;
        MakeForm make;
        std::initializer_list<Span> spans;
    } forms[] = {
        {"StockByStore/", [](Span) { return new TFormGOODS_STOREMXB; }, {Span::Month}},
        {"MovementDetail/", movement<TFormSTOREMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"MovementSummary/", movement<TFormSTOREHZB>(), {Span::OneDay, Span::Month}},
        {"StockInLines/", warehouse<TFormRKMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"StockOutLines/", warehouse<TFormCKMXB>(), {Span::OneDay, Span::Month}},
        {"CountLines/", warehouse<TFormPDMXB>(), {Span::Month}},
        {"TransferLines/", warehouse<TFormDBMXB>(), {Span::Month}},
        {"StockInTotals/", warehouse<TFormRKHZTJB>(), {Span::OneDay, Span::Month}},
        {"StockOutTotals/", warehouse<TFormCKHZTJB>(), {Span::OneDay, Span::Month}},
        {"CountTotals/", warehouse<TFormPDHZTJB>(), {Span::Month}},
        {"TransferTotals/", warehouse<TFormDBHZTJB>(), {Span::Month}},
    };
    for (const auto &f : forms)
        for (const Span span : f.spans) {
            const char *range = span == Span::OneDay ? "oneDay/" : span == Span::Month ? "month/" : "oneItemMonth/";
            benchmark::RegisterBenchmark((std::string(f.name) + range + s).c_str(), openReport, engine, f.make, span)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(iterations);
        }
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
