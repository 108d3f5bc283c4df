/*
 * Takes the finance books through their whole cycle from the main menu, then tests the voucher
 * lists for auditing and searching. Clicking a menu item opens a form, which the test looks up by
 * name, or a modal dialog, which confirm or a handler answers. Message texts are read from the
 * recorded dialogs, balances from FinanceBalances in whole cents, and flags straight from the
 * tables. In the cycle test each stage needs the state left by the one before, so its steps cannot
 * be reordered; the list tests insert their own vouchers.
 */
#include "AccountingFixture.h"

#include "accounting/AccountingForms.h"
#include "accounting/FinanceBooksForms.h"
#include "accounting/FinancePeriodDialogs.h"
#include "accounting/UFormCWPingZBILL.h"
#include "accounting/VoucherLists.h"
#include "support/WaitBoxPaints.h"
#include "core/FormRegistry.h"
#include "core/MaintenanceWindows.h"
#include "core/UFrmMain.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "support/FinanceBalances.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QFile>

// A new account set whose finance books are not started, driven from the
// main menu as a user would: opening balances, start, vouchers, audit,
// posting, carry-forward, close and reopen.
class FinanceBooksRoadTest : public AccountingTest
{
protected:
    // The base fixture goes first because it provides the connection used on the next line. The
    // status is set to 0 and the forms are registered before the main window is built, so the
    // window starts on books not yet started and its menu can open the forms.
    void SetUp() override
    {
        AccountingTest::SetUp();
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 0"));
        registerAccountingForms();
        main = std::make_unique<TFrmMain>();
        main->resize(1024, 700);
        main->show();
    }
    // Takes things down in the reverse order. Objects waiting on deleteLater would outlive the
    // test without an event loop, so they are deleted here, while the base fixture's database is
    // still up.
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AccountingTest::TearDown();
    }

    // Clicks a period item and presses 确定 in its dialog (after set).
    void confirm(const char *item, std::function<void(QDialog &)> set = {})
    {
        // The handler keeps its own copy of set and applies it before OK is pressed, so options
        // changed there count. Every item passed in must open a FinancePeriodDialog, as the cast
        // is not checked.
        onDialog([set](QDialog &d) {
            if (set)
                set(d);
            static_cast<FinancePeriodDialog &>(d).btnOK->click();
            return d.result();
        });
        main->Click(QLatin1String(item));
        // Takes the handler away again, so that a dialog opened by a later step is not answered by
        // this one.
        onDialog({});
    }

    // Empty when no message has come up yet, so a failed expectation shows a text difference
    // instead of reading past the list.
    QString lastText() const { return dialogs.count() ? dialogs.last().text : QString(); }
    QString periodPanel() const { return main->statusPanel(7)->text(); }
    // Debit less credit over the books from Period up to the given period, in whole cents: 0 means
    // balanced, and integers can be compared exactly.
    qint64 trial(const QString &through) { return FinanceBalances::trialDifference(*conn, Period, through); }
    // Also in cents, with credit balances negative: 6000.00 in debit is 600000 and 400.00 in
    // credit is -40000.
    qint64 balance(const char *account, const QString &through)
    {
        return FinanceBalances::balance(*conn, QLatin1String(account), Period, through);
    }

    // Types one opening balance the way the grid would: find the row, edit, post. The assertion
    // leaves just this helper when the account is absent; the calling test carries on and fails at
    // its next check.
    void setOpening(TCW_FormCSH *form, const char *account, double amount)
    {
        DataSet *rows = form->qryInitBala;
        ASSERT_TRUE(rows->locate(QStringLiteral("itembm"), QLatin1String(account)));
        rows->edit();
        rows->fieldByName(QStringLiteral("balance"))->setAsFloat(amount);
        rows->post();
    }

    // Owned here but released in TearDown, before the base fixture closes; leaving it to the
    // destructor would be too late.
    std::unique_ptr<TFrmMain> main;
};

// The trial's caption writes its amounts by the amounts' rule: half a cent
// rounds up.
TEST_P(FinanceBooksRoadTest, TrialCaptionRoundsHalfACentUp)
{
    main->Click(QStringLiteral("N174"));
    auto *opening = qobject_cast<TCW_FormCSH *>(FindOpenForm(QStringLiteral("CW_FormCSH")));
    ASSERT_TRUE(opening);
    setOpening(opening, "1001", 1234.005);
    // 1.005 has no exact binary form and is stored slightly below the half cent, so plain rounding
    // of the double would print 1.00. The caption must say 1.01.
    setOpening(opening, "3001", 1.005);
    opening->ButtonCheckClick();
    EXPECT_TRUE(lastText().contains(QStringLiteral("期初余额借方:1,234.01"))) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("期初余额贷方:1.01"))) << lastText().toStdString();
}

TEST_P(FinanceBooksRoadTest, FromOpeningBalancesToAReopenedPeriod)
{
    // The login date decides the period that the start window offers; March 2016 gives 201603
    // further down.
    SystemInfo.LoginDate = QDateTime(QDate(2016, 3, 5), QTime());
    main->Click(QStringLiteral("N175"));
    EXPECT_EQ(lastText(), QStringLiteral("财务帐套未启用，只能进行会计科目初始化"));

    // Opening balances: 5000 cash and 800 bank against 5800 capital.
    main->Click(QStringLiteral("N174"));
    auto *opening = qobject_cast<TCW_FormCSH *>(FindOpenForm(QStringLiteral("CW_FormCSH")));
    ASSERT_TRUE(opening);
    // Left unbalanced on purpose: 5000 and 800 make 5800 in debit against 5000 in credit, so the
    // trial must fail and show both totals.
    setOpening(opening, "1001", 5000);
    setOpening(opening, "3001", 5000);
    setOpening(opening, "1002", 800);
    opening->ButtonCheckClick();
    EXPECT_EQ(opening->lblResult->text(), QStringLiteral("试算平衡尚未通过！"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_TRUE(lastText().contains(QStringLiteral("期初余额借方:5,800.00")));
    EXPECT_TRUE(lastText().contains(QStringLiteral("期初余额贷方:5,000.00")));

    // Starting now is refused with the reason; the window stays.
    main->Click(QStringLiteral("N206"));
    // Looked up among the windows that stay on top, not among the open forms. It stays open beside
    // the opening balances, so both can be used in turn below.
    auto *start = qobject_cast<TFORMCW_START *>(FindStayOnTopWindow(QStringLiteral("FORMCW_START")));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->startPeriod(), QStringLiteral("201603"));
    start->btnRun->click();
    EXPECT_TRUE(lastText().contains(QStringLiteral("期初余额试算不平衡")));
    EXPECT_TRUE(start->isVisible());

    // Raising the capital to 5800 closes the gap. The same start window is pressed again, so it
    // has to look at the balances afresh instead of keeping its earlier refusal.
    setOpening(opening, "3001", 5800);
    opening->ButtonCheckClick();
    EXPECT_EQ(opening->lblResult->text(), QStringLiteral("通过试算平衡！"));
    start->btnRun->click();
    EXPECT_EQ(lastText(), QStringLiteral("启用帐套成功，将退出！"));
    EXPECT_EQ(periodPanel(), QStringLiteral("会计期间：2016年03月"));
    // The program ends as the notice says: no exit question, the main window gone.
    EXPECT_FALSE(main->isVisible());
    // Shown again so that the remaining stages can use the same window, as if the user had started
    // the program anew.
    main->show();
    EXPECT_EQ(trial(Period), 0);
    main->Click(QStringLiteral("N206"));
    EXPECT_EQ(lastText(), QStringLiteral("财务帐套已经启用"));

    // Two vouchers: a sale of 1000 received in cash, its cost 600 from the bank.
    main->Click(QStringLiteral("N175"));
    auto *vouchers = qobject_cast<TFormCWPingZBILL *>(FindOpenForm(QStringLiteral("FormCWPingZBILL")));
    ASSERT_TRUE(vouchers);
    // Enters and saves one voucher from its account, debit and credit lines. A new voucher already
    // has its first line, so the add button is pressed from the second line on.
    const auto enter = [&](QList<std::tuple<const char *, double, double>> lines) {
        vouchers->ActionNewExecute();
        vouchers->qryMaster->fieldByName(QStringLiteral("CredTypeID"))->setAsInteger(1);
        // Setting the field from code moves no focus, so the exit handler of the voucher type is
        // called by hand.
        vouchers->CredTypeExit();
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                vouchers->ButtonADDClick();
            DataSet *d = vouchers->qryDetail;
            // The row may already be in edit or insert state; edit is called only when it is not.
            if (!d->isEditing())
                d->edit();
            d->fieldByName(QStringLiteral("ItemBM"))->setAsString(QLatin1String(std::get<0>(lines[i])));
            d->fieldByName(QStringLiteral("debit"))->setAsFloat(std::get<1>(lines[i]));
            d->fieldByName(QStringLiteral("credit"))->setAsFloat(std::get<2>(lines[i]));
        }
        vouchers->ActionPostExecute();
        // A cleared NeedSaveFlag shows that the voucher was stored. If the assertion fails, it
        // leaves the lambda, not the test, and the printed message tells why the save was refused.
        ASSERT_FALSE(vouchers->DBOperation1->NeedSaveFlag) << lastText().toStdString();
    };
    enter({{"1001", 1000, 0}, {"6001", 0, 1000}});
    enter({{"6401", 600, 0}, {"1002", 0, 600}});

    // Posting leaves unaudited vouchers out, and says so.
    confirm("N178");
    // Just the beginning is compared, because a remark on the vouchers left out follows it. After
    // the audit the same text is expected with nothing behind it.
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("登帐完毕")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE FLAGPOST = 1")).toInt(), 0);
    // Carrying forward now would miss the sale and its cost, which are not in the books yet, so it
    // is refused while a voucher of the period is unposted.
    main->Click(QStringLiteral("N181"));
    EXPECT_EQ(lastText(), QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));

    main->Click(QStringLiteral("N177"));
    auto *audit = qobject_cast<TFormCW_PingZhengSH *>(FindOpenForm(QStringLiteral("FormCW_PingZhengSH")));
    ASSERT_TRUE(audit);
    audit->query();
    // The list has one row for each voucher line: two vouchers of two lines make 4.
    EXPECT_EQ(audit->AQrySum->recordCount(), 4);
    audit->auditAll();
    // Audited vouchers drop out of the list by default, so it is empty once all are audited.
    EXPECT_EQ(audit->AQrySum->recordCount(), 0);
    // Besides the flag, the audit writes the name of the user who made it; the count covers
    // vouchers, so it is 2, not 4.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE FLAGCheck = 1 AND BillCheck = ?"),
                    {QStringLiteral("张会计")})
                  .toInt(),
              2);

    confirm("N178");
    EXPECT_EQ(lastText(), QStringLiteral("登帐完毕"));
    EXPECT_EQ(trial(Period), 0);
    // Cash had 5000 and received 1000, which gives 6000.00; the bank had 800 and paid 600, which
    // leaves 200.00.
    EXPECT_EQ(balance("1001", Period), 600000);
    EXPECT_EQ(balance("1002", Period), 20000);

    // Carry-forward with the dialog as it opens: positive amounts, posted at once.
    confirm("N181", [](QDialog &d) {
        // Nothing is set here. The handler reads the options as the dialog opens with them, and
        // confirm then presses OK.
        auto &carry = static_cast<TDLGFormCW_JieZhuanSY &>(d);
        EXPECT_EQ(carry.transferDirection(), 1);
        EXPECT_EQ(carry.postAtOnce(), 1);
    });
    EXPECT_EQ(lastText(), QStringLiteral("成功结转完毕"));
    // Income of 1000 less cost of 600 leaves a profit of 400. It moves to 4103 as a credit, hence
    // -40000, and the accounts under 6 end at zero.
    EXPECT_EQ(balance("6", Period), 0);
    EXPECT_EQ(balance("4103", Period), -40000);
    EXPECT_EQ(trial(Period), 0);
    EXPECT_EQ(periodPanel(), QStringLiteral("会计期间：2016年03月"));

    // Close: the status bar moves on; cancelling the dialog rewrites it unchanged.
    onDialog([](QDialog &) { return int(QDialog::Rejected); });
    main->Click(QStringLiteral("N182"));
    EXPECT_EQ(periodPanel(), QStringLiteral("会计期间：2016年03月"));
    // confirm replaces the rejecting handler above. This time the period does move on, in the
    // status bar as well as in SystemInfo.
    confirm("N182");
    EXPECT_EQ(lastText(), QStringLiteral("成功结账！"));
    EXPECT_EQ(periodPanel(), QStringLiteral("会计期间：2016年04月"));
    EXPECT_EQ(SystemInfo.CurCWYYYYMM, QStringLiteral("201604"));
    // Runs from Period through the newly opened month, so an opening carried over unevenly would
    // show as a difference here.
    EXPECT_EQ(trial(QStringLiteral("201604")), 0);

    // Reopen, leaving the carry-forward voucher in place.
    confirm("N214", [](QDialog &d) { static_cast<TDLGFormCW_FanQiMoJieZhang &>(d).cbDeleteTransfer->setChecked(false); });
    EXPECT_EQ(lastText(), QStringLiteral("反结账成功！"));
    EXPECT_EQ(periodPanel(), QStringLiteral("会计期间：2016年03月"));
    // The profit stays on 4103 because the box for deleting the transfer voucher was cleared.
    // Reopening by itself does not take the posted figures back.
    EXPECT_EQ(balance("4103", Period), -40000);
    EXPECT_EQ(trial(Period), 0);

    // Un-posting takes the period's vouchers back; the books hold the opening.
    confirm("N213");
    EXPECT_EQ(lastText(), QStringLiteral("反登帐完毕"));
    // The 1000 received in cash is gone from the books, so 6000.00 falls back to the opening
    // 5000.00.
    EXPECT_EQ(balance("1001", Period), 500000);
    EXPECT_EQ(trial(Period), 0);
}

TEST_P(FinanceBooksRoadTest, BatchAuditAndUnauditKeepTheRule)
{
    // Set directly, as this test is about auditing and does not need the opening balances and the
    // start window.
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1"));
    // Serials 1 to 12 of the period; 3 audited by someone else, 4 posted.
    for (int serial = 1; serial <= 12; ++serial) {
        // Padded to two digits so that the keys sort like the serials: V02 comes before V10. The
        // voucher date is also the serial, which lets one voucher be singled out by day or by
        // number.
        const QString id = QStringLiteral("V%1").arg(serial, 2, 10, QLatin1Char('0'));
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode, "
                                         "FLAGCheck, BillCheck, FLAGPOST) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)"),
                          {id, Period, QDate(2016, 3, serial), serial, serial, serial == 3 || serial == 4 ? 1 : 0,
                           serial == 3 || serial == 4 ? QStringLiteral("李会计") : QString(), serial == 4 ? 1 : 0});
        // Two lines of 5, one debit and one credit, keep the voucher balanced and give the list
        // two rows for it.
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, '1001', 5, 0)"),
                          {id + QStringLiteral("A"), id});
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, '1002', 0, 5)"),
                          {id + QStringLiteral("B"), id});
    }
    TFormCW_PingZhengSH list;
    list.cbIncludeAudited->setChecked(true);
    // A month of vouchers of large books takes a while: read under the wait window.
    QString waitShown;
    // Called as the query is about to open, the moment at which the wait window must already be
    // showing. It is taken off after the first query, so later ones do not overwrite the text.
    list.AQrySum->beforeOpen = [&](DataSet &) { waitShown = shownWaitText(); };
    list.query();
    list.AQrySum->beforeOpen = {};
    EXPECT_EQ(waitShown, QStringLiteral("正在查询凭证审核，请稍候......"));
    // Audited and posted vouchers are included: 12 vouchers of two lines.
    EXPECT_EQ(list.AQrySum->recordCount(), 24);
    // Vouchers 3 and 4 are in the list but already audited. They must keep the other auditor's
    // name, while the remaining ten get the current user's.
    list.auditAll();
    const auto auditor = [&](int serial) {
        return value(QStringLiteral("SELECT BillCheck FROM CW_PingZhengM WHERE CredNO = ?"), {serial}).toString();
    };
    EXPECT_EQ(auditor(3), QStringLiteral("李会计"));
    EXPECT_EQ(auditor(4), QStringLiteral("李会计"));
    EXPECT_EQ(auditor(1), QStringLiteral("张会计"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE FLAGCheck = 1")).toInt(), 12);

    // 反审核 from the 3rd, serials 10 to 20: 10, 11 and 12 only.
    onDialog([](QDialog &d) {
        auto &dialog = static_cast<TDLGFormCW_FanShenHe &>(d);
        // The dialog offers the first day of the current period as its start.
        EXPECT_EQ(dialog.deFrom->date(), QDate(2016, 3, 1));
        // Date and serials must both hold. Dates from the 3rd leave serials 3 to 12, and 10 to 20
        // narrows them to 10, 11 and 12; an upper serial beyond the last voucher is accepted.
        dialog.deFrom->setDate(QDate(2016, 3, 3));
        dialog.seFromSerial->setValue(10);
        dialog.seToSerial->setValue(20);
        dialog.btnOK->click();
        return d.result();
    });
    main->Click(QStringLiteral("N212"));
    EXPECT_EQ(lastText(), QStringLiteral("反审核完毕"));
    // 12 audited less 3 leaves 9. With 10 as the lowest unaudited serial, exactly 10 to 12 were
    // taken back.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE FLAGCheck = 1")).toInt(), 9);
    EXPECT_EQ(value(QStringLiteral("SELECT MIN(CredNO) FROM CW_PingZhengM WHERE COALESCE(FLAGCheck, 0) = 0")).toInt(), 10);

    // The list without 包含已审核凭证: the three unaudited ones.
    list.cbIncludeAudited->setChecked(false);
    list.query();
    EXPECT_EQ(list.AQrySum->recordCount(), 6);
    // A date range spanning the period's end lists the next period's too.
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET YYYYMM = '201604', BILLDATE = ? WHERE CredNO = 12"),
                      {QDate(2016, 4, 2)});
    list.cbDate->setChecked(true);
    // By date, voucher 10 falls before the range, 11 is inside it, and 12 now lies on 2 April, in
    // the next period. That leaves two vouchers, or 4 rows.
    list.deFrom->setDate(QDate(2016, 3, 11));
    list.deTo->setDate(QDate(2016, 4, 30));
    list.query();
    EXPECT_EQ(list.AQrySum->recordCount(), 4);
}

// A month of many vouchers shows its first rows at once and reads the
// rest behind them; export and the batch audit see every line.
TEST_P(FinanceBooksRoadTest, AVoucherListOfManyLinesReadsTheRestBehindItsFirstRows)
{
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1"));
    constexpr int Vouchers = 1200;
    {
        // All inserts share one transaction, which spares a commit for each of the 3600 rows. The
        // block ends after the commit, before the list reads.
        TransactionScope scope(*conn);
        for (int serial = 1; serial <= Vouchers; ++serial) {
            const QString id = QStringLiteral("V%1").arg(serial, 4, 10, QLatin1Char('0'));
            // 1 + serial % 28 stays within 1 to 28, so each date exists in March. Dates start over
            // every 28 vouchers: serial 27 is on the 28th and serial 28 on the 1st, so they do not
            // follow the serial.
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode) "
                                             "VALUES (?, ?, ?, 1, ?, ?)"),
                              {id, Period, QDate(2016, 3, 1 + serial % 28), serial, serial});
            // Side A is the debit and B the credit. The text carries the voucher and the side,
            // such as V0600B, so a single line can be found in the exported file.
            for (const char *side : {"A", "B"})
                conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                                  {id + QLatin1String(side), id, QStringLiteral("摘要") + id + QLatin1String(side),
                                   *side == 'A' ? QStringLiteral("1001") : QStringLiteral("1002"), *side == 'A' ? 5 : 0,
                                   *side == 'A' ? 0 : 5});
        }
        scope.commit();
    }
    TFormCW_PingZhengSH list;
    list.cbIncludeAudited->setChecked(true);
    list.query();
    // Required, not just expected: if all 2400 rows were read at once, the export below would
    // prove nothing about rows still to come.
    ASSERT_FALSE(list.AQrySum->allRead());
    EXPECT_LT(list.AQrySum->rowsRead(), 2 * Vouchers);
    QTemporaryDir dir;
    // The file name has to be ready before the export asks for it.
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("vouchers.slk")));
    EXPECT_TRUE(list.exportData());
    EXPECT_TRUE(list.AQrySum->allRead());
    QFile file(dir.filePath(QStringLiteral("vouchers.slk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searched as bytes for the first, a middle and the last voucher, so an export that stopped at
    // the rows already read would be caught.
    const QByteArray sheet = file.readAll();
    // The sheet's texts are in the local code page; the numbers are ASCII.
    for (const char *brief : {"V0001A", "V0600B", "V1200B"})
        EXPECT_TRUE(sheet.contains(QByteArray(brief))) << brief;

    // Left alone, the list reads the rest by itself, in voucher order.
    list.query();
    // Each turn lets the event loop read on. The limit of 100 turns makes a reader that stalls
    // fail at the next line instead of hanging the test.
    for (int turn = 0; turn < 100 && !list.AQrySum->allRead(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(list.AQrySum->allRead());
    ASSERT_EQ(list.AQrySum->rowsRead(), 2 * Vouchers);
    list.AQrySum->first();
    EXPECT_EQ(list.AQrySum->fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("摘要V0001A"));
    list.AQrySum->last();
    EXPECT_EQ(list.AQrySum->fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("摘要V1200B"));

    // Auditing all takes every voucher listed, read or not yet.
    list.query();
    // A fresh query brings back the partly read state, so the count of 1200 below includes
    // vouchers whose rows had not been fetched when the audit was called.
    ASSERT_FALSE(list.AQrySum->allRead());
    list.auditAll();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM WHERE FLAGCheck = 1")).toInt(), Vouchers);
}

TEST_P(FinanceBooksRoadTest, QueryListConditionsAreBoundValues)
{
    addAccount(QStringLiteral("100101"), QStringLiteral("人民币"), QStringLiteral("1001"), 1);
    addAccount(QStringLiteral("100201"), QStringLiteral("工行"), QStringLiteral("1002"), 1);
    // A and C have equal amounts on different accounts, so the amount condition and the account
    // condition each give a result of their own.
    struct Voucher
    {
        const char *id;
        const char *account;
        double amount;
    } vouchers[] = {{"A", "100101", 1234.5}, {"B", "1002", 99}, {"C", "100201", 1234.5}, {"D", "1122", 10}};
    int serial = 0;
    for (const Voucher &v : vouchers) {
        ++serial;
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, CredTypeID, CredNO, CredCode) VALUES (?, ?, 1, ?, ?)"),
                          {QLatin1String(v.id), Period, serial, serial});
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, ?, ?, 0)"),
                          {QLatin1String(v.id) + QStringLiteral("1"), QLatin1String(v.id), QLatin1String(v.account), v.amount});
        // The credit line goes to 2202, outside the account range, and has no debit, so it cannot
        // bring a voucher into either filtered result.
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, ItemBM, debit, credit) VALUES (?, ?, '2202', 0, ?)"),
                          {QLatin1String(v.id) + QStringLiteral("2"), QLatin1String(v.id), v.amount});
    }
    TFormCW_PingZhengCZ list;
    // Runs the query with the conditions now set and returns the vouchers in list order. A voucher
    // has a row for each line listed, so an id already seen is skipped.
    const auto listed = [&] {
        list.query();
        QStringList ids;
        for (list.AQrySum->first(); !list.AQrySum->eof(); list.AQrySum->next())
            if (!ids.contains(list.AQrySum->fieldByName(QStringLiteral("BILLID"))->asString()))
                ids << list.AQrySum->fieldByName(QStringLiteral("BILLID"))->asString();
        return ids;
    };
    EXPECT_EQ(listed().size(), 4);
    // The walk in listed ends on the last row, so this reads voucher D, whose number is 4.
    EXPECT_EQ(list.AQrySum->fieldByName(QStringLiteral("NewCredCode"))->asString(), QStringLiteral("记4"));

    // 1001 to 1002 as text: 100101 and 1002 qualify, 100201 does not.
    list.cbAccount->setChecked(true);
    list.edAccountFrom->setText(QStringLiteral("1001"));
    list.edAccountTo->setText(QStringLiteral("1002"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    list.edAccountTo->setText(QStringLiteral("1002' OR '1'='1"));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));   // a literal, never SQL
    // Switched off so that the amount is the one condition left; otherwise C, on 100201, would
    // stay out of the next result.
    list.cbAccount->setChecked(false);

    // Amounts compare as numbers, whatever the field shows.
    list.cbDebit->setChecked(true);
    list.seDebit->setValue(1234.5);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // 1234.5, 99 and 1234.5 are above 50, while D with 10 is not. Compared as text, 99 would also
    // come out above 1234.5.
    list.cbDebitOp->setCurrentIndex(2);     // >
    list.seDebit->setValue(50);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

// TEST_P bodies run only when their suite is instantiated, so a further fixture class needs such a
// line of its own.
NORVIK_ENGINE_TESTS(FinanceBooksRoadTest);
