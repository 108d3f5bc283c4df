// The stock movement, stock-by-store and warehouse-document reports on
// large books: from the query to the filled grid with its footers, on
// SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL. The
// ledger's receipts and issues (NORVIK_SCALE_ROWS, default 1000000, over
// NORVIK_SCALE_GOODS items, default 50000) become posted other stock-in
// and stock-out bills of one line each; every item has a transfer line and
// a count line besides.
#include "ReportBooks.h"

#include "platform/ProcedureHost.h"
#include "reports/ConditionPanel.h"
#include "reports/StockMovementReport.h"
#include "reports/UFormSTORELEDGER.h"
#include "reports/UFormSTORELEDGER_QTY.h"
#include "reports/UFormSTORELEDGER_XIAN.h"
#include "reports/WarehouseBillReports.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <string_view>
#include <memory>

namespace {

using ReportBench::Books;

void fill(SqlConnection &conn, const Books &)
{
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
}

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "stock_reports", fill);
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

// The item of a form of one item: of issues on the stock-out forms, of
// receipts on the others (counts and transfers have every item).
void setCode(TextFilter *code, Span span, bool issues = false)
{
    if (span != Span::OneItemMonth)
        return;
    code->box()->setChecked(true);
    code->edit()->setText(issues ? ScaleBooks::IssuedItem : ScaleBooks::ReceivedItem);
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
        setCode(f->goodsCode(), span, f->kind() == TFormWarehouseReportBase::Kind::StockOut);
        return f;
    };
}

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(make(span));
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    ReportBench::shoot(*form, form->definition().formName
                                  + QLatin1String(span == Span::OneDay ? "-day" : span == Span::Month ? "-month" : "-item"));
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void procedureAlone(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    // The books first: the form reads its lists when made.
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(make(span));
    if (ReportBench::callProcedure(state, *b.data, form->definition()) == 0)
        state.SkipWithError("the procedure gave no row");
}

void registerFor(SqlEngine engine, const std::string &s)
{
    const struct
    {
        const char *name;
        MakeForm make;
        std::initializer_list<Span> spans;
    } procedures[] = {
        // The current stock has no range: one run each.
        {"Procedure/currentStockValued/", [](Span) { return new TFormSTORELEDGER; }, {Span::OneItemMonth}},
        {"Procedure/currentStockQuantities/", [](Span) { return new TFormSTORELEDGER_QTY; }, {Span::OneItemMonth}},
        {"Procedure/currentStockFifo/", [](Span) { return new TFormSTORELEDGER_XIAN; }, {Span::OneItemMonth}},
        {"Procedure/movementDetail/", movement<TFormSTOREMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"Procedure/movementSummary/", movement<TFormSTOREHZB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
    };
    for (const auto &f : procedures)
        for (const Span span : f.spans) {
            const bool dated = std::string_view(f.name).find("currentStock") == std::string_view::npos;
            const char *range = !dated ? "" : span == Span::OneDay ? "oneDay/" : span == Span::Month ? "month/" : "oneItemMonth/";
            ReportBench::add(std::string(f.name) + range + s, procedureAlone, engine, f.make, span);
        }

    const struct
    {
        const char *name;
        MakeForm make;
        std::initializer_list<Span> spans;
    } forms[] = {
        {"StockByStore/", [](Span) { return new TFormGOODS_STOREMXB; }, {Span::Month}},
        {"MovementDetail/", movement<TFormSTOREMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"MovementSummary/", movement<TFormSTOREHZB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"StockInLines/", warehouse<TFormRKMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"StockOutLines/", warehouse<TFormCKMXB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        // The counts and transfers of the books are all of one day.
        {"CountLines/", warehouse<TFormPDMXB>(), {Span::OneItemMonth, Span::Month}},
        {"TransferLines/", warehouse<TFormDBMXB>(), {Span::OneItemMonth, Span::Month}},
        {"StockInTotals/", warehouse<TFormRKHZTJB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"StockOutTotals/", warehouse<TFormCKHZTJB>(), {Span::OneItemMonth, Span::OneDay, Span::Month}},
        {"CountTotals/", warehouse<TFormPDHZTJB>(), {Span::OneItemMonth, Span::Month}},
        {"TransferTotals/", warehouse<TFormDBHZTJB>(), {Span::OneItemMonth, Span::Month}},
    };
    for (const auto &f : forms)
        for (const Span span : f.spans) {
            const char *range = span == Span::OneDay ? "oneDay/" : span == Span::Month ? "month/" : "oneItemMonth/";
            ReportBench::add(std::string(f.name) + range + s, openReport, engine, f.make, span);
        }
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
