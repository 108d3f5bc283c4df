/*
 * Drives the template and statement forms for profit, balance sheet and cash flow through their
 * named actions, then checks the message boxes, the toolbar and the stored rows. A template must
 * be enabled (FLAGPOST 1) before a statement can be made from it. ActionSearch on a template form
 * makes the statement for the period picked, and ActionAccount on a statement form works it out
 * again; on a template form ActionAccount enables the template instead. Dialogs are answered by
 * handlers or answers prepared beforehand, and the boxes shown pile up in dialogs, so a test
 * clears it before it checks the next step.
 */
#include "AccountingFixture.h"

#include "accounting/FinancePeriodDialogs.h"
#include "accounting/UFormBaoBiaoMB.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/Report.h"

#include <QAction>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

// The statement forms on the standard templates of a new account set.
class StatementFormsTest : public AccountingTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the conditions are in place before a test builds its
        // form. A condition that is true for every row keeps the open filters from hiding any.
        AccountingTest::SetUp();
        Global->OpenMasterSQL = QStringLiteral("1=1");
        Global->OpenDetailSQL = QStringLiteral("1=1");
    }

    // Whether the toolbar shows the button (a toolbar hides its widgets
    // through their actions; a small window also folds some away).
    static bool toolShown(BillFrame &form, const char *button)
    {
        // The action is asked because a widget's own isVisible is false as long as its form has
        // not been shown, and the toolbar tests never show theirs. A name that is not on the
        // toolbar gives false as well.
        for (QAction *a : form.ToolBar1->actions())
            if (const QWidget *w = form.ToolBar1->widgetForAction(a); w && w->objectName() == QLatin1String(button))
                return a->isVisible();
        return false;
    }

    static void trigger(QWidget &form, const char *action)
    {
        // The action is looked up by object name and triggered directly, so it also runs when its
        // button is hidden. The assertion leaves only this helper: after a failure the calling
        // test goes on.
        auto *a = form.findChild<QAction *>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    // Texts of the boxes shown since the last clear.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const DialogRequest &r : dialogs.shown)
            texts << r.text;
        return texts;
    }

    int templateFlag(const char *table)
    {
        // FLAGPOST is 1 for an enabled template and 0 for a cancelled one. The value comes from
        // the table, so it shows what was stored and not what the form displays.
        return value(QStringLiteral("SELECT FLAGPOST FROM %1 WHERE BILLID = '00000001'").arg(QLatin1String(table))).toInt();
    }

    // Answers the period dialog with 年报 of 2016 (choice 0) or a month.
    void choosePeriod(int choice)
    {
        // The handler stays in place for later dialogs until another one is set, so one call can
        // serve several statements. The cast is unchecked, so no other kind of dialog may open
        // while the handler is installed. The choice is also the month: 3 in 2016 gives period
        // 201603.
        onDialog([this, choice](QDialog &d) {
            ++periodDialogs;
            auto &dialog = static_cast<TDLGFormCW_CreatBB &>(d);
            dialog.seYear->setValue(2016);
            dialog.rbChoices[choice]->setChecked(true);
            return int(QDialog::Accepted);
        });
    }

    // Counts the period dialogs opened, which lets a test tell a refusal before the dialog from
    // one after it. Only the handlers that increment it are counted.
    int periodDialogs = 0;
};

TEST_P(StatementFormsTest, EnablingAndCancellingAskFirstAndRefuseTheSameStateTwice)
{
    TFormCW_LiRunBiaoMBBILL form;
    // The standard template starts enabled, so enabling it again brings the refusal alone, without
    // a question.
    EXPECT_EQ(form.qryMaster->fieldByName(QStringLiteral("FLAGPOSTNAME"))->asString(), QStringLiteral("已启用"));
    trigger(form, "ActionAccount");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("此LRB模板已经启用了")});

    dialogs.clear();
    // The answer has to be ready before the action runs, because the question is asked inside
    // trigger. With No the flag stays 1.
    dialogs.answer(DialogButton::No);
    trigger(form, "ActionAccountCANCEL");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("取消启用此LRB模板吗？")});
    EXPECT_EQ(templateFlag("STORECW_LRBMBM"), 1);

    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    trigger(form, "ActionAccountCANCEL");
    EXPECT_EQ(templateFlag("STORECW_LRBMBM"), 0);
    // The state name of a cancelled template is six blanks, not an empty string. Cancelling stores
    // 系统管理员 as POSTMAN, while enabling further down stores the current user.
    EXPECT_EQ(form.qryMaster->fieldByName(QStringLiteral("FLAGPOSTNAME"))->asString(), QStringLiteral("      "));
    EXPECT_EQ(value(QStringLiteral("SELECT POSTMAN FROM STORECW_LRBMBM")).toString(), QStringLiteral("系统管理员"));

    dialogs.clear();
    // No answer is prepared, since the refusal takes the place of the question.
    trigger(form, "ActionAccountCANCEL");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("此LRB模板根本未启用！")});

    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    trigger(form, "ActionAccount");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("启用此LRB模板吗？")});
    EXPECT_EQ(templateFlag("STORECW_LRBMBM"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT POSTMAN FROM STORECW_LRBMBM")).toString(), QStringLiteral("张会计"));

    // An enabled template is not edited.
    dialogs.clear();
    trigger(form, "ActionEdit");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("此单据已经记帐不能修改！")});
}

// "报表生成完毕" only when a statement was made; a refusal says why;
// nothing runs on an empty list or after 取消.
TEST_P(StatementFormsTest, CreatingAStatementReportsWhatHappened)
{
    TFormCW_ZiChanFZBMBBILL form;
    // Rejecting the period dialog must end the command quietly: the dialog opened once, no box
    // followed and no row was made.
    onDialog([this](QDialog &) {
        ++periodDialogs;
        return int(QDialog::Rejected);
    });
    trigger(form, "ActionSearch");
    EXPECT_EQ(periodDialogs, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STORECW_ZCFZBM")).toInt(), 0);

    choosePeriod(3);
    trigger(form, "ActionSearch");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("报表生成完毕")});
    EXPECT_EQ(value(QStringLiteral("SELECT YYYYMM FROM STORECW_ZCFZBM")).toString(), QStringLiteral("201603"));

    dialogs.clear();
    conn->execCommand(QStringLiteral("UPDATE STORECW_ZCFZBMBM SET FLAGPOST = 0"));
    // The flag was changed directly in the table, so the form has to reload before it knows the
    // template is no longer enabled.
    form.DBOperation1->RefreshBillDouble();
    trigger(form, "ActionSearch");
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("此ZCFZB模板未启用，不能生成报表"))) << dialogs.last().text.toStdString();
    // The one row is the March statement made above; the refused command added none.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STORECW_ZCFZBM")).toInt(), 1);

    dialogs.clear();
    // Earlier steps have raised the counter. With no template at all the refusal must come before
    // the period dialog, so the count has to stay 0.
    periodDialogs = 0;
    conn->execCommand(QStringLiteral("DELETE FROM STORECW_ZCFZBMBM"));
    form.DBOperation1->RefreshBillDouble();
    trigger(form, "ActionSearch");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("没有报表模版可以生成报表！")});
    EXPECT_EQ(periodDialogs, 0);
}

// The balance sheet opened from the menu shows the current period's sheet
// at once: made from the enabled template the first time, found again after.
// The period dialog of 生成报表 offers the current period too.
TEST_P(StatementFormsTest, AStatementOpensOnTheCurrentPeriod)
{
    {
        // The block destroys the first form before the second opens, so the second has to find the
        // sheet in the database. The sheet is made when the form is shown, not when it is
        // constructed.
        TFormCW_ZiChanFZBBILL sheet;
        sheet.show();
        ASSERT_EQ(sheet.qryMaster->recordCount(), 1);
        EXPECT_EQ(sheet.qryMaster->fieldByName(QStringLiteral("YYYYMM"))->asString().trimmed(), Period);
        EXPECT_GT(sheet.qryDetail->recordCount(), 0);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
    {
        TFormCW_ZiChanFZBBILL again;
        again.show();
        // A second sheet for the same period would make this count 2.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STORECW_ZCFZBM")).toInt(), 1);
        EXPECT_EQ(again.qryMaster->fieldByName(QStringLiteral("YYYYMM"))->asString().trimmed(), Period);
    }
    // No enabled template: nothing is made, nothing is said.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBMBM SET FLAGPOST = 0"));
    {
        TFormCW_LiRunBiaoBILL profit;
        profit.show();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STORECW_LRBM")).toInt(), 0);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }

    // The dialog is constructed but never run, so these are the values it starts with before the
    // user touches it.
    TDLGFormCW_CreatBB dialog;
    EXPECT_EQ(dialog.year(), 2016);
    EXPECT_FALSE(dialog.wholeYear());
    EXPECT_EQ(dialog.month(), 3);
}

TEST_P(StatementFormsTest, RecalculationSaysCalculatedOnlyAfterItWorked)
{
    {
        // The form is not shown, so it makes no statement for the current period and its list
        // stays empty.
        TFormCW_LiRunBiaoBILL empty;
        trigger(empty, "ActionAccount");
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("没有报表可以重算")});
    }
    choosePeriod(3);
    {
        // The statement is made and the template form closed before the statement form is built
        // below, which then loads the row as it is constructed and needs no refresh.
        TFormCW_LiRunBiaoMBBILL templates;
        trigger(templates, "ActionSearch");
    }
    TFormCW_LiRunBiaoBILL form;
    ASSERT_EQ(form.qryMaster->recordCount(), 1);
    // The toolbar of a statement: moving and deleting, no 新增 and no 取消启用.
    EXPECT_TRUE(toolShown(form, "ToolButton6"));
    EXPECT_TRUE(toolShown(form, "ToolButtonDELETE"));
    // These two buttons are hidden by the form, and a window too small for its toolbar would not
    // change the result.
    EXPECT_FALSE(toolShown(form, "ToolButtonNEW"));
    EXPECT_FALSE(toolShown(form, "ToolButton2"));

    dialogs.clear();
    trigger(form, "ActionAccount");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("计算完毕")});

    // A formula that cannot be worked out: the reason, no "计算完毕".
    dialogs.clear();
    // The formula is changed in the statement's own row, not in the template. The form is not
    // refreshed afterwards, so the recalculation has to take GONGSHI from the table.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBD SET GONGSHI = 'C=1/0' WHERE XuHao = 2"));
    trigger(form, "ActionAccount");
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("除数为零"))) << dialogs.last().text.toStdString();
}

// Each statement is worked out again by its own procedure with the
// parameters that procedure declares (the cash-flow statement's flag is an
// input of its procedure).
TEST_P(StatementFormsTest, EveryStatementIsWorkedOutAgain)
{
    choosePeriod(3);
    // The parameters are generic because the three pairs of forms have different types. Each
    // statement form is built before its statement exists and therefore needs the refresh.
    // Clearing dialogs drops the message about the new statement, so that only the answer to the
    // recalculation is returned.
    const auto recalculated = [this](auto &&templates, auto &&statement) {
        trigger(templates, "ActionSearch");
        statement.DBOperation1->RefreshBillDouble();
        EXPECT_EQ(statement.qryMaster->recordCount(), 1);
        dialogs.clear();
        trigger(statement, "ActionAccount");
        return shownTexts();
    };
    {
        TFormCW_LiRunBiaoMBBILL templates;
        TFormCW_LiRunBiaoBILL statement;
        EXPECT_EQ(recalculated(templates, statement), QStringList{QStringLiteral("计算完毕")});
    }
    {
        TFormCW_ZiChanFZBMBBILL templates;
        TFormCW_ZiChanFZBBILL statement;
        EXPECT_EQ(recalculated(templates, statement), QStringList{QStringLiteral("计算完毕")});
    }
    {
        TFormCW_XianJinLLBiaoMBBILL templates;
        TFormCW_XianJinLLBiaoBILL statement;
        EXPECT_EQ(recalculated(templates, statement), QStringList{QStringLiteral("计算完毕")});
    }
}

// Ctrl+N makes a template though 新增 is hidden; the company name typed is
// also its number, cut to the 20 characters of CODE.
TEST_P(StatementFormsTest, ANewTemplateTakesItsNumberFromTheCompanyName)
{
    TFormCW_XianJinLLBiaoMBBILL form;
    EXPECT_FALSE(toolShown(form, "ToolButtonNEW"));
    EXPECT_FALSE(toolShown(form, "ToolButton6"));
    EXPECT_FALSE(toolShown(form, "ToolButtonDELETE"));
    trigger(form, "ActionNew");
    ASSERT_TRUE(form.qryMaster->isEditing());
    const QString name = QStringLiteral("南京诺维克钢材贸易有限公司江宁分公司现金流量");   // 22 characters
    // QLineEdit emits textEdited for user input only, not for setText, so the signal is sent by
    // hand to reach the code that reacts to typing. Of the 22 characters, CODE keeps the first 20
    // and loses the last two.
    form.wwDBEditDanWei->setText(name);
    emit form.wwDBEditDanWei->textEdited(name);
    EXPECT_EQ(form.qryMaster->fieldByName(QStringLiteral("CODE"))->asString(), name.left(20));
    // The new template comes with its first cell row.
    form.qryDetail->setFieldValue(QStringLiteral("A"), QStringLiteral("现金净增加额"));
    form.qryDetail->setFieldValue(QStringLiteral("C"), QStringLiteral("=XJJE(\"\")"));
    trigger(form, "ActionPost");
    EXPECT_EQ(value(QStringLiteral("SELECT CODE FROM STORECW_XJLLBMBM WHERE DanWeiName = ?"), {name}).toString(), name.left(20));
    EXPECT_EQ(value(QStringLiteral("SELECT BILLTYPE FROM STORECW_XJLLBMBM WHERE DanWeiName = ?"), {name}).toInt(), 711);
    // The join on BILLID shows that the cell row was saved under the key of the new header and
    // that there is exactly one.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STORECW_XJLLBMBD d JOIN STORECW_XJLLBMBM m ON m.BILLID = d.BILLID "
                                   "WHERE m.DanWeiName = ?"),
                    {name})
                  .toInt(),
              1);
}

// The cell editor shows and writes the cell of the grid's current column.
TEST_P(StatementFormsTest, TheCellEditorFollowsTheCurrentColumn)
{
    // The Yes is for the question that cancelling asks. The template must be cancelled first,
    // because an enabled one refuses to be edited.
    dialogs.answer(DialogButton::Yes);
    TFormCW_LiRunBiaoMBBILL form;
    trigger(form, "ActionAccountCANCEL");
    trigger(form, "ActionEdit");
    ASSERT_TRUE(form.qryMaster->isEditing());
    QAbstractItemView *view = form.wwDBGrid1->view();
    // Indexes count from 0, so this is the second row and the third column: field C of the row
    // whose XuHao is 2, the same cell the query below reads.
    view->setCurrentIndex(view->model()->index(1, 2));
    EXPECT_EQ(form.cellEditorField(), QStringLiteral("C"));
    EXPECT_EQ(form.wwDBEditCell->text(), QStringLiteral("=FS(\"6001\")+FS(\"6051\")"));
    form.wwDBEditCell->setText(QStringLiteral("=FS(\"6001\")"));
    // As setText does not emit textEdited, the signal stands in for typing; the changed formula
    // must then reach the table with the save.
    emit form.wwDBEditCell->textEdited(form.wwDBEditCell->text());
    trigger(form, "ActionPost");
    EXPECT_EQ(value(QStringLiteral("SELECT C FROM STORECW_LRBMBD WHERE XuHao = 2")).toString(), QStringLiteral("=FS(\"6001\")"));
}

TEST_P(StatementFormsTest, Screenshot)
{
    // The value is a path prefix to which each picture and PDF adds its own ending. When it is
    // unset, or on an engine other than SQLite, the test is skipped.
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT"));
    if (path.isEmpty() || GetParam() != SqlEngine::SQLite)
        GTEST_SKIP() << "NORVIK_SCREENSHOT not set";
    // The procedure runs first because the updates can only change balances of rows that already
    // exist. The amounts are set in equal pairs, 12345.6 and 500000 on two accounts each.
    SqlCommand::execute(*conn, QStringLiteral("exec initialCW_initbala"));
    conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = 12345.6 WHERE itembm IN ('1001', '3001')"));
    conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = 500000 WHERE itembm IN ('1405', '2202')"));
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STARTYYYYMM = '201603'"));
    choosePeriod(3);
    {
        TFormCW_ZiChanFZBMBBILL templates;
        trigger(templates, "ActionSearch");
        templates.resize(1200, 700);
        EXPECT_TRUE(templates.grab().save(path + QStringLiteral("-template.png")));
    }
    {
        TFormCW_LiRunBiaoMBBILL templates;
        trigger(templates, "ActionSearch");
    }
    // The sheets are opened after their statements were made above, and grab renders a widget
    // without showing it.
    TFormCW_ZiChanFZBBILL sheet;
    sheet.resize(1200, 700);
    EXPECT_TRUE(sheet.grab().save(path + QStringLiteral("-balance.png")));
    EXPECT_TRUE(sheet.preparePrint(0, false).printToPdf(path + QStringLiteral("-balance.pdf")));
    TFormCW_LiRunBiaoBILL profit;
    profit.resize(1000, 600);
    EXPECT_TRUE(profit.grab().save(path + QStringLiteral("-profit.png")));
    EXPECT_TRUE(profit.preparePrint(0, false).printToPdf(path + QStringLiteral("-profit.pdf")));
}

// TEST_P bodies run only when the suite is instantiated with parameters; here the parameter is the
// database engine that GetParam returns.
NORVIK_ENGINE_TESTS(StatementFormsTest);
