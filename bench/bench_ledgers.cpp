// The trial balance and one account's detail ledger over 1 000 000 posted
// voucher lines (500 000 vouchers) on 1 000 accounts in 12 periods. The
// trial balance's closing balances are checked against a plain sum over the
// lines. SQLite, and PostgreSQL when NORVIK_PG holds libpq options.
#include "BenchAccountSet.h"

#include "database/FinanceBooks.h"
#include "database/FinanceProcedures.h"
#include "platform/StoredProc.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QSqlQuery>

namespace {

constexpr int AccountCount = 1000;
constexpr int VoucherCount = 500000;   // two lines each
constexpr int Periods = 12;

QString accountCode(int a)
{
    return QString::number(8000 + a);
}

QString periodOf(int p)
{
    return QStringLiteral("2026%1").arg(p + 1, 2, 10, QLatin1Char('0'));
}

struct Fixture : BenchAccountSet
{
    explicit Fixture(SqlEngine engine)
        : BenchAccountSet(engine, "ledgers")
    {
        conn->beginTransaction();
        QSqlQuery account = conn->prepare(QStringLiteral(
            "INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag) VALUES (?, ?, ?, '0000', 1, ?, 1, 1)"));
        for (int a = 0; a < AccountCount; ++a) {
            account.bindValue(0, accountCode(a));
            account.bindValue(1, accountCode(a));
            account.bindValue(2, accountCode(a));
            account.bindValue(3, a % 2 == 0 ? 1 : -1);
            conn->execPrepared(account);
        }
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1, CW_STARTYYYYMM = '202601'"));
        QSqlQuery head = conn->prepare(QStringLiteral(
            "INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, BILLTYPE, CredTypeID, CredNO, CredCode, FLAGCheck, FLAGPOST) "
            "VALUES (?, ?, ?, 888, 1, ?, ?, 1, 1)"));
        QSqlQuery line = conn->prepare(QStringLiteral(
            "INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) VALUES (?, ?, 'bench', ?, ?, ?)"));
        for (int v = 0; v < VoucherCount; ++v) {
            const QString id = QStringLiteral("V%1").arg(v, 7, 10, QLatin1Char('0'));
            const int p = v % Periods;
            head.bindValue(0, id);
            head.bindValue(1, periodOf(p));
            head.bindValue(2, conn->toDb(QDate(2026, p + 1, 1 + v % 28)));
            head.bindValue(3, v / Periods + 1);
            head.bindValue(4, v / Periods + 1);
            conn->execPrepared(head);
            const int debitAccount = (v * 7) % AccountCount;
            int creditAccount = (v * 13 + 1) % AccountCount;
            if (creditAccount == debitAccount)
                creditAccount = (creditAccount + 1) % AccountCount;
            const QString amount = QStringLiteral("%1.%2").arg(v % 10000 + 1).arg(v % 100, 2, 10, QLatin1Char('0'));
            const struct
            {
                int account;
                bool debit;
            } sides[] = {{debitAccount, true}, {creditAccount, false}};
            int n = 0;
            for (const auto &s : sides) {
                line.bindValue(0, id + QLatin1Char('-') + QString::number(++n));
                line.bindValue(1, id);
                line.bindValue(2, accountCode(s.account));
                line.bindValue(3, s.debit ? amount : QStringLiteral("0"));
                line.bindValue(4, s.debit ? QStringLiteral("0") : amount);
                conn->execPrepared(line);
            }
        }
        for (int p = 0; p < Periods; ++p)
            FinanceBooks::refreshPeriodTotals(*conn, periodOf(p));
        conn->commit();
    }

    // Debit-positive closing balances in cents by a plain sum over the lines,
    // in whole cents: SQLite's REAL amounts add up with floating-point
    // noise, which read back by the amounts' rule can cost a negative
    // balance a cent.
    QHash<QString, qint64> plainClosing()
    {
        QHash<QString, qint64> result;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT d.ItemBM, SUM(ROUND(d.debit * 100)) - SUM(ROUND(d.credit * 100)) "
                                                "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                                "WHERE m.FLAGPOST = 1 GROUP BY d.ItemBM"));
        while (q.next())
            result.insert(q.value(0).toString().trimmed(), qRound64(q.value(1).toDouble()));
        return result;
    }
};

void trialBalance(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    StoredProc sp(f.conn.get(), QString());
    for (auto _ : state) {
        LedgerCall::TrialBalance.prepare(sp, {.begin = QStringLiteral("202601"), .end = QStringLiteral("202612"), .level = 1});
        sp.open();
    }
    const QHash<QString, qint64> plain = f.plainClosing();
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
    Fixture f(engine);
    const QString account = accountCode(500);
    StoredProc sp(f.conn.get(), QString());
    for (auto _ : state) {
        LedgerCall::DetailLedger.prepare(
            sp, {.account = account, .begin = QStringLiteral("202601"), .end = QStringLiteral("202612")});
        sp.open();
    }
    sp.last();
    // Own direction: account 500 is a debit account.
    if (FinanceBooks::cents(sp.fieldByName(QStringLiteral("EAMOUNT"))->value()) != f.plainClosing().value(account))
        state.SkipWithError("ledger closing differs from the sum over the lines");
    state.counters["rows"] = sp.recordCount();
}

// Posting a day's 250 vouchers (500 lines) into the last period of the
// books: the period's kept movements take those lines only. The kept
// movements of the period are checked against a plain sum afterwards.
void postDay(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    const QString period = periodOf(Periods - 1);
    f.conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'CW_YYYYMM'"), {period});
    constexpr int PerDay = 250;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.conn->beginTransaction();
        for (int v = 0; v < PerDay; ++v, ++made) {
            const QString id = QStringLiteral("D%1").arg(made, 7, 10, QLatin1Char('0'));
            f.conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, BILLTYPE, CredTypeID, "
                                               "CredNO, CredCode, FLAGCheck, FLAGPOST) VALUES (?, ?, ?, 888, 1, ?, ?, 1, 0)"),
                                {id, period, f.conn->toDb(QDate(2026, 12, 31)), 100000 + made, 100000 + made});
            const QString amount = QStringLiteral("%1.%2").arg(made % 5000 + 1).arg(made % 100, 2, 10, QLatin1Char('0'));
            const QString accounts[] = {accountCode(made % AccountCount), accountCode((made * 3 + 1) % AccountCount)};
            for (int side = 0; side < 2; ++side)
                f.conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                                   "VALUES (?, ?, 'day', ?, ?, ?)"),
                                    {id + QLatin1Char('-') + QString::number(side + 1), id, accounts[side],
                                     side == 0 ? amount : QStringLiteral("0"), side == 0 ? QStringLiteral("0") : amount});
        }
        f.conn->commit();
        state.ResumeTiming();
        FinanceCall::PostVouchers.call(*f.conn, {QStringLiteral("bench")});
    }
    QHash<QString, qint64> kept, plain;
    QSqlQuery k = f.conn->exec(QStringLiteral("SELECT itembm, debit, credit FROM CW_KeMuQiJianHZ WHERE YYYYMM = ?"), {period});
    while (k.next())
        kept.insert(k.value(0).toString().trimmed(),
                    FinanceBooks::cents(k.value(1)) - FinanceBooks::cents(k.value(2)));
    QSqlQuery p = f.conn->exec(QStringLiteral("SELECT d.ItemBM, SUM(ROUND(d.debit * 100)) - SUM(ROUND(d.credit * 100)) "
                                              "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                              "WHERE m.FLAGPOST = 1 AND m.YYYYMM = ? GROUP BY d.ItemBM"),
                               {period});
    while (p.next())
        plain.insert(p.value(0).toString().trimmed(), qRound64(p.value(1).toDouble()));
    if (kept != plain)
        state.SkipWithError("the period's kept movements differ from the sum over its lines");
    state.counters["vouchers"] = PerDay;
}

void registerFor(SqlEngine engine, const QString &suffix)
{
    const std::string s = suffix.toStdString();
    benchmark::RegisterBenchmark(("Ledgers/trialBalance1MLines/" + s).c_str(), trialBalance, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Ledgers/detailLedger1MLines/" + s).c_str(), detailLedger, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Ledgers/postDayOf1MLines/" + s).c_str(), postDay, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerFor(SqlEngine::SQLite, QStringLiteral("SQLite"));
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, QStringLiteral("PostgreSQL"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
