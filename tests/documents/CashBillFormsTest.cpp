/*
 * Enters, saves, posts, cancels and prints four kinds of money bill through their real forms:
 * transfers between accounts, freight payments, expenses and income. A helper fills a form's
 * datasets by column name and saves the bill; the tests then post it and read the flow tables by
 * SQL, so form and database are checked against each other. The forms share one set of column
 * names, so VENDORID is an account on one bill and a carrier on another, and STOREID on a line is
 * an expense or income type. Saving must come before posting, and cancelling a posting must empty
 * the flow tables again. Messages are read from the recorded dialogs, and some refusals also throw
 * SilentAbort.
 */
#include "DocumentBooks.h"
#include "support/DecimalLiteral.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "documents/DocumentForms.h"
#include "documents/UFormMOVEBILL.h"
#include "documents/UFormStoreDouble2005.h"
#include "documents/UFormStoreFYKZBILL.h"
#include "documents/UFormYunFeiFKBILL.h"
#include "framework/DBOperation.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// A pick dialog that confirms the first row of its list at once.
class FirstRowPick : public PickDialog
{
public:
    // An empty statement leaves the list closed. The carrier test passes one and still expects Y1,
    // so in that case the list has to be filled from outside, through list(), before execPick
    // runs.
    FirstRowPick(SqlConnection *connection, const QString &sql) : m_list(connection, sql)
    {
        if (!sql.isEmpty())
            m_list.open();
    }
    // The pointer leads to a member, so it is valid only while the dialog itself lives.
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &) override {}
    // Answers true whatever the list holds, so a test must make sure that the row it wants comes
    // first.
    bool execPick() override
    {
        m_list.first();
        return true;
    }

private:
    DataSet m_list;
};

// The cash and bank bills entered, posted, cancelled and printed through
// their forms.
class CashBillFormsTest : public DocumentBooksTest
{
protected:
    void SetUp() override
    {
        DocumentBooksTest::SetUp();
        // The third argument of an expense type is its parent. 0002 and 0003 hang under 0001,
        // while 0004 stands at the top without children, so the leaves are 0002, 0003 and 0004,
        // which the expense test expects to be offered. Income types reuse the codes 0001 and 0002
        // on purpose of their own table. V1 carries HeSuanFlag 1 and is later read from VIEWCLIENT
        // as a client.
        books()
            .bank("B1", "01", "现金")
            .bank("B2", "02", "工商银行")
            .payType("P1", "01", "转帐")
            .carrier("Y1", "01", "顺达物流", {{"CarNO", QStringLiteral("京A123")}})
            .expenseType("0001", "管理费用", "0000")
            .expenseType("0002", "运杂费", "0001")
            .expenseType("0003", "差旅费", "0001")
            .expenseType("0004", "水电费", "0000")
            .incomeType("0001", "利息收入", "0000")
            .incomeType("0002", "废料收入", "0000")
            .goods("G1", "A01", "螺纹钢")
            .store("S1", "01", "一号库")
            .client("C1", "C01", "鑫达钢铁")
            .vendor("V1", "V01", "首钢", {{"HeSuanFlag", 1}});
        openForms();
        startBooks(QStringLiteral("G1"), QStringLiteral("S1"), 0, 0);
    }

    // Amounts are compared as Decimal, not as double, so a difference of one cent or less still
    // fails a test.
    Decimal scalar(const char *sql) { return Decimal::fromVariant(conn->scalar(QString::fromUtf8(sql))); }
    // A null result also converts to 0, so an expected 0 does not tell a null value from a stored
    // zero.
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }

    // A new single-table bill with its fields, saved.
    static void enterSingle(TFormSingleBILLROOT &f, const QVariantMap &fields)
    {
        f.ActionNewExecute();
        // QVariantMap is sorted by key, so the fields are set in the order of their names and not
        // as the test lists them: for a transfer BUMENID, DISCAMT, VENDORID. A test that depends
        // on the order in which fields are typed can't use this helper.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            f.qryMaster->setFieldValue(it.key(), it.value());
        f.ActionPostExecute();
    }

    // A new expense or income bill: the account and the lines (type, amount).
    static void enterLines(TFormDoubleROOT &f, const QString &account, const QList<std::pair<QString, double>> &lines)
    {
        // Two different posts are at work here: post() on the dataset ends the editing of one
        // line, while ActionPostExecute saves the whole bill. Neither books anything; that is
        // ActionAccountExecute.
        f.ActionNewExecute();
        f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), account);
        DataSet *d = f.qryDetail;
        bool first = true;
        for (const auto &[type, amount] : lines) {
            // A new bill already has one blank line, which takes the first entry. Adding a line
            // before it would leave that blank one in the bill.
            if (!first)
                f.ButtonADDClick();
            first = false;
            d->setFieldValue(QStringLiteral("STOREID"), type);
            d->setFieldValue(QStringLiteral("QUANTITY"), amount);
            d->post();
        }
        // May throw SilentAbort when no line with a type is left; the form then still holds the
        // unsaved bill, and the caller has to cancel it.
        f.ActionPostExecute();
    }

    void pdf(BillFrame &f, const QString &name)
    {
        Report &report = f.preparePrint(1);
        // With the variable set, the output stays in that folder for a person to look at; without
        // it, the PDF goes into the temporary folder and disappears with the test.
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        const QString path = folder.isEmpty() ? m_dir.filePath(name + QStringLiteral(".pdf"))
                                              : QDir(folder).filePath(name + QStringLiteral(".pdf"));
        QString error;
        // ASSERT_TRUE returns from the function it stands in, which is why this helper must return
        // void. A failure ends the helper and not the calling test.
        ASSERT_TRUE(report.printToPdf(path, &error)) << error.toStdString();
        // QFileInfo gives size 0 for a missing file, so this check covers both a PDF that was not
        // written and one that is nearly empty.
        EXPECT_GT(QFileInfo(path).size(), 1000);
        if (!folder.isEmpty()) {
            f.resize(1100, 520);
            f.show();
            f.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // GoogleTest builds a new fixture for each test, so each has its own folder, removed together
    // with the fixture.
    QTemporaryDir m_dir;
};

// Takes one transfer through its whole life: saved, posted, refused a change and a second posting,
// cancelled, then edited into a transfer that can't be posted. The order matters, because the
// later steps work on the same stored bill.
TEST_P(CashBillFormsTest, TransferMovesItsAmountAndRefusesTheSameAccount)
{
    TFormMOVEBILL f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("银行存取款单"));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("银行存取款"));
    enterSingle(f, {{QStringLiteral("VENDORID"), QStringLiteral("B1")},
                    {QStringLiteral("BUMENID"), QStringLiteral("B2")},
                    {QStringLiteral("DISCAMT"), 1234.5}});
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("MV")));
    // 11 is also the code under which the dispatcher test opens FormMOVEBILL, so the stored type
    // and the dispatcher have to agree.
    EXPECT_EQ(count("SELECT BILLTYPE FROM STOREMOVEM"), 11);
    // Only the ids B1 and B2 were entered; the two names have to come from a lookup on them.
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDORName")).toString(), QStringLiteral("现金"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("BUMENNAME")).toString(), QStringLiteral("工商银行"));

    // Printed with the amount in capitals; Ctrl+P does nothing here.
    EXPECT_EQ(f.preparePrint(1).variable(QStringLiteral("金额大写")).toString(), QStringLiteral("壹仟贰佰叁拾肆圆伍角整"));
    EXPECT_TRUE(f.findChild<QAction *>(QStringLiteral("ActionPrint"))->shortcut().isEmpty());

    // Posting books the amount twice, as money out of B1 and as money into B2.
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(scalar("SELECT OUTAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B1'"), 1234.5_d);
    EXPECT_EQ(scalar("SELECT INAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B2'"), 1234.5_d);
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("已记帐"));
    // 记帐： names who posted it, as on every other bill.
    auto *poster = f.findChild<QLineEdit *>(QStringLiteral("wwDBEdit5"));
    ASSERT_NE(poster, nullptr);
    EXPECT_FALSE(poster->text().trimmed().isEmpty());
    EXPECT_EQ(poster->text(), f.qryMaster->fieldValue(QStringLiteral("POSTMAN")).toString());
    // The refusal shows its message and then throws SilentAbort to stop the command, so the test
    // catches the exception first and reads the text afterwards.
    EXPECT_THROW(f.ActionEditExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐不能修改！"));
    EXPECT_THROW(f.ActionAccountExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐，不能重复记帐"));
    // Taking the posting back removes both flow rows and opens the bill for editing again, which
    // the next step needs.
    f.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANKBILLFLOW"), 0);

    // Into the account it leaves: refused with the reason, nothing booked.
    f.ActionEditExecute();
    f.qryMaster->setFieldValue(QStringLiteral("BUMENID"), QStringLiteral("B1"));
    // Saving accepts the same account on both sides; the check belongs to posting. That refusal
    // returns normally instead of throwing, so the call below stands without EXPECT_THROW.
    f.ActionPostExecute();
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("转出帐户和转入帐户不能相同，不能记帐"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANKBILLFLOW"), 0);
    // The flag is checked in the table and in the form's dataset, since a refused posting must
    // leave neither of them marked.
    EXPECT_EQ(count("SELECT FLAGPOST FROM STOREMOVEM"), 0);
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 0);
}

// On this bill VENDORID is the carrier, BUMENID the car number as plain text, CLIENTID the way of
// paying and BANKID the account. DISCAMT is the money paid and SUMAMT the part written off.
TEST_P(CashBillFormsTest, FreightPaymentSettlesTheCarrier)
{
    TFormYunFeiFKBILL f;
    enterSingle(f, {{QStringLiteral("VENDORID"), QStringLiteral("Y1")},
                    {QStringLiteral("BUMENID"), QStringLiteral("京A123")},
                    {QStringLiteral("CLIENTID"), QStringLiteral("P1")},
                    {QStringLiteral("BANKID"), QStringLiteral("B2")},
                    {QStringLiteral("DISCAMT"), 2580.5},
                    {QStringLiteral("SUMAMT"), 19.5}});
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("YF")));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDORName")).toString(), QStringLiteral("顺达物流"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("转帐"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("bankname")).toString(), QStringLiteral("工商银行"));
    // The amount in words covers only the money paid, 2580.50, and not the 2600 settled: 贰仟 伍佰 捌拾圆
    // is 2580, 伍角 is 0.50, and 整 closes an amount without 分.
    EXPECT_EQ(f.preparePrint(1).variable(QStringLiteral("金额大写")).toString(), QStringLiteral("贰仟伍佰捌拾圆伍角整"));

    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 2580.50 paid and 19.50 written off settle 2600 of the carrier.
    EXPECT_EQ(scalar("SELECT OUTAMOUNT FROM YunShuDWBILLFLOW WHERE YunShuDWID = 'Y1'"), 2600);
    // The 19.50 written off never left the account, so the bank flow shows 2580.50 while the
    // carrier's shows 2600.
    EXPECT_EQ(scalar("SELECT OUTAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B2'"), 2580.5_d);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT POSTMAN FROM STOREYunFeiFKM")).toString(), QStringLiteral("张三"));
    f.ToolButton2Click();
    // Counts can't be negative, so a sum of 0 proves that both tables are empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YunShuDWBILLFLOW") + count("SELECT COUNT(*) FROM BANKBILLFLOW"), 0);
}

TEST_P(CashBillFormsTest, ExpenseLinesSaveTotalPostAndPrint)
{
    TFormStoreFYKZBILL f;
    // Only the leaves of the expense-type tree are offered.
    QStringList offered;
    // The list is read by row number and compared in order. 0001 must be missing because 0002 and
    // 0003 lie below it; 0004 must be there although it sits at the top level.
    for (int row = 0; row < f.LookLEIBIEADQry->recordCount(); ++row)
        offered << f.LookLEIBIEADQry->rowValue(row, f.LookLEIBIEADQry->fieldByName(QStringLiteral("LCODE"))->index())
                       .toString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("0002"), QStringLiteral("0003"), QStringLiteral("0004")}));

    // A bill whose only line has no type is refused, and the line is gone.
    EXPECT_THROW(enterLines(f, QStringLiteral("B1"), {{QString(), 50}}), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据"));
    // Saving drops a line without a type even if it has an amount, here 50, and only then finds
    // that the bill has no lines.
    EXPECT_EQ(f.qryDetail->recordCount(), 0);
    EXPECT_TRUE(f.DBOperation1->NeedSaveFlag);
    // The refused bill is still open and unsaved, so it is cancelled before enterLines starts the
    // next one.
    f.ActionCancelExecute();
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREFYKZM"), 0);

    // The third entry has no type and is dropped, so three lines are stored and the total is 100 +
    // 250.50 + 49.50 = 400.00. If it stayed, footer, print and posting would all show 407.
    enterLines(f, QStringLiteral("B1"),
               {{QStringLiteral("0002"), 100}, {QStringLiteral("0003"), 250.5}, {QString(), 7}, {QStringLiteral("0004"), 49.5}});
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("FY")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREFYKZD"), 3);
    EXPECT_EQ(f.wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("400.00"));
    f.qryDetail->first();
    EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("STORENAME")).toString(), QStringLiteral("运杂费"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDORName")).toString(), QStringLiteral("现金"));
    Report &report = f.preparePrint(1);
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("400.00"));
    EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), QStringLiteral("肆佰圆整"));

    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // The account's row carries the bill's total, not the amount of a single line; the query has
    // no SUM that could hide a split.
    EXPECT_EQ(scalar("SELECT OUTAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B1'"), 400);
    f.ToolButton2Click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANKBILLFLOW"), 0);
}

// While a bill is typed, its total follows the amounts, and 刷新 (which would
// drop the typing) waits until the bill is saved or cancelled.
TEST_P(CashBillFormsTest, TotalFollowsTypingAndRefreshWaitsForTheBill)
{
    TFormStoreFYKZBILL f;
    // The number and the date look read-only until the bill is edited.
    auto *number = f.findChild<QLineEdit *>(QStringLiteral("wwDBEdit1"));
    auto *date = f.findChild<QDateEdit *>(QStringLiteral("wwDBDateTimePicker1"));
    ASSERT_TRUE(number && date);
    // Runs the events the form has queued, so that the read-only state is checked after pending
    // updates and not before them.
    QApplication::processEvents();
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_TRUE(date->isReadOnly());
    f.ActionNewExecute();
    QApplication::processEvents();
    EXPECT_FALSE(number->isReadOnly());
    EXPECT_FALSE(date->isReadOnly());
    f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("B1"));
    f.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("0002"));
    f.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 120.5);
    // The line is not posted yet, so the footer has to count the value still being typed. The
    // second line shows the same with 120.50 + 9.75 = 130.25.
    EXPECT_EQ(f.wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("120.50"));
    f.qryDetail->post();
    f.ButtonADDClick();
    f.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("0003"));
    f.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 9.75);
    EXPECT_EQ(f.wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("130.25"));
    // Brings this form back to rest, because the loop below uses it again and first expects its
    // refresh button to be enabled.
    f.ActionCancelExecute();

    TFormMOVEBILL transfer;
    TFormStoreDouble2005 income;
    // The refresh button has another name on the transfer form, so each form is paired with its
    // own.
    struct { BillFrame *form; const char *refresh; } kinds[] = {
        {&f, "ToolButton5"}, {&income, "ToolButton5"}, {&transfer, "ToolButtonSX"}};
    for (const auto &k : kinds) {
        QWidget *refresh = k.form->findChild<QWidget *>(QString::fromLatin1(k.refresh));
        ASSERT_NE(refresh, nullptr) << k.refresh;
        EXPECT_TRUE(refresh->isEnabled());
        // A new bill is enough to lock the button, before anything is typed; cancelling has to
        // release it.
        k.form->ActionNewExecute();
        EXPECT_FALSE(refresh->isEnabled()) << k.form->objectName().toStdString();
        k.form->ActionCancelExecute();
        EXPECT_TRUE(refresh->isEnabled());
    }
}

// The two lines add up to 1200.25 + 0.75 = 1201, booked as money in. In words that is 壹仟贰佰零壹圆整,
// where 零 stands for the empty tens place.
TEST_P(CashBillFormsTest, IncomeIsReceivedIntoItsAccount)
{
    TFormStoreDouble2005 f;
    enterLines(f, QStringLiteral("B2"), {{QStringLiteral("0001"), 1200.25}, {QStringLiteral("0002"), 0.75}});
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("QS")));
    f.qryDetail->first();
    // Code 0001 is also an expense type, 管理费用. Getting 利息收入 shows that this form looks its types
    // up among the income types.
    EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("STORENAME")).toString(), QStringLiteral("利息收入"));
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(scalar("SELECT INAMOUNT FROM BANKBILLFLOW WHERE BANKID = 'B2'"), 1201);
    EXPECT_EQ(f.preparePrint(1).variable(QStringLiteral("金额大写")).toString(), QStringLiteral("壹仟贰佰零壹圆整"));
}

TEST_P(CashBillFormsTest, PickersWriteTheCarrierWithItsCarAndTheClientWithItsFlag)
{
    // The factories keep this plain pointer to the fixture's connection, so they must not stay
    // registered after the test; the end of the test takes them out again.
    SqlConnection *c = conn.get();
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmYunShuDW"), [c] { return std::make_unique<FirstRowPick>(c, QString()); });
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmCLIENT_2011"), [c] {
        return std::make_unique<FirstRowPick>(c, QStringLiteral("SELECT * FROM VIEWCLIENT WHERE CLIENTID = 'V1'"));
    });
    TFormYunFeiFKBILL freight;
    freight.ActionNewExecute();
    auto *carrier = qobject_cast<QLineEdit *>(freight.headerControl("wwDBComboDlg1"));
    ASSERT_NE(carrier, nullptr);
    // The pick button is the first action inside the line edit, so triggering it does what a click
    // on it would do.
    carrier->actions().first()->trigger();
    EXPECT_EQ(freight.qryMaster->fieldValue(QStringLiteral("VENDORID")).toString(), QStringLiteral("Y1"));
    // One pick fills two fields: the carrier's id and the car number that SetUp stored in its
    // CarNO.
    EXPECT_EQ(freight.qryMaster->fieldValue(QStringLiteral("BUMENID")).toString(), QStringLiteral("京A123"));
    EXPECT_EQ(carrier->text(), QStringLiteral("顺达物流"));
    freight.ActionCancelExecute();

    // A vendor that acts as a client keeps its flag; a client chosen from
    // the drop-down is a client again.
    TFormStoreFYKZBILL expense;
    expense.ActionNewExecute();
    // Runs the second registered dialog, whose list holds just V1. ClientFlag 1 records that the
    // id belongs to a vendor, and the name must then be the vendor's.
    expense.ClientCustomDlg();
    EXPECT_EQ(expense.qryMaster->fieldValue(QStringLiteral("CLIENTID")).toString(), QStringLiteral("V1"));
    EXPECT_EQ(expense.qryMaster->fieldValue(QStringLiteral("ClientFlag")).toInt(), 1);
    EXPECT_EQ(expense.qryMaster->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("首钢"));
    // Choosing C1 must reset the flag as well as the id, or C1 would be taken for a vendor's id.
    ASSERT_TRUE(expense.wwDBLookupComboClient->choose(QStringLiteral("C1")));
    EXPECT_EQ(expense.qryMaster->fieldValue(QStringLiteral("ClientFlag")).toInt(), 0);
    EXPECT_EQ(expense.qryMaster->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("鑫达钢铁"));
    expense.ActionCancelExecute();
    PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmYunShuDW"));
    PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmCLIENT_2011"));
}

// These bills keep the number drawn when they were made, even when another
// workstation stored a bill under it meanwhile.
TEST_P(CashBillFormsTest, NewBillsKeepTheNumberDrawnAtCreation)
{
    TFormMOVEBILL transfer;
    transfer.ActionNewExecute();
    const QString code = transfer.qryMaster->fieldValue(QStringLiteral("CODE")).toString();
    // Plays the other workstation: the number has been drawn but not saved yet when a row with the
    // same CODE appears.
    conn->exec(QStringLiteral("INSERT INTO STOREMOVEM (BILLID, CODE, YYYYMM) VALUES ('X1', ?, '202603')"), {code});
    transfer.qryMaster->setFieldValue(QStringLiteral("DISCAMT"), 1);
    transfer.ActionPostExecute();
    // The transfer names no accounts, and saving doesn't ask for them. The cleared flag shows that
    // it was stored, so two rows now share the number.
    EXPECT_FALSE(transfer.DBOperation1->NeedSaveFlag);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREMOVEM WHERE CODE = ?"), {code}).toInt(), 2);

    TFormStoreFYKZBILL expense;
    expense.ActionNewExecute();
    const QString expenseCode = expense.qryMaster->fieldValue(QStringLiteral("CODE")).toString();
    conn->exec(QStringLiteral("INSERT INTO STOREFYKZM (BILLID, CODE, YYYYMM) VALUES ('X2', ?, '202603')"), {expenseCode});
    // An expense bill needs at least one line with a type before it can be saved, which is why
    // this half enters one and the transfer doesn't.
    expense.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("0002"));
    expense.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 5);
    expense.qryDetail->post();
    expense.ActionPostExecute();
    EXPECT_FALSE(expense.DBOperation1->NeedSaveFlag);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREFYKZM WHERE CODE = ?"), {expenseCode}).toInt(), 2);
}

TEST_P(CashBillFormsTest, DispatcherOpensEachKindWithItsOneBill)
{
    {
        // The forms of this block are destroyed before the dispatcher runs, so FindOpenForm can't
        // return one of them. Two transfers are stored so that a form showing all bills would fail
        // the check for one record.
        TFormMOVEBILL transfer;
        enterSingle(transfer, {{QStringLiteral("VENDORID"), QStringLiteral("B1")},
                               {QStringLiteral("BUMENID"), QStringLiteral("B2")},
                               {QStringLiteral("DISCAMT"), 10}});
        enterSingle(transfer, {{QStringLiteral("VENDORID"), QStringLiteral("B2")},
                               {QStringLiteral("BUMENID"), QStringLiteral("B1")},
                               {QStringLiteral("DISCAMT"), 20}});
        TFormYunFeiFKBILL freight;
        enterSingle(freight, {{QStringLiteral("VENDORID"), QStringLiteral("Y1")}, {QStringLiteral("DISCAMT"), 5}});
        TFormStoreFYKZBILL expense;
        enterLines(expense, QStringLiteral("B1"), {{QStringLiteral("0002"), 1}, {QStringLiteral("0004"), 2}});
        TFormStoreDouble2005 income;
        enterLines(income, QStringLiteral("B1"), {{QStringLiteral("0001"), 3}});
    }
    // Pairs the type code given to the dispatcher with the master table, the name of the form it
    // should open and the number of lines expected. 0 marks the single-table bills, whose lines
    // are not checked.
    const struct
    {
        int code;
        const char *table;
        const char *form;
        int lines;
    } kinds[] = {{11, "STOREMOVEM", "FormMOVEBILL", 0},
                 {16, "STOREYunFeiFKM", "FormYunFeiFKBILL", 0},
                 {13, "STOREFYKZM", "FormStoreFYKZBILL", 2},
                 {3, "STOREQTSRM", "FormStoreDouble2005", 1}};
    for (const auto &k : kinds) {
        const QString id = conn->scalar(QStringLiteral("SELECT MAX(BILLID) FROM %1").arg(QLatin1String(k.table))).toString();
        OpenBillByType(k.code, id);
        auto *form = qobject_cast<BillFrame *>(FindOpenForm(QLatin1String(k.form)));
        ASSERT_NE(form, nullptr) << k.form;
        EXPECT_EQ(form->qryMaster->recordCount(), 1) << k.form;
        EXPECT_EQ(form->qryMaster->fieldValue(QStringLiteral("BILLID")).toString(), id);
        if (k.lines) {
            EXPECT_EQ(form->qryDetail->recordCount(), k.lines) << k.form;
        }
        // The form stays open after the dispatcher returns, so the test deletes it itself.
        delete form;
    }
}

// Prints each kind with its usual fields filled in. pdf() checks only that a file of some size
// comes out; what the templates show is left for a person to judge.
TEST_P(CashBillFormsTest, PrintsItsOwnTemplates)
{
    TFormMOVEBILL transfer;
    enterSingle(transfer, {{QStringLiteral("VENDORID"), QStringLiteral("B1")},
                           {QStringLiteral("BUMENID"), QStringLiteral("B2")},
                           {QStringLiteral("DISCAMT"), 1234.5},
                           {QStringLiteral("OLDBILLCODE"), QStringLiteral("ZP-0012")}});
    pdf(transfer, QStringLiteral("transfer"));
    TFormYunFeiFKBILL freight;
    enterSingle(freight, {{QStringLiteral("VENDORID"), QStringLiteral("Y1")},
                          {QStringLiteral("BUMENID"), QStringLiteral("京A123")},
                          {QStringLiteral("CLIENTID"), QStringLiteral("P1")},
                          {QStringLiteral("BANKID"), QStringLiteral("B2")},
                          {QStringLiteral("DISCAMT"), 2580.5},
                          {QStringLiteral("SUMAMT"), 19.5}});
    pdf(freight, QStringLiteral("freight-payment"));
    TFormStoreFYKZBILL expense;
    enterLines(expense, QStringLiteral("B1"),
               {{QStringLiteral("0002"), 100}, {QStringLiteral("0003"), 250.5}, {QStringLiteral("0004"), 49.5}});
    pdf(expense, QStringLiteral("expense"));
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    if (!folder.isEmpty()) {
        // Takes one more picture with the bill in edit mode, then cancels so that the form is not
        // left with an open edit.
        expense.ActionEditExecute();
        expense.grab().save(QDir(folder).filePath(QStringLiteral("expense-editing.png")));
        expense.ActionCancelExecute();
    }
    TFormStoreDouble2005 income;
    enterLines(income, QStringLiteral("B2"), {{QStringLiteral("0001"), 1200.25}, {QStringLiteral("0002"), 0.75}});
    pdf(income, QStringLiteral("income"));
}

} // namespace

// TEST_P only defines the test bodies. They run once they are instantiated with parameters, here
// the database engines.
NORVIK_ENGINE_TESTS(CashBillFormsTest);
