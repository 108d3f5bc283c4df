// The balance summaries and the ledger of one party of clients, vendors,
// carriers and cash and bank accounts on large books: from the query to the
// filled grid with its footers, on SQLite and, when NORVIK_PG holds libpq
// options, on PostgreSQL. NORVIK_SCALE_PARTNERS clients (default 10000) share
// NORVIK_SCALE_ROWS rows of the client ledger (default 1000000), as many
// vendors as many rows of theirs; 20 carriers and 5 accounts a tenth as many
// each. The stress books lay them over February and March 2026, so the
// summaries of March read every row for the opening or the range; the year
// shape (NORVIK_BENCH_YEAR) over the year up to March.
#include "ReportBooks.h"

#include "database/PartyLedgerProcedures.h"
#include "platform/StoredProc.h"
#include "reports/ConditionPanel.h"
#include "reports/PartyBalanceReports.h"
#include "reports/PartyLedgerReports.h"

#include <functional>
#include <memory>

namespace {

using ReportBench::Books;

// A party's ledger, its party column and flag, its parties' keys by
// number and how many parties and rows it has.
struct Ledger
{
    const char *table;
    const char *party;
    const char *flag;       // null: none
    std::function<QString(const QString &)> key;
    int parties;
    int rows;
};

QList<Ledger> ledgers(const Books &b)
{
    const int partners = b.partners;
    const auto coded = [](const char *prefix) {
        return [prefix](const QString &n) { return ScaleBooks::code(prefix, n, 6); };
    };
    const auto plain = [](const char *prefix) {
        return [prefix](const QString &n) { return QStringLiteral("'%1' || CAST(%2 AS VARCHAR(8))").arg(QLatin1String(prefix), n); };
    };
    return {{"CLIENTBILLFLOW", "CLIENTID", "ClientFlag", coded("C"), partners, b.rows},
            {"VENDORBILLFLOW", "VENDORID", "VendorFlag", coded("V"), partners, b.rows},
            {"YunShuDWBILLFLOW", "YunShuDWID", nullptr, plain("Y"), 20, b.rows / 10},
            {"BANKBILLFLOW", "BANKID", nullptr, plain("B"), 5, b.rows / 10}};
}

// Every party has rows in both months (a year: on every day); money in
// raises, every third row (money out) settles.
void fill(SqlConnection &conn, const Books &b)
{
    conn.exec(QStringLiteral("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) SELECT 'Y' || CAST(I AS VARCHAR(4)), "
                             "'Y' || CAST(I AS VARCHAR(4)), '运输公司' || CAST(I AS VARCHAR(4)) FROM %1 AS n")
                  .arg(ScaleBooks::numbers(20)));
    conn.exec(QStringLiteral("INSERT INTO BANK (BANKID, CODE, BANKNAME, BEGINAMOUNT) SELECT 'B' || CAST(I AS VARCHAR(4)), "
                             "'B' || CAST(I AS VARCHAR(4)), '银行帐户' || CAST(I AS VARCHAR(4)), 100000 FROM %1 AS n")
                  .arg(ScaleBooks::numbers(5)));
    const bool pg = conn.isPostgres();
    for (const Ledger &l : ledgers(b)) {
        QString day;
        QString period;
        if (ScaleBooks::yearShape()) {
            day = ScaleBooks::dateOf(pg, QStringLiteral("I"));
            period = ScaleBooks::periodOf(pg, QStringLiteral("I"));
        } else {
            const QString month = QStringLiteral("CAST(2 + (I / %1) % 2 AS VARCHAR(1))").arg(l.parties);
            day = QStringLiteral("'2026-0' || %1 || '-' || CAST(10 + (I / 7) % 19 AS VARCHAR(2))").arg(month);
            if (pg)
                day = QStringLiteral("CAST(%1 AS DATE)").arg(day);
            period = QStringLiteral("'20260' || %1").arg(month);
        }
        const QString flagColumn = l.flag ? QStringLiteral(", %1").arg(QLatin1String(l.flag)) : QString();
        conn.exec(QStringLiteral("INSERT INTO %1 (ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, %2%3, INAMOUNT, "
                                 "OUTAMOUNT) SELECT I, %4, %5, %6, %6, CASE WHEN I % 3 = 0 THEN 4 ELSE 2 END, %7%8, "
                                 "CASE WHEN I % 3 = 0 THEN 0 ELSE 100.25 + I % 500 END, "
                                 "CASE WHEN I % 3 = 0 THEN 150.5 ELSE 0 END FROM %9 AS n")
                      .arg(QLatin1String(l.table), QLatin1String(l.party), flagColumn, period, day,
                           ScaleBooks::code("P", QStringLiteral("I"), 8),
                           l.key(QStringLiteral("1 + I % %1").arg(l.parties)), l.flag ? QStringLiteral(", 0") : QString(),
                           ScaleBooks::numbers(l.rows)));
    }
}

// NORVIK_SCALE_PARTNERS is the number of clients: twice as many partners,
// half of them clients; ten items and no stock ledger.
Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "party", fill, 10, 2 * ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000), 0);
}

using Kind = PartyLedgerReport::Party;

template <typename Form>
void run(benchmark::State &state, Books &b, Form &form)
{
    form.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ReportBench::timeQuery(state, form);
    ReportBench::timeSqlAlone(state, form);
    state.counters["partners"] = b.partners;
    state.counters["ledger rows"] = b.rows;
}

void summary(benchmark::State &state, SqlEngine engine, PartyBalanceReport::Party kind)
{
    Books &b = books(engine);
    PartyBalanceReport form(kind);
    run(state, b, form);
}

// One party: a client or vendor with rows in both months, the first
// carrier; an account is the first of the list the form shows.
void ledger(benchmark::State &state, SqlEngine engine, Kind kind)
{
    Books &b = books(engine);
    PartyLedgerReport form(kind);
    if (PickedFilter *party = form.partyFilter())
        party->setKey(kind == Kind::Client ? QStringLiteral("C1000042")
                      : kind == Kind::Vendor ? QStringLiteral("V1000042")
                                             : QStringLiteral("Y1"));
    run(state, b, form);
}

// The procedure alone: what the database and the server side take.
void procedure(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    int shown = 0;
    for (auto _ : state) {
        StoredProc proc(b.data->cntRemote, QString());
        PartyLedgerCall::ClientBalances.prepare(proc, {.begin = QStringLiteral("2026-03-01"),
                                                       .end = QStringLiteral("2026-03-31"),
                                                       .period = QStringLiteral("202603"),
                                                       .area = NotSetParam,
                                                       .code = NotSetParam,
                                                       .name = NotSetParam,
                                                       .leaveOutNil = 0});
        proc.open();
        shown = proc.recordCount();
    }
    state.counters["rows"] = shown;
}

void registerFor(SqlEngine engine, const std::string &suffix)
{
    ReportBench::add("ReceivablesProcedure/month/" + suffix, procedure, engine);
    using Balances = PartyBalanceReport::Party;
    const std::tuple<Balances, Kind, const char *> kinds[] = {{Balances::Client, Kind::Client, "Receivables"},
                                                              {Balances::Vendor, Kind::Vendor, "Payables"},
                                                              {Balances::Carrier, Kind::Carrier, "Carriers"},
                                                              {Balances::Account, Kind::Account, "CashBank"}};
    for (const auto &[balances, kind, name] : kinds) {
        ReportBench::add(std::string(name) + "Summary/month/" + suffix, summary, engine, balances);
        ReportBench::add(std::string(name) + "Ledger/onePartyMonth/" + suffix, ledger, engine, kind);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
