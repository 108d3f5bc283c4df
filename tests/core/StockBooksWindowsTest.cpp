/*
 * Clicks main menu items to open the two windows, presses their run button and judges the outcome
 * from the dialog texts, the database rows and SystemInfo. Rows are written straight through conn,
 * so each test sets up its books, period and bills before it opens a window. Dialogs do not wait
 * for a user: an answer is queued before the click that raises the question, and the texts shown
 * are read back afterwards. The current period is held both in accoptions and in SystemInfo, and
 * several cases depend on whether the two agree.
 */
#include "MainWindowTestFixture.h"
#include "core/MaintenanceWindows.h"
#include "core/StockBooksWindows.h"
#include "platform/StoredProc.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

// The start of the stock books and the deletion of old data, opened through
// the main menu on a demo account set.
class StockBooksWindowsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the rest builds on it; the forms are registered
        // before the main window appears, so a menu click in a test can already find them.
        MainWindowFixture::SetUp();
        registerStockBooksWindows();
        showMain();
    }

    void TearDown() override
    {
        // Closes what a test left open, also after a failed assertion cut it short. A window
        // already gone is not found and is skipped.
        for (const char *name : {"FORMSTART", "FORMDELDATA"})
            if (QWidget *w = FindStayOnTopWindow(QString::fromLatin1(name)))
                w->close();
        // Pending deletions are carried out before the forms are unregistered, so no closed window
        // outlives its registration.
        processDeletes();
        FormRegistry::unregisterForm(QStringLiteral("TFORMSTART"));
        FormRegistry::unregisterForm(QStringLiteral("TFORMDELDATA"));
        MainWindowFixture::TearDown();
    }

    // Writes the period to the database and to the session together, so that the two agree. A test
    // that needs a stale workstation changes SystemInfo again afterwards.
    void setPeriod(const QString &period)
    {
        conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {period});
        SystemInfo.CurYYYYMM = period;
    }
    // A table name cannot be a bound parameter, so it is spliced into the text; the period is
    // bound.
    int count(const char *table, const QString &period)
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE YYYYMM = ?").arg(QString::fromLatin1(table)),
                            {period}).toInt();
    }
    // The id doubles as the bill's code. The date is fixed at 2015-01-01 whatever the period, so a
    // bill belongs to a period by its YYYYMM alone. With posted 0 the bill counts as not yet
    // posted, which is what blocks a start.
    void addBill(const char *table, const QString &id, const QString &period, int posted)
    {
        conn->execCommand(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, FLAGPOST) VALUES (?, ?, ?, ?, ?)")
                              .arg(QString::fromLatin1(table)),
                          {id, id, conn->toDb(QDate(2015, 1, 1)), period, posted});
    }
    void addLedgerRow(int id, const QString &period)
    {
        conn->execCommand(QStringLiteral("INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLID, BILLTYPE, GOODSID, "
                                         "STOREID, INOUTFLAG) VALUES (?, ?, 'X', 1, 'G', 'S', 1)"),
                          {id, period});
    }

    // Gives null when no window of that name is open or when it is not a W. With the window
    // already open, the click leads back to the same object.
    template<typename W>
    W *open(const char *item, const char *instance)
    {
        main->Click(QString::fromLatin1(item));
        return qobject_cast<W *>(FindStayOnTopWindow(QString::fromLatin1(instance)));
    }
    // Returns true when the click made the window close and be deleted, false when it is still
    // there. The pointer is guarded because the window may die during the call, and the deferred
    // deletion must be processed before the pointer is checked. A true result means the caller's
    // own pointer is dangling.
    bool run(QWidget *window)
    {
        QPointer<QWidget> alive(window);
        window->findChild<QPushButton *>(QStringLiteral("btnRun"))->click();
        processDeletes();
        return alive.isNull();
    }
    QString lastText() const { return dialogs.count() ? dialogs.last().text : QString(); }
    // Searches by object name without asking for visibility, so a wait box that was merely hidden
    // also counts as left over.
    bool waitBoxLeft() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgbox"))
                return true;
        return false;
    }
};

TEST_P(StockBooksWindowsTest, StartTakesTheLoginMonthAndTheNewPeriod)
{
    setBooks(0, 1);
    // Starting from an empty period proves that the 201603 found later was written by the start
    // itself.
    setPeriod(QString());
    auto *window = open<TFORMSTART>("N93", "FORMSTART");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("启用帐套"));
    EXPECT_EQ(window->startPeriod(), QStringLiteral("201603"));
    EXPECT_EQ(open<TFORMSTART>("N93", "FORMSTART"), window);

    EXPECT_TRUE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("启用帐套成功，将退出！"));
    EXPECT_FALSE(waitBoxLeft());
    EXPECT_EQ(IsAccountStarted(), 1);
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201603"));
    EXPECT_EQ(main->statusPanel(9)->text(), QStringLiteral("进销存期间：2016年03月"));
    // As the notice says, the program ends: the main window closed without the exit question.
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(main->reloginWanted());
    EXPECT_EQ(dialogs.last().text, QStringLiteral("启用帐套成功，将退出！"));
    // The start closed the main window; it is brought back for the second attempt.
    main->show();

    // Started: the menu refuses a second start.
    main->Click(QStringLiteral("N93"));
    EXPECT_EQ(lastText(), QStringLiteral("帐套已经启用"));
    EXPECT_EQ(FindStayOnTopWindow(QStringLiteral("FORMSTART")), nullptr);
}

TEST_P(StockBooksWindowsTest, StartPeriodKeepsTheMonthsLeadingZero)
{
    setBooks(0, 1);
    auto *window = open<TFORMSTART>("N93", "FORMSTART");
    ASSERT_NE(window, nullptr);
    // Covers both sides of the change from one digit to two: 9 must give 201609 and 10 must give
    // 201610. Only the month is set, so the year 2016 is the one the window opened with.
    const std::pair<int, const char *> months[] = {{1, "201601"}, {9, "201609"}, {10, "201610"}, {12, "201612"}};
    for (const auto &[month, period] : months) {
        window->seMonth->setValue(month);
        EXPECT_EQ(window->startPeriod(), QString::fromLatin1(period));
    }
}

TEST_P(StockBooksWindowsTest, StartRefusals)
{
    setBooks(0, 1);
    setPeriod(QString());
    addBill("STORECSHM", QStringLiteral("O1"), QString(), 0);
    auto *window = open<TFORMSTART>("N93", "FORMSTART");
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("库存初始化单据有未记帐的，不能启用帐套"));
    EXPECT_EQ(IsAccountStarted(), 0);
    window->close();
    // With the unposted bill gone, the next attempt gets past that check and reaches the refusal
    // by the database.
    conn->execCommand(QStringLiteral("DELETE FROM STORECSHM"));

    // The database refuses (the books were started meanwhile).
    window = open<TFORMSTART>("N93", "FORMSTART");
    // Done only once the window is open, because the menu turns away an account set that is
    // already started.
    setBooks(1, 1);
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("不可知原因导致启用帐套失败，请查明后再来进行启用帐套！"));
    EXPECT_FALSE(waitBoxLeft());
    // A failed start leaves the session's period as it was, here empty.
    EXPECT_EQ(SystemInfo.CurYYYYMM, QString());
}

TEST_P(StockBooksWindowsTest, DeletionUpToAPeriod)
{
    setPeriod(QStringLiteral("201503"));
    for (const char *p : {"201501", "201502", "201503"}) {
        const QString period = QString::fromLatin1(p);
        // The last digit of the period serves as the row id: 201502 gives 2, so the three rows get
        // the ids 1, 2 and 3.
        addLedgerRow(period.right(1).toInt(), period);
        addBill("STORECGRKM", QStringLiteral("R") + period, period, 1);
    }
    auto *window = open<TFORMDELDATA>("N16", "FORMDELDATA");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("删除明细帐和单据"));
    ASSERT_EQ(window->cbPeriod->count(), 3);
    EXPECT_EQ(window->cbPeriod->currentText(), QStringLiteral("201503"));
    EXPECT_EQ(window->rgOption->checkedId(), TFORMDELDATA::Bills);

    // The current period is refused before any question.
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("不能删除当前会计期间的单据，请重新选择截止会计期间"));
    // One dialog in all: the refusal came without a confirmation before it.
    EXPECT_EQ(dialogs.count(), 1);

    // The list runs from the newest period down, so index 1 is 201502.
    window->cbPeriod->setCurrentIndex(1);
    dialogs.answer(DialogButton::No);
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("确定要删除系统中会计期间201502(包含会计期间201502)之前所有的单据？"));
    EXPECT_EQ(count("STORECGRKM", QStringLiteral("201502")), 1);

    dialogs.answer(DialogButton::Yes);
    // Unlike a successful start, a successful deletion keeps the window open, and the ledgers can
    // be deleted from it next.
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("删除完毕"));
    // The chosen period is included: 201501 and 201502 are emptied and 201503 stays. The ledger
    // row of 201501 also stays, since only bills were selected.
    EXPECT_EQ(count("STORECGRKM", QStringLiteral("201501")) + count("STORECGRKM", QStringLiteral("201502")), 0);
    EXPECT_EQ(count("STORECGRKM", QStringLiteral("201503")), 1);
    EXPECT_EQ(count("DETAILBILLFLOW", QStringLiteral("201501")), 1);

    window->setOption(TFORMDELDATA::Ledgers);
    dialogs.answer(DialogButton::Yes);
    EXPECT_FALSE(run(window));
    // The completion notice is the last dialog, so the question is the one before it.
    EXPECT_EQ(dialogs.shown[dialogs.count() - 2].text,
              QStringLiteral("确定要删除系统中会计期间201502(包含会计期间201502)之前所有的明细帐吗？"));
    EXPECT_EQ(lastText(), QStringLiteral("删除完毕"));
    EXPECT_EQ(count("DETAILBILLFLOW", QStringLiteral("201501")) + count("DETAILBILLFLOW", QStringLiteral("201502")), 0);
    EXPECT_EQ(count("DETAILBILLFLOW", QStringLiteral("201503")), 1);
    // The list is read once.
    EXPECT_EQ(window->cbPeriod->count(), 3);
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("201503"));
}

TEST_P(StockBooksWindowsTest, DeletionTheDatabaseRefuses)
{
    // A workstation whose period is stale, and a window without periods.
    setPeriod(QStringLiteral("201502"));
    addLedgerRow(1, QStringLiteral("201502"));
    // The session now lags behind the database, 201501 against 201502. The window's own check lets
    // 201502 through, the question is answered with Yes, and only then does the database refuse,
    // with the same text as the window's check.
    SystemInfo.CurYYYYMM = QStringLiteral("201501");
    auto *window = open<TFORMDELDATA>("N16", "FORMDELDATA");
    window->setOption(TFORMDELDATA::Both);
    dialogs.answer(DialogButton::Yes);
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("不能删除当前会计期间的单据，请重新选择截止会计期间"));
    EXPECT_EQ(count("DETAILBILLFLOW", QStringLiteral("201502")), 1);
    window->close();
    processDeletes();

    // The periods on offer come from the ledger rows, so an empty ledger opens the window with
    // nothing to choose.
    conn->execCommand(QStringLiteral("DELETE FROM DETAILBILLFLOW"));
    window = open<TFORMDELDATA>("N16", "FORMDELDATA");
    EXPECT_EQ(window->cbPeriod->currentText(), QString());
    dialogs.answer(DialogButton::Yes);
    EXPECT_FALSE(run(window));
    EXPECT_EQ(lastText(), QStringLiteral("请选择截止会计期间"));
}

NORVIK_ENGINE_TESTS(StockBooksWindowsTest);
