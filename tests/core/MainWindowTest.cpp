/*
 * Drives the main window through cases parameterised by database engine: menu rights, status
 * panels, the desktop, exit and new login, Enter as a field key, and the bar of open forms. The
 * fixture logs a user in and prepares the books; a case adjusts data or session, calls showMain,
 * then clicks items or sends keys and reads the result from the window and the recorded dialogs.
 * What the opening display depends on must be set before showMain, and scripted answers must be
 * queued before the action that asks. Closed forms are destroyed later, so checks for their
 * absence follow processDeletes.
 */
#include "MainWindowTestFixture.h"

#include "core/FormJieMian.h"
#include "database/ProcedureRegistry.h"
#include "platform/ProgramIcon.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checked from both sides: enabled for user 0001 in the first test, disabled for user 0002 in the
// second.
const QStringList kAdministratorItems{"N7", "N97", "N94", "N93", "N19", "N16", "N12", "N89", "N88", "N70", "N6", "N92"};

class MainWindowTest : public MainWindowFixture
{
};

// The posted Tab, and what it posts in turn, delivered.
void settle()
{
    // The count is fixed, so this returns after three passes wherever the focus is; the checks
    // that follow decide whether it moved.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST_P(MainWindowTest, ShowsStatusBarAdministratorItemsAndTheDesktop)
{
    // Written before login(), which copies the current periods into SystemInfo. The two values
    // differ so that swapped panels would show: 201603 must appear as 2016年03月 in panel 9 and
    // 201512 as 2015年12月 in panel 7.
    conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                      {QStringLiteral("201603"), QStringLiteral("YYYYMM")});
    conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                      {QStringLiteral("201512"), QStringLiteral("CW_YYYYMM")});
    login(QStringLiteral("0001"), QStringLiteral("系统管理员"));
    showMain();

    EXPECT_EQ(main->statusPanel(3)->text(), QStringLiteral("系统管理员"));
    EXPECT_EQ(main->statusPanel(5)->text(), QSysInfo::machineHostName());
    EXPECT_EQ(main->statusPanel(7)->text(), QStringLiteral("会计期间：2015年12月"));
    EXPECT_EQ(main->statusPanel(9)->text(), QStringLiteral("进销存期间：2016年03月"));
    EXPECT_EQ(main->statusPanel(11)->text(), QStringLiteral("业务日期：2016年03月05日"));
    for (const QString &name : kAdministratorItems)
        EXPECT_TRUE(main->menuItem(name)->isEnabled()) << name.toStdString();

    TFrmJieMian *desktop = main->desktop();
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->windowTitle(), QStringLiteral("系统功能导航图"));
    EXPECT_EQ(main->fcButtonGroup1->buttonFor(desktop)->text(), QStringLiteral("系统功能导航图"));
    // The form's parent is its MDI child window, and that is what gets maximised.
    EXPECT_TRUE(desktop->parentWidget()->isMaximized());
    EXPECT_FALSE(item("N110")->isEnabled());

    // Another period command wrote a new stock period: only its panel changes.
    SystemInfo.CurYYYYMM = QStringLiteral("201604");
    // Only the session value was changed; the options table still holds 201603. Panel 9 showing
    // April therefore proves that the period is taken from SystemInfo.
    main->ShowStockPeriod();
    EXPECT_EQ(main->statusPanel(9)->text(), QStringLiteral("进销存期间：2016年04月"));
    EXPECT_EQ(main->statusPanel(7)->text(), QStringLiteral("会计期间：2015年12月"));

    // The picture for the eye: the window with its desktop.
    QApplication::processEvents();
    desktop->groupButton(QStringLiteral("CGBtn"))->click();
    QApplication::processEvents();
    // The engine is part of the file name, so the picture of one run does not overwrite that of
    // the other.
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("main-window-%1.png")
                                           .arg(GetParam() == SqlEngine::SQLite ? "sqlite" : "postgresql"));
    EXPECT_TRUE(main->grab().save(file));
}

TEST_P(MainWindowTest, OtherUsersFindTheAdministratorItemsDisabled)
{
    // Replaces the administrator's session from SetUp, and has to come before the window is built.
    login(QStringLiteral("0002"), QStringLiteral("张三"));
    showMain();
    for (const QString &name : kAdministratorItems)
        EXPECT_FALSE(main->menuItem(name)->isEnabled()) << name.toStdString();
    // An ordinary item stays enabled, so the loop above did not pass merely because the whole menu
    // was off.
    EXPECT_TRUE(item("N37")->isEnabled());

    // Click goes by item name and reaches the item's action although it is disabled, so the
    // refusal must come from the action itself. N7 has its own wording, N97 the general one.
    main->Click(QStringLiteral("N7"));
    main->Click(QStringLiteral("N97"));
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
    EXPECT_EQ(dialogs.shown[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("您无此操作权限，请对本用户进行授权"));
}

TEST_P(MainWindowTest, TheDesktopCanAlwaysBeOpenedAgain)
{
    showMain();
    main->desktop()->closeForm();
    // The item is usable as soon as the form is closing, before the object is destroyed; desktop()
    // turns null only after the deletes below.
    EXPECT_TRUE(item("N110")->isEnabled());
    processDeletes();
    EXPECT_FALSE(main->desktop());
    EXPECT_EQ(main->fcButtonGroup1->count(), 0);

    main->Click(QStringLiteral("N110"));
    ASSERT_TRUE(main->desktop());
    EXPECT_EQ(main->desktop()->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(item("N110")->isEnabled());
    EXPECT_EQ(main->fcButtonGroup1->count(), 1);

    // A second choice while one is open changes nothing.
    TFrmJieMian *desktop = main->desktop();
    // Called directly, because the menu item is disabled while a desktop is open and would not
    // show what a repeated call does.
    main->OpenDesktop();
    EXPECT_EQ(main->desktop(), desktop);
    EXPECT_EQ(main->fcButtonGroup1->count(), 1);
}

TEST_P(MainWindowTest, AFailedShowSequenceLeavesTheMenuAndTheDesktopItemUsable)
{
    TDMSystem module;
    ProcedureRegistry withoutUpdateData;
    // The window is shown with this registry as procedure host, and the sequence is expected to
    // break off with one error box. The host is set back to null right afterwards, since the
    // registry is a local and is gone before the fixture closes the connection.
    dm->cntRemote->setProcedureHost(&withoutUpdateData);
    showMain();
    dm->cntRemote->setProcedureHost(nullptr);

    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_FALSE(main->desktop());
    // An empty stock period panel shows that the sequence stopped before filling it.
    EXPECT_TRUE(main->statusPanel(9)->text().isEmpty());
    EXPECT_TRUE(item("N110")->isEnabled());
    main->Click(QStringLiteral("N110"));
    EXPECT_TRUE(main->desktop());
}

TEST_P(MainWindowTest, ExitAsksUnsavedFormsThenTheCostRecalculationThenTheExitQuestion)
{
    ProbeForms forms;
    forms.add(QStringLiteral("TFormXSCKBILL"), QStringLiteral("销售出库"));
    showMain();
    main->Click(QStringLiteral("N27"));
    // Registered with a leading T, found without it. The unchecked cast holds because the
    // registration above makes every form of this class a ProbeForm.
    auto *bill = static_cast<ProbeForm *>(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    ASSERT_TRUE(bill);

    // The user cancels the bill's save question: the program stays, nothing else is asked.
    bill->unsavedAndCancel = true;
    dialogs.clear();
    // close() returns false when the window refuses its close event. One question to the bill and
    // no dialog show that the unsaved forms are asked first and that a cancel ends the sequence.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(bill->questions, 1);
    EXPECT_EQ(dialogs.count(), 0);

    // Then the cost question (No) and the exit question (No): everything stays as it was.
    bill->unsavedAndCancel = false;
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET JISUANAPRICE = 1 WHERE GUID = '0001'"));
    // Answers are used in the order of the questions: the first No declines the recalculation
    // without stopping the exit, the second declines the exit.
    dialogs.answer({DialogButton::No, DialogButton::No});
    EXPECT_FALSE(main->close());
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("重算本期成本可能要花上几分钟")));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("确定要退出系统吗？"));
    EXPECT_EQ(dialogs.shown[1].caption, ApplicationTitle());
    // The bill agreed to close but is still the same open object, so forms are only asked before
    // the exit question and not yet closed.
    EXPECT_EQ(FindOpenForm(QStringLiteral("FormXSCKBILL")), bill);
    EXPECT_TRUE(main->isVisible());

    // Without the cost flag only the exit question; Yes closes.
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET JISUANAPRICE = 0 WHERE GUID = '0001'"));
    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(dialogs.count(), 1);
}

// 重新登录: the forms are asked about their unsaved work, no exit question
// or cost question, and start-up is told to show the login again.
TEST_P(MainWindowTest, LoggingInAgainClosesTheFormsAndAsksForTheLogin)
{
    ProbeForms forms;
    forms.add(QStringLiteral("TFormXSCKBILL"), QStringLiteral("销售出库"));
    showMain();
    ASSERT_TRUE(item("N230"));
    EXPECT_EQ(TFrmMain::menuCaption(QStringLiteral("N230")), QStringLiteral("重新登录(切换用户)"));
    main->Click(QStringLiteral("N27"));
    auto *bill = static_cast<ProbeForm *>(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    ASSERT_TRUE(bill);
    // With the flag set, a normal exit would ask the cost question. The single dialog counted at
    // the end proves that logging in again skips it.
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET JISUANAPRICE = 1 WHERE GUID = '0001'"));

    dialogs.clear();
    dialogs.answer(DialogButton::No);
    main->Click(QStringLiteral("N230"));
    EXPECT_TRUE(main->isVisible());
    // Still 0: the confirmation comes before the forms are asked, so declining it disturbs none of
    // them.
    EXPECT_EQ(bill->questions, 0);

    // The bill keeps its unsaved work: nothing happens.
    bill->unsavedAndCancel = true;
    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N230"));
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(bill->questions, 1);
    // A stopped attempt must not leave the wish behind, or a later ordinary exit would bring the
    // login back.
    EXPECT_FALSE(main->reloginWanted());

    bill->unsavedAndCancel = false;
    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N230"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("关闭所有窗口并重新登录吗？"));
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->reloginWanted());
}

TEST_P(MainWindowTest, EnterMovesToTheNextFieldAndStillReachesItsControl)
{
    // The form below is a separate top-level window, so Enter has to be converted outside the main
    // window's own children too.
    showMain();
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *memo = new QPlainTextEdit(&form);
    // Without this the editor would take the Tab as text and keep the focus.
    memo->setTabChangesFocus(true);
    auto *last = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(first);
    layout->addWidget(memo);
    layout->addWidget(last);
    form.show();
    // hasFocus() is true only in the active window, so the form has to be activated before the
    // focus is set.
    QApplication::setActiveWindow(&form);
    first->setFocus();
    int returns = 0;
    // Counts the field's own signal, to show that the Enter reaches the control and is not swapped
    // for a Tab.
    QObject::connect(first, &QLineEdit::returnPressed, [&] { ++returns; });

    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(first->hasFocus());     // the Tab comes after the Enter
    settle();
    EXPECT_TRUE(memo->hasFocus());

    // A multi-line editor gets its line break and the focus moves on.
    QTest::keyClick(memo, Qt::Key_Enter);
    settle();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    EXPECT_TRUE(last->hasFocus());

    // Alt+Enter is not converted.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return, Qt::AltModifier);
    settle();
    EXPECT_TRUE(first->hasFocus());
}

// A date field (the login's 今天日期) is left with one Enter, not one per part.
TEST_P(MainWindowTest, EnterLeavesADateFieldAtOnce)
{
    showMain();
    QWidget form;
    auto *date = new QDateEdit(QDate(2016, 3, 5), &form);
    // This format has three sections, and Qt's own Tab steps through year, month and day before it
    // leaves the field.
    date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    auto *next = new QLineEdit(&form);
    auto *layout = new QVBoxLayout(&form);
    layout->addWidget(date);
    layout->addWidget(next);
    form.show();
    QApplication::setActiveWindow(&form);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    settle();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(date->date(), QDate(2016, 3, 5));
}

// The login's date is its last field: one Enter there presses 确认.
TEST_P(MainWindowTest, EnterInADateFieldLastInADialogPressesItsDefaultButton)
{
    showMain();
    QDialog dialog;
    auto *user = new QLineEdit(&dialog);
    auto *date = new QDateEdit(QDate(2016, 3, 5), &dialog);
    date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    date->setCalendarPopup(true);
    auto *ok = new QPushButton(QStringLiteral("确认"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(user);
    layout->addWidget(date);
    layout->addWidget(ok);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    user->setFocus();
    QTest::keyClick(user, Qt::Key_Return);
    settle();
    ASSERT_TRUE(date->hasFocus());
    // A dialog normally presses its default button on Enter in a line edit. A result still at 0
    // shows that the first Enter only moved the focus.
    EXPECT_EQ(dialog.result(), 0);
    // Sent to whichever widget holds the focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(date->date(), QDate(2016, 3, 5));
}

// A list opened again comes to the front, also after its former instance is gone.
TEST_P(MainWindowTest, AListOpenedAgainComesToTheFront)
{
    ProbeForms forms;
    forms.add(QStringLiteral("TFormClient"));
    forms.add(QStringLiteral("TFormGOODS"));
    showMain();
    OpenFormByName(QStringLiteral("FormClient"), {}, {}, 0);
    OpenFormByName(QStringLiteral("FormGOODS"), {}, {}, 0);
    // The returned form is the one to compare with, whether the first was reused or replaced. The
    // deletes are delivered before the checks, so that a former instance can no longer count as
    // active.
    QWidget *again = OpenFormByName(QStringLiteral("FormClient"), {}, {}, 0);
    processDeletes();
    ASSERT_TRUE(main->mdiArea()->activeSubWindow());
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), again);
    EXPECT_EQ(main->fcButtonGroup1->pressedObject(), again);
}

// Many forms open at once on a laptop screen: the window keeps to the screen,
// the bar wraps its buttons onto more rows and every caption shows whole.
TEST_P(MainWindowTest, ManyOpenFormsKeepTheWindowOnTheScreen)
{
    const QStringList captions{
        QStringLiteral("销售毛利汇总表(按商品、不含税价)"), QStringLiteral("销售毛利汇总表(按客户、不含税价)"),
        QStringLiteral("销售按单毛利计算(不含税价)"), QStringLiteral("当前库存表---（数量与金额样式）"),
        QStringLiteral("销售出库单"), QStringLiteral("采购入库单"), QStringLiteral("钢材资料")};
    ProbeForms forms;
    QStringList names;
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("FormProbe%1").arg(i);
        // The captions repeat, so the index makes each unique: form 8 takes captions[8 % 7], the
        // second one, with 8 appended.
        forms.add(QLatin1Char('T') + name, captions[i % captions.size()] + QString::number(i));
        names << name;
    }
    showMain();
    main->resize(1366, 768);
    QList<QWidget *> opened;
    for (const QString &name : names) {
        QWidget *form = OpenFormByName(name, {}, {}, 0);
        ASSERT_TRUE(form);
        // A wide report form must not widen the window either.
        form->setMinimumWidth(1500);
        opened << form;
    }
    QApplication::processEvents();

    EXPECT_LE(main->minimumSizeHint().width(), 1366);
    EXPECT_LE(main->width(), 1366);
    WindowBar *bar = main->fcButtonGroup1;
    EXPECT_GT(bar->rowCount(), 2);
    // Each row is 25 pixels high, so the three or more rows required above make a bar of at least
    // 75.
    EXPECT_EQ(bar->height(), bar->rowCount() * 25);
    for (QWidget *form : std::as_const(opened)) {
        QAbstractButton *button = bar->buttonFor(form);
        ASSERT_TRUE(button);
        QFont bold = button->font();
        // Measured in bold, the wider face, so a caption also fits when its button is drawn bold.
        bold.setBold(true);
        EXPECT_GE(button->width(), QFontMetrics(bold).horizontalAdvance(button->text())) << button->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << button->text().toStdString();
    }

    // Each child window wears the program's icon, not Qt's.
    auto *sub = qobject_cast<QMdiSubWindow *>(opened.first()->parentWidget());
    ASSERT_TRUE(sub);
    // Icons have no equality operator, so their 16-pixel images are compared.
    EXPECT_EQ(sub->windowIcon().pixmap(16).toImage(), programIcon().pixmap(16).toImage());

    // Closing them gives the rows back.
    for (QWidget *form : std::as_const(opened))
        static_cast<TFormRoot *>(form)->closeForm();
    processDeletes();
    // The desktop opened by showMain is not among the closed forms, so one row remains for its
    // button.
    EXPECT_EQ(bar->rowCount(), 1);
}

NORVIK_ENGINE_TESTS(MainWindowTest);
