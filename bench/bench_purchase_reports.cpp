// The purchase line reports and summaries on large books: from the query
// to the filled grid with its footers, one day and the whole month, on
// SQLite and, when NORVIK_PG holds libpq options, on PostgreSQL. The
// receipt rows of the ledger (half of NORVIK_SCALE_ROWS, default 1000000,
// over NORVIK_SCALE_GOODS items, default 50000) get their bills and lines;
// one in twenty becomes a purchase return.
#include "ReportBooks.h"

#include "reports/ConditionPanel.h"
#include "reports/PurchaseLineReports.h"
#include "reports/PurchaseSummaryReports.h"

#include <QCheckBox>

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;

void fill(SqlConnection &conn, const Books &)
{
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
}

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "purchase", fill);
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
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    state.counters["items"] = b.goods;
    state.counters["ledger rows"] = b.rows;
}

void registerFor(SqlEngine engine, const std::string &s)
{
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
            ReportBench::add(std::string(name) + spanName + s, openReport, engine, make, span);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
