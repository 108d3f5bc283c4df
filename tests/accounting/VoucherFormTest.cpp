/*
 * Takes the voucher form through entry, numbering, saving, auditing, balancing and printing. The
 * enter helper starts a voucher and writes its lines through the data sets, so the form's
 * reactions to changed fields run along; press and save then issue commands as buttons would.
 * Results are read from the tables through stored, or from the data sets where the unsaved state
 * matters. NeedSaveFlag tells the outcome of a save: it is false once the voucher is stored and
 * stays true after a refusal.
 */
#include "AccountingFixture.h"
#include "support/DecimalLiteral.h"

#include "accounting/ModalDialogs.h"
#include "accounting/MoneyCells.h"
#include "platform/Report.h"
#include "accounting/UFormCWPingZBILL.h"
#include "core/UDMSystem.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QProcessEnvironment>

namespace {

// One voucher line as a test writes it. At most one of debit and credit should be other than zero,
// because entering the second amount clears the first.
struct Line
{
    const char *account;
    double debit;
    double credit;
    const char *brief = "";
};

} // namespace

class VoucherFormTest : public AccountingTest
{
protected:
    void SetUp() override
    {
        // The form is built last, when the base set-up is done and the filter is in place.
        AccountingTest::SetUp();
        Global->OpenMasterSQL = QStringLiteral("1=1");
        form = std::make_unique<TFormCWPingZBILL>();
    }
    void TearDown() override
    {
        // The form goes first, while what the base class set up for it still exists.
        form.reset();
        AccountingTest::TearDown();
    }

    DataSet &master() { return *form->qryMaster; }
    DataSet &lines() { return *form->qryDetail; }

    // A new voucher of word 记 with these lines, not saved.
    void enter(const QList<Line> &entries)
    {
        form->ActionNewExecute();
        // Setting the field moves no focus, so the exit handler of the voucher word is called by
        // hand. A new voucher already has its first line, which is why lines are added only from
        // the second entry on.
        master().fieldByName(QStringLiteral("CredTypeID"))->setAsInteger(1);
        form->CredTypeExit();
        for (int i = 0; i < entries.size(); ++i) {
            if (i > 0)
                form->ButtonADDClick();
            setLine(entries[i]);
        }
    }

    void setLine(const Line &l)
    {
        // A line just added is already being edited, while one reached by moving has to be opened
        // first.
        if (!lines().isEditing())
            lines().edit();
        lines().fieldByName(QStringLiteral("brief"))->setAsString(QString::fromUtf8(l.brief));
        lines().fieldByName(QStringLiteral("ItemBM"))->setAsString(QLatin1String(l.account));
        // The order matters when both amounts are given. A zero written to one side leaves the
        // other alone, so debit 33.33 followed by credit 0 keeps 33.33, but a credit other than
        // zero would clear the debit.
        lines().fieldByName(QStringLiteral("debit"))->setAsFloat(l.debit);
        lines().fieldByName(QStringLiteral("credit"))->setAsFloat(l.credit);
    }

    void gotoLine(int row)
    {
        // The line being typed is posted before the move so that its values are kept. Rows count
        // from 0.
        if (lines().isEditing())
            lines().post();
        lines().setRecNo(row);
    }

    std::pair<double, double> amounts(int row)
    {
        // Reading a line makes it the current one, so later commands on the form act on this row.
        gotoLine(row);
        return {lines().fieldByName(QStringLiteral("debit"))->asFloat(),
                lines().fieldByName(QStringLiteral("credit"))->asFloat()};
    }

    // Runs a command as a button does: a refusal ends it silently.
    template<typename F>
    void press(F command)
    {
        // Only SilentAbort is swallowed; another exception still reaches the test framework and
        // fails the test.
        try {
            command();
        } catch (const SilentAbort &) {
        }
    }
    void save() { press([this] { form->ActionPostExecute(); }); }

    QVariant stored(const char *column)
    {
        // The key comes from the voucher the form shows now, so this needs a current master
        // record. The column name is placed into the statement as text, while the key is bound as
        // a parameter.
        return value(QStringLiteral("SELECT %1 FROM CW_PingZhengM WHERE BILLID = ?").arg(QLatin1String(column)),
                     {master().fieldByName(QStringLiteral("BILLID"))->asString()});
    }

    std::unique_ptr<TFormCWPingZBILL> form;
};

TEST_P(VoucherFormTest, ABalancedVoucherIsNumberedSavedAuditedAndUnaudited)
{
    // 33.33 + 33.33 + 33.34 must equal 100 to the fen, although these amounts have no exact form
    // as doubles.
    enter({{"1001", 33.33, 0, "提取现金"}, {"1001", 33.33, 0}, {"1001", 33.34, 0}, {"1002", 0, 100}});
    save();
    ASSERT_FALSE(form->DBOperation1->NeedSaveFlag) << (dialogs.count() ? dialogs.last().text.toStdString() : "");
    EXPECT_EQ(stored("CredNO").toInt(), 1);
    EXPECT_EQ(stored("CredCode").toInt(), 1);
    EXPECT_EQ(stored("YYYYMM").toString(), Period);
    EXPECT_EQ(stored("BillMaker").toString(), QStringLiteral("张会计"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengD")).toInt(), 4);
    EXPECT_EQ(form->wwDBGrid1->footer(QStringLiteral("debit")), QStringLiteral("100.00"));

    // This button audits and ToolButton2 takes the audit back. Between the two, both editing and
    // deleting must be refused.
    press([this] { form->ToolButton1Click(); });
    EXPECT_EQ(stored("FLAGCheck").toInt(), 1);
    EXPECT_EQ(stored("BillCheck").toString(), QStringLiteral("张会计"));
    press([this] { form->ActionEditExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此凭证已经审核，不能修改！"));
    press([this] { form->ActionDeleteExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此凭证已经审核，不能删除！"));

    press([this] { form->ToolButton2Click(); });
    EXPECT_EQ(stored("FLAGCheck").toInt(), 0);
    // Taking the audit back also removes the auditor's name.
    EXPECT_EQ(stored("BillCheck").toString(), QString());

    // The flag is set in the table because this form refuses to post a voucher. The refresh then
    // brings it into the form before the next command.
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGPOST = 1"));
    form->DBOperation1->RefreshBillDouble();
    press([this] { form->ToolButton2Click(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此凭证已经登帐，不能反审核"));
}

TEST_P(VoucherFormTest, SaveRefusals)
{
    // The first case is out by a single fen. The other two balance at 100, so their refusals come
    // from the accounts: an account of one blank counts as empty, and 9999 is refused by number.
    struct Case
    {
        QList<Line> lines;
        const char *refusal;
    } cases[] = {
        {{{"1001", 100, 0}, {"1002", 0, 100.01}}, "借方与贷方金额不等，不能保存！"},
        {{{"", 100, 0}, {" ", 0, 100}}, "单据明细不能为空"},
        {{{"9999", 100, 0}, {"1002", 0, 100}}, "科目 9999 不是明细科目，不能保存！"},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        enter(c.lines);
        save();
        ASSERT_GT(dialogs.count(), 0);
        EXPECT_TRUE(dialogs.last().text.startsWith(QString::fromUtf8(c.refusal))) << dialogs.last().text.toStdString();
        EXPECT_TRUE(form->DBOperation1->NeedSaveFlag);
        // A refused voucher is still open for editing, so it is cancelled before the next case
        // starts a new one.
        form->ActionCancelExecute();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM")).toInt(), 0);
}

TEST_P(VoucherFormTest, AVoucherNeedsAVoucherWord)
{
    enter({{"1001", 1, 0}, {"1002", 0, 1}});
    // Cleared after entry, because enter sets the word itself.
    master().fieldByName(QStringLiteral("CredTypeID"))->clear();
    save();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请选择凭证字！"));
}

TEST_P(VoucherFormTest, NumbersAboveTheAllowedOrTakenOnesAreCorrected)
{
    // The four stored vouchers hold the numbers 1 to 4, so a new one in the same period and word
    // gets 5.
    for (int i = 1; i <= 4; ++i)
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode) "
                                         "VALUES (?, ?, 1, ?, ?)"),
                          {QStringLiteral("OLD%1").arg(i), Period, i, i});
    enter({{"1001", 10, 0}, {"1002", 0, 10}});
    EXPECT_EQ(master().fieldByName(QStringLiteral("CredNO"))->asInteger(), 5);
    // 7 would leave a gap after 4. The save is refused and the field corrected to 5, but nothing
    // is stored yet, so the user has to save again.
    master().fieldByName(QStringLiteral("CredNO"))->setAsInteger(7);
    save();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("为了凭证序号连续，最大凭证序号应为:5"));
    EXPECT_EQ(master().fieldByName(QStringLiteral("CredNO"))->asInteger(), 5);

    // CredNO and CredCode are checked separately. Code 3 is inside the range but taken, and it is
    // also replaced by 5; the third save then goes through with both corrected values.
    master().fieldByName(QStringLiteral("CredCode"))->setAsInteger(3);      // another voucher's
    save();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("凭证号已经存在"));
    EXPECT_EQ(master().fieldByName(QStringLiteral("CredCode"))->asInteger(), 5);
    save();
    EXPECT_FALSE(form->DBOperation1->NeedSaveFlag);
    EXPECT_EQ(stored("CredCode").toInt(), 5);
}

TEST_P(VoucherFormTest, ANumberTakenByAnotherWorkstationDuringTheSaveMovesOn)
{
    // The other workstation commits the same numbers after this one checked them.
    const Procedure *check = procs.find(QStringLiteral("Check_Cred_Code_NO"));
    // The procedure is copied and its original body kept, so the replacement can still call it.
    // The original runs first and finds number 1 free; only then does a second connection insert
    // it. Inserted before the check, the number would simply be refused as in the test above.
    Procedure racing = *check;
    auto original = check->body;
    racing.body = [this, original](ProcedureContext &c) {
        original(c);
        auto other = db->connect();
        other->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode) "
                                          "VALUES ('OTHER', ?, 1, 1, 1)"),
                           {Period});
    };
    procs.add(racing);

    enter({{"1001", 10, 0}, {"1002", 0, 10}});
    save();
    ASSERT_FALSE(form->DBOperation1->NeedSaveFlag);
    // Here the save does not stop for the user: it stores the voucher under 2, tells about the
    // change afterwards, and shows the new number in the form.
    EXPECT_EQ(stored("CredNO").toInt(), 2);
    EXPECT_EQ(stored("CredCode").toInt(), 2);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("凭证号已被其他用户使用")));
    EXPECT_EQ(master().fieldByName(QStringLiteral("CredCode"))->asInteger(), 2);
}

TEST_P(VoucherFormTest, BalancingOnALineTakesTheDifferenceOfTheOthers)
{
    // The lines are debit 500, credit 300 and an empty one. From the empty line the others differ
    // by 500 - 300, giving credit 200. On the credit line its own 300 is left out, giving credit
    // 500. On the debit line only the credit of 300 remains, giving debit 300.
    struct Case
    {
        int row;
        double debit, credit;
    } cases[] = {
        {2, 0, 200},    // a further line
        {1, 0, 500},    // the credit line itself: its own amount is left out
        {0, 300, 0},    // the debit line itself
    };
    for (const Case &c : cases) {
        enter({{"1001", 500, 0}, {"1002", 0, 300}, {"1122", 0, 0}});
        gotoLine(c.row);
        form->ToolButtonZhaoPingClick();
        EXPECT_EQ(amounts(c.row), std::make_pair(c.debit, c.credit)) << c.row;
        form->ActionCancelExecute();
    }
}

TEST_P(VoucherFormTest, SwapAndBalanceLeaveASavedVoucherAlone)
{
    enter({{"1001", 500, 0}, {"1002", 0, 300}, {"1122", 0, 200}});
    gotoLine(0);
    form->ToolButtonJieDaiClick();
    EXPECT_EQ(amounts(0), std::make_pair(0.0, 500.0));
    // The second swap restores debit 500 against 300 + 200; without it the voucher would not
    // balance and could not be saved.
    form->ToolButtonJieDaiClick();
    save();
    ASSERT_FALSE(form->DBOperation1->NeedSaveFlag);

    gotoLine(2);
    // On a saved voucher that is not being edited both buttons must do nothing: the line keeps
    // credit 200, and neither the form nor the data set has anything to save.
    form->ToolButtonZhaoPingClick();
    form->ToolButtonJieDaiClick();
    EXPECT_EQ(amounts(2), std::make_pair(0.0, 200.0));
    EXPECT_FALSE(form->DBOperation1->NeedSaveFlag);
    EXPECT_FALSE(lines().hasPendingUpdates());
}

TEST_P(VoucherFormTest, OneSidePerLineAndADotRepeatsTheLastSummary)
{
    // There is no earlier summary to repeat on the first line, so the dot becomes empty text.
    enter({{"1001", 100, 0, "."}});
    EXPECT_EQ(lines().fieldByName(QStringLiteral("brief"))->asString(), QString());
    lines().fieldByName(QStringLiteral("brief"))->setAsString(QStringLiteral("收到货款"));
    // A negative amount counts as an amount too, so -5 on the credit side clears the debit of 100.
    lines().fieldByName(QStringLiteral("credit"))->setAsFloat(-5);
    EXPECT_EQ(lines().fieldByName(QStringLiteral("debit"))->asFloat(), 0);
    form->ButtonADDClick();
    lines().fieldByName(QStringLiteral("brief"))->setAsString(QStringLiteral("."));
    EXPECT_EQ(lines().fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("收到货款"));
}

TEST_P(VoucherFormTest, TypingIntoAnAmountCellStartsTheMoneyEditor)
{
    // The form is shown so that the grid can take the focus and receive the keys.
    form->show();
    enter({{"1001", 0, 0}});
    QAbstractItemView *view = form->wwDBGrid1->view();
    const int debit = form->wwDBGrid1->gridModel()->columnOf(QStringLiteral("debit"));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, debit));
    // The key that opens the editor is also its first digit: 2 followed by 50.5 gives 250.5.
    QTest::keyClick(view, Qt::Key_2);
    auto *editor = view->viewport()->findChild<TsncCurrencyEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("50.5"));
    // Tab has to do two things, store the amount in the field and move the grid on to the next
    // column.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(lines().fieldByName(QStringLiteral("debit"))->asDecimal(), 250.5_d);
    EXPECT_EQ(view->currentIndex().column(), debit + 1);
}

// The debit and credit totals follow the amounts as they are typed; Ctrl+J
// is refused in Chinese (the finance books post vouchers); a summary pick
// that brings no text leaves the line being typed alone.
TEST_P(VoucherFormTest, TotalsFollowTypingAndRefusalsKeepTheLine)
{
    enter({{"1001", 1000, 0}});
    EXPECT_EQ(form->wwDBGrid1->footer(QStringLiteral("debit")), QStringLiteral("1,000.00"));
    form->ButtonADDClick();
    // The line has not been posted yet, but the footer already includes it, with 234.505 rounded
    // to 234.51.
    setLine({"1002", 0, 234.505});
    EXPECT_EQ(form->wwDBGrid1->footer(QStringLiteral("credit")), QStringLiteral("234.51"));
    // The debit clears the credit of the same line, so both totals change: 1000 + 0.25 and 0.
    lines().fieldByName(QStringLiteral("debit"))->setAsFloat(0.25);
    EXPECT_EQ(form->wwDBGrid1->footer(QStringLiteral("debit")), QStringLiteral("1,000.25"));
    EXPECT_EQ(form->wwDBGrid1->footer(QStringLiteral("credit")), QStringLiteral("0.00"));

    // The runner accepts the summary dialog without a choice being made in it. The previous runner
    // is put back at once, so later dialogs are handled as before.
    const auto previous = ModalDialogs::setRunner([](QDialog &) { return int(QDialog::Accepted); });
    form->BriefCustomDlg();
    ModalDialogs::setRunner(previous);
    EXPECT_EQ(lines().recordCount(), 2);
    EXPECT_TRUE(lines().isEditing());
    EXPECT_EQ(lines().fieldByName(QStringLiteral("ItemBM"))->asString(), QStringLiteral("1002"));

    // Credit 1000 balances the first line, because the refusal of Ctrl+J is to be seen on a
    // voucher that has been saved.
    lines().fieldByName(QStringLiteral("debit"))->setAsFloat(0);
    lines().fieldByName(QStringLiteral("credit"))->setAsFloat(1000);
    save();
    ASSERT_FALSE(form->DBOperation1->NeedSaveFlag);
    press([this] { form->ActionAccountExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("会计凭证不能在此记帐"));
    EXPECT_EQ(stored("FLAGPOST").toInt(), 0);
}

// The voucher prints with its own template: its title, words, accounts
// and totals, every field resolved.
TEST_P(VoucherFormTest, TheVoucherPrintsOnItsOwnTemplate)
{
    enter({{"1001", 1234.5, 0, "提取现金"}, {"1002", 0, 1234.5}});
    save();
    ASSERT_FALSE(form->DBOperation1->NeedSaveFlag);
    Report &report = form->preparePrint(0);
    // All texts of the layout are joined so that one search covers them. A field the template
    // could not resolve would leave its opening bracket in the text.
    const QString text = report.layout().texts().join(QLatin1Char('|'));
    for (const char *wanted : {"记 账 凭 证", "提取现金", "1001", "1,234.50", "制单：张会计"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted;
    EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
}

TEST_P(VoucherFormTest, AuditKeepsAnEarlierAuditor)
{
    enter({{"1001", 10, 0}, {"1002", 0, 10}});
    save();
    // The form is not refreshed, so it still shows the voucher as unaudited. The button therefore
    // has to look at the stored flag, or it would replace the earlier auditor.
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 1, BillCheck = '李会计'"));
    press([this] { form->ToolButton1Click(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此凭证已经审核，不能重复审核"));
    EXPECT_EQ(stored("BillCheck").toString(), QStringLiteral("李会计"));
}

TEST_P(VoucherFormTest, ANewVoucherWithoutAKeyIsNotStarted)
{
    // With an empty registry no procedure can be found, so the form gets no key for the voucher.
    // It must say so and leave the master without a record, neither half started nor in edit mode.
    ProcedureRegistry none;
    dm->cntRemote->setProcedureHost(&none);
    press([this] { runGuarded([this] { form->ActionNewExecute(); }); });
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("没有正常取得凭证编号，不能新增凭证！")));
    EXPECT_FALSE(master().isEditing());
    EXPECT_EQ(master().recordCount(), 0);
}

// Writes the form with a voucher to NORVIK_SCREENSHOT (a PNG path) when set.
TEST_P(VoucherFormTest, Screenshot)
{
    // Here the value is the full path of the picture.
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT"));
    if (path.isEmpty() || GetParam() != SqlEngine::SQLite)
        GTEST_SKIP() << "NORVIK_SCREENSHOT not set";
    // The red-ink lines of -88 stand on both sides, so the voucher still balances and can be
    // saved.
    enter({{"1001", 12345.67, 0, "提取现金"}, {"1002", 0, 12345.67, "提取现金"}, {"1122", -88, 0, "冲销"},
           {"2202", 0, -88, "冲销"}});
    save();
    form->resize(1000, 520);
    form->show();
    form->wwDBGrid1->view()->resizeColumnsToContents();
    // The fixed widths come after the columns are fitted to their contents, which would otherwise
    // overwrite them.
    form->wwDBGrid1->view()->setColumnWidth(3, 200);
    form->wwDBGrid1->view()->setColumnWidth(4, 200);
    EXPECT_TRUE(form->grab().save(path));
}

// Runs the tests above with the engine as parameter; the screenshot test skips itself on engines
// other than SQLite.
NORVIK_ENGINE_TESTS(VoucherFormTest);
