// The sales line, summary and gross-profit reports on large books: from
// the query to the filled grid with its footers, one day's sales, the
// whole month and the month of one client or item, on SQLite and, when NORVIK_PG holds libpq options, on
// PostgreSQL. The delivery rows of the ledger (half of NORVIK_SCALE_ROWS,
// default 1000000, over NORVIK_SCALE_GOODS items, default 50000) get their
// bills and lines.
#include "SalesBooks.h"

#include "reports/ConditionPanel.h"
#include "reports/GrossProfitReports.h"
#include "reports/SalesLineReports.h"
#include "reports/SalesSummaryReports.h"

#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;
using ReportBench::salesBooks;

using MakeForm = std::function<SalesReportBase *()>;

enum class Span { OneDay, Month, OneClientMonth, OneGoodsMonth };

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    Books &b = salesBooks(engine);
    std::unique_ptr<SalesReportBase> form(make());
    form->dates()->box()->setChecked(true);
    const bool oneDay = span == Span::OneDay;
    form->dates()->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
    if (span == Span::OneClientMonth) {
        form->client()->box()->setChecked(true);
        form->client()->setKey(ReportBench::SalesClient);
    } else if (span == Span::OneGoodsMonth) {
        form->goodsCode()->box()->setChecked(true);
        form->goodsCode()->edit()->setText(ScaleBooks::IssuedItem);
    }
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &s)
{
    // The form and whether it filters by an item's code.
    const std::tuple<const char *, MakeForm, bool> forms[] = {
        {"SalesLines/", [] { return new TFormXSMXB; }, true},
        {"SalesLinesByGoods/", [] { return new TFormXSCKBILLMXB; }, true},
        {"SalesLinesByClient/", [] { return new TFormCLIENTXSCKMXB; }, true},
        {"SalesPerGoods/", [] { return new TFormXSCKBILLHZTJB; }, true},
        {"SalesPerClient/", [] { return new TFormCLIENTXSCKHZTJB; }, false},
        {"SalesPerDay/", [] { return new TFormXSCKDayBB; }, false},
        {"SalesPerMonth/", [] { return new TFormXSCKMonthBB; }, false},
        {"GrossProfitPerClient/", [] { return new TFormCLIENTXSCKMLR; }, false},
        {"GrossProfitPerBill/", [] { return new TFormXSCKBILLMLR; }, false},
        {"GrossProfitPerGoods/", [] { return new TFormXSCKBILLMLRHZB; }, true},
        {"GrossProfitLines/", [] { return new TFormGOODSXSCKMLRMXB; }, false},
    };
    const std::pair<Span, const char *> spans[] = {{Span::OneDay, "oneDay/"},
                                                   {Span::Month, "month/"},
                                                   {Span::OneClientMonth, "oneClientMonth/"},
                                                   {Span::OneGoodsMonth, "oneGoodsMonth/"}};
    for (const auto &[span, spanName] : spans)
        for (const auto &[name, make, byGoods] : forms)
            if (span != Span::OneGoodsMonth || byGoods)
                ReportBench::add(std::string(name) + spanName + s, openReport, engine, make, span);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
