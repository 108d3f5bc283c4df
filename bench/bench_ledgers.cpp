// The accounting ledgers over 1 000 000 posted voucher lines (500 000
// vouchers of two lines) on 1 000 accounts in the twelve periods of 2026:
// the trial balance's and one account's detail ledger's procedures alone,
// their closing balances checked against a plain sum over the lines;
// posting a day's vouchers into the kept movements of the last period; and
// the ledger forms from the query to the filled grid with its footers (the
// trial balance, account balances, general ledger, detail ledger, cash
// journal, account summary and the cash-flow allocation list) for a day, a
// month, the year and one account where they filter by them; the voucher
// audit list of a month. Every tenth
// voucher takes its credit from cash (1001) and wants its cash flow given.
// SQLite, and PostgreSQL when NORVIK_PG holds libpq options.
#include "ReportBooks.h"

#include "core/SystemInfo.h"
#include "database/FinanceBooks.h"
#include "database/FinanceProcedures.h"
#include "accounting/VoucherLists.h"
#include "reports/CashFlowAllocationList.h"
#include "reports/ConditionPanel.h"
#include "reports/LedgerReports.h"
#include "reports/UDLGFormCW_MXFLZGuoLv.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;

constexpr int AccountCount = 1000;
constexpr int VoucherCount = 500000;   // two lines each
constexpr int Periods = 12;

// Voucher I (from 1) lies in period 1 + I % 12 on day 1 + (I / 12) % 28; its debit
// goes to account 8000 + (7 I) % 1000, its credit to 8000 + (13 I + 1) %
// 1000 (the next one where both meet), or to cash for every tenth.
void fill(SqlConnection &conn, const Books &)
{
    const QString n = ScaleBooks::numbers(AccountCount);
    conn.exec(QStringLiteral("INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag) "
                             "SELECT CAST(7999 + I AS VARCHAR(8)), CAST(7999 + I AS VARCHAR(8)), "
                             "CAST(7999 + I AS VARCHAR(8)), '0000', 1, CASE WHEN I % 2 = 1 THEN 1 ELSE -1 END, 1, 1 "
                             "FROM %1 AS n")
                  .arg(n));
    conn.exec(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1, CW_STARTYYYYMM = '202601'"));
    const QString month = QStringLiteral("CASE WHEN I % 12 < 9 THEN '0' ELSE '' END || CAST(1 + I % 12 AS VARCHAR(2))");
    const QString day = QStringLiteral("CASE WHEN (I / 12) % 28 < 9 THEN '0' ELSE '' END || CAST(1 + (I / 12) % 28 AS VARCHAR(2))");
    QString date = QStringLiteral("'2026-' || %1 || '-' || %2").arg(month, day);
    if (conn.isPostgres())
        date = QStringLiteral("CAST(%1 AS DATE)").arg(date);
    const QString id = ScaleBooks::code("V", QStringLiteral("I"), 7);
    const QString vouchers = ScaleBooks::numbers(VoucherCount);
    conn.exec(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, BILLTYPE, CredTypeID, CredNO, CredCode, "
                             "FLAGCheck, FLAGPOST, CashMustFlag) SELECT %1, '2026' || %2, %3, 888, 1, 1 + I / 12, "
                             "1 + I / 12, 1, 1, CASE WHEN I % 10 = 0 THEN 1 ELSE 0 END FROM %4 AS n")
                  .arg(id, month, date, vouchers));
    const QString amount = QStringLiteral("(I % 10000 + 1 + (I % 100) * 0.01)");
    const QString debit = QStringLiteral("(I * 7) % 1000");
    const QString credit = QStringLiteral("CASE WHEN (I * 13 + 1) % 1000 = (I * 7) % 1000 THEN ((I * 13 + 1) % 1000 + 1) % 1000 "
                                          "ELSE (I * 13 + 1) % 1000 END");
    const struct
    {
        const char *line;
        QString account;
        bool debit;
    } sides[] = {{"1", QStringLiteral("CAST(8000 + %1 AS VARCHAR(8))").arg(debit), true},
                 {"2", QStringLiteral("CASE WHEN I % 10 = 0 THEN '1001' ELSE CAST(8000 + %1 AS VARCHAR(8)) END").arg(credit),
                  false}};
    for (const auto &s : sides)
        conn.exec(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                 "SELECT %1 || '-%2', %1, 'bench', %3, %4, %5 FROM %6 AS n")
                      .arg(id, QLatin1String(s.line), s.account, s.debit ? amount : QStringLiteral("0"),
                           s.debit ? QStringLiteral("0") : amount, vouchers));
    for (int p = 1; p <= Periods; ++p)
        FinanceBooks::refreshPeriodTotals(conn, QStringLiteral("2026%1").arg(p, 2, 10, QLatin1Char('0')));
}

// Ten items and partners: the books are the vouchers.
Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "ledgers", fill, 10, 10, 0);
}

// Debit-positive closing balances in cents by a plain sum over the lines,
// in whole cents: SQLite's REAL amounts add up with floating-point noise,
// which read back by the amounts' rule can cost a negative balance a cent.
QHash<QString, qint64> plainClosing(SqlConnection &conn)
{
    QHash<QString, qint64> result;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT d.ItemBM, SUM(ROUND(d.debit * 100)) - SUM(ROUND(d.credit * 100)) "
                                           "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                           "WHERE m.FLAGPOST = 1 GROUP BY d.ItemBM"));
    while (q.next())
        result.insert(q.value(0).toString().trimmed(), qRound64(q.value(1).toDouble()));
    return result;
}

void trialBalance(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    SqlConnection &conn = *b.data->cntRemote;
    StoredProc sp(&conn, QString());
    for (auto _ : state) {
        LedgerCall::TrialBalance.prepare(sp, {.begin = QStringLiteral("202601"), .end = QStringLiteral("202612"), .level = 1});
        sp.open();
    }
    const QHash<QString, qint64> plain = plainClosing(conn);
    int checked = 0;
    for (sp.first(); !sp.eof(); sp.next()) {
        const QString code = sp.fieldByName(QStringLiteral("ItemBM"))->asString().trimmed();
        if (!code.startsWith(QLatin1Char('8')))
            continue;
        const qint64 closing = FinanceBooks::cents(sp.fieldByName(QStringLiteral("edebit"))->value())
                               - FinanceBooks::cents(sp.fieldByName(QStringLiteral("ecredit"))->value());
        if (closing != plain.value(code)) {
            state.SkipWithError("closing balance differs from the sum over the lines");
            return;
        }
        ++checked;
    }
    if (checked != AccountCount)
        state.SkipWithError("not every account in the trial balance");
    state.counters["accounts"] = checked;
}

void detailLedger(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    SqlConnection &conn = *b.data->cntRemote;
    // Account 8500 (the 501st) is a debit account.
    const QString account = QStringLiteral("8500");
    StoredProc sp(&conn, QString());
    for (auto _ : state) {
        LedgerCall::DetailLedger.prepare(
            sp, {.account = account, .begin = QStringLiteral("202601"), .end = QStringLiteral("202612")});
        sp.open();
    }
    sp.last();
    if (FinanceBooks::cents(sp.fieldByName(QStringLiteral("EAMOUNT"))->value()) != plainClosing(conn).value(account))
        state.SkipWithError("ledger closing differs from the sum over the lines");
    state.counters["rows"] = sp.recordCount();
}

// Posting a day's 250 vouchers (500 lines) into the last period of the
// books: the period's kept movements take those lines only. The kept
// movements of the period are checked against a plain sum afterwards; the
// day's vouchers go again, and the books are as they were.
void postDay(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    SqlConnection &conn = *b.data->cntRemote;
    const QString period = QStringLiteral("202612");
    const QVariant periodBefore =
        conn.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM'"));
    conn.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'CW_YYYYMM'"), {period});
    constexpr int PerDay = 250;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        conn.beginTransaction();
        for (int v = 0; v < PerDay; ++v, ++made) {
            const QString id = QStringLiteral("D%1").arg(made, 7, 10, QLatin1Char('0'));
            conn.execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, BILLTYPE, CredTypeID, "
                                            "CredNO, CredCode, FLAGCheck, FLAGPOST) VALUES (?, ?, ?, 888, 1, ?, ?, 1, 0)"),
                             {id, period, conn.toDb(QDate(2026, 12, 31)), 100000 + made, 100000 + made});
            const QString amount = QStringLiteral("%1.%2").arg(made % 5000 + 1).arg(made % 100, 2, 10, QLatin1Char('0'));
            const QString accounts[] = {QString::number(8000 + made % AccountCount),
                                        QString::number(8000 + (made * 3 + 1) % AccountCount)};
            for (int side = 0; side < 2; ++side)
                conn.execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                                "VALUES (?, ?, 'day', ?, ?, ?)"),
                                 {id + QLatin1Char('-') + QString::number(side + 1), id, accounts[side],
                                  side == 0 ? amount : QStringLiteral("0"), side == 0 ? QStringLiteral("0") : amount});
        }
        conn.commit();
        state.ResumeTiming();
        FinanceCall::PostVouchers.call(conn, {QStringLiteral("bench")});
    }
    QHash<QString, qint64> kept, plain;
    QSqlQuery k = conn.exec(QStringLiteral("SELECT itembm, debit, credit FROM CW_KeMuQiJianHZ WHERE YYYYMM = ?"), {period});
    while (k.next())
        kept.insert(k.value(0).toString().trimmed(), FinanceBooks::cents(k.value(1)) - FinanceBooks::cents(k.value(2)));
    QSqlQuery p = conn.exec(QStringLiteral("SELECT d.ItemBM, SUM(ROUND(d.debit * 100)) - SUM(ROUND(d.credit * 100)) "
                                           "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                           "WHERE m.FLAGPOST = 1 AND m.YYYYMM = ? GROUP BY d.ItemBM"),
                            {period});
    while (p.next())
        plain.insert(p.value(0).toString().trimmed(), qRound64(p.value(1).toDouble()));
    if (kept != plain)
        state.SkipWithError("the period's kept movements differ from the sum over its lines");
    state.counters["vouchers"] = PerDay;
    // The books as they were, for the next run.
    conn.beginTransaction();
    conn.execCommand(QStringLiteral("DELETE FROM CW_PingZhengD WHERE BILLID LIKE 'D%'"));
    conn.execCommand(QStringLiteral("DELETE FROM CW_PingZhengM WHERE BILLID LIKE 'D%'"));
    conn.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'CW_YYYYMM'"), {periodBefore});
    FinanceBooks::refreshPeriodTotals(conn, period);
    conn.commit();
}

// What a ledger form is asked for: one day (the 12th of March), March, the
// whole year, or March or the year of one account.
enum class Span { OneDay, Month, Year, OneAccountMonth, OneAccountYear };

bool wholeYear(Span span)
{
    return span == Span::Year || span == Span::OneAccountYear;
}

bool oneAccount(Span span)
{
    return span == Span::OneAccountMonth || span == Span::OneAccountYear;
}

// The detail ledger has no periods on its panel: it asks in its dialog.
void setPeriods(TFormLedgerReportBase *form, Span span)
{
    if (!form->beginPeriod())
        return;
    const std::pair<PeriodFilter *, int> ends[] = {{form->beginPeriod(), wholeYear(span) ? 1 : 3},
                                                   {form->endPeriod(), wholeYear(span) ? 12 : 3}};
    for (const auto &[period, month] : ends) {
        period->year()->setValue(2026);
        period->month()->setValue(month);
    }
}

void setRange(AccountRangeFilter *accounts, Span span)
{
    if (!oneAccount(span))
        return;
    accounts->box()->setChecked(true);
    accounts->begin()->setText(QStringLiteral("8500"));
    accounts->end()->setText(QStringLiteral("8500"));
}

void setDates(DateRangeFilter *dates, Span span)
{
    if (QCheckBox *box = dates->box())
        box->setChecked(true);
    dates->setRange(span == Span::OneDay ? QDate(2026, 3, 12) : wholeYear(span) ? QDate(2026, 1, 1) : QDate(2026, 3, 1),
                    span == Span::OneDay ? QDate(2026, 3, 12) : wholeYear(span) ? QDate(2026, 12, 31) : QDate(2026, 3, 31));
}

using MakeForm = std::function<TFormReportBase *(Span)>;

void openForm(benchmark::State &state, SqlEngine engine, MakeForm make, Span span)
{
    books(engine); // made on first use, before the form asks for them
    SystemInfo.CurCWYYYYMM = QStringLiteral("202603");
    // The detail ledger asks for its periods and accounts each time.
    TDLGFormCW_MXFLZGuoLv::execHook = [span](TDLGFormCW_MXFLZGuoLv &d) {
        d.seBeginYear->setValue(2026);
        d.seBeginMonth->setValue(wholeYear(span) ? 1 : 3);
        d.seEndYear->setValue(2026);
        d.seEndMonth->setValue(wholeYear(span) ? 12 : 3);
        d.edBeginItem->setText(QStringLiteral("8500"));
        d.edEndItem->setText(QStringLiteral("8500"));
        return int(QDialog::Accepted);
    };
    std::unique_ptr<TFormReportBase> form(make(span));
    ReportBench::timeQuery(state, *form);
    ReportBench::timeSqlAlone(state, *form);
    TDLGFormCW_MXFLZGuoLv::execHook = {};
    state.counters["voucher lines"] = 2 * VoucherCount;
}

template <typename Form>
MakeForm ledger()
{
    return [](Span span) {
        auto *form = new Form;
        setPeriods(form, span);
        if constexpr (requires { form->accounts(); })
            setRange(form->accounts(), span);
        return form;
    };
}

template <typename Form>
MakeForm dated()
{
    return [](Span span) {
        auto *form = new Form;
        setDates(form->dates(), span);
        return form;
    };
}

// The voucher audit list of March (every voucher, audited or not): up to
// the first screen painted, and every row read.
void auditList(benchmark::State &state, SqlEngine engine)
{
    books(engine);
    TFormCW_PingZhengSH list;
    list.cbIncludeAudited->setChecked(true);
    list.seYear->setValue(2026);
    list.seMonth->setValue(3);
    list.resize(1200, 700);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        list.query();
        list.wwDBGrid1->view()->viewport()->repaint();
    }
    if (list.AQrySum->isEmpty())
        state.SkipWithError("the list showed no row");
    state.counters["rows"] = list.AQrySum->recordCount();
}

void registerFor(SqlEngine engine, const std::string &s)
{
    ReportBench::add("Ledgers/trialBalance1MLines/" + s, trialBalance, engine);
    ReportBench::add("Ledgers/detailLedger1MLines/" + s, detailLedger, engine);
    benchmark::RegisterBenchmark(("Ledgers/postDayOf1MLines/" + s).c_str(), postDay, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
    ReportBench::add("VoucherAuditList/month/" + s, auditList, engine);
    const struct
    {
        const char *name;
        MakeForm make;
        std::initializer_list<Span> spans;
    } forms[] = {
        {"TrialBalance/", ledger<TFormCW_ShiSuanPHB>(), {Span::Month, Span::Year}},
        {"AccountBalances/", ledger<TFormCW_KeMuYuEHZB>(), {Span::Month, Span::Year, Span::OneAccountYear}},
        {"GeneralLedger/", ledger<TFormCW_ZongFenLeiZhang>(), {Span::Month, Span::Year, Span::OneAccountYear}},
        {"DetailLedger/", ledger<TFormCW_INOUTMXB>(), {Span::OneAccountMonth, Span::OneAccountYear}},
        // Of cash, the first account of its list.
        {"CashJournal/", ledger<TFormCW_RJZINOUTMXB>(), {Span::Month, Span::Year}},
        {"AccountSummary/", dated<TFormCW_KeMuHZB>(), {Span::OneDay, Span::Month, Span::Year}},
        {"CashFlowAllocation/", dated<TFormCW_XianJIN>(), {Span::OneDay, Span::Month, Span::Year}},
    };
    for (const auto &f : forms)
        for (const Span span : f.spans) {
            const char *range = span == Span::OneDay            ? "oneDay/"
                                : span == Span::Month           ? "month/"
                                : span == Span::Year            ? "year/"
                                : span == Span::OneAccountMonth ? "oneAccountMonth/"
                                                                : "oneAccountYear/";
            ReportBench::add(std::string(f.name) + range + s, openForm, engine, f.make, span);
        }
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
