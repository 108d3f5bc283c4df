// The freight list, the write-off report and the income and expense lists
// and category trees on large books: from the query to the filled grid or
// tree with its footers, one day and the whole month, on SQLite and, when
// NORVIK_PG holds libpq options, on PostgreSQL. NORVIK_SCALE_ROWS (default
// 1000000) ledger rows become receipts and deliveries of one line each,
// every one moved by a forklift contractor and every third by a haulage
// contractor too; as many expense lines (two a bill) and half as many
// income lines on a three-level category tree; a receipt or payment per
// two ledger rows, one in twenty with an amount written off, and a freight
// payment per ten.
#include "ReportBooks.h"

#include "reports/ConditionPanel.h"
#include "reports/IncomeExpenseReports.h"
#include "reports/UFormTPHZB.h"
#include "reports/UFormYunShuQingDan.h"

#include <QCheckBox>

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;

void fill(SqlConnection &conn, const Books &b)
{
    const QString date = ScaleBooks::dateOf(conn.isPostgres(), QStringLiteral("I"));
    const QString period = ScaleBooks::periodOf(conn.isPostgres(), QStringLiteral("I"));
    const QString n = ScaleBooks::numbers(b.rows);
    conn.exec(QStringLiteral("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) SELECT 'Y' || CAST(I AS VARCHAR(4)), "
                             "'Y' || CAST(I AS VARCHAR(4)), '运输公司' || CAST(I AS VARCHAR(4)) FROM %1 AS n")
                  .arg(ScaleBooks::numbers(20)));
    for (const char *table : {"INTYPE", "OUTTYPE"}) {
        // 3 top categories, 3 below each, 3 below those: 27 leaves.
        conn.exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) SELECT '0' || CAST(I AS VARCHAR(2)), "
                                 "'类别' || CAST(I AS VARCHAR(2)), '0000' FROM %2 AS n")
                      .arg(QLatin1String(table), ScaleBooks::numbers(3)));
        conn.exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) SELECT '0' || CAST(1 + I / 3 AS VARCHAR(2)) || "
                                 "'0' || CAST(1 + I % 3 AS VARCHAR(2)), '子类' || CAST(I AS VARCHAR(2)), "
                                 "'0' || CAST(1 + I / 3 AS VARCHAR(2)) FROM (SELECT I - 1 AS I FROM %2 AS n) AS m")
                      .arg(QLatin1String(table), ScaleBooks::numbers(9)));
        conn.exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) SELECT p.LCODE || '0' || CAST(m.I AS VARCHAR(2)), "
                                 "p.NAME || '-' || CAST(m.I AS VARCHAR(2)), p.LCODE FROM %1 p, %2 AS m "
                                 "WHERE LENGTH(p.LCODE) = 4")
                      .arg(QLatin1String(table), ScaleBooks::numbers(3)));
    }
    // A receipt or delivery of one line per ledger row.
    const QString carriers = QStringLiteral(
        "'Y' || CAST(1 + I % 20 AS VARCHAR(4)), '苏E' || CAST(I % 900 AS VARCHAR(4)), 30 + I % 7, "
        "CASE WHEN I % 3 = 0 THEN 'Y' || CAST(1 + I % 19 AS VARCHAR(4)) END, '苏F1', 12.5");
    for (const auto &[master, partner, type] : {std::tuple{"STORECGRKM", "VENDORID", 1}, std::tuple{"STOREXSCKM", "CLIENTID", 2}}) {
        conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, FLAGPOST, ChaCheSID, ChaCheSCarNO, "
                                 "ChaChePrice, PanYunSID, PanYunSCarNO, PanYunPrice) "
                                 "SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, %3, 1, %4 FROM "
                                 "(SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, DETAILBILLFLOWID AS I FROM DETAILBILLFLOW "
                                 "WHERE BILLTYPE = %5) AS d")
                      .arg(QLatin1String(master), QLatin1String(partner),
                           type == 1 ? QStringLiteral("'V1000001'") : QStringLiteral("'C1000001'"), carriers)
                      .arg(type));
        conn.exec(QStringLiteral("INSERT INTO %1D (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE, "
                                 "DISC, TAXRATE, DETAILBILLFLOWID) SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, "
                                 "4200, 100, 13, DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLTYPE = %2")
                      .arg(QLatin1String(master).chopped(1))
                      .arg(type));
    }
    // Expense bills of two lines, income bills of one, on the leaves.
    const QString leaf = QStringLiteral("'0' || CAST(1 + I % 3 AS VARCHAR(2)) || '0' || CAST(1 + (I / 3) % 3 AS VARCHAR(2)) "
                                        "|| '0' || CAST(1 + (I / 9) % 3 AS VARCHAR(2))");
    for (const auto &[master, count, lines] : {std::tuple{"STOREFYKZM", b.rows / 2, 2}, std::tuple{"STOREQTSRM", b.rows / 2, 1}}) {
        const QString prefix = QLatin1String(master).mid(5, 2);
        conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, PAYTYPEID, EMPID, FLAGPOST) "
                                 "SELECT '%2' || CAST(I AS VARCHAR(10)), '%2' || CAST(1000000 + I AS VARCHAR(10)), %3, "
                                 "%5, 'B1', 'P1', 'E' || CAST(I % 30 AS VARCHAR(4)), 1 FROM %4 AS n")
                      .arg(QLatin1String(master), prefix, date, ScaleBooks::numbers(count), period));
        for (int line = 1; line <= lines; ++line)
            conn.exec(QStringLiteral("INSERT INTO %1D (ITEMNO, BILLID, STOREID, MEMO, QUANTITY) SELECT '%2' || "
                                     "CAST(I AS VARCHAR(10)) || '-%3', '%2' || CAST(I AS VARCHAR(10)), %4, '摘要', "
                                     "10 + (I % 1000) * 0.37 FROM %5 AS n")
                          .arg(QLatin1String(master).chopped(1), prefix)
                          .arg(line)
                          .arg(leaf, ScaleBooks::numbers(count)));
    }
    // Receipts and payments, one in twenty with a write-off; freight
    // payments, one in four with one.
    for (const auto &[master, partner, count, every] :
         {std::tuple{"STOREXSSKM", "C1000001", b.rows / 4, 20}, std::tuple{"STORECGFKM", "V1000001", b.rows / 4, 20}}) {
        const QString prefix = QLatin1String(master).mid(5, 2);
        conn.exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDOR_CLIENT_ID, SFKTYPE, AMT, MianAMT, "
                                 "FLAGPOST) SELECT '%2' || CAST(I AS VARCHAR(10)), '%2' || CAST(I AS VARCHAR(10)), %3, "
                                 "%7, '%4', 4, 1000, CASE WHEN I % %5 = 0 THEN 0.5 ELSE 0 END, 1 FROM %6 AS n")
                      .arg(QLatin1String(master), prefix, date, QLatin1String(partner))
                      .arg(every)
                      .arg(ScaleBooks::numbers(count), period));
    }
    conn.exec(QStringLiteral("INSERT INTO STOREYunFeiFKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, BANKID, DISCAMT, SUMAMT, "
                             "FLAGPOST) SELECT 'YF' || CAST(I AS VARCHAR(10)), 'YF' || CAST(I AS VARCHAR(10)), %1, %3, "
                             "'Y' || CAST(1 + I % 20 AS VARCHAR(4)), 'B1', 800, CASE WHEN I % 4 = 0 THEN 1.25 ELSE 0 END, 1 "
                             "FROM %2 AS n")
                  .arg(date, ScaleBooks::numbers(b.rows / 10), period));
}

Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "cash", fill);
}

// A form, the date range of the page it queries and what it shows.
struct Case
{
    std::function<TFormReportBase *()> make;
    std::function<DateRangeFilter *(TFormReportBase *)> dates;
    int page = 0;
};

enum class Span { OneDay, Month, OneCarrierMonth };

void openReport(benchmark::State &state, SqlEngine engine, Case c, Span span)
{
    Books &b = books(engine);
    std::unique_ptr<TFormReportBase> form(c.make());
    DateRangeFilter *dates = c.dates(form.get());
    dates->box()->setChecked(true);
    const bool oneDay = span == Span::OneDay;
    dates->setRange(QDate(2026, 3, oneDay ? 12 : 1), QDate(2026, 3, oneDay ? 12 : 31));
    if (span == Span::OneCarrierMonth) {
        // One contractor of the twenty.
        PickedFilter *carrier = static_cast<TFormYunShuQingDan *>(form.get())->carrier();
        carrier->box()->setChecked(true);
        carrier->setKey(QStringLiteral("Y7"));
    }
    ReportBench::timeQuery(state, *form, c.page);
    ReportBench::shoot(*form, form->definition().formName
                                  + QLatin1String(oneDay ? "-day" : span == Span::Month ? "-month" : "-carrier"));
    ReportBench::timeSqlAlone(state, *form, c.page);
    state.counters["ledger rows"] = b.rows;
}

template <typename Form>
Case caseOf(int page = 0)
{
    if constexpr (std::is_same_v<Form, TFormTPHZB>)
        return {[] { return new TFormTPHZB; },
                [page](TFormReportBase *f) { return static_cast<TFormTPHZB *>(f)->dates(page); }, page};
    else
        return {[] { return new Form; }, [](TFormReportBase *f) { return static_cast<Form *>(f)->dates(); }, 0};
}

void registerFor(SqlEngine engine, const std::string &s)
{
    const std::pair<const char *, Case> cases[] = {
        {"FreightList/", caseOf<TFormYunShuQingDan>()},
        {"WriteOffsPayments/", caseOf<TFormTPHZB>(TFormTPHZB::Payments)},
        {"WriteOffsReceipts/", caseOf<TFormTPHZB>(TFormTPHZB::Receipts)},
        {"WriteOffsFreight/", caseOf<TFormTPHZB>(TFormTPHZB::Freight)},
        {"IncomeLines/", caseOf<TFormQTSRMXB>()},
        {"ExpenseLines/", caseOf<TFormFYKZMXB>()},
        {"IncomeTree/", caseOf<TFormQTSRBILLTREE>()},
        {"ExpenseTree/", caseOf<TFormFYKZBILLTREE>()},
    };
    for (const bool oneDay : {true, false})
        for (const auto &[name, c] : cases)
            ReportBench::add(std::string(name) + (oneDay ? "oneDay/" : "month/") + s, openReport, engine, c,
                             oneDay ? Span::OneDay : Span::Month);
    ReportBench::add("FreightList/oneCarrierMonth/" + s, openReport, engine, cases[0].second, Span::OneCarrierMonth);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
