/*
 * Checks the rules for adding, changing, deleting and picking accounts, first through the
 * functions and AccountEdit, then through the chart and edit windows. The rule tests share one
 * dataset, the data module's LooK_ItemInfo: openCategory points it at an account, an AccountEdit
 * works on that row, and the outcome is read back with SQL. save gives a refusal or nothing, and
 * finish follows it in both cases. The dialog test installs its answer before the click that opens
 * the modal window.
 */
#include "AccountingFixture.h"

#include "accounting/ChartOfAccounts.h"
#include "accounting/ChartOfAccountsDialogs.h"
#include "accounting/FinanceServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

using namespace ChartOfAccounts;

class ChartOfAccountsTest : public AccountingTest
{
protected:
    // The chart's list on one category, on an account.
    DataSet *openCategory(int category, const QString &code = {})
    {
        // This is the data module's own dataset, not a copy, so a second call moves the list that
        // an earlier caller still holds. Tests call it again after changing tables by SQL, to read
        // the rows afresh.
        DataSet *list = dm->LooK_ItemInfo;
        OpenCategory(list, category);
        if (!code.isEmpty()) {
            EXPECT_TRUE(list->locate(QStringLiteral("itembm"), code));
        }
        return list;
    }

    // Puts an account in use. The line's key is built from the code (2221 gives 2221-line), so a
    // second call for the same account within a test would repeat the key.
    void addVoucherLine(const QString &code)
    {
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit) VALUES (?, 'V', ?, 1)"),
                          {code + QStringLiteral("-line"), code});
    }

    // Runs one whole add. The AccountEdit is made before the name is written, because the name
    // belongs to the row the edit has started, not to the account the list stood on. finish runs
    // after a refusal too, so the shared dataset is released for the next case.
    std::optional<AccountEdit::Refusal> saveNew(int mode, int category, const QString &segment, const QString &name)
    {
        AccountEdit edit(dm->LooK_ItemInfo, mode, category);
        dm->LooK_ItemInfo->fieldByName(QStringLiteral("itemmc"))->setAsString(name);
        auto refusal = edit.save(segment, 1);
        edit.finish();
        return refusal;
    }

    QString text(const QString &sql, const QVariantList &values = {}) { return value(sql, values).toString(); }
};

TEST_P(ChartOfAccountsTest, AddingBelowStopsAtTheSixthLevelAndAtUsedAccounts)
{
    DataSet *list = openCategory(2, QStringLiteral("2221"));
    list->edit();
    // The level is changed only in the edit buffer, to reach both sides of the limit without
    // building a six-level chart: 5 may still take a child, which becomes level 6, while 6 may
    // not.
    list->fieldByName(QStringLiteral("kmjc"))->setAsInteger(5);
    EXPECT_FALSE(AddBelowRefusal(list));
    list->fieldByName(QStringLiteral("kmjc"))->setAsInteger(6);
    EXPECT_EQ(AddBelowRefusal(list).value_or(QString()), QStringLiteral("科目最多6级。"));
    // Drops the level of 6 before the next check; otherwise the level rule could answer in place
    // of the rule on used accounts.
    list->cancel();

    addVoucherLine(QStringLiteral("2221"));
    EXPECT_EQ(AddBelowRefusal(list).value_or(QString()), QStringLiteral("科目已使用不能增加下级科目。"));
}

TEST_P(ChartOfAccountsTest, AnAccountHoldingAnOpeningBalanceKeepsItsPlace)
{
    // The UPDATE below changes nothing unless 2221 already has a row in CW_initbala, so the
    // procedure has to run first.
    SqlCommand::execute(*conn, QStringLiteral("exec initialCW_initbala"));
    // Any opening figure counts, also the year's movements alone.
    conn->execCommand(QStringLiteral("UPDATE CW_initbala SET credit = 0.01 WHERE itembm = '2221'"));
    DataSet *list = openCategory(2, QStringLiteral("2221"));
    EXPECT_EQ(AddBelowRefusal(list).value_or(QString()), QStringLiteral("科目已有期初余额不能增加下级科目。"));
    EXPECT_EQ(DeleteRefusal(list).value_or(QString()), QStringLiteral("科目已有期初余额不能删除。"));
    {
        AccountEdit edit(list, Change, 2);
        // The segment is locked in the window, but save must also refuse a new code by itself,
        // since a caller can hand it any text. The count afterwards shows that 2221 was not
        // renamed on the way.
        EXPECT_FALSE(edit.segmentEnabled());
        const auto refusal = edit.save(QStringLiteral("2299"), 1);
        ASSERT_TRUE(refusal);
        edit.finish();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Iteminfo WHERE itembm = '2221'")).toInt(), 1);

    // A zero row does not hold the account; its row goes with it.
    conn->execCommand(QStringLiteral("UPDATE CW_initbala SET credit = 0 WHERE itembm = '2221'"));
    // Opened again after the direct UPDATE. The account that was refused a moment ago is now
    // accepted, with the opening figure as the sole difference.
    list = openCategory(2, QStringLiteral("2221"));
    EXPECT_FALSE(AddBelowRefusal(list));
    EXPECT_FALSE(saveNew(AddBelow, 2, QStringLiteral("01"), QStringLiteral("应交增值税")));
    // The second run brings the opening rows in line with the changed chart: 2221 is now a parent
    // and loses its row, while its new child 222101 gets one.
    SqlCommand::execute(*conn, QStringLiteral("exec initialCW_initbala"));
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM CW_initbala WHERE itembm = '2221'")).isValid());
    EXPECT_TRUE(value(QStringLiteral("SELECT 1 FROM CW_initbala WHERE itembm = '222101'")).isValid());
}

TEST_P(ChartOfAccountsTest, ASubAccountIsAddedAndTheChartRebuilt)
{
    openCategory(2, QStringLiteral("2221"));
    AccountEdit edit(dm->LooK_ItemInfo, AddBelow, 2);
    // The new code is the parent part followed by the segment: 2221 and 01 give 222101. The
    // segment proposed is 01 because 2221 has no sub-account yet.
    EXPECT_EQ(edit.parentPart(), QStringLiteral("2221"));
    EXPECT_EQ(edit.segment(), QStringLiteral("01"));
    EXPECT_EQ(edit.segmentLength(), 2);
    dm->LooK_ItemInfo->fieldByName(QStringLiteral("itemmc"))->setAsString(QStringLiteral("应交增值税"));
    EXPECT_FALSE(edit.save(QStringLiteral(" 01 "), 1));     // blanks around the segment are dropped
    edit.finish();

    // The name typed is just the last part; the full name joins the parent's name and the
    // account's own with a hyphen. The level goes from 1 to 2, and none of these three values is
    // set by the test.
    EXPECT_EQ(text(QStringLiteral("SELECT FullName FROM Iteminfo WHERE itembm = '222101'")), QStringLiteral("应交税费-应交增值税"));
    EXPECT_EQ(value(QStringLiteral("SELECT jhd FROM Iteminfo WHERE itembm = '222101'")).toInt(), -1);
    EXPECT_EQ(value(QStringLiteral("SELECT kmjc FROM Iteminfo WHERE itembm = '222101'")).toInt(), 2);
    // The voucher's account box offers the new account instead of its parent.
    EXPECT_TRUE(dm->LooK_ItemInfo_New->locate(QStringLiteral("itembm"), QStringLiteral("222101")));
    EXPECT_FALSE(dm->LooK_ItemInfo_New->locate(QStringLiteral("itembm"), QStringLiteral("2221")));
}

TEST_P(ChartOfAccountsTest, SaveChecksLengthNameAndCodesInUse)
{
    // The first three rows each break one rule and store nothing, and the last one succeeds. An
    // empty refusal text means that save returned nothing.
    struct Case
    {
        int mode;
        const char *segment;
        const char *name;
        const char *refusal;
    } cases[] = {
        {AddBelow, "1", "甲", "科目编码的长度有错误"},
        {AddBelow, "01", " ", "请输入科目名称"},
        {AddSameLevel, "2202", "乙", "科目已经被使用"},   // at the top level the segment is the code
        {AddSameLevel, "2203", "丙", ""},
    };
    for (const Case &c : cases) {
        // Reopened for each case, so that every add starts from 2221 whatever the one before it
        // did to the list.
        openCategory(2, QStringLiteral("2221"));
        const auto refusal = saveNew(c.mode, 2, QLatin1String(c.segment), QString::fromUtf8(c.name));
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.refusal)) << c.segment;
    }
    // A top-level account has no parent account; its PrevNO holds 0000 instead of being empty.
    EXPECT_EQ(text(QStringLiteral("SELECT PrevNO FROM Iteminfo WHERE itembm = '2203'")), QStringLiteral("0000"));
}

TEST_P(ChartOfAccountsTest, ChangingKeepsTheCodeOfAUsedAccountAndRefusesTakenCodes)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    addAccount(QStringLiteral("222102"), QStringLiteral("应交消费税"), QStringLiteral("2221"));
    {
        openCategory(2, QStringLiteral("222101"));
        AccountEdit edit(dm->LooK_ItemInfo, Change, 2);
        EXPECT_TRUE(edit.segmentEnabled());
        EXPECT_EQ(edit.segment(), QStringLiteral("01"));
        // Segment 02 would turn 222101 into 222102, which exists. The same edit is then saved with
        // 01, so a refusal has to leave it usable, and the account must not be taken for its own
        // duplicate.
        EXPECT_EQ(edit.save(QStringLiteral("02"), 1).value_or(AccountEdit::Refusal{}).text, QStringLiteral("科目已经被使用555"));
        EXPECT_FALSE(edit.save(QStringLiteral("01"), 1));  // unchanged passes
        edit.finish();
    }
    addVoucherLine(QStringLiteral("222101"));
    openCategory(2, QStringLiteral("222101"));
    AccountEdit edit(dm->LooK_ItemInfo, Change, 2);
    // One voucher line is enough to lock the segment. The name stays free, and saving with the
    // segment the edit itself reports changes the name alone; the full name must follow it.
    EXPECT_FALSE(edit.segmentEnabled());
    dm->LooK_ItemInfo->fieldByName(QStringLiteral("itemmc"))->setAsString(QStringLiteral("增值税"));
    EXPECT_FALSE(edit.save(edit.segment(), 1));
    edit.finish();
    EXPECT_EQ(text(QStringLiteral("SELECT FullName FROM Iteminfo WHERE itembm = '222101'")), QStringLiteral("应交税费-增值税"));
}

TEST_P(ChartOfAccountsTest, DeletingIsRefusedForUsedParentAndAnalysedAccounts)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    addAccount(QStringLiteral("222102"), QStringLiteral("应交消费税"), QStringLiteral("2221"));
    addAccount(QStringLiteral("222103"), QStringLiteral("应交所得税"), QStringLiteral("2221"));
    addVoucherLine(QStringLiteral("222101"));
    // A row in bmqc blocks deletion although 222102 has no voucher line, so the department figures
    // are looked up separately from the vouchers.
    conn->execCommand(QStringLiteral("INSERT INTO bmqc (itembm, BUMENID) VALUES ('222102', '01')"));
    struct Case
    {
        const char *code;
        const char *refusal;
    } cases[] = {
        {"222101", "科目已使用不能删除。"},
        {"2221", "非明细科目科目不能删除。"},
        {"222102", "部门核算中已使用不能删除。"},
        {"222103", ""},
    };
    // DeleteRefusal is only asked here and nothing is deleted, so the order of the cases does not
    // matter and 222103 is still there for the real deletion below.
    for (const Case &c : cases) {
        DataSet *list = openCategory(2, QLatin1String(c.code));
        EXPECT_EQ(DeleteRefusal(list).value_or(QString()), QString::fromUtf8(c.refusal)) << c.code;
    }
    DataSet *list = openCategory(2, QStringLiteral("222103"));
    EXPECT_TRUE(DeleteCurrent(list));
    EXPECT_FALSE(value(QStringLiteral("SELECT itembm FROM Iteminfo WHERE itembm = '222103'")).isValid());
}

TEST_P(ChartOfAccountsTest, PickModeTakesDetailAccountsByDoubleClickAndAnyByOk)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    TDLGFormZw_km chart(3);
    // The pick is held outside the window, in PickedAccountCode and PickedAccountName. It must be
    // empty once a chart is opened, or a caller could mistake an earlier pick for a new one.
    EXPECT_TRUE(PickedAccountCode.isEmpty());
    chart.setCategory(2);
    ASSERT_TRUE(chart.selectAccount(QStringLiteral("2221")));
    // 2221 has the sub-account 222101, so double-clicking it picks nothing; the same gesture on
    // 222101 does.
    chart.TreeDblClick();
    EXPECT_TRUE(PickedAccountCode.isEmpty());
    ASSERT_TRUE(chart.selectAccount(QStringLiteral("222101")));
    chart.TreeDblClick();
    EXPECT_EQ(PickedAccountCode, QStringLiteral("222101"));
    EXPECT_EQ(PickedAccountName, QStringLiteral("应交增值税"));

    TDLGFormZw_km again(3);
    again.setCategory(2);
    again.selectAccount(QStringLiteral("2221"));
    // OK accepts the parent that the double click passed over. The new window comes first, so the
    // code seen here is not left from the previous pick.
    again.ButtonOKClick();
    EXPECT_EQ(PickedAccountCode, QStringLiteral("2221"));
}

TEST_P(ChartOfAccountsTest, EditDialogRefusesAndStaysOpenThenAddsThroughTheChart)
{
    TDLGFormZw_km chart(1);
    chart.setCategory(2);
    chart.selectAccount(QStringLiteral("2221"));
    int shown = 0;
    // Runs while ButtonAddBelowClick waits in the modal dialog, so the locals captured by
    // reference are still alive. The cast is unchecked and holds as long as this click opens no
    // other kind of dialog.
    onDialog([&](QDialog &d) {
        auto &edit = static_cast<TDLGFormZw_kmEDIT &>(d);
        ++shown;
        EXPECT_EQ(edit.windowTitle(), QStringLiteral("新增科目"));
        EXPECT_EQ(edit.parentLabel()->text(), QStringLiteral("2221"));
        edit.ButtonOKClick();                                   // no name yet
        EXPECT_EQ(dialogs.last().text, QStringLiteral("请输入科目名称"));
        edit.nameEdit()->setText(QStringLiteral("应交增值税"));
        edit.ButtonOKClick();
        return edit.result();
    });
    chart.ButtonAddBelowClick();
    // A single dialog means that the refused OK left it open and the second OK was pressed in the
    // same window.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(text(QStringLiteral("SELECT itemmc FROM Iteminfo WHERE itembm = '222101'")), QStringLiteral("应交增值税"));
    // The search has to be recursive, as the new account hangs below 2221 and not at the top of
    // the tree. Exactly one hit rules out a node added twice when the tree is refreshed.
    EXPECT_EQ(chart.tree()->findItems(QStringLiteral("222101"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
}

NORVIK_ENGINE_TESTS(ChartOfAccountsTest);
