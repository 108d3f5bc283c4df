/*
 * Runs the bookkeeping procedures on a small account set and checks their reports against figures
 * worked out by hand and against one another. SetUp registers the procedures, enters the opening
 * balances and starts the books; the tests then enter vouchers with voucher(), post them and read
 * reports back as maps from column name to value. Amounts are compared as whole cents, so
 * floating-point noise cannot decide a result. A second line of checks holds the kept period
 * totals against the sums of the posted voucher lines, also when several connections post at once.
 * The fixture's connection, the procedure registry and the voucher counter are shared by the
 * helpers.
 */
#include "database/AccountSet.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "support/ProcArgs.h"
#include "support/TestDatabase.h"
#include "support/WorkBetweenStatements.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

#include <array>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace {

// One voucher line. The struct owns nothing: its pointers must stay valid until voucher() has
// returned, which literals do by themselves and built texts do only while their buffers live.
struct Entry
{
    const char *account;
    // Amounts are decimal text that voucher() turns into numbers; a leading minus makes a red
    // entry that stays on its own side, so "-50" in debit lowers the debit total and does not
    // raise the credit.
    const char *debit, *credit;
};

// Trial-balance figures of one row in cents: opening, period, closing and
// year-to-date, debit and credit each.
struct TrialRow
{
    const char *account;
    // Read by index alongside the column names in the April test, so both must keep the same
    // order. Even indexes are debits and odd ones credits: figures[4] and figures[5] are the
    // closing pair.
    qint64 figures[8];
};

// Rounds to the nearest cent, since a decimal amount is seldom exact as a double: 0.29 * 100 gives
// 28.999999999999996, which a plain cast would cut to 28. A null or missing value reads as 0.
qint64 centsOf(const QVariant &v)
{
    return qRound64(v.toDouble() * 100);
}

} // namespace

// Ledgers and summaries over a hand-worked set of vouchers in two periods
// (March and April 2016, books started in March). The expected figures are
// worked out by hand from the opening balances and the vouchers below.
class LedgerProceduresTest : public EngineTest
{
protected:
    // The order matters: the account set and the registered procedures must be there before the
    // first call(), and the opening balances must be in place before CW_Data_START starts the
    // books in March.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerKeyProcedures(procs);
        registerFinanceProcedures(procs);
        registerFinanceBooksProcedures(procs);
        registerLedgerProcedures(procs);
        conn->setProcedureHost(&procs);

        // 应收账款 gets two customers below it.
        conn->execCommand(QStringLiteral("UPDATE Iteminfo SET Detailflag = 0 WHERE itembm = '1122'"));
        // 1122 has just lost its detail flag, and these two take over as the accounts that
        // vouchers are booked on. Reports at level 1 show 1122 with both added together; level 2
        // lists them as well.
        for (const char *sub : {"112201", "112202"})
            conn->execCommand(QStringLiteral("INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag) "
                                             "VALUES (?, ?, ?, '1122', 1, 1, 2, 1)"),
                              {QLatin1String(sub), QLatin1String(sub), QStringLiteral("应收账款-") + QLatin1String(sub)});
        call(QStringLiteral("initialCW_initbala"));
        // Balances are given in the account's own direction, so the credit accounts 2202 and 3001
        // are positive too. Both sides must agree: 5000 + 20000 + 3000 + 30000 = 58000 = 18000 +
        // 40000. The debit and credit columns are the year's movements before March, 400 on each
        // side, and come back in the year-to-date figures.
        const struct
        {
            const char *account;
            double balance, debit, credit;
        } opening[] = {{"1001", 5000, 0, 0},   {"1002", 20000, 100, 300}, {"112201", 3000, 0, 0},
                       {"1405", 30000, 0, 0},  {"2202", 18000, 300, 100}, {"3001", 40000, 0, 0}};
        // Exactly one row must change for each account. An account without a row in CW_initbala,
        // or with two, stops the setup here instead of skewing later figures.
        for (const auto &o : opening)
            ASSERT_EQ(conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = ?, debit = ?, credit = ? WHERE itembm = ?"),
                                        {o.balance, o.debit, o.credit, QLatin1String(o.account)}),
                      1);
        ASSERT_EQ(call(QStringLiteral("CW_Data_START"),
                       {input("@START_YYYYMM", QStringLiteral("201603")),
                        input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 1), QTime())), output("@IsSuccess")})["@IsSuccess"]
                      .toInt(),
                  1);
    }

    // Works on its own copy of the parameters: the procedure writes its outputs into that list,
    // and the returned map holds the inputs and outputs by name. A result set is not asked for;
    // rows() is for that.
    QVariantMap call(const QString &name, QList<ProcParam> params = {})
    {
        procs.call(*conn, name, params, nullptr);
        QVariantMap out;
        for (const ProcParam &p : params)
            out.insert(p.name, p.value);
        return out;
    }

    // Turns the result set into one map per row and keeps the row order, which the tests rely on
    // when they take the first row as the opening and the last as the total. If two columns had
    // the same name, the later one would win in the map.
    QList<QVariantMap> rows(const QString &name, QList<ProcParam> params)
    {
        RowSet set;
        procs.call(*conn, name, params, &set);
        QList<QVariantMap> result;
        for (const QVariantList &values : set.rows) {
            QVariantMap r;
            for (int i = 0; i < set.columns.size(); ++i)
                r.insert(set.columns[i], values[i]);
            result << r;
        }
        return result;
    }

    // Both periods are "YYYYMM" and are included in the range. The totals row comes last and has
    // an empty ItemBM, so callers find it with last() or with the empty code.
    QList<QVariantMap> trial(const char *begin, const char *end, int level)
    {
        return rows(QStringLiteral("CW_ShiSuanPHB"), {input("@Begin_YYYYMM", QLatin1String(begin)),
                                                      input("@End_YYYYMM", QLatin1String(end)), input("@KeMuJiBie", level)});
    }
    // Despite the parameter names, the range is given as periods such as "201603", not as days.
    // The rows run from the opening through the voucher lines to the month's and the year's
    // totals.
    QList<QVariantMap> detail(const QString &account, const char *begin, const char *end)
    {
        return rows(QStringLiteral("CW_INOUTMXB"), {input("@ItemBM", account), input("@Begin_Date", QLatin1String(begin)),
                                                    input("@End_date", QLatin1String(end))});
    }
    QList<QVariantMap> general(const char *from, const char *to, const char *begin, const char *end, int level)
    {
        return rows(QStringLiteral("CW_ZongFenLeiZhang"),
                    {input("@BeginItemBM", QLatin1String(from)), input("@ENDItemBM", QLatin1String(to)),
                     input("@Begin_YYYYMM", QLatin1String(begin)), input("@End_YYYYMM", QLatin1String(end)),
                     input("@KeMuJiBie", level)});
    }

    // Enters a voucher as already audited (FLAGCheck = 1) but not posted, so post() picks it up; a
    // test that needs an unaudited one resets the flag afterwards. The date must be ISO, as the
    // period is cut out of it: "2016-03-05" gives "201603". Debits and credits are not checked for
    // balance here.
    void voucher(const QList<Entry> &entries, const QString &date)
    {
        // The counter gives both the BILLID and the voucher number, so the voucher just entered is
        // "V" followed by m_vouchers. Tests use this to address it in their updates.
        const QString id = QStringLiteral("V%1").arg(++m_vouchers);
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode, FLAGCheck, BillCheck) "
                                         "VALUES (?, ?, ?, 1, ?, ?, 1, '李会计')"),
                          {id, date.left(4) + date.mid(5, 2), QDate::fromString(date, Qt::ISODate), m_vouchers, m_vouchers});
        int line = 0;
        for (const Entry &e : entries)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) VALUES (?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++line), id, QStringLiteral("分录%1").arg(line),
                               QLatin1String(e.account), QString::fromLatin1(e.debit).toDouble(),
                               QString::fromLatin1(e.credit).toDouble()});
    }
    // The count of unaudited vouchers that the procedure hands back is dropped; tests judge a
    // posting by the totals it leaves.
    void post() { call(QStringLiteral("CW_DengZhang"), {input("@UserName", QStringLiteral("王主管")), output("@Unaudited")}); }
    // A failed ASSERT leaves only this method: the test is marked as failed, but its caller goes
    // on to the next statement.
    void close() { ASSERT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 1); }

    // March: a sale on account, its collection into the bank, cash drawn.
    // April: a supplier paid, goods bought, a second sale, a red entry
    // taking back 50 of the cash drawn.
    void bookBothPeriods()
    {
        // Amounts with odd cents make rounding errors visible. March moves 1001 to 5200.00, 1002
        // to 20600.25, 112201 to 3200.25 and 6001 to 1000.50.
        voucher({{"112201", "1000.50", "0"}, {"6001", "0", "1000.50"}}, QStringLiteral("2016-03-05"));
        voucher({{"1002", "800.25", "0"}, {"112201", "0", "800.25"}}, QStringLiteral("2016-03-10"));
        voucher({{"1001", "200", "0"}, {"1002", "0", "200"}}, QStringLiteral("2016-03-20"));
        // March is posted and closed before the first April voucher is entered, so its closing
        // balances become April's opening ones. April is posted but left open, which the tests for
        // un-posting and for the carry-forward build on.
        post();
        close();
        voucher({{"2202", "5000", "0"}, {"1002", "0", "5000"}}, QStringLiteral("2016-04-02"));
        voucher({{"1405", "3000.10", "0"}, {"2202", "0", "3000.10"}}, QStringLiteral("2016-04-08"));
        voucher({{"112202", "450.40", "0"}, {"6001", "0", "450.40"}}, QStringLiteral("2016-04-15"));
        voucher({{"1001", "-50", "0"}, {"1002", "0", "-50"}}, QStringLiteral("2016-04-30"));
        post();
    }

    // The cached period totals against a plain sum over the posted lines,
    // the carry-forward's share included.
    void expectCacheMatchesPostings()
    {
        using Figures = std::array<qint64, 4>;
        // Keys join account and period, as in "112201/201603"; codes are trimmed so that padding
        // in one table cannot make equal accounts differ. The four figures are debit, credit and
        // the carry-forward's part of each.
        QMap<QString, Figures> cached, summed;
        // Summed per account and period: a row kept twice shows.
        QSqlQuery c = conn->exec(QStringLiteral("SELECT itembm, YYYYMM, SUM(debit), SUM(credit), SUM(jzdebit), SUM(jzcredit) "
                                                "FROM CW_KeMuQiJianHZ GROUP BY itembm, YYYYMM "
                                                "HAVING SUM(debit) <> 0 OR SUM(credit) <> 0"));
        while (c.next())
            cached[c.value(0).toString().trimmed() + QLatin1Char('/') + c.value(1).toString()] = {
                centsOf(c.value(2)), centsOf(c.value(3)), centsOf(c.value(4)), centsOf(c.value(5))};
        // Only vouchers with FLAGPOST = 1 count, so the check holds at any moment, with unposted
        // vouchers still waiting. The carry-forward's lines are in the full sums and again, by
        // themselves, in the last two.
        QSqlQuery s = conn->exec(QStringLiteral("SELECT d.ItemBM, m.YYYYMM, SUM(d.debit), SUM(d.credit), "
                                                "SUM(CASE WHEN m.JieZhuanFlag = 1 THEN d.debit ELSE 0 END), "
                                                "SUM(CASE WHEN m.JieZhuanFlag = 1 THEN d.credit ELSE 0 END) FROM CW_PingZhengD d "
                                                "JOIN CW_PingZhengM m ON m.BILLID = d.BILLID WHERE m.FLAGPOST = 1 "
                                                "GROUP BY d.ItemBM, m.YYYYMM"));
        // Mirrors the HAVING above: an account whose movements cancel out on both sides is left
        // out of both maps, so it does not matter whether the cache keeps a row of zeros for it.
        while (s.next())
            if (centsOf(s.value(2)) != 0 || centsOf(s.value(3)) != 0)
                summed[s.value(0).toString().trimmed() + QLatin1Char('/') + s.value(1).toString()] = {
                    centsOf(s.value(2)), centsOf(s.value(3)), centsOf(s.value(4)), centsOf(s.value(5))};
        EXPECT_EQ(cached, summed);
    }

    ProcedureRegistry procs;
    // Counts up through the whole test and is never reset, so vouchers entered in later batches or
    // rounds get new IDs.
    int m_vouchers = 0;
};

TEST_P(LedgerProceduresTest, TrialBalanceOfAprilByHand)
{
    // Account 1002 as an example: 20000.00 + 800.25 - 200.00 opens April at 20600.25. April
    // credits 5000.00 and -50.00, together 4950.00, and closes at 15650.25. Its year to date is
    // 100.00 + 800.25 = 900.25 debit and 300.00 + 200.00 + 4950.00 = 5450.00 credit.
    bookBothPeriods();
    // opening D/C, April D/C, closing D/C, year to date D/C (the year's
    // movements before March included), in cents.
    const TrialRow expected[] = {
        {"1001", {520000, 0, -5000, 0, 515000, 0, 15000, 0}},
        {"1002", {2060025, 0, 0, 495000, 1565025, 0, 90025, 545000}},
        {"1122", {320025, 0, 45040, 0, 365065, 0, 145090, 80025}},
        {"1405", {3000000, 0, 300010, 0, 3300010, 0, 300010, 0}},
        {"2202", {0, 1800000, 500000, 300010, 0, 1600010, 530000, 310010}},
        {"3001", {0, 4000000, 0, 0, 0, 4000000, 0, 0}},
        {"6001", {0, 100050, 0, 45040, 0, 145090, 0, 145090}},
        {"", {5900050, 5900050, 840050, 840050, 5745100, 5745100, 1080125, 1080125}},   // 合计
    };
    const char *columns[] = {"bdebit", "bcredit", "Debit", "Credit", "edebit", "ecredit", "ydebit", "ycredit"};
    const QList<QVariantMap> result = trial("201604", "201604", 1);
    EXPECT_EQ(result.size(), 11);   // ten top-level accounts and the totals
    // Rows are looked up by account code, not by position. The three top-level accounts not listed
    // above are covered by the row count and the totals alone.
    for (const TrialRow &want : expected) {
        bool found = false;
        for (const QVariantMap &r : result) {
            if (r["ItemBM"].toString() != QLatin1String(want.account))
                continue;
            found = true;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(centsOf(r[QLatin1String(columns[i])]), want.figures[i]) << want.account << ' ' << columns[i];
        }
        EXPECT_TRUE(found) << want.account;
    }
    EXPECT_EQ(result.last()["FullName"].toString(), QStringLiteral("合计"));
    // Level 2 adds the customers; the totals stay.
    const QList<QVariantMap> deeper = trial("201604", "201604", 2);
    // The eleven rows of level 1 plus 112201 and 112202. The customers' amounts are already in
    // 1122, so adding them to the totals again would raise the closing debit above 5745100.
    EXPECT_EQ(deeper.size(), 13);
    EXPECT_EQ(centsOf(deeper.last()["edebit"]), 5745100);
}

// Every account's detail ledger ends where its trial-balance row does, and
// the general ledger's period totals are the detail ledger's.
// A purchase of 836 044.51 taken back in its month by a red entry of
// -836 047.13 nets -2.62 on 1405. SQLite adds the two as floating-point
// numbers to -2.6199999999953434, which the amounts' rule (a negative value
// is cut toward zero) read as -2.61; the period totals must add whole cents.
TEST_P(LedgerProceduresTest, RedEntriesAddUpToTheCent)
{
    // The counter-entries on 2202 are red in the same way, so its credit must net to -2.62 as well
    // and must not turn into a debit.
    voucher({{"1405", "836044.51", "0"}, {"2202", "0", "836044.51"}}, QStringLiteral("2016-03-05"));
    voucher({{"1405", "-836047.13", "0"}, {"2202", "0", "-836047.13"}}, QStringLiteral("2016-03-06"));
    post();
    const QList<QVariantMap> result = trial("201603", "201603", 1);
    QMap<QString, std::pair<qint64, qint64>> moved;
    for (const QVariantMap &r : result)
        moved[r["ItemBM"].toString()] = {centsOf(r["Debit"]), centsOf(r["Credit"])};
    EXPECT_EQ(moved["1405"], (std::pair<qint64, qint64>{-262, 0}));
    EXPECT_EQ(moved["2202"], (std::pair<qint64, qint64>{0, -262}));
    EXPECT_EQ(moved[""].first, moved[""].second);
    const QList<QVariantMap> ledger = detail(QStringLiteral("1405"), "201603", "201603");
    ASSERT_GE(ledger.size(), 2);
    // The last two rows are the month's and the year's totals. 1405 opened at 30000.00, so it must
    // end at 29997.38.
    EXPECT_EQ(centsOf(ledger[ledger.size() - 2]["Debit"]), -262);     // 本月合计
    EXPECT_EQ(centsOf(ledger.last()["EAMOUNT"]), 3000000 - 262);
}

TEST_P(LedgerProceduresTest, LedgersAgreeWithTheTrialBalance)
{
    bookBothPeriods();
    const QList<QVariantMap> tb = trial("201603", "201604", 2);
    for (const QVariantMap &row : tb) {
        const QString account = row["ItemBM"].toString();
        if (account.isEmpty())
            continue;
        // Signed closing balance, debit positive: 2202 closes with 1600010 on the credit side,
        // which gives -1600010 here. The ledger shows the same balance as a positive EAMOUNT, so
        // it is multiplied by the row's JHD before comparing.
        const qint64 closing = centsOf(row["edebit"]) - centsOf(row["ecredit"]);
        const QList<QVariantMap> lines = detail(account, "201603", "201604");
        ASSERT_FALSE(lines.isEmpty()) << account.toStdString();
        const int direction = lines.last()["JHD"].toInt();
        EXPECT_EQ(direction * centsOf(lines.last()["EAMOUNT"]), closing) << account.toStdString();

        // Keeps the code's characters alive for the two constData() pointers passed to general().
        const QByteArray code = account.toLatin1();
        const QList<QVariantMap> gl = general(code.constData(), code.constData(), "201603", "201604", 2);
        for (const char *period : {"201603", "201604"}) {
            // The starting values differ from one another and from an empty sum of 0. A missing
            // 本月合计 row therefore fails the comparison, even for an account without movements in
            // the period.
            qint64 debit = 0, credit = 0, glDebit = -1, glCredit = -1, dlDebit = -2, dlCredit = -2;
            for (const QVariantMap &l : lines) {
                if (l["NewYYYYMM"].toString() != QLatin1String(period))
                    continue;
                if (l["zhaiyao"].toString() == QStringLiteral("本月合计")) {
                    dlDebit = centsOf(l["Debit"]);
                    dlCredit = centsOf(l["Credit"]);
                } else if (!l["BILLID"].toString().isEmpty()) {
                    // A filled BILLID marks a real voucher line; the opening and total rows have
                    // none and must not be added, or amounts would count twice.
                    debit += centsOf(l["Debit"]);
                    credit += centsOf(l["Credit"]);
                }
            }
            for (const QVariantMap &g : gl)
                if (g["ItemBM"].toString() == account && g["NewYYYYMM"].toString() == QLatin1String(period)
                    && g["zhaiyao"].toString() == QStringLiteral("本月合计")) {
                    glDebit = centsOf(g["Debit"]);
                    glCredit = centsOf(g["Credit"]);
                }
            EXPECT_EQ(glDebit, debit) << account.toStdString() << period;
            EXPECT_EQ(glCredit, credit) << account.toStdString() << period;
            EXPECT_EQ(dlDebit, debit) << account.toStdString() << period;
            EXPECT_EQ(dlCredit, credit) << account.toStdString() << period;
        }
    }
    EXPECT_EQ(centsOf(tb.last()["edebit"]), centsOf(tb.last()["ecredit"]));

    // The credit account's ledger: own-direction balances after each line.
    const QList<QVariantMap> payables = detail(QStringLiteral("2202"), "201604", "201604");
    QList<qint64> balances;
    for (const QVariantMap &l : payables)
        balances << centsOf(l["EAMOUNT"]);
    // Opening 18000.00, less 5000.00 paid, plus 3000.10 bought gives 16000.10; the month's and the
    // year's total rows repeat that closing balance.
    EXPECT_EQ(balances, (QList<qint64>{1800000, 1300000, 1600010, 1600010, 1600010}));
}

TEST_P(LedgerProceduresTest, JournalNamesTheOppositeAccountAndSummaryRangesByCode)
{
    bookBothPeriods();
    const QList<QVariantMap> bank = rows(QStringLiteral("CW_RJZINOUTMXB"),
                                         {input("@ItemBM", QStringLiteral("1002")), input("@Begin_YYYYMM", QStringLiteral("201603")),
                                          input("@End_YYYYMM", QStringLiteral("201603"))});
    ASSERT_EQ(bank.size(), 5);   // opening, two lines, month and year totals
    // The journal row shows the other side of the voucher: the bank received 800.25 from 112201,
    // which lifts 20000.00 to 20800.25. Drawing 200.00 for 1001 then leaves 20600.25. "记-2"
    // carries the number of the second voucher entered.
    EXPECT_EQ(bank[1]["ItemBM"].toString(), QStringLiteral("112201"));
    EXPECT_EQ(centsOf(bank[1]["EAMOUNT"]), 2080025);
    EXPECT_EQ(bank[1]["BILLCODE"].toString(), QStringLiteral("记-2"));
    EXPECT_EQ(bank[2]["ItemBM"].toString(), QStringLiteral("1001"));
    EXPECT_EQ(centsOf(bank[2]["EAMOUNT"]), 2060025);
    EXPECT_EQ(bank[2]["JHD_1"].toInt(), 1);

    const QList<QVariantMap> summary = rows(QStringLiteral("CW_KeMuYuEHZB"),
                                            {input("@BeginItemBM", QStringLiteral("1122")), input("@ENDItemBM", QStringLiteral("2202")),
                                             input("@Begin_YYYYMM", QStringLiteral("201604")),
                                             input("@End_YYYYMM", QStringLiteral("201604")), input("@KeMuJiBie", 2)});
    QStringList codes;
    for (const QVariantMap &r : summary)
        codes << r["ItemBM"].toString();
    // Both ends of the range are included, and the customers follow their parent because rows are
    // ordered by code. That puts 112202, with April's sale of 450.40, at index 2.
    EXPECT_EQ(codes, (QStringList{"1122", "112201", "112202", "1405", "2202"}));
    // Own-direction balances: the payables' credit balance is positive.
    EXPECT_EQ(centsOf(summary.last()["Bamount"]), 1800000);
    EXPECT_EQ(centsOf(summary.last()["EAMOUNT"]), 1600010);
    EXPECT_EQ(centsOf(summary[2]["Debit"]), 45040);
    // A range given as text is bound, never pasted into the SQL.
    EXPECT_NO_THROW(rows(QStringLiteral("CW_INOUTMXB"), {input("@ItemBM", QStringLiteral("1001")),
                                                         input("@Begin_Date", QStringLiteral("201603")),
                                                         input("@End_date", QStringLiteral("201604"))}));
    // The quote and the OR belong to the account code, which no account has. The test wants an
    // error here, not an empty ledger and not that of 1001.
    EXPECT_THROW(rows(QStringLiteral("CW_INOUTMXB"), {input("@ItemBM", QStringLiteral("1001' OR '1'='1")),
                                                      input("@Begin_Date", QStringLiteral("201603")),
                                                      input("@End_date", QStringLiteral("201604"))}),
                 SqlError);
}

// Posting, un-posting, the carry-forward and reopening keep the cached
// period totals equal to the posted lines.
TEST_P(LedgerProceduresTest, PeriodTotalsFollowEveryBookOperation)
{
    bookBothPeriods();
    expectCacheMatchesPostings();
    // Takes April's posting back: its movements must vanish from the totals and the trial balance,
    // and the post() below must bring them back once, not twice.
    call(QStringLiteral("CW_DengZhang_DEL"));
    expectCacheMatchesPostings();
    EXPECT_EQ(centsOf(trial("201604", "201604", 1).last()["Debit"]), 0);
    post();
    expectCacheMatchesPostings();

    const auto carried = call(QStringLiteral("CW_JieZhuanSY"), {input("@JieZhuanFlag", 1), input("@DengZhangFlag", 1),
                                                                output("@RETURNSTRING"), output("@flagreturn"),
                                                                input("@UserName", QStringLiteral("王主管"))});
    ASSERT_EQ(carried["@flagreturn"].toInt(), 2);
    expectCacheMatchesPostings();
    // Returns a copy of the account's row. Without such a row the map is empty and its amounts
    // read as 0.
    auto rowOf = [](const QList<QVariantMap> &tb, const char *account) {
        for (const QVariantMap &r : tb)
            if (r["ItemBM"].toString() == QLatin1String(account))
                return r;
        return QVariantMap();
    };
    QList<QVariantMap> tb = trial("201604", "201604", 1);
    // The carry-forward moves the whole balance of 6001, 1000.50 from March plus 450.40 from
    // April, to 4103, which had nothing before.
    EXPECT_EQ(centsOf(rowOf(tb, "6001")["ecredit"]), 0);
    EXPECT_EQ(centsOf(rowOf(tb, "4103")["ecredit"]), 145090);
    EXPECT_EQ(centsOf(tb.last()["edebit"]), centsOf(tb.last()["ecredit"]));

    close();
    // Reopening April must also undo the carry-forward, so 1450.90 is back on 6001 and 4103 is
    // empty again. The trial balance is fetched anew because tb still holds the rows from before
    // closing.
    const auto reopened = call(QStringLiteral("CW_DataToNextDel"), {input("@FlagDel", 1), output("@RETURNSTRING"), output("@IsSuccess")});
    ASSERT_EQ(reopened["@IsSuccess"].toInt(), 1);
    expectCacheMatchesPostings();
    tb = trial("201604", "201604", 1);
    EXPECT_EQ(centsOf(rowOf(tb, "6001")["ecredit"]), 145090);
    EXPECT_EQ(centsOf(rowOf(tb, "4103")["ecredit"]), 0);
}

// Posting a period in several goes, each time the vouchers audited since,
// adds their lines to the kept totals: random vouchers (red entries among
// them) against the sums kept here in whole cents as each batch is posted.
TEST_P(LedgerProceduresTest, PeriodTotalsAddEachPostingOfThePeriod)
{
    const char *accounts[] = {"1001", "1002", "112201", "112202", "1405", "2202", "6001"};
    // The fixed seed lets a failing run be repeated.
    std::mt19937 random(20160301);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto text = [](qint64 cents) { return QString::number(double(cents) / 100, 'f', 2).toLatin1(); };
    // Sums of debit and credit per account: expected holds what the next posting must show,
    // waiting what was entered but not yet audited.
    QMap<QString, std::pair<qint64, qint64>> expected, waiting;
    QList<int> unaudited;
    for (int batch = 0; batch < 4; ++batch) {
        for (int v = 0; v < 6; ++v) {
            // Two to three debit lines against one credit line.
            QList<QByteArray> texts;
            QList<Entry> entries;
            QMap<QString, std::pair<qint64, qint64>> own;
            qint64 total = 0;
            for (int l = 0, lines = 2 + pick(2); l < lines; ++l) {
                // Four times in five an amount from 0.00 to 19999.99; otherwise 20000.00 less,
                // which makes a red entry from -20000.00 to -0.01.
                const qint64 cents = qint64(pick(2000000)) - (pick(5) == 0 ? 2000000 : 0);
                // Draws from the first six accounts; 6001, the seventh, is kept for the credit
                // line that balances the voucher.
                const char *account = accounts[pick(6)];
                texts << text(cents);
                // The entry points into the QByteArray's own buffer, which stays where it is when
                // the list grows. The list must live until voucher() has read the entries.
                entries.append({account, texts.last().constData(), "0"});
                // Adds instead of assigning, since the same account may be drawn for two lines of
                // one voucher.
                own[QLatin1String(account)].first += cents;
                total += cents;
            }
            texts << text(total);
            entries.append({"6001", "0", texts.last().constData()});
            own[QStringLiteral("6001")].second += total;
            // Batches start seven days apart and have six vouchers, so the days run from 01 to 3 *
            // 7 + 5 + 1 = 27 and stay within March.
            voucher(entries, QStringLiteral("2016-03-%1").arg(batch * 7 + v + 1, 2, 10, QLatin1Char('0')));
            const bool audited = pick(3) != 0;
            if (!audited)
                conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 0 WHERE BILLID = ?"),
                                  {QStringLiteral("V%1").arg(m_vouchers)});
            for (auto it = own.cbegin(); it != own.cend(); ++it) {
                auto &to = audited ? expected[it.key()] : waiting[it.key()];
                to.first += it->first;
                to.second += it->second;
            }
        }
        post();
        QMap<QString, std::pair<qint64, qint64>> kept;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT itembm, debit, credit FROM CW_KeMuQiJianHZ WHERE YYYYMM = '201603'"));
        while (q.next())
            kept[q.value(0).toString().trimmed()] = {centsOf(q.value(1)), centsOf(q.value(2))};
        // The maps are compared whole, so an account found on one side only fails the test, even
        // with zero amounts. A posting that added earlier batches again would show from the second
        // batch on.
        EXPECT_EQ(kept, expected) << "after posting batch " << batch;
        // The vouchers left unaudited are audited for the next posting.
        conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 1 WHERE FLAGCheck = 0"));
        // Moved over after the comparison, because these vouchers enter the totals with the next
        // batch's posting. Those audited after the fourth batch stay unposted, and the last check
        // leaves them out on both sides.
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
            expected[it.key()].first += it->first;
            expected[it.key()].second += it->second;
        }
        waiting.clear();
    }
    expectCacheMatchesPostings();
}

// Workstations post at once while another audits the vouchers one by one:
// every posted voucher is in the kept totals once, and none that is not.
TEST_P(LedgerProceduresTest, PostingAtOnceFromSeveralWorkstationsKeepsTotalsOnce)
{
    std::mutex lock;
    QStringList errors;
    // Runs the work in a thread with a connection of its own. The function is captured by copy,
    // since the parameter is gone once the lambda has returned the thread. Exceptions are
    // collected as text under the lock, because one leaving a thread's function would end the
    // whole program.
    auto workstation = [&](const std::function<void(SqlConnection &)> &work) {
        return std::thread([&, work] {
            try {
                SqlConnection own(db->params());
                own.setProcedureHost(&procs);
                own.open();
                work(own);
            } catch (const std::exception &e) {
                std::lock_guard guard(lock);
                errors << QString::fromUtf8(e.what());
            }
        });
    };
    for (int round = 0; round < 3; ++round) {
        const int first = m_vouchers + 1;
        for (int v = 0; v < 12; ++v)
            voucher({{"1002", "100.01", "0"}, {"112201", "0", "100.01"}, {v % 2 ? "1001" : "1405", "0.99", "0"},
                     {"6001", "0", "0.99"}},
                    QStringLiteral("2016-03-%1").arg(round * 8 + v % 8 + 1, 2, 10, QLatin1Char('0')));
        // voucher() enters them as audited, so the flag is taken back first; otherwise the posting
        // threads would find all twelve ready at once and there would be no race with the
        // auditing.
        for (int v = first; v <= m_vouchers; ++v)
            conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 0 WHERE BILLID = ?"),
                              {QStringLiteral("V%1").arg(v)});
        std::vector<std::thread> threads;
        // The threads read first and m_vouchers by reference. That works because the main thread
        // enters no further vouchers until all of them are joined.
        threads.push_back(workstation([&](SqlConnection &own) {
            for (int v = first; v <= m_vouchers; ++v)
                own.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 1 WHERE BILLID = ?"),
                                {QStringLiteral("V%1").arg(v)});
        }));
        for (int t = 0; t < 3; ++t)
            threads.push_back(workstation([&](SqlConnection &own) {
                for (int i = 0; i < 4; ++i) {
                    QList<ProcParam> params{input("@UserName", QStringLiteral("王主管")), output("@Unaudited")};
                    procs.call(own, QStringLiteral("CW_DengZhang"), params, nullptr);
                }
            }));
        // All threads are joined before the ASSERT: leaving the test with a running one would end
        // the program, and errors may be read without the lock only when nobody writes to it.
        for (auto &t : threads)
            t.join();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        expectCacheMatchesPostings();
    }
    // Picks up vouchers that were audited after the last posting run of the workstations, so that
    // the final sum covers all 3 * 12 vouchers.
    post();
    expectCacheMatchesPostings();
    // 36 vouchers of 100.01 and 0.99 each, all posted in March.
    EXPECT_EQ(centsOf(conn->scalar(QStringLiteral("SELECT SUM(debit) FROM CW_KeMuQiJianHZ WHERE YYYYMM = '201603' "
                                                  "AND itembm = '1002'"))),
              36 * 10001);
}

// Another workstation enters and posts a voucher of 10 into the bank in
// April between every two statements of a detail ledger. The ledger begun
// before shows the books as they were: by hand, 1002 opens April at
// 20 600.25, is credited 4 950.00 and closes at 15 650.25 (the trial
// balance's), its lines adding up to its month's total. One begun after
// shows every voucher of 10.
TEST_P(LedgerProceduresTest, ALedgerReadsOneStateOfTheBooks)
{
    bookBothPeriods();
    std::unique_ptr<SqlConnection> other = db->connect();
    other->setProcedureHost(&procs);
    WorkBetweenStatements work(conn, std::move(other), [&] {
        // Each run enters a new voucher with the next ID, so the number of runs is also the number
        // of tens added to the bank.
        voucher({{"1002", "10", "0"}, {"6001", "0", "10"}}, QStringLiteral("2016-04-20"));
        post();
    });
    const QList<QVariantMap> during = detail(QStringLiteral("1002"), "201604", "201604");
    work.stop();
    // Without at least two runs in between, the ledger would have been read undisturbed and the
    // figures below would prove nothing.
    EXPECT_GT(work.times(), 1);

    // Opening, the lines, 本月合计 and 本年累计.
    const auto expectLedger = [](const QList<QVariantMap> &lines, int vouchers) {
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(centsOf(lines.first()["EAMOUNT"]), 2060025);
        qint64 debit = 0, credit = 0;
        // Skips the opening row and the two totals at the end, leaving the voucher lines. After
        // three extra vouchers, for example, they must add up to 3000 cents debit and the ledger
        // must close at 1568025.
        for (qsizetype i = 1; i < lines.size() - 2; ++i) {
            debit += centsOf(lines[i]["Debit"]);
            credit += centsOf(lines[i]["Credit"]);
        }
        const QVariantMap &month = lines[lines.size() - 2];
        EXPECT_EQ(month["zhaiyao"].toString(), QStringLiteral("本月合计"));
        EXPECT_EQ(debit, 1000 * vouchers);
        EXPECT_EQ(credit, 495000);
        EXPECT_EQ(centsOf(month["Debit"]), debit);
        EXPECT_EQ(centsOf(month["Credit"]), credit);
        EXPECT_EQ(centsOf(lines.last()["EAMOUNT"]), 1565025 + 1000 * vouchers);
    };
    {
        SCOPED_TRACE("begun before");
        expectLedger(during, 0);
    }
    {
        SCOPED_TRACE("begun after");
        // Taken after stop(), so times() no longer changes and the ledger must contain every
        // voucher entered during the first one.
        expectLedger(detail(QStringLiteral("1002"), "201604", "201604"), work.times());
    }
}

// TEST_P bodies run only for the parameters a suite is instantiated with, and no other line here
// does that for this suite.
NORVIK_ENGINE_TESTS(LedgerProceduresTest);
