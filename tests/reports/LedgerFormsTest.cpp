// The ledger and summary forms of the accounting menu on posted vouchers.
#include "ReportFixture.h"
#include "support/DecimalLiteral.h"

#include "platform/DataGrid.h"
#include "reports/LedgerReports.h"
#include "support/ProcArgs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

// Drives the ledger report forms against one small set of books and checks their figures, button
// states, printing and export. The fixture opens the books for March 2016, enters two vouchers and
// posts them; a form test then sets the period or answers the filter dialog, queries, and reads
// the data set back row by row. Dialogs are answered by hooks and scripted replies, so the reply
// has to be in place before the action that opens the dialog. The filter hook and the account
// picker are static and outlive a test, which is why the teardown clears them.
class LedgerForms : public ReportTest
{
protected:
    // Opening: cash 1000 against capital 1000, books started March 2016.
    // March: cash 300 into the bank, a sale of 200.50 in cash.
    void SetUp() override
    {
        ReportTest::SetUp();
        call(QStringLiteral("initialCW_initbala"));
        // These updates change rows and insert none, so the accounts must already have their rows
        // from the call above. Zeroing the whole table first leaves the expected figures resting
        // on the two opening balances alone.
        conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = 0, debit = 0, credit = 0"));
        // 1001 is a debit account and 3001 a credit account, so the same 1000 on both keeps the
        // opening books in balance.
        conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = 1000 WHERE itembm IN ('1001', '3001')"));
        // The position in this list matters: the result is read back from the third entry,
        // start[2], once the call has filled it in.
        QList<ProcParam> start{input("@START_YYYYMM", QStringLiteral("201603")),
                               input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 1), QTime())), output("@IsSuccess")};
        registry.call(*conn, QStringLiteral("CW_Data_START"), start, nullptr);
        // A fatal failure here ends the setup, and GoogleTest then skips the test body, so no form
        // is judged on books that never started.
        ASSERT_EQ(start[2].value.toInt(), 1);
        voucher(1, {{"1002", 300, 0}, {"1001", 0, 300}});
        voucher(2, {{"1001", 200.50, 0}, {"6001", 0, 200.50}});
        // Posting comes after both vouchers are in, so that a single run covers them.
        QList<ProcParam> post{input("@UserName", QStringLiteral("王主管")), output("@Unaudited")};
        registry.call(*conn, QStringLiteral("CW_DengZhang"), post, nullptr);
        login();
        // Set after login() so that the accounting period is March 2016 whatever the login leaves
        // there; the filter dialog and the period fields take their defaults from it.
        SystemInfo.CurCWYYYYMM = QStringLiteral("201603");
    }

    void call(const QString &name)
    {
        QList<ProcParam> none;
        registry.call(*conn, name, none, nullptr);
    }

    // One voucher line. Exactly one of the two amounts is non-zero in the lines used here, and the
    // lines of a voucher must balance, or the equal debit and credit totals expected below would
    // not hold.
    struct Line
    {
        const char *account;
        double debit, credit;
    };
    // Writes a voucher straight into the header and line tables. The number n sets the key, the
    // date and the summary text: voucher 2 is LV2, dated 12 March, with lines LV2-1 and LV2-2. The
    // period is fixed at 201603, so n must stay at 21 or below for the date to remain a valid
    // March day.
    void voucher(int n, const QList<Line> &lines)
    {
        const QString id = QStringLiteral("LV%1").arg(n);
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode, "
                                         "FLAGCheck, BillCheck) VALUES (?, '201603', ?, 1, ?, ?, 1, '李会计')"),
                          {id, QDate(2016, 3, 10 + n), n, n});
        int i = 0;
        for (const Line &l : lines)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++i), id, QStringLiteral("摘要%1").arg(n),
                               QLatin1String(l.account), l.debit, l.credit});
    }

    // Sets both ends of the range to March 2016, the one month that has vouchers. It works through
    // the common base class, so the journal, the general ledger and the balance forms share it.
    static void setPeriods(TFormLedgerReportBase *form)
    {
        for (PeriodFilter *p : {form->beginPeriod(), form->endPeriod()}) {
            p->year()->setValue(2016);
            p->month()->setValue(3);
        }
    }

    // Copies the named fields of each record into a map, so that a test can index rows freely. It
    // walks the form's own data set and leaves the cursor past the last row; call first() before
    // reading the current record afterwards.
    static QList<QVariantMap> rowsOf(DataSet *ds, const QStringList &fields)
    {
        QList<QVariantMap> rows;
        for (ds->first(); !ds->eof(); ds->next()) {
            QVariantMap row;
            for (const QString &f : fields) {
                const Field *field = ds->fieldByName(f);
                // Float fields are taken as Decimal so that amounts such as 900.50 compare
                // exactly, without binary rounding.
                row.insert(f, field->dataType() == FieldType::Float ? QVariant::fromValue(field->asDecimal())
                                                                    : field->value());
            }
            rows << row;
        }
        return rows;
    }

    // Puts the shipped templates where the forms look for them. The list of names must match the
    // one in TearDown, or a template would stay behind for later tests.
    static void installTemplates()
    {
        QDir().mkpath(Report::templateDirectory());
        for (const char *name : {"FormCW_ShiSuanPHB", "FormCW_KeMuYuEHZB", "FormCW_ZongFenLeiZhang", "FormCW_INOUTMXB",
                                 "FormCW_RJZINOUTMXB", "FormCW_KeMuHZB"}) {
            const QString target = Report::templatePath(QLatin1String(name));
            // QFile::copy refuses to overwrite, so an older copy has to go first or it would be
            // used in place of the shipped one.
            QFile::remove(target);
            QFile::copy(QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(QLatin1String(name) + QStringLiteral(".apt")),
                        target);
        }
    }

    void TearDown() override
    {
        // Runs after tests that installed nothing as well; removing a file that is not there
        // merely returns false.
        for (const char *name : {"FormCW_ShiSuanPHB", "FormCW_KeMuYuEHZB", "FormCW_ZongFenLeiZhang", "FormCW_INOUTMXB",
                                 "FormCW_RJZINOUTMXB", "FormCW_KeMuHZB"})
            QFile::remove(Report::templatePath(QLatin1String(name)));
        // A picker or hook set by a test may hold references to that test's local variables, so
        // both must be dropped before another test can open the dialog.
        LedgerReports::setAccountPicker({});
        TDLGFormCW_MXFLZGuoLv::execHook = {};
        ReportTest::TearDown();
    }
};

TEST_P(LedgerForms, SideWordsFollowTheAccountDirection)
{
    const struct
    {
        int direction;
        int balance;
        // The word follows the sign of direction times balance: positive reads 借, negative 贷, zero
        // 平. For example -1 × 500 = -500 gives 贷, and -1 × -500 = 500 gives 借.
        const char *side;
    } cases[] = {{-1, 500, "贷"}, {-1, -500, "借"}, {1, 0, "平"}, {1, 20, "借"}, {1, -20, "贷"}};
    for (const auto &c : cases)
        EXPECT_EQ(LedgerReports::sideWord(c.direction, c.balance), QString::fromUtf8(c.side)) << c.balance;
}

// The period fields open at the current accounting period, so a query needs
// no field changed; without one, at the business date's month.
TEST_P(LedgerForms, PeriodsOpenAtTheCurrentAccountingPeriod)
{
    for (const auto &[period, login, year, month] :
         {std::tuple{"201603", QDate(2016, 5, 20), 2016, 3}, std::tuple{"", QDate(2017, 11, 2), 2017, 11}}) {
        SystemInfo.CurCWYYYYMM = QString::fromLatin1(period);
        SystemInfo.LoginDate = QDateTime(login, QTime());
        // The forms are built afresh for each case, after SystemInfo is set, and are neither shown
        // nor queried: the defaults have to be there from construction.
        auto *trial = new TFormCW_ShiSuanPHB;
        auto *balances = new TFormCW_KeMuYuEHZB;
        for (TFormLedgerReportBase *form : {static_cast<TFormLedgerReportBase *>(trial),
                                            static_cast<TFormLedgerReportBase *>(balances)})
            for (PeriodFilter *p : {form->beginPeriod(), form->endPeriod()}) {
                EXPECT_EQ(p->year()->value(), year) << period;
                EXPECT_EQ(p->month()->value(), month) << period;
            }
        delete trial;
        delete balances;
    }
    SystemInfo.CurCWYYYYMM = QStringLiteral("201603");
}

TEST_P(LedgerForms, TrialBalanceRefusesPrintBeforeItsQueryThenPrintsAndExports)
{
    installTemplates();
    auto *form = new TFormCW_ShiSuanPHB;
    form->show();
    // With no query run yet, print() must answer with one message and hand nothing to the preview.
    form->print();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("请先进行汇总！"));
    EXPECT_TRUE(presented.isEmpty());

    setPeriods(form);
    form->query();
    const QList<QVariantMap> rows = rowsOf(form->dataSet(), {"ItemBM", "FullName", "edebit", "ecredit", "Debit", "Credit"});
    ASSERT_FALSE(rows.isEmpty());
    // 1001 900.50 and 1002 300 against 3001 1000 and 6001 200.50.
    EXPECT_EQ(rows.last()["FullName"].toString(), QStringLiteral("合计"));
    EXPECT_EQ(Decimal::fromVariant(rows.last()["edebit"]), 1200.50_d);
    EXPECT_EQ(Decimal::fromVariant(rows.last()["ecredit"]), 1200.50_d);
    // The month's movement leaves the opening balances out: 300 into the bank plus 200.50 of cash
    // sales makes 500.50.
    EXPECT_EQ(Decimal::fromVariant(rows.last()["Debit"]), 500.50_d);

    form->print();
    EXPECT_EQ(presented.size(), 1);
    QTemporaryDir dir;
    // When this variable names a folder, the PDF and a picture of the form are kept there for
    // viewing; otherwise the PDF goes to the temporary directory and disappears with it.
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    const QString pdf = QDir(folder.isEmpty() ? dir.path() : folder).filePath(QStringLiteral("FormCW_ShiSuanPHB.pdf"));
    ASSERT_TRUE(form->report()->printToPdf(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    const QString html = dir.filePath(QStringLiteral("tb.html"));
    // The reply to the save dialog is queued before exportData() asks for a file name.
    dialogs.answerSaveFile(html);
    EXPECT_TRUE(form->exportData());
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<")));
    // Either way of writing the total is accepted, with a thousands separator or plain; the
    // shorter 1200.5 also matches 1200.50.
    EXPECT_TRUE(text.contains(QStringLiteral("1,200.50")) || text.contains(QStringLiteral("1200.5")));
    if (!folder.isEmpty()) {
        form->resize(1200, 500);
        form->grab().save(QDir(folder).filePath(QStringLiteral("FormCW_ShiSuanPHB.png")));
    }
}

// Fills the filter dialog as a user would and closes it with 确定 (or 取消).
struct FilterAnswer
{
    int beginYear, beginMonth, endYear, endMonth;
    const char *beginItem, *endItem;
    // Defaults to accepting, so only the cancelling cases spell it out.
    bool ok = true;
};

// Installs a hook that stands in for running the dialog modally. The answer is captured by value
// because callers pass a temporary, and the hook stays active for every later opening until it is
// replaced or cleared. The fields are filled in even when the answer is a cancel, so such a case
// shows that typed values are thrown away.
static void answerFilter(const FilterAnswer &a)
{
    TDLGFormCW_MXFLZGuoLv::execHook = [a](TDLGFormCW_MXFLZGuoLv &d) {
        d.seBeginYear->setValue(a.beginYear);
        d.seBeginMonth->setValue(a.beginMonth);
        d.seEndYear->setValue(a.endYear);
        d.seEndMonth->setValue(a.endMonth);
        d.edBeginItem->setText(QString::fromLatin1(a.beginItem));
        d.edEndItem->setText(QString::fromLatin1(a.endItem));
        return int(a.ok ? QDialog::Accepted : QDialog::Rejected);
    };
}

TEST_P(LedgerForms, FilterDialogHandsBackPeriodsLabelAndTheAccountsGiven)
{
    // Preset from the accounting period; months padded in the periods,
    // plain in the label.
    QList<int> preset;
    TDLGFormCW_MXFLZGuoLv::execHook = [&preset](TDLGFormCW_MXFLZGuoLv &d) {
        // Read before anything is changed, so that these are the values the dialog opened with.
        preset = {d.seBeginYear->value(), d.seBeginMonth->value(), d.seEndYear->value(), d.seEndMonth->value()};
        d.seBeginMonth->setValue(8);
        d.seBeginYear->setValue(2013);
        d.seEndYear->setValue(2013);
        d.seEndMonth->setValue(12);
        d.edBeginItem->setText(QStringLiteral("1001"));
        return int(QDialog::Accepted);
    };
    LedgerFilterFields fields;
    // Filled in beforehand, while the hook leaves the end account blank, to show that a blank
    // field does not wipe out an earlier choice.
    fields.endAccount = QStringLiteral("2202");
    ASSERT_TRUE(ShowLedgerFilter(QStringLiteral("2016"), QStringLiteral("03"), fields));
    EXPECT_EQ(preset, (QList<int>{2016, 3, 2016, 3}));
    EXPECT_EQ(fields.beginPeriod, QStringLiteral("201308"));
    EXPECT_EQ(fields.endPeriod, QStringLiteral("201312"));
    EXPECT_EQ(fields.periodLabel, QStringLiteral("会计期间:2013年8月  至  2013年12月"));
    EXPECT_EQ(fields.beginAccount, QStringLiteral("1001"));
    EXPECT_EQ(fields.endAccount, QStringLiteral("2202"));   // left empty: the earlier one stays

    // Every value here differs from the accepted ones, so any leak from a cancelled dialog would
    // show in the checks below.
    answerFilter({2016, 9, 2016, 10, "1122", "1405", false});
    EXPECT_FALSE(ShowLedgerFilter(QStringLiteral("2016"), QStringLiteral("03"), fields));
    EXPECT_EQ(fields.beginPeriod, QStringLiteral("201308"));
    EXPECT_EQ(fields.beginAccount, QStringLiteral("1001"));
    TDLGFormCW_MXFLZGuoLv::execHook = {};

    // Clicking an account field picks in the chart; no choice empties it.
    TDLGFormCW_MXFLZGuoLv dialog;
    QString picked = QStringLiteral("1002");
    // The picker reads the variable by reference, so clearing it below turns the next click into
    // one where nothing is chosen.
    LedgerReports::setAccountPicker([&picked] { return picked; });
    QTest::mouseClick(dialog.edEndItem, Qt::LeftButton);
    EXPECT_EQ(dialog.edEndItem->text(), QStringLiteral("1002"));
    picked.clear();
    QTest::mouseClick(dialog.edEndItem, Qt::LeftButton);
    EXPECT_TRUE(dialog.edEndItem->text().isEmpty());
}

TEST_P(LedgerForms, DetailLedgerStepsThroughTheRangeAndShowsSides)
{
    auto *form = new TFormCW_INOUTMXB;
    form->show();
    EXPECT_EQ(form->periodLabel()->text(), QStringLiteral("会计期间:"));
    // With no account list loaded, there is nowhere to step to, first, back, forward or last.
    for (const char *step : {"最前一个", "向前", "向后", "最后一个"})
        EXPECT_FALSE(form->action(QString::fromUtf8(step))->isEnabled()) << step;
    // A cancelled first filter shows nothing and asks nothing more.
    answerFilter({2016, 3, 2016, 3, "1001", "1002", false});
    form->action(QStringLiteral("过滤"))->trigger();
    EXPECT_TRUE(form->accountList().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    answerFilter({2016, 3, 2016, 3, "1001", "1002"});
    form->action(QStringLiteral("过滤"))->trigger();
    EXPECT_EQ(form->periodLabel()->text(), QStringLiteral("会计期间:2016年3月  至  2016年3月"));
    EXPECT_EQ(form->accountList(), (QStringList{"1001", "1002"}));
    EXPECT_EQ(form->currentAccount(), QStringLiteral("1001"));
    // On the first of two accounts only the forward steps lead anywhere.
    EXPECT_FALSE(form->action(QStringLiteral("向前"))->isEnabled());
    EXPECT_TRUE(form->action(QStringLiteral("向后"))->isEnabled());
    // Cash: 1000, out 300, in 200.50.
    QList<QVariantMap> rows = rowsOf(form->dataSet(), {"zhaiyao", "FangXiang", "NewEAMOUNT", "BILLTYPE", "BILLID"});
    // One row for the opening balance, one for each of the two vouchers, then the month's total
    // and the year to date.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1]["BILLID"].toString(), QStringLiteral("LV1"));
    EXPECT_EQ(rows[1]["BILLTYPE"].toInt(), 888);
    // 1000 - 300 = 700 after the first voucher, and 700 + 200.50 = 900.50 after the second.
    EXPECT_EQ(Decimal::fromVariant(rows[2]["NewEAMOUNT"]), 900.50_d);
    EXPECT_EQ(rows[2]["FangXiang"].toString(), QStringLiteral("借"));
    EXPECT_EQ(rows[4]["zhaiyao"].toString(), QStringLiteral("本年累计"));
    // The year-to-date row still carries a balance, but its side is left blank.
    EXPECT_TRUE(rows[4]["FangXiang"].toString().isEmpty());

    form->action(QStringLiteral("向后"))->trigger();
    EXPECT_EQ(form->currentAccount(), QStringLiteral("1002"));
    EXPECT_FALSE(form->action(QStringLiteral("最后一个"))->isEnabled());
    EXPECT_TRUE(form->action(QStringLiteral("最前一个"))->isEnabled());
    // Stepping loads the new account into the form's data set, so the rows have to be read again.
    rows = rowsOf(form->dataSet(), {"NewEAMOUNT"});
    EXPECT_EQ(Decimal::fromVariant(rows.last()["NewEAMOUNT"]), 300);

    // A credit account: its credit balance reads 贷 on lines and totals.
    answerFilter({2016, 3, 2016, 3, "6001", "6001"});
    form->action(QStringLiteral("过滤"))->trigger();
    QStringList sides;
    for (const QVariantMap &r : rowsOf(form->dataSet(), {"FangXiang", "NewEAMOUNT"}))
        sides << QStringLiteral("%1 %2").arg(r["FangXiang"].toString()).arg(Decimal::fromVariant(r["NewEAMOUNT"]).toString());
    // The opening is zero and reads 平, the sale and the month's total read 贷, and the last entry
    // starts with a space because the year's row has no side. Decimal drops the trailing zero,
    // hence 200.5.
    EXPECT_EQ(sides, (QStringList{"平 0", "贷 200.5", "贷 200.5", " 200.5"}));
    for (const char *step : {"最前一个", "向前", "向后", "最后一个"})
        EXPECT_FALSE(form->action(QString::fromUtf8(step))->isEnabled()) << step;

    // Both account fields left empty keep the range of the filter before.
    answerFilter({2016, 3, 2016, 3, "", ""});
    form->action(QStringLiteral("过滤"))->trigger();
    EXPECT_EQ(form->accountList(), (QStringList{"6001"}));
    TDLGFormCW_MXFLZGuoLv::execHook = {};

    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    if (!folder.isEmpty()) {
        form->resize(1100, 500);
        form->grab().save(QDir(folder).filePath(QStringLiteral("FormCW_INOUTMXB.png")));
        TDLGFormCW_MXFLZGuoLv dialog;
        dialog.adjustSize();
        dialog.grab().save(QDir(folder).filePath(QStringLiteral("DLGFormCW_MXFLZGuoLv.png")));
    }
}

TEST_P(LedgerForms, JournalGeneralLedgerAndSummariesShowTheirFigures)
{
    installTemplates();
    QTemporaryDir dir;
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));

    auto *journal = new TFormCW_RJZINOUTMXB;
    journal->show();
    ASSERT_GE(journal->account()->combo()->count(), 2);
    EXPECT_TRUE(journal->account()->text().startsWith(QStringLiteral("1001")));
    setPeriods(journal);
    journal->query();
    const QList<QVariantMap> cash = rowsOf(journal->dataSet(), {"ItemMC", "NewEAMOUNT", "FangXiang"});
    // The same five rows as in the detail ledger of account 1001.
    ASSERT_EQ(cash.size(), 5);
    // The journal names the account on the other side of the entry: the 300 left cash for the
    // bank, and the 200.50 came in from sales.
    EXPECT_EQ(cash[1]["ItemMC"].toString(), QStringLiteral("银行存款"));
    EXPECT_EQ(cash[2]["ItemMC"].toString(), QStringLiteral("主营业务收入"));

    auto *general = new TFormCW_ZongFenLeiZhang;
    general->show();
    setPeriods(general);
    // The account range is ticked as well as filled in; it runs from 3001 to 6001 and takes in
    // both ends.
    general->accounts()->box()->setChecked(true);
    general->accounts()->begin()->setText(QStringLiteral("3001"));
    general->accounts()->end()->setText(QStringLiteral("6001"));
    general->query();
    const QList<QVariantMap> gl = rowsOf(general->dataSet(), {"ItemBM", "zhaiyao", "FangXiang", "NewEAMOUNT", "Credit"});
    QStringList seen;
    for (const QVariantMap &r : gl)
        if (r["zhaiyao"].toString() == QStringLiteral("本月合计"))
            seen << QStringLiteral("%1 %2 %3").arg(r["ItemBM"].toString(), r["FangXiang"].toString()).arg(Decimal::fromVariant(r["NewEAMOUNT"]).toString());
    // An account in the range gets its month's total even without movement: 3001 keeps its opening
    // 1000, and 4103 shows a flat zero.
    EXPECT_EQ(seen, (QStringList{"3001 贷 1000", "4103 平 0", "6001 贷 200.5"}));

    auto *balances = new TFormCW_KeMuYuEHZB;
    balances->show();
    setPeriods(balances);
    balances->query();
    const QList<QVariantMap> sb = rowsOf(balances->dataSet(), {"ItemBM", "ItemMC", "BFangXiang", "EFangXiang", "NewEAMOUNT"});
    for (const QVariantMap &r : sb)
        if (r["ItemBM"].toString() == QStringLiteral("6001")) {
            // 6001 opened at nothing and ended March with the 200.50 sale on its credit side, so
            // the two side columns must differ.
            EXPECT_EQ(r["BFangXiang"].toString(), QStringLiteral("平"));
            EXPECT_EQ(r["EFangXiang"].toString(), QStringLiteral("贷"));
            EXPECT_EQ(r["ItemMC"].toString(), QStringLiteral("主营业务收入"));
        }

    auto *summary = new TFormCW_KeMuHZB;
    summary->show();
    summary->dates()->box()->setChecked(true);
    summary->dates()->setRange(QDate(2016, 3, 1), QDate(2016, 3, 31));
    summary->query();
    const QList<QVariantMap> ks = rowsOf(summary->dataSet(), {"ItemBM", "debit", "Credit"});
    // Only accounts that the vouchers touched are listed: 1001, 1002 and 6001. The capital account
    // 3001 has an opening balance but no entry in March.
    EXPECT_EQ(ks.size(), 3);
    // Debits of 300 and 200.50 make 500.50, and the credits match. The values are already
    // formatted text, ready for the report.
    EXPECT_EQ(summary->shownVariables().value(QStringLiteral("借方合计")).toString(), QStringLiteral("500.50"));
    EXPECT_EQ(summary->shownVariables().value(QStringLiteral("贷方合计")).toString(), QStringLiteral("500.50"));
    EXPECT_EQ(summary->shownVariables().value(QStringLiteral("开始日期")).toString(), QStringLiteral("2016-03-01"));

    for (TFormReportBase *form : QList<TFormReportBase *>{journal, general, balances, summary}) {
        // Puts the form's name into failure messages, since the four forms share the same checks.
        SCOPED_TRACE(form->definition().formName.toStdString());
        form->print();
        ASSERT_TRUE(form->report()->hasTemplate());
        const QString base = QDir(folder.isEmpty() ? dir.path() : folder).filePath(form->definition().formName);
        EXPECT_TRUE(form->report()->printToPdf(base + QStringLiteral(".pdf")));
        // Exports go to the temporary directory even when a screenshot folder is set; only the PDF
        // and the picture are kept there.
        dialogs.answerSaveFile(dir.filePath(form->definition().formName + QStringLiteral(".out")));
        EXPECT_TRUE(form->exportData());
        if (!folder.isEmpty()) {
            form->resize(1200, 500);
            form->grab().save(base + QStringLiteral(".png"));
        }
    }
}

NORVIK_ENGINE_TESTS(LedgerForms);
