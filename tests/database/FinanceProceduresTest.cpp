/*
 * Tests voucher numbering, voucher keys and account codes by calling the procedures on tables
 * filled by hand. The fixture registers the procedures and fixes the current period, after which
 * the helpers insert voucher heads or accounts directly and call() returns the parameters as the
 * procedure left them. Drawing numbers and fixing them belong together: a save draws a serial and
 * a number first, then writes its voucher and has clashes fixed within one transaction. The
 * concurrent test runs that sequence on several connections that share one registry.
 */
#include "database/AccountSet.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "platform/StoredProc.h"
#include "support/ProcArgs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>

#include <mutex>
#include <thread>

namespace {

const QString Period = QStringLiteral("201603");

} // namespace

class FinanceProceduresTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerKeyProcedures(procs);
        registerFinanceProcedures(procs);
        conn->setProcedureHost(&procs);
        // The books are not started through a procedure here, so the current period is set by
        // hand. The UPDATE relies on the upgrade having created the option's row.
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'CW_YYYYMM'"), {Period});
    }

    // Runs a procedure; returns its parameters after the call by name.
    QVariantMap call(SqlConnection &c, const QString &name, QList<ProcParam> params)
    {
        procs.call(c, name, params, nullptr);
        QVariantMap out;
        for (const ProcParam &p : params)
            out.insert(p.name, p.value);
        return out;
    }
    // Uses the fixture's connection. Threads have to take the other overload and pass the
    // connection they opened themselves.
    QVariantMap call(const QString &name, QList<ProcParam> params) { return call(*conn, name, std::move(params)); }

    // Writes a head without lines: word goes to CredTypeID, serial to CredNO and number to
    // CredCode. Clashing or zero numbers are stored as given, which the tests for checking and
    // fixing rely on.
    void addVoucher(const QString &billId, const QString &period, int word, int serial, int number, int audited = 0)
    {
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode, FLAGCheck) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          {billId, period, word, serial, number, audited});
    }

    // Level 0 and detail flag 1 are written wherever the account sits in the tree. The rebuild
    // test needs that: 222101 goes in with 0 and 1 and must come out with 2 and 0.
    void addAccount(const QString &code, const QString &name, const QString &parent)
    {
        conn->execCommand(QStringLiteral("INSERT INTO Iteminfo (itembm, itemmc, PrevNO, zl, jhd, kmjc, Detailflag) "
                                         "VALUES (?, ?, ?, 2, -1, 0, 1)"),
                          {code, name, parent});
    }

    QVariant column(const QString &sql, const QVariantList &values) { return conn->scalar(sql, values); }

    ProcedureRegistry procs;
};

TEST_P(FinanceProceduresTest, NextSerialCountsPerPeriodAndNumberPerWord)
{
    addVoucher(QStringLiteral("A"), Period, 1, 1, 1);
    addVoucher(QStringLiteral("B"), Period, 1, 2, 2);
    addVoucher(QStringLiteral("C"), Period, 2, 3, 1);
    addVoucher(QStringLiteral("D"), QStringLiteral("201602"), 2, 9, 9);    // an earlier period does not count

    // Serials run through the whole period, 1 to 3 here, so the next one is 4 for word 1 and word
    // 2 alike. Numbers run within a word: 3 follows 1 and 2 in word 1, and 2 follows 1 in word 2.
    auto next = call(QStringLiteral("GET_Cred_Code_NO"), {input("@CredTypeID", 1), output("@CredNo"), output("@CredCode")});
    EXPECT_EQ(next["@CredNo"].toInt(), 4);
    EXPECT_EQ(next["@CredCode"].toInt(), 3);
    next = call(QStringLiteral("GET_Cred_Code_NO"), {input("@CredTypeID", 2), output("@CredNo"), output("@CredCode")});
    EXPECT_EQ(next["@CredNo"].toInt(), 4);
    EXPECT_EQ(next["@CredCode"].toInt(), 2);
    // A word without vouchers in the period starts at 1.
    next = call(QStringLiteral("GET_Cred_Code_NO"), {input("@CredTypeID", 5), output("@CredNo"), output("@CredCode")});
    EXPECT_EQ(next["@CredCode"].toInt(), 1);
}

TEST_P(FinanceProceduresTest, CheckFindsSerialsAndNumbersOfOtherVouchersOnly)
{
    addVoucher(QStringLiteral("A"), Period, 1, 1, 1);
    addVoucher(QStringLiteral("B"), QStringLiteral("201602"), 1, 2, 2);
    struct Case
    {
        const char *bill;
        int word, serial, number;
        int serialTaken, numberTaken;
    } cases[] = {
        {"NEW", 1, 1, 1, 1, 1},     // a new voucher on A's serial and number
        {"A", 1, 1, 1, 0, 0},       // A itself
        {"NEW", 2, 1, 1, 1, 0},     // another word: the number is free, the serial is not
        {"NEW", 1, 2, 2, 0, 0},     // B's values, but B is of another period
    };
    for (const Case &c : cases) {
        const auto r = call(QStringLiteral("Check_Cred_Code_NO"),
                            {input("@BILLID", QLatin1String(c.bill)), input("@CredTypeID", c.word),
                             input("@CredNo", c.serial), input("@CredCode", c.number), output("@CredNoCF"),
                             output("@CredCodeCF")});
        EXPECT_EQ(r["@CredNoCF"].toInt(), c.serialTaken) << c.bill << " " << c.word << " " << c.serial;
        EXPECT_EQ(r["@CredCodeCF"].toInt(), c.numberTaken) << c.bill << " " << c.word << " " << c.number;
    }
}

TEST_P(FinanceProceduresTest, VoucherKeysAreDistinctAndSkipStoredOnes)
{
    addVoucher(QStringLiteral("00000001"), Period, 1, 1, 1);
    const QString first = call(QStringLiteral("GET_CWPZ_BILLID"), {output("@R_KeyValue")})["@R_KeyValue"].toString();
    // A drawn key is used up even if nothing is saved under it: the second call moves on to
    // 00000003 although 00000002 is not in the table.
    const QString second = call(QStringLiteral("GET_CWPZ_BILLID"), {output("@R_KeyValue")})["@R_KeyValue"].toString();
    EXPECT_EQ(first, QStringLiteral("00000002"));
    EXPECT_EQ(second, QStringLiteral("00000003"));
}

TEST_P(FinanceProceduresTest, FixMovesATakenOrMissingNumberToTheNextFreeOne)
{
    addVoucher(QStringLiteral("A"), Period, 1, 1, 1);
    addVoucher(QStringLiteral("B"), Period, 1, 1, 1);       // saved over A's numbers
    addVoucher(QStringLiteral("C"), Period, 2, 0, 0);       // never numbered
    // Runs the fix inside a transaction, as a save does, and commits so that the next call sees
    // the new numbers.
    auto fix = [&](const char *bill) {
        TransactionScope t(*conn);
        auto r = call(QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"),
                      {input("@BILLID", QLatin1String(bill)), output("@CredNo"), output("@CredCode"), output("@Changed")});
        t.commit();
        return r;
    };
    // The order of the calls matters. B moves from 1 and 1 to 2 and 2, after which A shares its
    // numbers with nobody and stays. C then gets serial 3, following B's 2, but number 1, as the
    // first in word 2.
    auto r = fix("B");
    EXPECT_EQ(r["@Changed"].toInt(), 1);
    EXPECT_EQ(r["@CredNo"].toInt(), 2);
    EXPECT_EQ(r["@CredCode"].toInt(), 2);
    EXPECT_EQ(column(QStringLiteral("SELECT CredNO FROM CW_PingZhengM WHERE BILLID = ?"), {QStringLiteral("B")}).toInt(), 2);
    EXPECT_EQ(fix("A")["@Changed"].toInt(), 0);
    r = fix("C");
    EXPECT_EQ(r["@CredNo"].toInt(), 3);
    EXPECT_EQ(r["@CredCode"].toInt(), 1);
}

TEST_P(FinanceProceduresTest, FixRefusesAVoucherAuditedMeanwhile)
{
    // The last argument marks the voucher as audited. Its numbers clash with nothing, so the
    // exception comes from the audit alone.
    addVoucher(QStringLiteral("A"), Period, 1, 1, 1, 1);
    TransactionScope t(*conn);
    EXPECT_THROW(call(QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"),
                      {input("@BILLID", QStringLiteral("A")), output("@CredNo"), output("@CredCode"), output("@Changed")}),
                 SqlError);
}

// Workstations that drew the same numbers save at the same time: each save
// writes its voucher and fixes its numbers in one transaction.
TEST_P(FinanceProceduresTest, ConcurrentSavesNeverShareASerialOrNumber)
{
    constexpr int Stations = 4;
    constexpr int SavesEach = 8;
    std::mutex lock;
    QStringList errors;
    auto station = [&](int id) {
        try {
            SqlConnection own(db->params());
            own.setProcedureHost(&procs);
            own.open();
            for (int i = 0; i < SavesEach; ++i) {
                // Drawn before the transaction begins, so several stations can hold the same
                // numbers by the time they save.
                const auto drawn = call(own, QStringLiteral("GET_Cred_Code_NO"),
                                        {input("@CredTypeID", 1), output("@CredNo"), output("@CredCode")});
                TransactionScope t(own);
                own.execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode) "
                                               "VALUES (?, ?, 1, ?, ?)"),
                                {QStringLiteral("S%1-%2").arg(id).arg(i), Period, drawn["@CredNo"], drawn["@CredCode"]});
                // Insert and fix share one transaction, so a clashing number is not committed
                // before it has been replaced.
                call(own, QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"),
                     {input("@BILLID", QStringLiteral("S%1-%2").arg(id).arg(i)), output("@CredNo"), output("@CredCode"),
                      output("@Changed")});
                t.commit();
            }
        } catch (const std::exception &e) {
            std::lock_guard guard(lock);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int s = 0; s < Stations; ++s)
        threads.emplace_back(station, s);
    // The threads hold references to the mutex, the error list and the fixture. They are joined
    // before the first assertion, because a failed ASSERT returns from the test and would destroy
    // running threads.
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Duplicates collapse in a set, so 4 * 8 = 32 entries mean 32 different values. Numbers have
    // to differ as well because every voucher is of word 1. Gaps are not tested.
    QSet<int> serials, numbers;
    QSqlQuery rows = conn->exec(QStringLiteral("SELECT CredNO, CredCode FROM CW_PingZhengM"));
    while (rows.next()) {
        serials.insert(rows.value(0).toInt());
        numbers.insert(rows.value(1).toInt());
    }
    EXPECT_EQ(serials.size(), Stations * SavesEach);
    EXPECT_EQ(numbers.size(), Stations * SavesEach);
    EXPECT_FALSE(serials.contains(0));
}

TEST_P(FinanceProceduresTest, SegmentLengthsFollowTheCodeScheme)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    const auto length = [&](const QString &parent) {
        return call(QStringLiteral("CW_GET_Next_Item_len"), {input("@PrevNO", parent), output("@NextItemBMLen")})
            ["@NextItemBMLen"].toInt();
    };
    // 0000 is the parent of the top accounts, whose codes have four digits.
    EXPECT_EQ(length(QStringLiteral("0000")), 4);
    EXPECT_EQ(length(QStringLiteral("2221")), 2);
    // 222101 is on the second level, so the length of the segment below it comes from STEP2.
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET STEP2 = 3"));
    EXPECT_EQ(length(QStringLiteral("222101")), 3);
    // A parent that is not in the chart is refused instead of getting a default length.
    EXPECT_THROW(length(QStringLiteral("9999")), SqlError);
}

TEST_P(FinanceProceduresTest, ProposedSegmentIsOneAboveTheHighestInUse)
{
    const auto next = [&](const QString &parent) {
        return call(QStringLiteral("GET_ItemInfo_ItemBM"), {input("@PrevNO", parent), output("@bill_no_selfd")})
            ["@bill_no_selfd"].toString();
    };
    EXPECT_EQ(next(QStringLiteral("2221")), QStringLiteral("01"));
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    addAccount(QStringLiteral("222103"), QStringLiteral("应交所得税"), QStringLiteral("2221"));
    // The gap at 02 is not filled: the proposal is one above 03, padded to the segment's length
    // and without the parent's code.
    EXPECT_EQ(next(QStringLiteral("2221")), QStringLiteral("04"));
    // Below 0000 the segment is the whole code, and 6401 is the highest top account in the chart.
    EXPECT_EQ(next(QStringLiteral("0000")), QStringLiteral("6402"));
}

TEST_P(FinanceProceduresTest, FullNameRebuildDerivesLevelsNamesAndDetailFlags)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    addAccount(QStringLiteral("22210101"), QStringLiteral("进项税额"), QStringLiteral("222101"));
    call(QStringLiteral("Update_Iteminfo_fullname_ALL"), {});
    const auto row = [&](const char *code) {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT FullName, kmjc, Detailflag FROM Iteminfo WHERE itembm = ?"),
                                 {QLatin1String(code)});
        q.next();
        return std::tuple(q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt());
    };
    // Levels count from 1 at the top, and a full name is the parent's full name, a hyphen and the
    // account's own name. An account with children loses its detail flag.
    EXPECT_EQ(row("2221"), std::tuple(QStringLiteral("应交税费"), 1, 0));
    EXPECT_EQ(row("222101"), std::tuple(QStringLiteral("应交税费-应交增值税"), 2, 0));
    EXPECT_EQ(row("22210101"), std::tuple(QStringLiteral("应交税费-应交增值税-进项税额"), 3, 1));

    conn->execCommand(QStringLiteral("DELETE FROM Iteminfo WHERE itembm = '22210101'"));
    call(QStringLiteral("Update_Iteminfo_fullname_ALL"), {});
    // 222101 has lost its only child, so the rebuild has to set the flag back as well as clear it.
    EXPECT_EQ(std::get<2>(row("222101")), 1);
}

NORVIK_ENGINE_TESTS(FinanceProceduresTest);
