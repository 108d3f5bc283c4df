/*
 * Drives the account-set windows and commands as a user would, by clicking main-menu items, and
 * then checks the tables, the boxes and the open windows. A click runs the whole command with its
 * boxes, so answers and file names have to be queued before it, in the order in which the boxes
 * come up. The fixture registers the forms and commands for each test and removes them afterwards.
 * The backup and restore tests compare snapshots of all the books taken before and after, so a
 * change in any table they cover shows up.
 */
#include "MainWindowTestFixture.h"
#include "support/TableSnapshot.h"
#include "core/AccountSetMaintenance.h"
#include "core/MaintenanceWindows.h"
#include "core/UFORMCGWSET.h"
#include "core/UFormUpgradeDB.h"
#include "database/DatabaseBackup.h"
#include "database/Schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <map>

// Account-set options, backup, restore, rebuild and upgrade through the
// main menu on a demo account set.
class AccountSetMaintenanceTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The menu clicks in the tests reach the windows and commands registered here, and
        // TearDown takes them out again.
        registerAccountSetMaintenance();
        showMain();
    }

    void TearDown() override
    {
        // A test may leave the options window open. It is closed and its deferred deletion carried
        // out while its form is still registered and the base fixture is still up.
        if (QWidget *w = FindStayOnTopWindow(QStringLiteral("FORMCGWSET")))
            w->close();
        processDeletes();
        for (const char *name : {"BackupDatabase", "RestoreDatabase", "RebuildDatabase"})
            FormRegistry::unregisterCommand(QString::fromLatin1(name));
        FormRegistry::unregisterForm(QStringLiteral("TFORMCGWSET"));
        FormRegistry::unregisterForm(QStringLiteral("TFormUpgradeDB"));
        // The application version belongs to the process and not to the test, so the one set by
        // the upgrade test would otherwise carry over into later tests.
        QCoreApplication::setApplicationVersion(QString());
        MainWindowFixture::TearDown();
    }

    // Gives null when the window did not open or is of another class, so callers assert on the
    // result before using it.
    TFORMCGWSET *openOptions()
    {
        main->Click(QStringLiteral("N94"));
        return qobject_cast<TFORMCGWSET *>(FindStayOnTopWindow(QStringLiteral("FORMCGWSET")));
    }
    // Reads the table and not the window, so a value that is only shown and not saved does not
    // pass.
    QString option(const char *name)
    {
        return conn->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                            {QString::fromLatin1(name)}).toString();
    }
    QVariant accinfo(const char *column)
    {
        // A column name cannot be bound as a parameter, so it is pasted into the text. Row 0001 is
        // the one these tests read and change.
        return conn->scalar(QStringLiteral("SELECT %1 FROM ACCINFO WHERE GUID = '0001'").arg(QString::fromLatin1(column)));
    }
    int count(const QString &table)
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    // Adds a bill that serves as both its own key and code. The period 201603 agrees with the date
    // of 1 March 2016, and toDb gives the date the form the engine expects.
    void addBill(const char *table, const QString &id)
    {
        conn->execCommand(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, FLAGPOST) VALUES (?, ?, ?, '201603', 1)")
                              .arg(QString::fromLatin1(table)),
                          {id, id, conn->toDb(QDate(2016, 3, 1))});
    }
    // Empty when no box has been shown, so a missing message fails the comparison instead of
    // reading from an empty list.
    QString lastText() const { return dialogs.count() ? dialogs.last().text : QString(); }

    // Errors that reach the event loop are shown as the program shows them.
    TDMSystem module;
    // Holds the backup files and scripts of one test; the directory is deleted with the fixture.
    QTemporaryDir dir;
};

TEST_P(AccountSetMaintenanceTest, OptionsAreSavedTogetherAndReadBack)
{
    TFORMCGWSET *w = openOptions();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("帐套选项设置"));
    // The seed: numbering by year and month, whole-month closing.
    EXPECT_TRUE(w->rbYearMonth->isChecked());
    EXPECT_TRUE(w->rbWholeMonth->isChecked());
    // The closing day counts only when closing by day, so the field stays disabled until that
    // choice is clicked.
    EXPECT_FALSE(w->seClosingDay->isEnabled());

    w->edCompany->setText(QStringLiteral("新钢贸公司"));
    // click() sends the clicked signal as a user's click does, which setChecked() would not.
    w->rbYearMonthDay->click();
    w->rbClosingDay->click();
    EXPECT_TRUE(w->seClosingDay->isEnabled());
    w->seClosingDay->setValue(25);
    w->edSalesTax->setText(QStringLiteral("9.5"));
    w->seQtyDecimals->setValue(2);
    w->seWeightDecimals->setValue(4);
    w->cbWeightAlarm->setChecked(true);
    w->cbStockByQty->setChecked(true);
    w->cbPricing->setCurrentIndex(1);
    // Becomes null once the window is deleted. The deletion is deferred, so processDeletes has to
    // run before the check, and w must not be used again until it is given the new window.
    QPointer<QWidget> alive(w);
    w->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(lastText(), QStringLiteral("重新启动软件后帐套参数生效"));

    EXPECT_EQ(accinfo("DANWEINAME").toString(), QStringLiteral("新钢贸公司"));
    // 0 stands for numbering by year, month and day, the choice clicked above.
    EXPECT_EQ(option("BILLNOFLAG"), QStringLiteral("0"));
    // Closing by day is kept as 0 here with the day itself, 25, in YYYYMMFSDATE.
    EXPECT_EQ(accinfo("YYYYMMFS").toInt(), 0);
    EXPECT_EQ(accinfo("YYYYMMFSDATE").toInt(), 25);
    // Compared as a number, since the engines may hand back the same rate as different types or
    // with trailing zeros.
    EXPECT_EQ(accinfo("XS_TAXRATE").toString().toDouble(), 9.5);
    EXPECT_EQ(accinfo("DanJuUNITQTY_XS").toInt(), 2);
    EXPECT_EQ(accinfo("DanJuQUANTITY_XS").toInt(), 4);
    EXPECT_EQ(accinfo("PRINTCOUNT").toInt(), 2);
    EXPECT_EQ(option("ZhongLiangXZ"), QStringLiteral("1"));
    EXPECT_EQ(option("XSPriceXZ"), QStringLiteral("0"));
    EXPECT_EQ(option("FuKuCunOUTQty"), QStringLiteral("1"));

    // A second window shows what was saved.
    w = openOptions();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->edCompany->text(), QStringLiteral("新钢贸公司"));
    EXPECT_TRUE(w->rbYearMonthDay->isChecked());
    EXPECT_TRUE(w->rbClosingDay->isChecked());
    EXPECT_EQ(w->seClosingDay->value(), 25);
    EXPECT_EQ(w->edSalesTax->text(), QStringLiteral("9.5"));
    EXPECT_EQ(w->seWeightDecimals->value(), 4);
    EXPECT_TRUE(w->cbWeightAlarm->isChecked());
    EXPECT_FALSE(w->cbPriceAlarm->isChecked());
    EXPECT_EQ(w->cbPricing->currentIndex(), 1);
}

TEST_P(AccountSetMaintenanceTest, BillExamplesFollowTheNumberingAndCloseWritesNothing)
{
    // A value that neither choice writes, to see what the window makes of it.
    conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = 'x' WHERE optionname = 'BILLNOFLAG'"));
    TFORMCGWSET *w = openOptions();
    ASSERT_NE(w, nullptr);
    // Anything but "1" shows 年月日.
    EXPECT_TRUE(w->rbYearMonthDay->isChecked());
    // Finds the row by the bill's flag in column 1 and joins the example number in column 5 with
    // the numbering name in column 2. A flag that is not listed gives an empty text, which then
    // fails the comparison.
    const auto example = [w](const QString &flag) {
        for (int row = 0; row < w->gridBills->rowCount(); ++row)
            if (w->gridBills->item(row, 1)->text() == flag)
                return w->gridBills->item(row, 5)->text() + QLatin1Char('/') + w->gridBills->item(row, 2)->text();
        return QString();
    };
    EXPECT_EQ(example(QStringLiteral("XK")), QStringLiteral("XK-2013-07-01-0001/年月日"));
    // The examples in the grid change at the click, without a save: the day drops out and
    // XK-2013-07-01-0001 becomes XK-2013-07-0001.
    w->rbYearMonth->click();
    EXPECT_EQ(example(QStringLiteral("XK")), QStringLiteral("XK-2013-07-0001/年月"));
    EXPECT_EQ(example(QStringLiteral("QA")), QStringLiteral("QA-2013-07-0001/年月"));

    w->edCompany->setText(QStringLiteral("不保存"));
    w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    processDeletes();
    // Still the odd value: showing it as 年月日 and then clicking the other choice has not written
    // anything back.
    EXPECT_EQ(option("BILLNOFLAG"), QStringLiteral("x"));
    EXPECT_NE(accinfo("DANWEINAME").toString(), QStringLiteral("不保存"));
}

TEST_P(AccountSetMaintenanceTest, RebuildClearsBillsAndLedgersAndRereadsThePeriod)
{
    // The start date is filled in first so that finding it null afterwards means the rebuild
    // cleared it.
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET STARTDATE = ? WHERE GUID = '0001'"), {conn->toDb(QDate(2016, 1, 1))});
    // A type-A cutting bill with a line.
    addBill("STOREQGADM", QStringLiteral("QA1"));
    conn->execCommand(QStringLiteral("INSERT INTO STOREQGADD (BILLID, ITEMNO) VALUES ('QA1', '1')"));
    addBill("STOREXSCKM", QStringLiteral("XK1"));
    addBill("STORECGRKM", QStringLiteral("RK1"));
    // Processing receipts, where the books keep them.
    conn->execCommand(QStringLiteral("CREATE TABLE IF NOT EXISTS STOREGJRKM (BILLID VARCHAR(20) PRIMARY KEY)"));
    conn->execCommand(QStringLiteral("INSERT INTO STOREGJRKM (BILLID) VALUES ('GJ1')"));
    conn->execCommand(QStringLiteral("INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLID, BILLTYPE, GOODSID, "
                                     "STOREID, INOUTFLAG) VALUES (1, '201603', 'XK1', 2, 'G', 'S', -1)"));
    // Opening amounts and prices are set to values other than zero, or the zero counts below would
    // prove nothing.
    conn->execCommand(QStringLiteral("UPDATE CLIENT SET BEGINAMOUNT = 100"));
    conn->execCommand(QStringLiteral("UPDATE GOODS SET APRICE = 3.5"));

    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N19"));
    EXPECT_EQ(lastText(), QStringLiteral("系统数据重建完毕"));
    for (const char *table : {"STOREQGADM", "STOREQGADD", "STOREXSCKM", "STORECGRKM", "STOREGJRKM", "DETAILBILLFLOW"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    // A null amount passes as cleared too, because NULL <> 0 is not true in SQL.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE BEGINAMOUNT <> 0")).toInt(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE APRICE <> 0")).toInt(), 0);
    EXPECT_EQ(accinfo("STATUS").toInt(), 0);
    EXPECT_TRUE(accinfo("STARTDATE").isNull());
    EXPECT_EQ(option("YYYYMM"), QStringLiteral("199912"));
    // The period is held in the table and in memory, and both have to go back to 199912, or the
    // running program would go on in the old period.
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("199912"));
    bool shown = false;
    // The panel is looked for by its text, so the test does not depend on its position. Slots
    // without a panel are skipped.
    for (int i = 0; i < 12; ++i)
        shown = shown || (main->statusPanel(i) && main->statusPanel(i)->text() == QStringLiteral("进销存期间：1999年12月"));
    EXPECT_TRUE(shown);
}

TEST_P(AccountSetMaintenanceTest, RebuildThatFailsChangesNothing)
{
    addBill("STOREXSCKM", QStringLiteral("XK1"));
    // A row elsewhere holds on to the last bill table the rebuild clears.
    conn->execCommand(QStringLiteral("CREATE TABLE STORELiuHM (BILLID VARCHAR(20) PRIMARY KEY)"));
    // The reference from this table makes deleting L1 fail. The other bill tables have been
    // cleared by then, so the test sees whether those deletes are taken back.
    conn->execCommand(QStringLiteral("CREATE TABLE LiuHRef (BILLID VARCHAR(20) REFERENCES STORELiuHM (BILLID))"));
    conn->execCommand(QStringLiteral("INSERT INTO STORELiuHM (BILLID) VALUES ('L1')"));
    conn->execCommand(QStringLiteral("INSERT INTO LiuHRef (BILLID) VALUES ('L1')"));
    const QString period = option("YYYYMM");

    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N19"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    // The bill is there again, and the status and the period are unchanged, so the clearing and
    // the resetting stand or fall together.
    EXPECT_EQ(count(QStringLiteral("STOREXSCKM")), 1);
    EXPECT_EQ(accinfo("STATUS").toInt(), 1);
    EXPECT_EQ(option("YYYYMM"), period);

    // No at the question does nothing.
    dialogs.answer(DialogButton::No);
    main->Click(QStringLiteral("N19"));
    EXPECT_EQ(count(QStringLiteral("STOREXSCKM")), 1);
}

TEST_P(AccountSetMaintenanceTest, UpgradeStopsAtTheFailingBatchAndSaysSo)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    const QString script = dir.filePath(QStringLiteral("UpgradeDB.sql"));
    // Replaces the whole script on each call. The file closes when the lambda ends, so the text is
    // on disk before the button reads it. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&](const QByteArray &text) {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Three batches, each closed by a flag line. The first creates UPG1. The second inserts a row
    // and then fails on a table that does not exist. The third would create UPG3 and must not be
    // reached.
    write("CREATE TABLE UPG1 (X INTEGER);\n----------ENDFLAG\n"
          "INSERT INTO UPG1 VALUES (1);\nINSERT INTO UPG_MISSING VALUES (2);\n----------ENDFLAG\n"
          "CREATE TABLE UPG3 (X INTEGER);\n----------ENDFLAG\n");

    main->Click(QStringLiteral("N92"));
    auto *w = qobject_cast<TFormUpgradeDB *>(FindOpenForm(QStringLiteral("FormUpgradeDB")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblDbVersion->text(), QStringLiteral("数据库帐套版本Ver: 1.8"));
    EXPECT_EQ(w->lblAppVersion->text(), QStringLiteral("软件版本Ver:       2.0"));
    w->scriptPath = script;
    w->btnUpgrade->click();
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    // Batches are counted from 1 in the message, so the failing one is number 2.
    EXPECT_TRUE(lastText().contains(QStringLiteral("第2段"))) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("UPG_MISSING")));
    // UPG1 exists, so the first batch was kept, but it is empty: the insert that had worked in the
    // second batch was taken back with the one that failed.
    EXPECT_EQ(count(QStringLiteral("UPG1")), 0);
    EXPECT_FALSE(conn->database().tables().contains(QStringLiteral("UPG3"), Qt::CaseInsensitive));
    // The version moves only when the script has run to its end, so a failed upgrade can be tried
    // again from the window that is still open.
    EXPECT_EQ(accinfo("VERSION").toString(), QStringLiteral("1.8"));
    EXPECT_EQ(FindOpenForm(QStringLiteral("FormUpgradeDB")), w);

    // The mended script runs through and the account set takes the program's version.
    write("CREATE TABLE UPG2 (X INTEGER);\n----------ENDFLAG\nINSERT INTO UPG2 VALUES (7);\n----------ENDFLAG\n"
          "DROP TABLE UPG1;\n");
    // UPG1 is left over from the first run, so this script starts with a table of its own. Its
    // last statement has no flag line after it.
    w->btnUpgrade->click();
    processDeletes();
    EXPECT_EQ(lastText(), QStringLiteral("帐套升级完毕"));
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("Look"));
    EXPECT_EQ(count(QStringLiteral("UPG2")), 1);
    EXPECT_EQ(count(QStringLiteral("UPG1")), 0);    // after the last flag: never run
    // The program's version 2.0 is stored filled up to four parts.
    EXPECT_EQ(accinfo("VERSION").toString(), QStringLiteral("2.0.0.0"));
    EXPECT_EQ(FindOpenForm(QStringLiteral("FormUpgradeDB")), nullptr);

    main->Click(QStringLiteral("N92"));
    w = qobject_cast<TFormUpgradeDB *>(FindOpenForm(QStringLiteral("FormUpgradeDB")));
    ASSERT_NE(w, nullptr);
    w->btnUpgrade->click();
    EXPECT_EQ(lastText(), QStringLiteral("此帐套是最新的，不能升级"));
}

// Looks through all the boxes for this exact text. lastText() is not enough after a restore that
// succeeds, because the question whether to leave the program comes after the message.
static bool wasShown(const ScriptedDialogs &dialogs, const QString &text)
{
    for (const DialogRequest &r : dialogs.shown)
        if (r.text == text)
            return true;
    return false;
}

static const QString kInUse =
    QStringLiteral("数据库正在使用中，造成数据恢复失败。可能是由于其他用户没有退出，请确认退出然后重试！");

// The only user backs up and restores from the menu: the child windows
// close when agreed to, the program lets go of its own connections, and the
// books come back row for row and open again.
TEST_P(AccountSetMaintenanceTest, BackupAndRestoreThroughTheMenuForTheOnlyUser)
{
    ProbeForms forms;
    forms.add(QStringLiteral("TFormXSCKBILL"), QStringLiteral("销售出库"));
    // The name proposed for the backup file is expected to begin with this.
    const QString name = DatabaseBackup::databaseName(db->params());
    const QString file = dir.filePath(QStringLiteral("set.ap"));

    main->Click(QStringLiteral("N27"));
    ASSERT_TRUE(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    // A window that stays on top, as the alarm windows do.
    QPointer<QDialog> alarm = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    // Closing the window deletes it, so the QPointer tells whether the command closed it.
    alarm->setAttribute(Qt::WA_DeleteOnClose);
    alarm->show();
    // Cancel keeps the windows and writes nothing.
    dialogs.answer(DialogButton::Cancel);
    main->Click(QStringLiteral("N37"));
    EXPECT_TRUE(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    EXPECT_FALSE(alarm.isNull());
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());

    dialogs.answer(DialogButton::Ok);
    dialogs.answerSaveFile(file);
    main->Click(QStringLiteral("N37"));
    EXPECT_EQ(lastText(), QStringLiteral("备份完成。"));
    // The closed windows are deleted later by the event loop. Without this call they could still
    // be found.
    processDeletes();
    EXPECT_FALSE(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    EXPECT_TRUE(alarm.isNull());
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    const QString proposed = dialogs.saveRequests[0].fileName;
    EXPECT_TRUE(proposed.startsWith(name));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".ap")));
    // Between the database name and the three characters of .ap stand exactly 12 more.
    EXPECT_EQ(proposed.size(), name.size() + 12 + 3);
    // The books as they are when the backup is complete. The restore at the end must bring back
    // exactly this.
    const auto backedUp = tableSnapshot(*conn);

    // An existing file and No: nothing is written.
    const QByteArray written = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Three kinds of change for the restore to undo: rows missing, values altered and a table
    // added. They also make the books differ from the file, so writing over it would show.
    conn->execCommand(QStringLiteral("DELETE FROM VENDOR"));
    conn->execCommand(QStringLiteral("UPDATE GOODS SET NAME = '改过'"));
    conn->execCommand(QStringLiteral("CREATE TABLE LATERTABLE (X INTEGER)"));
    dialogs.answer({DialogButton::Ok, DialogButton::No});
    dialogs.answerSaveFile(file);
    main->Click(QStringLiteral("N37"));
    EXPECT_TRUE(lastText().contains(QStringLiteral("已经存在")));
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written);

    // A cancelled file choice touches nothing.
    dialogs.answer(DialogButton::Ok);
    main->Click(QStringLiteral("N70"));
    EXPECT_TRUE(DmData->cntRemote->isOpen());
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_EQ(count(QStringLiteral("VENDOR")), 0);

    // Alone on the books, with a form open and this test's own connection
    // open beside the program's.
    main->Click(QStringLiteral("N27"));
    ASSERT_TRUE(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    dialogs.clear();
    // Ok agrees to the restore, Ok closes the message that it is done, and No answers the question
    // whether to leave the program, which therefore goes on running.
    dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::No});
    dialogs.answerOpenFile(file);
    main->Click(QStringLiteral("N70"));
    EXPECT_TRUE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！"))) << lastText().toStdString();
    EXPECT_EQ(lastText(), QStringLiteral("确定要退出系统吗？"));
    processDeletes();
    EXPECT_FALSE(FindOpenForm(QStringLiteral("FormXSCKBILL")));
    // The program stays on the restored books: connections, look-ups, desktop.
    ASSERT_TRUE(DmData->cntRemote->isOpen());
    ASSERT_TRUE(conn->isOpen());
    const auto restored = tableSnapshot(*conn);
    // The number of tables is compared first: if LATERTABLE were left behind, this line would say
    // so more briefly than the full comparison.
    EXPECT_EQ(restored.size(), backedUp.size());
    EXPECT_EQ(restored, backedUp);
    // Read through the program's own connection and not the test's, to show that it has been
    // opened again on the restored books.
    EXPECT_GT(DmData->cntRemote->scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR")).toInt(), 0);
    EXPECT_TRUE(main->desktop());
}

// Another workstation on the books: refused, and nothing changes.
TEST_P(AccountSetMaintenanceTest, RestoreRefusesWhileAnotherWorkstationIsConnected)
{
    const QString file = dir.filePath(QStringLiteral("set.ap"));
    dialogs.answer(DialogButton::Ok);
    dialogs.answerSaveFile(file);
    main->Click(QStringLiteral("N37"));
    ASSERT_EQ(lastText(), QStringLiteral("备份完成。"));
    // Makes the books differ from the backup, so a restore that went ahead in spite of the refusal
    // would bring the vendors back and change the snapshot.
    conn->execCommand(QStringLiteral("DELETE FROM VENDOR"));

    // Not one of this program's connections: another process's, as it were.
    const QString otherName = QStringLiteral("another-workstation");
    {
        // The block ends the life of the handle and the query before removeDatabase, which needs
        // them gone. The connection itself stays open under its name in Qt's list until it is
        // closed at the end of the test.
        QSqlDatabase other = QSqlDatabase::addDatabase(GetParam() == SqlEngine::SQLite ? QStringLiteral("QSQLITE")
                                                                                          : QStringLiteral("QPSQL"),
                                                       otherName);
        if (GetParam() == SqlEngine::SQLite) {
            other.setDatabaseName(db->params().database);
        } else {
            // Only what Qt needs to connect is picked out of the option pairs, and other keys are
            // passed over. The database name is set separately below.
            for (const auto &[key, value] : db->params().pgOptionPairs()) {
                if (key == QLatin1String("host"))
                    other.setHostName(value);
                else if (key == QLatin1String("port"))
                    other.setPort(value.toInt());
                else if (key == QLatin1String("user"))
                    other.setUserName(value);
                else if (key == QLatin1String("password"))
                    other.setPassword(value);
            }
            other.setDatabaseName(db->params().database);
        }
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // A query is run so that the connection has really used the database and does not just
        // exist.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ACCINFO"));
        q.next();
    }
    const auto before = tableSnapshot(*conn);
    dialogs.clear();
    dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::Ok});
    dialogs.answerOpenFile(file);
    main->Click(QStringLiteral("N70"));
    EXPECT_EQ(lastText(), kInUse);
    EXPECT_FALSE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！")));
    ASSERT_TRUE(DmData->cntRemote->isOpen());
    // The refusal came after the program had let go of the books or not; either way its
    // connections have to be usable again.
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(tableSnapshot(*conn), before);
    EXPECT_TRUE(main->desktop());
    // Passing false fetches the connection without opening it. It has to be closed before it can
    // be taken off the list.
    QSqlDatabase::database(otherName, false).close();
    QSqlDatabase::removeDatabase(otherName);
}

// A damaged or foreign file is refused with the reason; a backup of another
// account set is restored only when the user says so.
TEST_P(AccountSetMaintenanceTest, RestoreChecksTheFileBeforeAnythingIsReplaced)
{
    const auto restoreFrom = [&](const QString &file, std::initializer_list<DialogButton> answers) {
        // Starts each restore with a clean record, so that an index into the boxes counts from
        // this restore.
        dialogs.clear();
        dialogs.answer(answers);
        dialogs.answerOpenFile(file);
        main->Click(QStringLiteral("N70"));
    };
    // Half a backup.
    const QString good = dir.filePath(QStringLiteral("good.ap"));
    dialogs.answer(DialogButton::Ok);
    dialogs.answerSaveFile(good);
    main->Click(QStringLiteral("N37"));
    ASSERT_EQ(lastText(), QStringLiteral("备份完成。"));
    const auto stamped = tableSnapshot(*conn);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.ap"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file begins like a proper backup and breaks off halfway, so a look at its beginning
    // alone would not find the damage.
    out.write(bytes.left(bytes.size() / 2));
    // Closing writes out what is still buffered; otherwise the program could read a file shorter
    // than intended.
    out.close();
    restoreFrom(cut, {DialogButton::Ok, DialogButton::Ok});
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("不能用此文件恢复："))) << lastText().toStdString();
    EXPECT_TRUE(lastText().endsWith(QStringLiteral("帐套数据没有改变。")));
    EXPECT_FALSE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！")));
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(tableSnapshot(*conn), stamped);

    // Another account set's backup: the question names both; No keeps the books.
    const ConnectionParams otherSet = db->sibling(QStringLiteral("other"));
    SqlConnection::createDatabase(otherSet);
    {
        // The block drops this connection before the database is backed up below.
        SqlConnection o(otherSet);
        o.open();
        AccountSet::upgrade(o);
        DemoData::generate(o);
        // Another company name and an empty CLIENT table mark these books, so it can be seen
        // afterwards which set is in place.
        o.exec(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '别家公司' WHERE GUID = '0001'"));
        o.exec(QStringLiteral("DELETE FROM CLIENT"));
    }
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '本公司' WHERE GUID = '0001'"));
    const auto ours = tableSnapshot(*conn);
    const QString foreignFile = dir.filePath(QStringLiteral("other.ap"));
    DatabaseBackup::backup(otherSet, foreignFile);
    restoreFrom(foreignFile, {DialogButton::Ok, DialogButton::No});
    // The text checks below read the second box, so the test stops here if there is none. The
    // first box is the one that asks to go ahead.
    ASSERT_GE(dialogs.count(), 2);
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("不是当前帐套的备份"))) << dialogs.shown[1].text.toStdString();
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("别家公司")));
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("本公司")));
    EXPECT_FALSE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！")));
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(tableSnapshot(*conn), ours);

    // Yes: the other set's books replace these.
    restoreFrom(foreignFile, {DialogButton::Ok, DialogButton::Yes, DialogButton::Ok, DialogButton::No});
    EXPECT_TRUE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！"))) << lastText().toStdString();
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(count(QStringLiteral("CLIENT")), 0);
    EXPECT_EQ(accinfo("DANWEINAME").toString(), QStringLiteral("别家公司"));
}

// A backup of an older schema comes back brought up to this program's after
// a question; one of a newer program is refused.
TEST_P(AccountSetMaintenanceTest, RestoreComparesTheSchemaVersion)
{
    const auto restoreFrom = [&](const QString &file, std::initializer_list<DialogButton> answers) {
        dialogs.clear();
        dialogs.answer(answers);
        dialogs.answerOpenFile(file);
        main->Click(QStringLiteral("N70"));
    };
    const QString component = AccountSet::component();
    const int latest = Schema::latestVersion(component);
    const QStringList files = Schema::scriptFiles(component);
    // Leaving out the last script file must still leave a schema to build the older books from.
    ASSERT_GT(files.size(), 3);

    // Made by an older program: the files before the last one.
    const ConnectionParams older = db->sibling(QStringLiteral("older"));
    SqlConnection::createDatabase(older);
    {
        SqlConnection o(older);
        o.open();
        // All files but the last, which puts this set one step behind what the program expects.
        Schema::upgrade(o, component, files.mid(0, files.size() - 1));
        o.exec(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '旧版公司' WHERE GUID = '0001'"));
    }
    const QString olderFile = dir.filePath(QStringLiteral("older.ap"));
    DatabaseBackup::backup(older, olderFile);

    // Made by a newer program: these books as one would leave them.
    const QString setVersion = QStringLiteral("UPDATE SchemaVersion SET Version = ? WHERE Component = ?");
    // Only the recorded number is raised, to one above the latest. It is put back right after the
    // backup and before the snapshot, so the books in use keep their proper version.
    conn->exec(setVersion, {latest + 1, component});
    const QString newerFile = dir.filePath(QStringLiteral("newer.ap"));
    DatabaseBackup::backup(db->params(), newerFile);
    conn->exec(setVersion, {latest, component});

    const auto before = tableSnapshot(*conn);
    restoreFrom(newerFile, {DialogButton::Ok, DialogButton::Ok});
    EXPECT_TRUE(lastText().contains(QStringLiteral("较新版本"))) << lastText().toStdString();
    EXPECT_TRUE(lastText().endsWith(QStringLiteral("帐套数据没有改变。")));
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(tableSnapshot(*conn), before);

    // Another set (Yes), older schema: No keeps the books.
    restoreFrom(olderFile, {DialogButton::Ok, DialogButton::Yes, DialogButton::No});
    EXPECT_TRUE(lastText().contains(QStringLiteral("比本程序的"))) << lastText().toStdString();
    EXPECT_FALSE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！")));
    EXPECT_EQ(tableSnapshot(*conn), before);

    // Yes: restored and brought up to date.
    restoreFrom(olderFile, {DialogButton::Ok, DialogButton::Yes, DialogButton::Yes, DialogButton::Ok, DialogButton::No});
    EXPECT_TRUE(wasShown(dialogs, QStringLiteral("恢复完成。并退出！"))) << lastText().toStdString();
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(accinfo("DANWEINAME").toString(), QStringLiteral("旧版公司"));
    // The name shows that the older books were restored, and the version that the missing script
    // file was run on them afterwards.
    EXPECT_EQ(Schema::version(*conn, component), latest);
}

NORVIK_ENGINE_TESTS(AccountSetMaintenanceTest);
