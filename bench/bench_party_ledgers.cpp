// The receivables summary and the ledger of one client on large books: from
// the query to the filled grid with its footers, on SQLite and, when
// NORVIK_PG holds libpq options, on PostgreSQL. NORVIK_SCALE_PARTNERS
// clients (default 10000) share NORVIK_SCALE_ROWS rows of the client
// ledger (default 1000000) over February and March 2026; the summary asks
// for March, so every row is read for the opening or the range.
#include "ReportBooks.h"

#include "database/PartyLedgerProcedures.h"
#include "platform/StoredProc.h"
#include "reports/ConditionPanel.h"
#include "reports/PartyBalanceReports.h"
#include "reports/PartyLedgerReports.h"

#include <memory>

namespace {

using ReportBench::Books;

// Every client has rows in both months; deliveries raise, receipts (every
// third row) settle.
void fill(SqlConnection &conn, const Books &b)
{
    const int clients = b.partners;
    const QString month = QStringLiteral("CAST(2 + (I / %1) % 2 AS VARCHAR(1))").arg(clients);
    QString day = QStringLiteral("'2026-0' || %1 || '-' || CAST(10 + (I / 7) % 19 AS VARCHAR(2))").arg(month);
    if (conn.isPostgres())
        day = QStringLiteral("CAST(%1 AS DATE)").arg(day);
    conn.exec(QStringLiteral("INSERT INTO CLIENTBILLFLOW (ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, CLIENTID, "
                             "ClientFlag, INAMOUNT, OUTAMOUNT) "
                             "SELECT I, '20260' || %1, %2, %3, %3, CASE WHEN I % 3 = 0 THEN 4 ELSE 2 END, %4, 0, "
                             "CASE WHEN I % 3 = 0 THEN 0 ELSE 100.25 + I % 500 END, "
                             "CASE WHEN I % 3 = 0 THEN 150.5 ELSE 0 END FROM %5 AS n")
                  .arg(month, day, ScaleBooks::code("P", QStringLiteral("I"), 8),
                       ScaleBooks::code("C", QStringLiteral("1 + I % %1").arg(clients), 6), ScaleBooks::numbers(b.rows)));
}

// NORVIK_SCALE_PARTNERS is the number of clients: twice as many partners,
// half of them clients; ten items and no stock ledger.
Books &books(SqlEngine engine)
{
    return ReportBench::books(engine, "party", fill, 10, 2 * ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000), 0);
}

template <typename Form>
void run(benchmark::State &state, Books &b, Form &form)
{
    form.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ReportBench::timeQuery(state, form);
    ReportBench::timeSqlAlone(state, form);
    state.counters["partners"] = b.partners;
    state.counters["ledger rows"] = b.rows;
}

void summary(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    TFormCLIENTYYYYMMDD form;
    run(state, b, form);
}

void ledger(benchmark::State &state, SqlEngine engine)
{
    Books &b = books(engine);
    TFormCLIENTINOUTMXBREP form;
    form.partyFilter()->setKey(QStringLiteral("C1000042"));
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
    ReportBench::add("ReceivablesSummary/month/" + suffix, summary, engine);
    ReportBench::add("ClientLedger/month/" + suffix, ledger, engine);
}

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::run(argc, argv, registerFor);
}
