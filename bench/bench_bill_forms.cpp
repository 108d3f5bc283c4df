// The delivery form on large books: opening it (from the making of the
// form to the first bill shown with its lines), walking to the last bill
// and back to the first, and opening on the bills a find of a whole month
// gives, on SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL;
// and the list of the period's bills in the order they were posted.
// The books are those of the sales reports: one posted delivery per delivery
// row of the ledger (half of NORVIK_SCALE_ROWS, default 1000000).
#include "SalesBooks.h"

#include "core/b_Global.h"
#include "documents/UFormXSCKBILL.h"
#include "framework/DBOperation.h"
#include "framework/UFormYYYYMMBILLCX.h"
#include "platform/SqlFileCheck.h"

#include <QComboBox>
#include <QElapsedTimer>

namespace {

using ReportBench::Books;
using ReportBench::salesBooks;

void stamp(benchmark::State &state, const Books &b, const TFormXSCKBILL &form)
{
    state.counters["bills held"] = form.qryMaster->recordCount();
    state.counters["lines"] = form.qryDetail->recordCount();
    state.counters["ledger rows"] = b.rows;
}

// The form as a user sees it first: made, shown and painted.
std::unique_ptr<TFormXSCKBILL> shownForm()
{
    auto form = std::make_unique<TFormXSCKBILL>();
    form->resize(1200, 700);
    form->show();
    QApplication::processEvents();
    return form;
}

void openForm(benchmark::State &state, SqlEngine engine)
{
    Books &b = salesBooks(engine);
    GlobalScope global;
    std::unique_ptr<TFormXSCKBILL> form;
    // The file was looked over when the books were opened: a form opens
    // on the same connection without another look.
    const int looks = SqlFileCheck::looks();
    for (auto _ : state) {
        form.reset();
        form = shownForm();
        if (form->qryMaster->isEmpty())
            state.SkipWithError("the form shows no bill");
    }
    stamp(state, b, *form);
    state.counters["file looks"] = SqlFileCheck::looks() - looks;
}

// Last, then first: the two ends of the period's bills.
void walkEnds(benchmark::State &state, SqlEngine engine)
{
    Books &b = salesBooks(engine);
    GlobalScope global;
    auto form = shownForm();
    QString first;
    QString last;
    for (auto _ : state) {
        form->DBOperation1->LastBillDouble();
        QApplication::processEvents();
        last = form->qryMaster->fieldValue(QStringLiteral("CODE")).toString();
        form->DBOperation1->FirstBillDouble();
        QApplication::processEvents();
        first = form->qryMaster->fieldValue(QStringLiteral("CODE")).toString();
    }
    if (first.isEmpty() || last <= first)
        state.SkipWithError("the ends are not the first and last bills");
    stamp(state, b, *form);
}

// The bills of the whole month as the find dialog's dates give them.
void findMonth(benchmark::State &state, SqlEngine engine)
{
    Books &b = salesBooks(engine);
    GlobalScope global;
    auto form = shownForm();
    TDBOperation &e = *form->DBOperation1;
    for (auto _ : state) {
        e.qryMasterSQLFIND = QStringLiteral("select *  from  STOREXSCKM where 1=1  and BILLDATE  >= '2026-03-01' "
                                            "and BILLDATE  <= '2026-03-31' ORDER BY CODE");
        e.qryDetailSQLFIND = QStringLiteral("SELECT * FROM STOREXSCKD WHERE BILLID = :BILLID ORDER BY ITEMNO");
        if (!e.OpenFoundBills())
            state.SkipWithError("the found bills did not open");
        QApplication::processEvents();
    }
    stamp(state, b, *form);
}

// The list on screen, its period March 2026.
void showMarch(TFormYYYYMMBILLCX &form)
{
    form.resize(1200, 700);
    form.show();
    QApplication::processEvents();
    form.periods()->setCurrentIndex(form.periods()->findText(QStringLiteral("202603")));
}

// 单据记帐顺序表 of the period: every bill posted in it, up to the first
// screen painted.
void postingOrder(benchmark::State &state, SqlEngine engine)
{
    Books &b = salesBooks(engine);
    TFormYYYYMMBILLCX form;
    showMarch(form);
    for (auto _ : state) {
        form.query();
        form.repaint();
    }
    if (form.result()->isEmpty())
        state.SkipWithError("the list showed no bill");
    state.counters["bills"] = form.result()->recordCount();
    state.counters["ledger rows"] = b.rows;
}

// The same list read to its last bill, as export and print read it: in
// parts of 20 000 rows (`parts`), or at once as a sort or a count asks.
void postingOrderAll(benchmark::State &state, SqlEngine engine, bool parts)
{
    Books &b = salesBooks(engine);
    TFormYYYYMMBILLCX form;
    showMarch(form);
    for (auto _ : state) {
        form.query();
        if (parts) {
            while (form.result()->fetchMore(20000))
                ;
        } else {
            form.result()->fetchAll();
        }
        form.repaint();
    }
    if (!form.result()->allRead())
        state.SkipWithError("the list was not read to its end");
    state.counters["bills"] = form.result()->rowsRead();
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &s)
{
    ReportBench::add("BillForm/deliveryOpen/" + s, openForm, engine);
    ReportBench::add("BillForm/deliveryLastFirst/" + s, walkEnds, engine);
    ReportBench::add("BillForm/deliveryFindMonth/" + s, findMonth, engine);
    ReportBench::add("PostingOrder/month/" + s, postingOrder, engine);
    ReportBench::add("PostingOrder/monthInParts/" + s, postingOrderAll, engine, true);
    ReportBench::add("PostingOrder/monthAtOnce/" + s, postingOrderAll, engine, false);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
