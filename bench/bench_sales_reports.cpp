// The sales line, summary and gross-profit reports on large books: from
// the query to the filled grid with its footers, one day's sales and the
// whole month, on SQLite and, when NORVIK_PG holds libpq options, on
// PostgreSQL. The delivery rows of the ledger (half of NORVIK_SCALE_ROWS,
// default 1000000, over NORVIK_SCALE_GOODS items, default 50000) get their
// bills and lines.
#include "SalesBooks.h"

#include "reports/ConditionPanel.h"
#include "reports/GrossProfitReports.h"
#include "reports/SalesLineReports.h"
#include "reports/SalesSummaryReports.h"

#include <QCheckBox>

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;
using ReportBench::salesBooks;

using MakeForm = std::function<SalesReportBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, bool oneDay)
{
    Books &b = salesBooks(engine);
    std::unique_ptr<SalesReportBase> form(make());
    form->dates()->box()->setChecked(true);
    form->dates()->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &s)
{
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
            ReportBench::add(std::string(name) + (oneDay ? "oneDay/" : "month/") + s, openReport,
                                         engine, make, oneDay);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
