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

#include "platform/SqlBulk.h"

#include <QCheckBox>
#include <QCryptographicHash>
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

// A month's gross-profit lines, every value of every row read through
// SqlBulk::RowStream: a cursor of the server planned for its first rows or
// for all of them, or one statement read whole. NORVIK_BENCH_SQL prints a
// digest over every value, the same for each way.
void readMonthLines(benchmark::State &state, SqlEngine engine, SqlBulk::RowStream::Plan plan)
{
    Books &b = salesBooks(engine);
    SqlConnection &conn = *b.data->cntRemote;
    const QString sql = QStringLiteral(
        "SELECT V.ITEMNO, V.BILLID, V.BILLTYPE, V.CODE, V.BILLDATE, "
        "CASE WHEN COALESCE(V.ClientFlag, 0) = 1 THEN pv.NAME ELSE pc.NAME END, V.GOODSCODE, V.UNIT, "
        "V.QUANTITY, V.UNITPRICE, COALESCE(V.APRICE, 0), V.AMT, "
        "CASE WHEN V.QUANTITY = 0 THEN V.COSTAMT ELSE ROUND(V.QUANTITY * COALESCE(V.APRICE, 0), 2) END, "
        "V.TAXRATE FROM VIEWXSCKGOODSCODE V "
        "LEFT JOIN VENDOR pv ON COALESCE(V.ClientFlag, 0) = 1 AND pv.VENDORID = V.CLIENTID "
        "LEFT JOIN CLIENT pc ON COALESCE(V.ClientFlag, 0) <> 1 AND pc.CLIENTID = V.CLIENTID "
        "WHERE V.BILLDATE >= ? AND V.BILLDATE <= ? ORDER BY V.BILLDATE, V.CODE, V.ITEMNO");
    constexpr int Texts = 8;
    constexpr int Columns = 14;
    qint64 rows = 0;
    QCryptographicHash digest(QCryptographicHash::Md5);
    for (auto _ : state) {
        rows = 0;
        digest.reset();
        SqlBulk::RowStream q(conn, sql, {QDate(2026, 3, 1), QDate(2026, 3, 31)}, plan);
        while (q.next()) {
            ++rows;
            for (int c = 0; c < Texts; ++c)
                digest.addData(q.bytes(c));
            for (int c = Texts; c < Columns; ++c) {
                const qint64 units = q.decimal(c).units();
                digest.addData(QByteArrayView(reinterpret_cast<const char *>(&units), sizeof units));
            }
        }
    }
    state.counters["rows"] = double(rows);
    if (qEnvironmentVariableIsSet("NORVIK_BENCH_SQL"))
        qInfo().noquote() << rows << "rows, digest" << digest.result().toHex();
}

void registerFor(SqlEngine engine, const std::string &s)
{
    using Plan = SqlBulk::RowStream::Plan;
    for (const auto &[plan, name] : {std::pair{Plan::FirstRows, "firstRows/"}, std::pair{Plan::AllRows, "allRows/"},
                                     std::pair{Plan::Whole, "whole/"}})
        ReportBench::add(std::string("RowStream/monthLines/") + name + s, readMonthLines, engine, plan);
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
