#include "MainWindowTestFixture.h"
#include "core/AccountSetMaintenance.h"
#include "core/MaintenanceWindows.h"
#include "core/UFORMCGWSET.h"
#include "core/UFormUpgradeDB.h"
#include "database/DatabaseBackup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

// Account-set options, backup, restore, rebuild and upgrade through the
// main menu on a demo account set.
class AccountSetMaintenanceTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        registerAccountSetMaintenance();
        showMain();
    }

    void TearDown() override
    {
        if (QWidget *w = FindStayOnTopWindow(QStringLiteral("FORMCGWSET")))
            w->close();
        processDeletes();
        for (const char *name : {"BackupDatabase", "RestoreDatabase", "RebuildDatabase"})
            FormRegistry::unregisterCommand(QString::fromLatin1(name));
        FormRegistry::unregisterForm(QStringLiteral("TFORMCGWSET"));
        FormRegistry::unregisterForm(QStringLiteral("TFormUpgradeDB"));
        QCoreApplication::setApplicationVersion(QString());
        MainWindowFixture::TearDown();
    }

    TFORMCGWSET *openOptions()
    {
        main->Click(QStringLiteral("N94"));
        return qobject_cast<TFORMCGWSET *>(FindStayOnTopWindow(QStringLiteral("FORMCGWSET")));
    }
    QString option(const char *name)
    {
        return conn->scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                            {QString::fromLatin1(name)}).toString();
    }
    QVariant accinfo(const char *column)
    {
        return conn->scalar(QStringLiteral("SELECT %1 FROM ACCINFO WHERE GUID = '0001'").arg(QString::fromLatin1(column)));
    }
    int count(const QString &table)
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    void addBill(const char *table, const QString &id)
    {
        conn->execCommand(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, FLAGPOST) VALUES (?, ?, ?, '201603', 1)")
                              .arg(QString::fromLatin1(table)),
                          {id, id, conn->toDb(QDate(2016, 3, 1))});
    }
    QString lastText() const { return dialogs.count() ? dialogs.last().text : QString(); }

    // Errors that reach the event loop are shown as the program shows them.
    TDMSystem module;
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
    EXPECT_FALSE(w->seClosingDay->isEnabled());

    w->edCompany->setText(QStringLiteral("新钢贸公司"));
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
    QPointer<QWidget> alive(w);
    w->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(lastText(), QStringLiteral("重新启动软件后帐套参数生效"));

    EXPECT_EQ(accinfo("DANWEINAME").toString(), QStringLiteral("新钢贸公司"));
    EXPECT_EQ(option("BILLNOFLAG"), QStringLiteral("0"));
    EXPECT_EQ(accinfo("YYYYMMFS").toInt(), 0);
    EXPECT_EQ(accinfo("YYYYMMFSDATE").toInt(), 25);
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
    conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = 'x' WHERE optionname = 'BILLNOFLAG'"));
    TFORMCGWSET *w = openOptions();
    ASSERT_NE(w, nullptr);
    // Anything but "1" shows 年月日.
    EXPECT_TRUE(w->rbYearMonthDay->isChecked());
    const auto example = [w](const QString &flag) {
        for (int row = 0; row < w->gridBills->rowCount(); ++row)
            if (w->gridBills->item(row, 1)->text() == flag)
                return w->gridBills->item(row, 5)->text() + QLatin1Char('/') + w->gridBills->item(row, 2)->text();
        return QString();
    };
    EXPECT_EQ(example(QStringLiteral("XK")), QStringLiteral("XK-2013-07-01-0001/年月日"));
    w->rbYearMonth->click();
    EXPECT_EQ(example(QStringLiteral("XK")), QStringLiteral("XK-2013-07-0001/年月"));
    EXPECT_EQ(example(QStringLiteral("QA")), QStringLiteral("QA-2013-07-0001/年月"));

    w->edCompany->setText(QStringLiteral("不保存"));
    w->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    processDeletes();
    EXPECT_EQ(option("BILLNOFLAG"), QStringLiteral("x"));
    EXPECT_NE(accinfo("DANWEINAME").toString(), QStringLiteral("不保存"));
}

TEST_P(AccountSetMaintenanceTest, RebuildClearsBillsAndLedgersAndRereadsThePeriod)
{
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET STARTDATE = ? WHERE GUID = '0001'"), {conn->toDb(QDate(2016, 1, 1))});
    // A type-A cutting bill with a line.
    addBill("STOREQGADM", QStringLiteral("QA1"));
    conn->execCommand(QStringLiteral("INSERT INTO STOREQGADD (BILLID, ITEMNO) VALUES ('QA1', '1')"));
    addBill("STOREXSCKM", QStringLiteral("XK1"));
    addBill("STORECGRKM", QStringLiteral("RK1"));
    conn->execCommand(QStringLiteral("INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLID, BILLTYPE, GOODSID, "
                                     "STOREID, INOUTFLAG) VALUES (1, '201603', 'XK1', 2, 'G', 'S', -1)"));
    conn->execCommand(QStringLiteral("UPDATE CLIENT SET BEGINAMOUNT = 100"));
    conn->execCommand(QStringLiteral("UPDATE GOODS SET APRICE = 3.5"));

    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N19"));
    EXPECT_EQ(lastText(), QStringLiteral("系统数据重建完毕"));
    for (const char *table : {"STOREQGADM", "STOREQGADD", "STOREXSCKM", "STORECGRKM", "DETAILBILLFLOW"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE BEGINAMOUNT <> 0")).toInt(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE APRICE <> 0")).toInt(), 0);
    EXPECT_EQ(accinfo("STATUS").toInt(), 0);
    EXPECT_TRUE(accinfo("STARTDATE").isNull());
    EXPECT_EQ(option("YYYYMM"), QStringLiteral("199912"));
    EXPECT_EQ(SystemInfo.CurYYYYMM, QStringLiteral("199912"));
    bool shown = false;
    for (int i = 0; i < 12; ++i)
        shown = shown || (main->statusPanel(i) && main->statusPanel(i)->text() == QStringLiteral("进销存期间：1999年12月"));
    EXPECT_TRUE(shown);
}

TEST_P(AccountSetMaintenanceTest, RebuildThatFailsChangesNothing)
{
    addBill("STOREXSCKM", QStringLiteral("XK1"));
    // A row elsewhere holds on to the last bill table the rebuild clears.
    conn->execCommand(QStringLiteral("CREATE TABLE STORELiuHM (BILLID VARCHAR(20) PRIMARY KEY)"));
    conn->execCommand(QStringLiteral("CREATE TABLE LiuHRef (BILLID VARCHAR(20) REFERENCES STORELiuHM (BILLID))"));
    conn->execCommand(QStringLiteral("INSERT INTO STORELiuHM (BILLID) VALUES ('L1')"));
    conn->execCommand(QStringLiteral("INSERT INTO LiuHRef (BILLID) VALUES ('L1')"));
    const QString period = option("YYYYMM");

    dialogs.answer(DialogButton::Yes);
    main->Click(QStringLiteral("N19"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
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
    const auto write = [&](const QByteArray &text) {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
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
    EXPECT_TRUE(lastText().contains(QStringLiteral("第2段"))) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("UPG_MISSING")));
    EXPECT_EQ(count(QStringLiteral("UPG1")), 0);
    EXPECT_FALSE(conn->database().tables().contains(QStringLiteral("UPG3"), Qt::CaseInsensitive));
    EXPECT_EQ(accinfo("VERSION").toString(), QStringLiteral("1.8"));
    EXPECT_EQ(FindOpenForm(QStringLiteral("FormUpgradeDB")), w);

    // The mended script runs through and the account set takes the program's version.
    write("CREATE TABLE UPG2 (X INTEGER);\n----------ENDFLAG\nINSERT INTO UPG2 VALUES (7);\n----------ENDFLAG\n"
          "DROP TABLE UPG1;\n");
    w->btnUpgrade->click();
    processDeletes();
    EXPECT_EQ(lastText(), QStringLiteral("帐套升级完毕"));
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("Look"));
    EXPECT_EQ(count(QStringLiteral("UPG2")), 1);
    EXPECT_EQ(count(QStringLiteral("UPG1")), 0);    // after the last flag: never run
    EXPECT_EQ(accinfo("VERSION").toString(), QStringLiteral("2.0.0.0"));
    EXPECT_EQ(FindOpenForm(QStringLiteral("FormUpgradeDB")), nullptr);

    main->Click(QStringLiteral("N92"));
    w = qobject_cast<TFormUpgradeDB *>(FindOpenForm(QStringLiteral("FormUpgradeDB")));
    ASSERT_NE(w, nullptr);
    w->btnUpgrade->click();
    EXPECT_EQ(lastText(), QStringLiteral("此帐套是最新的，不能升级"));
}

TEST_P(AccountSetMaintenanceTest, BackupThenRestoreThroughTheMenu)
{
    const QString name = DatabaseBackup::databaseName(db->params());
    const QString file = dir.filePath(QStringLiteral("set.ap"));
    dialogs.answer(DialogButton::Ok);
    dialogs.answerSaveFile(file);
    main->Click(QStringLiteral("N37"));
    EXPECT_EQ(lastText(), QStringLiteral("备份完成。"));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    const QString proposed = dialogs.saveRequests[0].fileName;
    EXPECT_TRUE(proposed.startsWith(name));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".ap")));
    EXPECT_EQ(proposed.size(), name.size() + 12 + 3);

    // An existing file and No: nothing is written.
    const qint64 size = QFileInfo(file).size();
    conn->execCommand(QStringLiteral("DELETE FROM VENDOR"));
    dialogs.answer({DialogButton::Ok, DialogButton::No});
    dialogs.answerSaveFile(file);
    main->Click(QStringLiteral("N37"));
    EXPECT_TRUE(lastText().contains(QStringLiteral("已经存在")));
    EXPECT_EQ(QFileInfo(file).size(), size);

    // A cancelled file choice touches nothing: the connection stays as it is.
    dialogs.answer(DialogButton::Ok);
    main->Click(QStringLiteral("N70"));
    EXPECT_TRUE(DmData->cntRemote->isOpen());
    EXPECT_EQ(dialogs.openRequests.size(), 1);

    // Two other sessions: refused, nothing restored.
    auto other = db->connect();
    other->scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR"));
    dialogs.answer(DialogButton::Ok);
    dialogs.answerOpenFile(file);
    main->Click(QStringLiteral("N70"));
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("数据库正在使用中")));
    EXPECT_EQ(count(QStringLiteral("VENDOR")), 0);
    EXPECT_TRUE(DmData->cntRemote->isOpen());

    // Alone on the account set: restored, and the program is asked to end.
    other.reset();
    conn->close();
    // A server lets a closed session go a moment after the client left.
    if (DmData->cntRemote->isPostgres())
        for (int tries = 0; tries < 100 && DatabaseBackup::otherSessions(db->params(), DmData->cntRemote) > 0; ++tries)
            QThread::msleep(50);
    dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::No});
    dialogs.answerOpenFile(file);
    main->Click(QStringLiteral("N70"));
    EXPECT_TRUE(dialogs.shown.size() >= 2);
    bool restored = false;
    for (const DialogRequest &r : dialogs.shown)
        restored = restored || r.text == QStringLiteral("恢复完成。并退出！");
    EXPECT_TRUE(restored) << lastText().toStdString();
    conn->open();
    EXPECT_GT(count(QStringLiteral("VENDOR")), 0);
}

NORVIK_ENGINE_TESTS(AccountSetMaintenanceTest);
