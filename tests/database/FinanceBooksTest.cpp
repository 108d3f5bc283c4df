/*
 * Runs the finance procedures against a database and compares what they leave in the tables with
 * amounts worked out by hand. The fixture registers the procedures and offers helpers that fill
 * the opening table, start the books, write vouchers straight into the tables and call a procedure
 * by name. The state lives in the database, so order counts: opening balances come before the
 * start, vouchers before posting, posting before the carry-forward and the carry-forward before
 * the close, while unposting and reopening walk the same road back. A refusal arrives either as a
 * thrown SqlError or through output parameters.
 */
#include "database/AccountSet.h"
#include "database/FinanceBooks.h"
#include "support/DecimalLiteral.h"
#include "database/FinanceBooksRefusals.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "platform/StoredProc.h"
#include "support/FinanceBalances.h"
#include "support/ProcArgs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <functional>

namespace {

// First period of the books in the tests that go through startBalanced, and the period from which
// the balance helpers count. The December test starts its books elsewhere and therefore does not
// use those helpers.
const QString Start = QStringLiteral("201603");

// One row of the opening table. The balance is given on the account's own side, so a negative
// amount on a credit account is a debit balance. Debit and credit are this year's movements and
// are already contained in the balance.
struct Opening
{
    const char *account;
    double balance, debit = 0, credit = 0;
};

struct Entry
{
    const char *account;
    double debit, credit;
};

} // namespace

// The finance books on the database side: opening balances, start,
// posting, carry-forward, close and reopen. Balances are worked out here
// from the tables by the model of docs/finance-ledger.md, in whole cents.
class FinanceBooksTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerKeyProcedures(procs);
        registerFinanceProcedures(procs);
        registerFinanceBooksProcedures(procs);
        conn->setProcedureHost(&procs);
    }

    // The parameters are taken by value: the procedure writes its outputs into this copy, and the
    // returned map holds inputs and outputs alike, keyed by name with the @. A list kept by a test
    // can therefore be passed several times without carrying results from one call into the next.
    QVariantMap call(const QString &name, QList<ProcParam> params = {})
    {
        procs.call(*conn, name, params, nullptr);
        QVariantMap out;
        for (const ProcParam &p : params)
            out.insert(p.name, p.value);
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) { return conn->scalar(sql, values); }
    // The current period as the database holds it. Starting the books sets it, closing moves it on
    // and reopening moves it back.
    QString period() { return value(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM'")).toString(); }

    void setOpening(const QList<Opening> &rows)
    {
        // The procedure lays down one row per detail account, so each UPDATE has to hit exactly
        // one row; a count of 0 means the code has no opening row. ASSERT_EQ leaves only this
        // helper, not the calling test, and compiles only in functions that return void.
        call(QStringLiteral("initialCW_initbala"));
        for (const Opening &o : rows)
            ASSERT_EQ(conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = ?, debit = ?, credit = ? WHERE itembm = ?"),
                                        {o.balance, o.debit, o.credit, QLatin1String(o.account)}),
                      1)
                << o.account;
    }

    // 5000 cash, 20000 bank, 30000 goods against 15000 payables and 40000
    // capital; this year the bank paid 300 of payables and took in 100.
    void startBalanced()
    {
        // Both sides come to 55000, 5000 + 20000 + 30000 against 15000 + 40000, and the year's
        // movements to 400 each. Whoever changes one amount must change its counterpart, since the
        // start refuses an opening whose sides differ.
        setOpening({{"1001", 5000}, {"1002", 20000, 100, 300}, {"1405", 30000}, {"2202", 15000, 300, 100}, {"3001", 40000}});
        const auto r = call(QStringLiteral("CW_Data_START"),
                            {input("@START_YYYYMM", Start), input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 5), QTime())),
                             output("@IsSuccess")});
        ASSERT_EQ(r["@IsSuccess"].toInt(), 1);
    }

    // Writes straight into the tables, so nothing checks that the entries balance and a test can
    // plant a voucher that does not. One counter supplies id, serial and number: the first voucher
    // is V1 with CredNO 1 and CredCode 1, and its lines are V1-1, V1-2 and so on. An empty period
    // means the current one, so the books must be started before that default is used.
    QString voucher(const QList<Entry> &entries, bool audited = true, const QString &in = QString())
    {
        const QString id = QStringLiteral("V%1").arg(++m_vouchers);
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode, FLAGCheck, BillCheck) "
                                         "VALUES (?, ?, 1, ?, ?, ?, ?)"),
                          {id, in.isEmpty() ? period() : in, m_vouchers, m_vouchers, audited ? 1 : 0,
                           audited ? QStringLiteral("李会计") : QString()});
        int line = 0;
        for (const Entry &e : entries)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++line), id, QLatin1String(e.account), e.debit, e.credit});
        return id;
    }

    // Drops the count of unaudited vouchers; a test that needs it calls the procedure itself. A
    // voucher out of balance surfaces as SqlError.
    void post() { call(QStringLiteral("CW_DengZhang"), {input("@UserName", QStringLiteral("王主管")), output("@Unaudited")}); }

    // The direction, 1 or 2, decides on which side the lines are written. With postAtOnce 1 the
    // new voucher is left audited and posted, with 0 it is left waiting for both. @flagreturn is 2
    // when a voucher was made and 1 when the procedure declined, with the reason in @RETURNSTRING.
    QVariantMap carry(int direction, int postAtOnce)
    {
        return call(QStringLiteral("CW_JieZhuanSY"), {input("@JieZhuanFlag", direction), input("@DengZhangFlag", postAtOnce),
                                                      output("@RETURNSTRING"), output("@flagreturn"),
                                                      input("@UserName", QStringLiteral("王主管"))});
    }

    // Whole cents with debit positive: a credit balance of 2000 comes back as -200000. Integers
    // let the tests compare exactly.
    qint64 balance(const QString &account, const QString &through)
    {
        return FinanceBalances::balance(*conn, account, Start, through);
    }
    qint64 trialDifference(const QString &through) { return FinanceBalances::trialDifference(*conn, Start, through); }

    ProcedureRegistry procs;
    int m_vouchers = 0;
};

TEST_P(FinanceBooksTest, OpeningRowsFollowTheChartAndYearStartFollowsTheDirection)
{
    call(QStringLiteral("initialCW_initbala"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_initbala")).toInt(),
              value(QStringLiteral("SELECT COUNT(*) FROM Iteminfo WHERE Detailflag = 1")).toInt());
    EXPECT_EQ(value(QStringLiteral("SELECT dcflag FROM CW_initbala WHERE itembm = '2202'")).toInt(), -1);

    // balance 1000, debit 300, credit 100: the year started at 800 on a
    // debit account and at 1200 on a credit account.
    setOpening({{"1001", 1000, 300, 100}, {"2202", 1000, 300, 100}, {"3001", -50}});
    // This procedure answers with a result set, so it is called on the registry directly; call()
    // passes no place for rows.
    RowSet rows;
    QList<ProcParam> none;
    procs.call(*conn, QStringLiteral("CW_UpdateCW_INITBALAtotal"), none, &rows);
    // Finds an account's row by the code in the first column and keys its values by column name. A
    // code that is not in the result gives an empty map.
    const auto row = [&](const QString &code) {
        QVariantMap r;
        for (const QVariantList &values : rows.rows)
            if (values[0].toString() == code)
                for (int i = 0; i < rows.columns.size(); ++i)
                    r.insert(rows.columns[i], values[i]);
        return r;
    };
    // No expected amount is negative, because the sign decides the column: -50 on the credit
    // account 3001 appears as 50 on the debit side, both for the start of the year and for now.
    struct Case
    {
        const char *account;
        Decimal rawDebit, rawCredit, balanceDebit, balanceCredit;
    } cases[] = {
        {"1001", 800, 0, 1000, 0},
        {"2202", 0, 1200, 0, 1000},
        {"3001", 50, 0, 50, 0},     // a credit account holding a debit balance
    };
    for (const Case &c : cases) {
        const QVariantMap r = row(QLatin1String(c.account));
        EXPECT_EQ(Decimal::fromVariant(r["rawdebit"]), c.rawDebit) << c.account;
        EXPECT_EQ(Decimal::fromVariant(r["rawcredit"]), c.rawCredit) << c.account;
        EXPECT_EQ(Decimal::fromVariant(r["balance_jie"]), c.balanceDebit) << c.account;
        EXPECT_EQ(Decimal::fromVariant(r["balance_dai"]), c.balanceCredit) << c.account;
    }
    EXPECT_EQ(row(QStringLiteral("1001"))["step0"].toString(), QStringLiteral("T"));

    // Debit 1000 + 50 against credit 1000; the year's movements 400 / 200.
    const auto check = call(QStringLiteral("GET_CW_initbala_PingHeng"),
                            {output("@Debit_LeiJi"), output("@Credit_LeiJi"), output("@Balance_Jie"), output("@YearBalance_Jie"),
                             output("@Balance_Dai"), output("@YearBalance_Dai"), output("@PingHengFlag")});
    EXPECT_EQ(Decimal::fromVariant(check["@Balance_Jie"]), 1050);
    EXPECT_EQ(Decimal::fromVariant(check["@Balance_Dai"]), 1000);
    // 300 from 1001 and 300 from 2202: movements are added up whatever the direction of the
    // account.
    EXPECT_EQ(Decimal::fromVariant(check["@Debit_LeiJi"]), 600);
    // At the start of the year the debit side had 800 on 1001 and 50 on 3001, which has not moved
    // since. The credit side had the 1200 of 2202.
    EXPECT_EQ(Decimal::fromVariant(check["@YearBalance_Jie"]), 850);
    EXPECT_EQ(Decimal::fromVariant(check["@YearBalance_Dai"]), 1200);
    // 1050 against 1000 does not balance, and the procedure says so with a 0 instead of throwing.
    EXPECT_EQ(check["@PingHengFlag"].toInt(), 0);
}

TEST_P(FinanceBooksTest, StartNeedsBalancedOpeningAndHappensOnce)
{
    // One cent apart is enough for a refusal, so the comparison allows no tolerance.
    setOpening({{"1001", 100}, {"3001", 99.99}});
    const QList<ProcParam> args{input("@START_YYYYMM", Start), input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 5), QTime())),
                                output("@IsSuccess")};
    EXPECT_THROW(call(QStringLiteral("CW_Data_START"), args), SqlError);
    // The refused start must leave the status as it was. COALESCE covers a status that is still
    // NULL.
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(CW_STATUS, 0) FROM ACCINFO")).toInt(), 0);

    // Only the amount that was off is corrected; the remaining opening rows survive the refused
    // start.
    conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = 100 WHERE itembm = '3001'"));
    EXPECT_EQ(call(QStringLiteral("CW_Data_START"), args)["@IsSuccess"].toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CW_STATUS FROM ACCINFO")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CW_STARTYYYYMM FROM ACCINFO")).toString(), Start);
    EXPECT_EQ(value(QStringLiteral("SELECT CW_STARTDATE FROM ACCINFO")).toDate(), QDate(2016, 3, 5));
    EXPECT_EQ(period(), Start);
    EXPECT_THROW(call(QStringLiteral("CW_Data_START"), args), SqlError);

    // Un-start works until a voucher is posted.
    voucher({{"1001", 10, 0}, {"1002", 0, 10}});
    post();
    // Unlike the start, the un-start answers a refusal through @IsSuccess and does not throw.
    const auto refused = call(QStringLiteral("CW_Data_START_DEL"), {output("@RETURNSTRING"), output("@IsSuccess")});
    EXPECT_EQ(refused["@IsSuccess"].toInt(), 0);
    // Unposting leaves the voucher in the table, so the un-start that succeeds next shows that an
    // unposted voucher does not hold it back.
    call(QStringLiteral("CW_DengZhang_DEL"));
    EXPECT_EQ(call(QStringLiteral("CW_Data_START_DEL"), {output("@RETURNSTRING"), output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CW_STATUS FROM ACCINFO")).toInt(), 0);
}

TEST_P(FinanceBooksTest, PostingTakesAuditedBalancedVouchersOfThePeriodOnly)
{
    startBalanced();
    const QString audited = voucher({{"1001", 10, 0}, {"1002", 0, 10}});
    const QString unaudited = voucher({{"1001", 20, 0}, {"1002", 0, 20}}, false);
    const QString later = voucher({{"1001", 30, 0}, {"1002", 0, 30}}, true, QStringLiteral("201604"));
    const auto r = call(QStringLiteral("CW_DengZhang"), {input("@UserName", QStringLiteral("王主管")), output("@Unaudited")});
    // The count covers the current period's unaudited voucher. The one of 201604 is left unposted
    // too, but it is audited and lies outside the period.
    EXPECT_EQ(r["@Unaudited"].toInt(), 1);
    const auto posted = [&](const QString &id) {
        return value(QStringLiteral("SELECT COALESCE(FLAGPOST, 0) FROM CW_PingZhengM WHERE BILLID = ?"), {id}).toInt();
    };
    EXPECT_EQ(posted(audited), 1);
    EXPECT_EQ(posted(unaudited), 0);
    EXPECT_EQ(posted(later), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT BillPost FROM CW_PingZhengM WHERE BILLID = ?"), {audited}).toString(), QStringLiteral("王主管"));

    // A voucher written around the form that does not balance stops posting.
    voucher({{"1001", 10, 0}, {"1002", 0, 9.99}});
    // The voucher is written as audited so that posting takes it up at all. The exception must not
    // undo the earlier posting, which the next check confirms.
    EXPECT_THROW(post(), SqlError);
    EXPECT_EQ(posted(audited), 1);

    call(QStringLiteral("CW_DengZhang_DEL"));
    EXPECT_EQ(posted(audited), 0);
    // Unposting clears the name of the poster back to NULL along with the flag.
    EXPECT_TRUE(value(QStringLiteral("SELECT BillPost FROM CW_PingZhengM WHERE BILLID = ?"), {audited}).isNull());
}

// Balances of 6001 (credit account) and 6401 (debit account), then the
// lines each carry-forward direction writes, debit and credit, worked by hand.
TEST_P(FinanceBooksTest, CarryForwardEmptiesProfitAndLossIntoTheYearsProfit)
{
    struct Line
    {
        const char *account;
        double debit, credit;
    };
    // Direction 1 puts each amount on the side that empties the account; direction 2 keeps the
    // usual closing side and lets the amount go negative. With sales of 1000, returns of 1500 and
    // cost of 200, direction 1 credits 6001 with 500 and debits 4103 with 500 + 200 = 700 in one
    // line. Direction 2 debits 6001 with -500, credits 4103 with -500 and debits it with 200.
    // Either way 4103 ends 700 in debit.
    struct Case
    {
        int direction;
        double sales, returns, cost;        // posted this period
        QList<Line> lines;
        qint64 profitBalance;               // 4103 afterwards, debit-positive cents
    } cases[] = {
        {1, 10000, 0, 8000, {{"4103", 0, 10000}, {"4103", 8000, 0}, {"6001", 10000, 0}, {"6401", 0, 8000}}, -200000},
        {2, 10000, 0, 8000, {{"4103", 0, 10000}, {"4103", 8000, 0}, {"6001", 10000, 0}, {"6401", 0, 8000}}, -200000},
        // Returns beyond sales leave 6001 with a debit balance of 500.
        {1, 1000, 1500, 200, {{"4103", 700, 0}, {"6001", 0, 500}, {"6401", 0, 200}}, 70000},
        {2, 1000, 1500, 200, {{"4103", 0, -500}, {"4103", 200, 0}, {"6001", -500, 0}, {"6401", 0, 200}}, 70000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        // The cases share one database, and books already started refuse a second start. Vouchers,
        // status and period are therefore put back before each case; a voucher left over would
        // also distort the balances.
        conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengD"));
        conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengM"));
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 0"));
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = '' WHERE optionname = 'CW_YYYYMM'"));
        startBalanced();
        voucher({{"1122", c.sales, 0}, {"6001", 0, c.sales}});
        // In the first two cases the returns are 0 and this voucher holds zero amounts only. It
        // still has to post, since an unposted voucher would make the carry-forward decline.
        voucher({{"6001", c.returns, 0}, {"1122", 0, c.returns}});
        voucher({{"6401", c.cost, 0}, {"1405", 0, c.cost}});
        post();
        const auto r = carry(c.direction, 1);
        ASSERT_EQ(r["@flagreturn"].toInt(), 2) << r["@RETURNSTRING"].toString().toStdString();

        // The table was emptied at the top of the loop, so the flag can only belong to this case's
        // voucher.
        const QString made = value(QStringLiteral("SELECT BILLID FROM CW_PingZhengM WHERE JieZhuanFlag = 1")).toString();
        QSqlQuery q = conn->exec(QStringLiteral("SELECT ItemBM, debit, credit FROM CW_PingZhengD WHERE BILLID = ? "
                                                "ORDER BY ItemBM, debit, credit"),
                                 {made});
        QList<Line> got;
        QStringList gotText, wantText;
        while (q.next())
            gotText << QStringLiteral("%1 %2 %3").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble());
        QList<Line> want = c.lines;
        std::sort(want.begin(), want.end(), [](const Line &a, const Line &b) {
            return std::tie(a.account, a.debit, a.credit) < std::tie(b.account, b.debit, b.credit);
        });
        for (const Line &l : want)
            wantText << QStringLiteral("%1 %2 %3").arg(QLatin1String(l.account)).arg(l.debit).arg(l.credit);
        // Sorted as plain text on both sides, so the comparison depends neither on the collation
        // of the database nor on the order of its rows.
        std::sort(gotText.begin(), gotText.end());
        std::sort(wantText.begin(), wantText.end());
        EXPECT_EQ(gotText, wantText);
        // With postAtOnce 1 the carry-forward audits and posts its voucher itself; the test calls
        // neither step.
        EXPECT_EQ(value(QStringLiteral("SELECT FLAGPOST FROM CW_PingZhengM WHERE BILLID = ?"), {made}).toInt(), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT FLAGCheck FROM CW_PingZhengM WHERE BILLID = ?"), {made}).toInt(), 1);
        EXPECT_EQ(balance(QStringLiteral("6"), Start), 0);
        EXPECT_EQ(balance(QStringLiteral("4103"), Start), c.profitBalance);
        EXPECT_EQ(trialDifference(Start), 0);

        // Nothing is left to carry.
        EXPECT_EQ(carry(c.direction, 1)["@flagreturn"].toInt(), 1);
    }
}

TEST_P(FinanceBooksTest, CarryForwardRefusesWithItsReason)
{
    EXPECT_EQ(carry(1, 1)["@RETURNSTRING"].toString(), QStringLiteral("财务帐套未启用，不能进行结转损益"));
    startBalanced();
    voucher({{"1122", 100, 0}, {"6001", 0, 100}});
    // The voucher is audited but not posted. Carrying now would miss its 100 on 6001, because
    // balances count posted vouchers.
    const auto r = carry(1, 1);
    EXPECT_EQ(r["@flagreturn"].toInt(), 1);
    EXPECT_EQ(r["@RETURNSTRING"].toString(), QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));
    post();
    // Not posted at once: the voucher waits for its audit and posting.
    EXPECT_EQ(carry(1, 0)["@flagreturn"].toInt(), 2);
    // The sum is 0 only when both flags are 0 or NULL, so one query covers audit and posting.
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(FLAGPOST, 0) + COALESCE(FLAGCheck, 0) FROM CW_PingZhengM WHERE JieZhuanFlag = 1")).toInt(), 0);
    // The sales voucher took serial 1, so the carry-forward's voucher continues with 2.
    EXPECT_EQ(value(QStringLiteral("SELECT CredNO FROM CW_PingZhengM WHERE JieZhuanFlag = 1")).toInt(), 2);
}

// Every refusal of the finance books' procedures from a state that calls
// for it, in order: the caller gets the text of the procedure's own table,
// thrown or in @RETURNSTRING.
TEST_P(FinanceBooksTest, RefusalsComeFromEachProceduresTable)
{
    namespace R = FinanceBooksRefusals;
    const QList<ProcParam> start{input("@START_YYYYMM", Start),
                                 input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 5), QTime())), output("@IsSuccess")};
    const QList<ProcParam> carryArgs{input("@JieZhuanFlag", 1), input("@DengZhangFlag", 1), output("@RETURNSTRING"),
                                     output("@flagreturn"), input("@UserName", QStringLiteral("王主管"))};
    const QList<ProcParam> reopen{input("@FlagDel", 0), output("@RETURNSTRING"), output("@IsSuccess")};
    const QList<ProcParam> unstart{output("@RETURNSTRING"), output("@IsSuccess")};
    const QList<ProcParam> postArgs{input("@UserName", QStringLiteral("王主管")), output("@Unaudited")};
    // Set by one case's before and read by its expected after the call. This is why both are
    // functions: a text built along with the table would still see an empty string.
    QString unbalanced;
    // The cases run in order on one database, and an empty before means that the state left by the
    // case above is the one needed. Moving or removing a case changes what later ones see. The
    // unbalanced opening has to come while the books are not started, and the voucher of 100 has
    // to stay unposted until the un-start case posts it.
    const struct
    {
        const char *what;
        std::function<void()> before;
        QString procedure;
        QList<ProcParam> params;
        std::function<QString()> expected;
    } cases[] = {
        {"post before the start", {}, QStringLiteral("CW_DengZhang"), postArgs,
         [] { return R::post().text(R::PostNotStarted); }},
        {"carry before the start", {}, QStringLiteral("CW_JieZhuanSY"), carryArgs,
         [] { return R::carry().text(R::CarryNotStarted); }},
        {"reopen before the start", {}, QStringLiteral("CW_DataToNextDel"), reopen,
         [] { return R::reopen().text(R::ReopenNotStarted); }},
        {"a start period that is none", {}, QStringLiteral("CW_Data_START"),
         {input("@START_YYYYMM", QStringLiteral("2016")),
          input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 5), QTime())), output("@IsSuccess")},
         [] { return R::start().text(R::BadStartPeriod, {QStringLiteral("2016")}); }},
        {"opening balances off by a cent", [&] { setOpening({{"1001", 100}, {"3001", 99.99}}); },
         QStringLiteral("CW_Data_START"), start, [] { return R::start().text(R::OpeningUnbalanced); }},
        {"a second start", [&] { startBalanced(); }, QStringLiteral("CW_Data_START"), start,
         [] { return R::start().text(R::AlreadyStarted); }},
        {"reopen the start period", {}, QStringLiteral("CW_DataToNextDel"), reopen,
         [] { return R::reopen().text(R::StartPeriodReached); }},
        {"carry without a direction", {}, QStringLiteral("CW_JieZhuanSY"),
         {input("@JieZhuanFlag", 3), input("@DengZhangFlag", 1), output("@RETURNSTRING"), output("@flagreturn"),
          input("@UserName", QStringLiteral("王主管"))},
         [] { return R::carry().text(R::NoDirection); }},
        {"carry with nothing to carry", {}, QStringLiteral("CW_JieZhuanSY"), carryArgs,
         [] { return R::carry().text(R::NothingToCarry); }},
        {"carry over an unposted voucher", [&] { voucher({{"1122", 100, 0}, {"6001", 0, 100}}); },
         QStringLiteral("CW_JieZhuanSY"), carryArgs, [] { return R::carry().text(R::UnpostedVouchers); }},
        {"post a voucher off balance",
         [&] {
             // Holds the BILLID first and then the CredCode, which is what the message quotes: V2
             // becomes 2, since the case above wrote V1.
             unbalanced = voucher({{"1001", 10, 0}, {"1002", 0, 9.99}});
             unbalanced = value(QStringLiteral("SELECT CredCode FROM CW_PingZhengM WHERE BILLID = ?"), {unbalanced}).toString();
         },
         QStringLiteral("CW_DengZhang"), postArgs, [&] { return R::post().text(R::VoucherUnbalanced, {unbalanced}); }},
        {"un-start over a posted voucher",
         [&] {
             // With the credit raised from 9.99 to 10, both waiting vouchers can be posted, and
             // the un-start and the reopen then run into them. The reopen is still in the start
             // period but reports the posted vouchers, so that check comes before the one for the
             // start period.
             conn->execCommand(QStringLiteral("UPDATE CW_PingZhengD SET credit = 10 WHERE credit = 9.99"));
             post();
         },
         QStringLiteral("CW_Data_START_DEL"), unstart, [] { return R::unstart().text(R::PostedVouchers); }},
        {"reopen over a posted voucher", {}, QStringLiteral("CW_DataToNextDel"), reopen,
         [] { return R::reopen().text(R::PostedInPeriod); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        QString got;
        try {
            // Where a procedure has no @RETURNSTRING, value() yields an empty text, and its
            // refusal has to arrive through the exception.
            got = call(c.procedure, c.params).value(QStringLiteral("@RETURNSTRING")).toString();
        } catch (const SqlError &e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.expected());
        // Two empty texts would compare equal, so a refusal without a reason needs a check of its
        // own.
        EXPECT_FALSE(got.isEmpty());
    }
}

TEST_P(FinanceBooksTest, TheWholeRoadKeepsTheTrialBalanceInBalance)
{
    startBalanced();
    EXPECT_EQ(trialDifference(Start), 0);
    // The opening balance of 20000 in cents. The year's movements of 100 and 300 on this account
    // are already part of it and are not added again.
    EXPECT_EQ(balance(QStringLiteral("1002"), Start), 2000000);
    voucher({{"1122", 11300, 0}, {"6001", 0, 10000}, {"2221", 0, 1300}});
    voucher({{"6401", 8000, 0}, {"1405", 0, 8000}});
    voucher({{"1002", 5000.55, 0}, {"1122", 0, 5000.55}});
    post();
    EXPECT_EQ(trialDifference(Start), 0);
    // 20000 + 5000.55 = 25000.55 on the bank, and 11300 - 5000.55 = 6299.45 still owed by
    // customers.
    EXPECT_EQ(balance(QStringLiteral("1002"), Start), 2500055);
    EXPECT_EQ(balance(QStringLiteral("1122"), Start), 629945);
    // Posted at once, because an unposted carry-forward voucher would hold the close further down.
    ASSERT_EQ(carry(1, 1)["@flagreturn"].toInt(), 2);
    EXPECT_EQ(trialDifference(Start), 0);
    EXPECT_EQ(balance(QStringLiteral("4103"), Start), -200000);

    // An unposted voucher holds the close.
    const QString open = voucher({{"1001", 1, 0}, {"1002", 0, 1}}, false);
    // The close refuses through @IsSuccess without throwing. The voucher is then deleted, lines
    // and head, so that the same call can succeed.
    EXPECT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 0);
    conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengD WHERE BILLID = ?"), {open});
    conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengM WHERE BILLID = ?"), {open});
    EXPECT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    EXPECT_EQ(period(), QStringLiteral("201604"));
    EXPECT_EQ(trialDifference(QStringLiteral("201604")), 0);
    // Nothing is posted in 201604 yet, so the unchanged amount shows that the balance was carried
    // across the close.
    EXPECT_EQ(balance(QStringLiteral("4103"), QStringLiteral("201604")), -200000);

    // A voucher still being entered in the closed period cannot be saved.
    const QString late = voucher({{"1001", 1, 0}, {"1002", 0, 1}}, false, Start);
    {
        // The voucher was written before the scope opened and does not belong to its transaction.
        // Leaving the scope without a commit does not remove it, so it is deleted by hand
        // afterwards.
        TransactionScope t(*conn);
        EXPECT_THROW(call(QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"),
                          {input("@BILLID", late), output("@CredNo"), output("@CredCode"), output("@Changed")}),
                     SqlError);
    }
    conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengD WHERE BILLID = ?"), {late});
    conn->execCommand(QStringLiteral("DELETE FROM CW_PingZhengM WHERE BILLID = ?"), {late});

    // Reopen: refused while the new period has posted vouchers.
    voucher({{"1001", 7, 0}, {"1002", 0, 7}});
    post();
    // With @FlagDel 1 the reopen also deletes the carry-forward voucher of the period it returns
    // to.
    const QList<ProcParam> reopen{input("@FlagDel", 1), output("@RETURNSTRING"), output("@IsSuccess")};
    EXPECT_EQ(call(QStringLiteral("CW_DataToNextDel"), reopen)["@IsSuccess"].toInt(), 0);
    // Acts on the current period only: the vouchers of 201603 stay posted, as the balance of 6001
    // after the reopen shows.
    call(QStringLiteral("CW_DengZhang_DEL"));
    EXPECT_EQ(call(QStringLiteral("CW_DataToNextDel"), reopen)["@IsSuccess"].toInt(), 1);
    EXPECT_EQ(period(), Start);
    // The carry-forward went with it; the period's own vouchers stay posted.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE JieZhuanFlag = 1")).toInt(), 0);
    EXPECT_EQ(balance(QStringLiteral("4103"), Start), 0);
    // The 10000 of sales stands in credit on 6001 again, because the line that had emptied the
    // account went with the carry-forward.
    EXPECT_EQ(balance(QStringLiteral("6001"), Start), -1000000);
    EXPECT_EQ(trialDifference(Start), 0);

    // The start period cannot be reopened.
    const auto refused = call(QStringLiteral("CW_DataToNextDel"), reopen);
    EXPECT_EQ(refused["@IsSuccess"].toInt(), 0);
    EXPECT_FALSE(refused["@RETURNSTRING"].toString().isEmpty());
}

// Reopening with the carry-forward deleted takes its lines out of the
// period's kept movements and leaves the period's own as posted; an account
// only the carry-forward touched has no row left, as if never posted.
TEST_P(FinanceBooksTest, ReopeningTakesTheCarryForwardOutOfTheKeptMovements)
{
    startBalanced();
    voucher({{"1122", 11300, 0}, {"6001", 0, 10000}, {"2221", 0, 1300}});
    voucher({{"6401", 8000, 0}, {"1405", 0, 8000}});
    voucher({{"1001", 250.25, 0}, {"1002", 0, 250.25}});
    post();
    ASSERT_EQ(carry(1, 1)["@flagreturn"].toInt(), 2);
    ASSERT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    // One text per account with the code and four amounts in whole cents, so the way an engine
    // returns decimals does not matter. The rows hold movements, not balances: 1002 shows its
    // 25025 in credit without the opening 20000, and 3001, which did not move, has no row.
    const auto kept = [this] {
        QStringList rows;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT itembm, debit, credit, jzdebit, jzcredit FROM CW_KeMuQiJianHZ "
                                                "WHERE YYYYMM = ? ORDER BY itembm"),
                                 {Start});
        while (q.next()) {
            QStringList row{q.value(0).toString().trimmed()};
            for (int i = 1; i <= 4; ++i)
                row << QString::number(FinanceBooks::cents(q.value(i)));
            rows << row.join(QLatin1Char(' '));
        }
        return rows;
    };
    // Account, debit, credit and the carry-forward's share, in cents.
    EXPECT_EQ(kept(), QStringList({"1001 25025 0 0 0", "1002 0 25025 0 0", "1122 1130000 0 0 0", "1405 0 800000 0 0",
                                   "2221 0 130000 0 0", "4103 800000 1000000 800000 1000000",
                                   "6001 1000000 1000000 1000000 0", "6401 800000 800000 0 800000"}));

    // Debit and credit include the carry-forward's share. For 6001 the whole debit of 1000000 is
    // that share and the credit comes from the sale, so taking it out leaves 0 and 1000000. All
    // movements of 4103 were carry-forward, so its row has to disappear instead of staying with
    // zeros.
    const auto r = call(QStringLiteral("CW_DataToNextDel"), {input("@FlagDel", 1), output("@RETURNSTRING"), output("@IsSuccess")});
    ASSERT_EQ(r["@IsSuccess"].toInt(), 1) << r["@RETURNSTRING"].toString().toStdString();
    EXPECT_EQ(period(), Start);
    EXPECT_EQ(kept(), QStringList({"1001 25025 0 0 0", "1002 0 25025 0 0", "1122 1130000 0 0 0", "1405 0 800000 0 0",
                                   "2221 0 130000 0 0", "6001 0 1000000 0 0", "6401 800000 0 0 0"}));
}

TEST_P(FinanceBooksTest, DecemberClosesIntoJanuaryAndReopensBack)
{
    // No amounts are set: an opening with zero on both sides counts as balanced. The start is not
    // checked here, but the close below could not reach 201701 without it.
    setOpening({});
    call(QStringLiteral("CW_Data_START"), {input("@START_YYYYMM", QStringLiteral("201612")),
                                           input("@START_YYYYMMDD", QDateTime(QDate(2016, 12, 1), QTime())),
                                           output("@IsSuccess")});
    EXPECT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    // The period is text made of year and month, so the step after month 12 has to carry into the
    // year; adding 1 to the number would give 201613.
    EXPECT_EQ(period(), QStringLiteral("201701"));
    EXPECT_EQ(call(QStringLiteral("CW_DataToNextDel"), {input("@FlagDel", 0), output("@RETURNSTRING"), output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    EXPECT_EQ(period(), QStringLiteral("201612"));
}

NORVIK_ENGINE_TESTS(FinanceBooksTest);
