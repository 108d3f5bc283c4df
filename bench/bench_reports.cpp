// The current-stock reports on large books: from the query to the filled
// grid with its footers, on SQLite and, when NORVIK_PG holds libpq options,
// on PostgreSQL, of every item and of one. NORVIK_SCALE_GOODS (default 50000 items) and
// NORVIK_SCALE_ROWS (default 1000000 ledger rows) set the size. The
// "procedure" runs time the form's procedure alone (with the valued form's
// cost-price list), the rest of a query is the fill.
#include "ReportBooks.h"

#include "platform/DataGrid.h"
#include "platform/ProcedureHost.h"

#include "reports/ConditionPanel.h"
#include "reports/UFormSTORELEDGER.h"
#include "reports/UFormSTORELEDGER_QTY.h"
#include "reports/UFormSTORELEDGER_XIAN.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using ReportBench::Books;

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "reports");
}

using MakeForm = std::function<TFormStockLedgerBase *()>;

void openReport(benchmark::State &state, SqlEngine engine, MakeForm make, bool oneItem)
{
    Books &b = books(engine);
    std::unique_ptr<TFormStockLedgerBase> form(make());
    if (oneItem) {
        form->codeFilter()->box()->setChecked(true);
        form->codeFilter()->edit()->setText(ScaleBooks::ReceivedItem);
    }
    ReportBench::timeQuery(state, *form);
    if (oneItem)
        return;
    // The costs and their footers stand on the right: a picture of each end.
    const QString shot = form->definition().formName + (engine == SqlEngine::SQLite ? QStringLiteral("-sqlite")
                                                                                     : QStringLiteral("-pg"));
    ReportBench::shoot(*form, shot);
    QScrollBar *across = form->grid()->view()->horizontalScrollBar();
    across->setValue(across->maximum());
    ReportBench::shoot(*form, shot + QStringLiteral("-right"));
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void procedureAlone(benchmark::State &state, SqlEngine engine, MakeForm make)
{
    // The books first: the form reads its lists when made.
    Books &b = books(engine);
    std::unique_ptr<TFormStockLedgerBase> form(make());
    ReportBench::callProcedure(state, *b.data, form->definition());
}

void registerFor(SqlEngine engine, const std::string &suffix)
{
    const std::pair<const char *, MakeForm> forms[] = {
        {"Report/currentStockValued/", [] { return new TFormSTORELEDGER; }},
        {"Report/currentStockQuantities/", [] { return new TFormSTORELEDGER_QTY; }},
        {"Report/currentStockFifo/", [] { return new TFormSTORELEDGER_XIAN; }},
    };
    for (const bool oneItem : {false, true})
        for (const auto &[name, make] : forms)
            ReportBench::add(name + std::string(oneItem ? "oneItem/" : "") + suffix, openReport, engine, make, oneItem);
    for (const auto &[name, make] : forms)
        ReportBench::add(name + std::string("procedure/") + suffix, procedureAlone, engine, make);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
