// The order execution reports, the invoice lists and the unpaid bills on
// large books: from the query to the filled grid with its footers, one day,
// the whole month and the month of one partner, as the forms open (open
// lines of running orders, every bill), on SQLite and, when NORVIK_PG holds
// libpq options, on PostgreSQL.
//
// The ledger has NORVIK_SCALE_ROWS rows (default 1000000) over
// NORVIK_SCALE_GOODS items (default 50000), half receipts, half
// deliveries. Every receipt and delivery row is a posted bill wanting an
// invoice, a third of them invoiced. Every fifth row of each kind has an
// order line it was drawn on: of these, eight in ten are executed in full,
// one partly and one is terminated. Every bill is unpaid.
#include "ReportBooks.h"

#include "reports/ConditionPanel.h"
#include "reports/InvoiceStatusReports.h"
#include "reports/OpenItemsReport.h"
#include "reports/OrderExecutionReports.h"

#include <QCheckBox>

#include <functional>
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

using ReportBench::Books;

void fill(SqlConnection &conn, const Books &)
{
    addSide(conn, true);
    addSide(conn, false);
}

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "orders", fill);
}

// A form with what it filters by: its date range and its partner.
struct Case
{
    std::function<TFormReportBase *()> make;
    std::function<DateRangeFilter *(TFormReportBase *)> dates;
    std::function<PickedFilter *(TFormReportBase *)> partner;
    bool sales;
};

template <typename Form, bool Sales>
Case caseOf()
{
    return {[] { return new Form; }, [](TFormReportBase *f) { return static_cast<Form *>(f)->dates(); },
            [](TFormReportBase *f) { return static_cast<Form *>(f)->partner(); }, Sales};
}

enum class Span { OneDay, Month, OnePartnerMonth };

void openReport(benchmark::State &state, SqlEngine engine, Case c, Span span)
{
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(c.make());
    DateRangeFilter *dates = c.dates(form.get());
    dates->box()->setChecked(true);
    // Orders are dated as the bills drawn on them.
    const bool oneDay = span == Span::OneDay;
    dates->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
    if (span == Span::OnePartnerMonth) {
        // The partner of the rows 11 + 5000 k: each an order line, half
        // executed.
        PickedFilter *partner = c.partner(form.get());
        partner->box()->setChecked(true);
        partner->setKey(c.sales ? QStringLiteral("C1000012") : QStringLiteral("V1000012"));
    }
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &s)
{
    const std::pair<const char *, Case> forms[] = {
        {"SalesOrdersByClient/", caseOf<TFormCLIENTXSDDMXB, true>()},
        {"SalesOrdersByGoods/", caseOf<TFormGOODSXSDDMXB, true>()},
        {"PurchaseOrdersByVendor/", caseOf<TFormVENDORCGDDMXB, false>()},
        {"PurchaseOrdersByGoods/", caseOf<TFormGOODSCGDDMXB, false>()},
        {"SalesInvoices/", caseOf<TFormXSFaPiaoTJB, true>()},
        {"PurchaseInvoices/", caseOf<TFormCGFaPiaoTJB, false>()},
        {"SalesUnpaid/", caseOf<TFormXSWSBILL, true>()},
        {"PurchaseUnpaid/", caseOf<TFormCGWFBILL, false>()},
    };
    const std::pair<Span, const char *> spans[] = {
        {Span::OneDay, "oneDay/"}, {Span::Month, "month/"}, {Span::OnePartnerMonth, "onePartnerMonth/"}};
    for (const auto &[span, spanName] : spans)
        for (const auto &[name, c] : forms)
            ReportBench::add(std::string(name) + spanName + s, openReport, engine, c, span);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
