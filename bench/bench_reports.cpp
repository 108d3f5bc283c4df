// The current-stock reports on large books: from the query to the filled
// grid with its footers, on SQLite and, when NORVIK_PG holds libpq options,
// on PostgreSQL. NORVIK_SCALE_GOODS (default 50000 items) and
// NORVIK_SCALE_ROWS (default 1000000 ledger rows) set the size.
#include "ReportBooks.h"

#include "reports/UFormSTORELEDGER.h"
#include "reports/UFormSTORELEDGER_QTY.h"
#include "reports/UFormSTORELEDGER_XIAN.h"

namespace {

using ReportBench::Books;

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "reports");
}

using MakeForm = std::function<TFormStockLedgerBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make)
{
    Books &b = books(engine);
    std::unique_ptr<TFormStockLedgerBase> form(make());
    ReportBench::timeQuery(state, *form);
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &suffix)
{
    const std::pair<const char *, MakeForm> forms[] = {
        {"Report/currentStockValued/", [] { return new TFormSTORELEDGER; }},
        {"Report/currentStockQuantities/", [] { return new TFormSTORELEDGER_QTY; }},
        {"Report/currentStockFifo/", [] { return new TFormSTORELEDGER_XIAN; }},
    };
    for (const auto &[name, make] : forms)
        ReportBench::add(name + suffix, openReport, engine, make);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
