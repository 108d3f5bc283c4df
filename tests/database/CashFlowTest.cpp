#include "database/AccountSet.h"
#include "database/CashFlow.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "support/ProcArgs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

// Whole cents of a stored amount, read independently of the code under test.
qint64 centsOf(const QVariant &v)
{
    return qRound64(v.toDouble() * 100);
}

} // namespace

// Allocating vouchers' cash movements to the cash-flow items. The account
// set ships the standard items (01 operating, 0101..0107; 02 investing;
// 03 financing); 1001 and 1002 are the cash accounts (xjll).
class CashFlowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerKeyProcedures(procs);
        registerFinanceProcedures(procs);
        registerCashFlowProcedures(procs);
        conn->setProcedureHost(&procs);
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = '201603' WHERE optionname = 'CW_YYYYMM'"));
    }

    struct Line
    {
        const char *account;
        const char *debit, *credit;
    };
    void voucher(const QString &id, const QList<Line> &lines)
    {
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode) "
                                         "VALUES (?, '201603', ?, 1, 0, 0)"),
                          {id, QDate(2016, 3, 8)});
        int n = 0;
        for (const Line &l : lines)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++n), id, QLatin1String(l.account),
                               QString::fromLatin1(l.debit), QString::fromLatin1(l.credit)});
        save(*conn, id);
    }
    // The voucher save's last step, as the voucher form runs it.
    void save(SqlConnection &c, const QString &id)
    {
        QList<ProcParam> params{input("@BILLID", id), output("@CredNo"), output("@CredCode"), output("@Changed")};
        procs.call(c, QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"), params, nullptr);
    }

    // CW_XianJinLLFP: the flag and the reason.
    std::pair<int, QString> allocate(SqlConnection &c, const QString &id)
    {
        QList<ProcParam> params{input("@BILLID", id), output("@RETURNSTRING"), output("@flagreturn")};
        procs.call(c, QStringLiteral("CW_XianJinLLFP"), params, nullptr);
        return {params[2].value.toInt(), params[1].value.toString()};
    }
    static void type(SqlConnection &c, const QString &id, const char *item, const char *in, const char *out)
    {
        ASSERT_EQ(c.execCommand(QStringLiteral("UPDATE CW_CashItemTMP SET Debit = ?, Credit = ? WHERE BILLID = ? AND CW_CashID = ?"),
                                {QString::fromLatin1(in), QString::fromLatin1(out), id, QLatin1String(item)}),
                  1);
    }
    // item -> "in/out" in cents of a voucher's stored allocation.
    QMap<QString, QString> stored(const QString &id)
    {
        QMap<QString, QString> result;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT CW_CashID, Debit, Credit FROM CW_CashItem WHERE BILLID = ?"), {id});
        while (q.next())
            result.insert(q.value(0).toString().trimmed(),
                          QStringLiteral("%1/%2").arg(centsOf(q.value(1))).arg(centsOf(q.value(2))));
        return result;
    }
    int flag(const char *column, const QString &id)
    {
        return conn->scalar(QStringLiteral("SELECT %1 FROM CW_PingZhengM WHERE BILLID = ?").arg(QLatin1String(column)), {id})
            .toInt();
    }
    static int workRows(SqlConnection &c, const QString &id)
    {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM CW_CashItemTMP WHERE BILLID = ?"), {id}).toInt();
    }
    int detailItems() { return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_Cash WHERE DetailFlag = 1")).toInt(); }

    ProcedureRegistry procs;
};

// The mended fault: the work rows belong to the workstation's connection,
// so a second workstation preparing its voucher in between neither empties
// nor sees the first one's rows, and each stores its own allocation.
TEST_P(CashFlowTest, TwoWorkstationsAllocatingAtOnceEachKeepTheirOwnAllocation)
{
    voucher(QStringLiteral("VA"), {{"1002", "500", "0"}, {"6001", "0", "500"}});
    voucher(QStringLiteral("VB"), {{"1405", "120.40", "0"}, {"1001", "0", "120.40"}});
    auto second = db->connect();
    second->setProcedureHost(&procs);

    CashFlow::prepareWorkRows(*conn, QStringLiteral("VA"));
    CashFlow::prepareWorkRows(*second, QStringLiteral("VB"));
    EXPECT_EQ(workRows(*conn, QStringLiteral("VA")), detailItems());
    EXPECT_EQ(workRows(*conn, QStringLiteral("VB")), 0);
    EXPECT_EQ(workRows(*second, QStringLiteral("VA")), 0);

    type(*conn, QStringLiteral("VA"), "0101", "500", "0");
    type(*second, QStringLiteral("VB"), "0104", "0", "120.40");
    EXPECT_EQ(allocate(*second, QStringLiteral("VB")).first, 1);
    EXPECT_EQ(allocate(*conn, QStringLiteral("VA")).first, 1);

    EXPECT_EQ(stored(QStringLiteral("VA")), (QMap<QString, QString>{{"0101", "50000/0"}}));
    EXPECT_EQ(stored(QStringLiteral("VB")), (QMap<QString, QString>{{"0104", "0/12040"}}));
    EXPECT_EQ(flag("CashFlag", QStringLiteral("VA")), 1);
    EXPECT_EQ(flag("CashFlag", QStringLiteral("VB")), 1);
}

// The voucher's cash difference is debit minus credit on the cash accounts
// only; the split must come to it, and only items with an amount are kept.
TEST_P(CashFlowTest, AnAllocationMustComeToTheVouchersCashDifference)
{
    // Cash debit 500, cash credit 200: difference 300.
    voucher(QStringLiteral("V1"), {{"1001", "500", "0"}, {"1002", "0", "200"}, {"6001", "0", "300"}});
    EXPECT_EQ(CashFlow::cashDifference(*conn, QStringLiteral("V1")), 30000);
    EXPECT_EQ(flag("CashMustFlag", QStringLiteral("V1")), 1);
    EXPECT_EQ(flag("CashFlag", QStringLiteral("V1")), 0);

    CashFlow::prepareWorkRows(*conn, QStringLiteral("V1"));
    type(*conn, QStringLiteral("V1"), "0101", "450", "0");
    type(*conn, QStringLiteral("V1"), "0104", "0", "200");
    const auto refused = allocate(*conn, QStringLiteral("V1"));
    EXPECT_EQ(refused.first, 0);
    EXPECT_TRUE(refused.second.contains(QStringLiteral("250.00"))) << refused.second.toStdString();
    EXPECT_TRUE(refused.second.contains(QStringLiteral("300.00"))) << refused.second.toStdString();
    EXPECT_TRUE(stored(QStringLiteral("V1")).isEmpty());
    EXPECT_EQ(flag("CashFlag", QStringLiteral("V1")), 0);

    type(*conn, QStringLiteral("V1"), "0101", "500", "0");
    EXPECT_EQ(allocate(*conn, QStringLiteral("V1")).first, 1);
    EXPECT_EQ(stored(QStringLiteral("V1")), (QMap<QString, QString>{{"0101", "50000/0"}, {"0104", "0/20000"}}));
    EXPECT_EQ(flag("CashFlag", QStringLiteral("V1")), 1);

    // A voucher without cash lines needs none; a changed cash amount undoes
    // the done mark, and a voucher that stops moving cash loses its split.
    voucher(QStringLiteral("V2"), {{"1405", "80", "0"}, {"2202", "0", "80"}});
    EXPECT_EQ(flag("CashMustFlag", QStringLiteral("V2")), 0);
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengD SET debit = 600 WHERE BILLID = 'V1' AND ItemBM = '1001'"));
    save(*conn, QStringLiteral("V1"));
    EXPECT_EQ(flag("CashFlag", QStringLiteral("V1")), 0);
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengD SET ItemBM = '1122' WHERE BILLID = 'V1' AND ItemBM IN ('1001', '1002')"));
    save(*conn, QStringLiteral("V1"));
    EXPECT_EQ(flag("CashMustFlag", QStringLiteral("V1")), 0);
    EXPECT_TRUE(stored(QStringLiteral("V1")).isEmpty());
}

// Reopening a voucher's allocation: its stored amounts come back, items
// added since appear at 0 and 0, an item that got sub-items is gone from
// the work rows and from the stored allocation.
TEST_P(CashFlowTest, PreparationOffersEveryDetailItemAndDropsWithdrawnOnes)
{
    voucher(QStringLiteral("V1"), {{"1001", "70", "0"}, {"6001", "0", "70"}});
    CashFlow::prepareWorkRows(*conn, QStringLiteral("V1"));
    type(*conn, QStringLiteral("V1"), "0101", "50", "0");
    type(*conn, QStringLiteral("V1"), "0103", "20", "0");
    ASSERT_EQ(allocate(*conn, QStringLiteral("V1")).first, 1);

    conn->execCommand(QStringLiteral("INSERT INTO CW_Cash (CW_CashID, Name, DCFlag) VALUES ('0108', '新项目', -1), "
                                     "('010301', '子项目', 1)"));
    CashFlow::refreshDetailFlags(*conn);
    CashFlow::prepareWorkRows(*conn, QStringLiteral("V1"));
    QMap<QString, QString> work;
    QSqlQuery q = conn->exec(QStringLiteral("SELECT CW_CashID, Debit, Credit FROM CW_CashItemTMP"));
    while (q.next())
        work.insert(q.value(0).toString().trimmed(), QStringLiteral("%1/%2").arg(centsOf(q.value(1))).arg(centsOf(q.value(2))));
    EXPECT_EQ(work.value("0101"), QStringLiteral("5000/0"));
    EXPECT_EQ(work.value("0108"), QStringLiteral("0/0"));
    EXPECT_EQ(work.value("010301"), QStringLiteral("0/0"));
    EXPECT_FALSE(work.contains("0103"));
    EXPECT_FALSE(work.contains("01"));
    EXPECT_EQ(work.size(), detailItems());
    EXPECT_EQ(stored(QStringLiteral("V1")), (QMap<QString, QString>{{"0101", "5000/0"}}));
}

// Detail items follow the codes: an item is a detail item while no other
// code begins with its own.
TEST_P(CashFlowTest, DetailFlagsFollowTheCodes)
{
    conn->execCommand(QStringLiteral("DELETE FROM CW_Cash"));
    for (const char *code : {"01", "0101", "010101", "0102", "02", "9"})
        conn->execCommand(QStringLiteral("INSERT INTO CW_Cash (CW_CashID, Name, DetailFlag) VALUES (?, ?, 1)"),
                          {QLatin1String(code), QLatin1String(code)});
    CashFlow::refreshDetailFlags(*conn);
    QStringList details;
    QSqlQuery q = conn->exec(QStringLiteral("SELECT CW_CashID FROM CW_Cash WHERE DetailFlag = 1 ORDER BY CW_CashID"));
    while (q.next())
        details << q.value(0).toString().trimmed();
    EXPECT_EQ(details, (QStringList{"010101", "0102", "02", "9"}));
}

// The opening figures keep only the items with an amount, replacing the
// earlier ones as a whole.
TEST_P(CashFlowTest, OpeningFiguresKeepTheItemsWithAnAmount)
{
    CashFlow::prepareWorkRows(*conn, CashFlow::OpeningBill);
    type(*conn, CashFlow::OpeningBill, "0101", "1000.10", "0");
    type(*conn, CashFlow::OpeningBill, "0305", "0", "40");
    CashFlow::storeOpening(*conn);
    EXPECT_EQ(stored(CashFlow::OpeningBill), (QMap<QString, QString>{{"0101", "100010/0"}, {"0305", "0/4000"}}));

    CashFlow::prepareWorkRows(*conn, CashFlow::OpeningBill);
    EXPECT_EQ(workRows(*conn, CashFlow::OpeningBill), detailItems());
    type(*conn, CashFlow::OpeningBill, "0101", "0", "0");
    CashFlow::storeOpening(*conn);
    EXPECT_EQ(stored(CashFlow::OpeningBill), (QMap<QString, QString>{{"0305", "0/4000"}}));
}

NORVIK_ENGINE_TESTS(CashFlowTest);
