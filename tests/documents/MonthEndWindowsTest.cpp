/*
 * Drives the windows of menu items N98, N88 and N89 through the main window and checks what a run
 * leaves behind. A test opens a window with open(), presses its button with run() and reads the
 * outcome with expectWarning(). In these tests a run that succeeds closes its window and a refused
 * one leaves it open, which is the value run() returns. The period exists twice, as the YYYYMM row
 * of accoptions and as SystemInfo.CurYYYYMM in the session, so dbPeriod() and the session value
 * are checked separately.
 */
#include "core/MainWindowTestFixture.h"
#include "core/MaintenanceWindows.h"
#include "documents/MonthEndWindows.h"
#include "documents/UFrmYueJie.h"
#include "platform/DataGrid.h"
#include "platform/StoredProc.h"

#include <QLabel>
#include <QPushButton>

// The month-end windows as the main menu opens them, on a demo account set
// whose stock books run in December 2015.
class MonthEndWindowsTest : public MainWindowFixture
{
protected:
    // The windows are registered before a menu item can ask for them, and the period is stored
    // before the login so that the session starts in December 2015.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        registerMonthEndWindows();
        setPeriod(QStringLiteral("201512"));
        login(QStringLiteral("0001"), QStringLiteral("系统管理员"));
        showMain();
    }

    // A refused run leaves its window open, so the windows are closed and their deferred deletes
    // carried out before their classes are unregistered and the fixture goes down. The undo
    // window's instance name ends in DEL but its class name in Del; the two lists are not
    // interchangeable.
    void TearDown() override
    {
        for (const char *name : {"FrmSTORE_Calculate_Aprice", "FrmYueJie", "FrmYueJieDEL"})
            if (QWidget *w = FindStayOnTopWindow(QString::fromLatin1(name)))
                w->close();
        processDeletes();
        for (const char *cls : {"TFrmSTORE_Calculate_Aprice", "TFrmYueJie", "TFrmYueJieDel"})
            FormRegistry::unregisterForm(QString::fromLatin1(cls));
        MainWindowFixture::TearDown();
    }

    // Changes the stored row only, not the session's copy. It is an UPDATE, so the row must
    // already exist.
    void setPeriod(const QString &period)
    {
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {period});
    }
    QString dbPeriod() const
    {
        return conn->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString();
    }

    // The id serves as both key and bill number. The bill takes the stored period, but its date is
    // fixed at 20 December 2015, so the two agree only while that period is 201512. A posted value
    // of 0 leaves the bill unposted.
    void addReceipt(const QString &id, int posted)
    {
        conn->execCommand(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, FLAGPOST) "
                                         "VALUES (?, ?, ?, ?, ?)"),
                          {id, id, conn->toDb(QDate(2015, 12, 20)), dbPeriod(), posted});
    }

    // The window of a menu item, opened through the menu.
    QWidget *open(const char *item, const char *instance)
    {
        main->Click(QString::fromLatin1(item));
        return FindStayOnTopWindow(QString::fromLatin1(instance));
    }

    // Presses the window's action button; true when the window closed.
    bool run(QWidget *window)
    {
        // The guard turns null when the widget is destroyed. Deferred deletes have to run first,
        // or a window that deletes itself later would still count as open. After a true result the
        // caller's pointer dangles and must not be used again.
        QPointer<QWidget> alive(window);
        window->findChild<QPushButton *>(QStringLiteral("btnRun"))->click();
        processDeletes();
        return alive.isNull();
    }

    // Looks through hidden top-level widgets as well, so a wait box that was merely hidden still
    // counts as left over.
    bool waitBoxLeft() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgbox"))
                return true;
        return false;
    }

    // Compares the last dialog only. The ASSERT keeps last() from being called on an empty list,
    // but it leaves just this helper; the calling test goes on.
    void expectWarning(const QString &text, DialogIcon icon = DialogIcon::Warning)
    {
        ASSERT_GT(dialogs.count(), 0);
        EXPECT_EQ(dialogs.last().text, text);
        EXPECT_EQ(dialogs.last().icon, icon);
        EXPECT_FALSE(waitBoxLeft());
    }

    QString stockPanel() const { return main->statusPanel(9)->text(); }
};

// Closing 201512 has to cross the year end and give 201601, in the database, the session and the
// status panel alike. The undo then takes all of that back to 201512, and a second undo is
// refused.
TEST_P(MonthEndWindowsTest, CloseCarriesDecemberIntoJanuaryAndUndoReopensIt)
{
    // Kept from before the close, because closing the stock books must leave the finance panel as
    // it was.
    const QString financePanel = main->statusPanel(7)->text();
    QWidget *window = open("N88", "FrmYueJie");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("月 末 结 帐"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblPeriod"))->text(), QStringLiteral("2015年12月"));
    // The menu brings the open window back instead of a second one.
    EXPECT_EQ(open("N88", "FrmYueJie"), window);

    // The window is gone after this, so the variable is assigned anew before its next use.
    EXPECT_TRUE(run(window));
    expectWarning(QStringLiteral("结转数据完毕，将退出！"));
    EXPECT_EQ(dbPeriod(), QStringLiteral("201601"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201601"));
    EXPECT_EQ(stockPanel(), QStringLiteral("进销存期间：2016年01月"));
    EXPECT_EQ(main->statusPanel(7)->text(), financePanel);

    window = open("N89", "FrmYueJieDEL");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lblPeriod"))->text(), QStringLiteral("2016年01月"));
    EXPECT_TRUE(run(window));
    expectWarning(QStringLiteral("取消结转数据完毕，将退出！"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201512"));
    EXPECT_EQ(stockPanel(), QStringLiteral("进销存期间：2015年12月"));

    // Nothing before to reopen: the database's reason, the window stays.
    window = open("N89", "FrmYueJieDEL");
    EXPECT_FALSE(run(window));
    expectWarning(QStringLiteral("已经是启用期间，不能取消结帐"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201512"));
}

// Two checks stand in the way of a close. The window's own list, read when it is shown, refuses
// with an Information dialog naming the bills; the server refuses with a general Warning when the
// list had nothing to object to.
TEST_P(MonthEndWindowsTest, UnpostedBillsBlockTheCloseByTheListOfTheShow)
{
    addReceipt(QStringLiteral("R1"), 0);
    QWidget *window = open("N88", "FrmYueJie");
    DataSet *list = static_cast<TFrmYueJie *>(window)->GET_CURR_YYYYMM_FlagPost;
    ASSERT_EQ(list->recordCount(), 1);
    EXPECT_EQ(list->fieldByName(QStringLiteral("CODE"))->asString(), QStringLiteral("R1"));
    EXPECT_EQ(list->fieldByName(QStringLiteral("STATE"))->asString(), QStringLiteral("未记帐"));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("grdUnposted"))->isEnabled());
    // A list with nothing to total: no empty strip under its rows.
    EXPECT_FALSE(static_cast<TFrmYueJie *>(window)->grdUnposted->isFooterVisible());

    EXPECT_FALSE(run(window));
    // The refusal names the bill: kind, number and date, and what to do.
    expectWarning(QStringLiteral("本会计期间还有未记帐的单据，现在不能结帐：\n采购入库 R1（2015-12-20）\n"
                                 "请先将这些单据记帐（或删除），再做月末结帐。"),
                  DialogIcon::Information);
    // Posted meanwhile: the window keeps the list it showed.
    conn->execCommand(QStringLiteral("UPDATE STORECGRKM SET FLAGPOST = 1 WHERE BILLID = 'R1'"));
    EXPECT_FALSE(run(window));
    EXPECT_EQ(dbPeriod(), QStringLiteral("201512"));
    // The deletes must run here, since the menu brings back a window that is still open, along
    // with its old list. Opened anew, the window reads the list again, and R1 is posted by now.
    window->close();
    processDeletes();

    // An unposted bill saved after the show: the server refuses on its own.
    window = open("N88", "FrmYueJie");
    // Saved after the window has read its list, so only the server can notice R2.
    addReceipt(QStringLiteral("R2"), 0);
    EXPECT_FALSE(run(window));
    expectWarning(QStringLiteral("不可知原因导致结转失败000，请查明后再来进行结转数据！"));
    EXPECT_EQ(dbPeriod(), QStringLiteral("201512"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201512"));
}

// The recalculation goes by the session's period. With 201511 in the session against 201512 in the
// database it is refused; once both say 201512 it runs, and the period does not move.
TEST_P(MonthEndWindowsTest, CostRecalculationRunsOnTheSessionPeriod)
{
    QWidget *window = open("N98", "FrmSTORE_Calculate_Aprice");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("重算本期成本"));

    // A stale session period: the run refuses, the window and period stay.
    SystemInfo.CurYYYYMM = QStringLiteral("201511");
    EXPECT_FALSE(run(window));
    expectWarning(QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201511"));

    SystemInfo.CurYYYYMM = QStringLiteral("201512");
    EXPECT_TRUE(run(window));
    expectWarning(QStringLiteral("重算本期成本完毕，将退出！"));
    EXPECT_EQ(stockPanel(), QStringLiteral("进销存期间：2015年12月"));
}

// Recalculation and close each refuse with a message of their own about books not started, while
// the undo shows the same text as an undo in the first period.
TEST_P(MonthEndWindowsTest, BooksNotStarted)
{
    setBooks(0, 1);
    const struct
    {
        const char *item, *instance, *text;
    } cases[] = {
        {"N98", "FrmSTORE_Calculate_Aprice", "帐套未启用，不能做重算本期成本"},
        {"N88", "FrmYueJie", "帐套未启用，不能做月结"},
        // The undo has no test of its own: the database answers.
        {"N89", "FrmYueJieDEL", "已经是启用期间，不能取消结帐"},
    };
    for (const auto &c : cases) {
        // Names the menu item in a failure message, as the cases share the same checks.
        SCOPED_TRACE(c.item);
        QWidget *window = open(c.item, c.instance);
        EXPECT_FALSE(run(window));
        expectWarning(QString::fromUtf8(c.text));
        window->close();
    }
    EXPECT_EQ(dbPeriod(), QStringLiteral("201512"));
}

// Each case renames a table the operation needs, so that the database raises an error. The texts
// here lack the 000 that ends the reason in the refusals above, which tells an error from a
// refusal.
TEST_P(MonthEndWindowsTest, AnErrorOfTheDatabaseIsShownAndTheWindowStays)
{
    const struct
    {
        const char *item, *instance, *table, *text;
    } cases[] = {
        {"N98", "FrmSTORE_Calculate_Aprice", "GOODSINIT", "不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"},
        {"N88", "FrmYueJie", "STOCKCLOSE", "不可知原因导致结转失败，请查明后再来进行结转数据！"},
        {"N89", "FrmYueJieDEL", "STOCKCLOSE", "不可知原因导致取消结转失败，请查明后再来进行取消结转数据！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // Renamed before the window opens, so opening must also cope with the missing table.
        conn->execCommand(QStringLiteral("ALTER TABLE %1 RENAME TO BROKEN").arg(QString::fromLatin1(c.table)));
        QWidget *window = open(c.item, c.instance);
        EXPECT_FALSE(run(window));
        expectWarning(QString::fromUtf8(c.text));
        EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201512"));
        window->close();
        // Put back within the loop because the next case needs it; N88 and N89 both break
        // STOCKCLOSE. The checks above are EXPECTs, so a failed one does not skip this step.
        conn->execCommand(QStringLiteral("ALTER TABLE BROKEN RENAME TO %1").arg(QString::fromLatin1(c.table)));
    }
    EXPECT_EQ(dbPeriod(), QStringLiteral("201512"));
}

NORVIK_ENGINE_TESTS(MonthEndWindowsTest);
