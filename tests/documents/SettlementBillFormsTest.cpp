#include "DocumentBooks.h"

#include "core/BillDispatcher.h"
#include "database/BillKinds.h"
#include "core/FormRegistry.h"
#include "core/PickerTyping.h"
#include "core/Pickers.h"
#include "documents/DocumentForms.h"
#include "documents/UFormCGFKBILL.h"
#include "documents/UFormXSFPBILL.h"
#include "documents/UFormXSSKBILL.h"
#include "framework/DBOperation.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Expected amounts are written as text so that they are exact. The text has to be a valid number,
// because the result is dereferenced without a check.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// A pick dialog that confirms the row of its list with the given key.
class KeyPick : public PickDialog
{
public:
    KeyPick(SqlConnection *connection, const QString &sql, QString key) : m_list(connection, sql), m_key(std::move(key))
    {
        m_list.open();
    }
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &) override {}
    bool execPick() override
    {
        // The key must be the first column of the query. It is trimmed because the database may
        // pad it with blanks. On a match the cursor stays on that row for the form to read;
        // without one the pick counts as cancelled.
        for (m_list.first(); !m_list.eof(); m_list.next())
            if (m_list.field(0)->asString().trimmed() == m_key)
                return true;
        return false;
    }

private:
    DataSet m_list;
    QString m_key;
};

// A pick dialog that remembers how it was opened and picks the first row.
class OpeningPick : public KeyPick, public PickTypedStart
{
public:
    OpeningPick(SqlConnection *connection, const QString &sql, QString key) : KeyPick(connection, sql, std::move(key)) {}
    // Receives the text typed before the picker opened. It is recorded but does not filter the
    // list.
    void startWith(const QString &text) override { typed = text; }
    bool execPick() override
    {
        // Counts before picking, so an opening is recorded even if no row matches.
        ++opened;
        return KeyPick::execPick();
    }
    // Static, because the factory builds a new dialog for each opening and the form disposes of
    // it. Tests reset both values before they rely on them.
    static inline int opened = 0;
    static inline QString typed;
};

// Receipts, payments and invoice registrations entered, allocated, saved,
// posted, cancelled and printed through their forms.
class SettlementBillFormsTest : public DocumentBooksTest
{
protected:
    // Sets up the figures the tests calculate with: 500 opening debt and 600, 300 and 500
    // delivered make 1900 owed by client C1. The vendor's 700 under the same key must never enter
    // that sum.
    void SetUp() override
    {
        DocumentBooksTest::SetUp();
        books()
            .bank("B1", "01", "现金")
            .payType("P1", "01", "转帐")
            .goods("G1", "A01", "螺纹钢")
            .store("S1", "01", "一号库")
            .client("C1", "C01", "鑫达钢铁", {{"BEGINAMOUNT", 500}})
            // A vendor acting as client, under the client's key.
            .vendor("C1", "V01", "首钢", {{"HeSuanFlag", 1}});
        openForms();
        // The 100 in stock amply covers the four deliveries of 1 each.
        startBooks(QStringLiteral("G1"), QStringLiteral("S1"), 100, 3000);
        // Deliveries of 600, 300 and 500 (no tax) to the client, and one
        // of 700 to the vendor acting as client.
        int n = 0;
        for (const auto &[party, flag, price, invoice] :
             {std::tuple{"C1", 0, 600, 1}, std::tuple{"C1", 0, 300, 0}, std::tuple{"C1", 0, 500, 1},
              std::tuple{"C1", 1, 700, 1}}) {
            // The running number gives the key, the code and the day, so D1 to D4 also stand in
            // date order. D2 is the one that wants no invoice.
            const QString id = QStringLiteral("D%1").arg(++n);
            conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, ClientFlag, "
                                      "YaoPiaoFlag) VALUES (?, ?, ?, '202603', ?, ?, ?)"),
                       {id, QStringLiteral("XK-%1").arg(n), QDate(2026, 3, n), QLatin1String(party), flag, invoice});
            // A quantity of 1 and a tax rate of 0 make the bill amount equal to the price, which
            // keeps the sums below easy to follow.
            conn->exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, GOODSID, STOREID, QUANTITY, PRICETYPE, "
                                      "UNITPRICE, TAXRATE) VALUES (?, ?, 'G1', 'S1', 1, 1, ?, 0)"),
                       {id + QStringLiteral("-1"), id, price});
            const QVariantMap r = call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), id},
                                                                       {QStringLiteral("@TABLENAME"), QStringLiteral("STOREXSCKM")}});
            // The delivery has to be posted or it would not be open for settlement. A failed
            // ASSERT in SetUp keeps the test body from running.
            ASSERT_EQ(r.value(QStringLiteral("@flagreturn00")).toInt(), 2);
        }
        SqlConnection *c = dm->cntRemote;
        // Replaces the client dialog with one that always confirms C1. The query is limited to
        // flag 0, so the vendor acting as client is not offered.
        PickDialogs::registerDialog(QStringLiteral("TDlgFrmCLIENT_2011"), [c] {
            return std::make_unique<KeyPick>(c, QStringLiteral("SELECT CLIENTID, CLIENTFlag FROM VIEWCLIENT WHERE CLIENTFlag = 0"),
                                             QStringLiteral("C1"));
        });
    }

    void TearDown() override
    {
        // Removed before the base class tears down, since the registered factory holds a pointer
        // to the connection.
        PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmCLIENT_2011"));
        DocumentBooksTest::TearDown();
    }

    Decimal money(const char *sql, const QVariantList &values = {})
    {
        // Rounded to ledger precision before comparing, so digits beyond it do not decide a test.
        return Money::roundLedger(Decimal::fromVariant(conn->scalar(QString::fromUtf8(sql), values)));
    }
    Decimal open(const char *bill)
    {
        // What is still to be paid on a delivery: its amount less what posted receipts have
        // settled.
        return money("SELECT SUMAMT - DISCAMT FROM STOREXSCKM WHERE BILLID = ?", {QLatin1String(bill)});
    }
    // Opening amount plus the ledger movements. COALESCE is needed because SUM over no rows gives
    // NULL. Before a receipt is posted this is 500 + 1400 = 1900.
    Decimal clientBalance()
    {
        return money("SELECT BEGINAMOUNT FROM CLIENT WHERE CLIENTID = 'C1'")
               + money("SELECT COALESCE(SUM(INAMOUNT - OUTAMOUNT), 0) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1' "
                       "AND ClientFlag = 0");
    }
    static QStringList column(DataSet *d, const char *field)
    {
        QStringList values;
        // Reads from the first row and leaves the cursor past the last one, so callers have to
        // move it before they touch a line.
        for (d->first(); !d->eof(); d->next())
            values << d->fieldByName(QLatin1String(field))->asDecimal().toString();
        return values;
    }

    void shoot(BillFrame &f, const QString &name)
    {
        Report &report = f.preparePrint(1);
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        // Without the environment variable the PDF goes to the temporary folder, so printing is
        // tested in any case. The picture further down is made just when a folder is given.
        const QString path = QDir(folder.isEmpty() ? m_dir.path() : folder).filePath(name + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(report.printToPdf(path, &error)) << error.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 1000);
        if (!folder.isEmpty()) {
            f.resize(1150, 560);
            f.show();
            f.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }

    // The folder and the PDFs in it are deleted together with the fixture.
    QTemporaryDir m_dir;
};

// Receipt with part of the debt waived: the allocation covers money and waiver together, the bank
// sees the money alone, and un-posting restores the opening figures.
TEST_P(SettlementBillFormsTest, AutomaticReceiptWithWaiverPostsAndCancelRestores)
{
    TFormXSSKBILL f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("销售收款"));
    EXPECT_EQ(f.ButtonSelectMB->text(), QStringLiteral("自动收款"));
    f.ActionNewExecute();
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("SK")));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("BILLTYPE")).toInt(), 4);
    f.wwDBComboDlgVENDOR_CLIENTCustomDlg();
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDOR_CLIENT_NAME")).toString(), QStringLiteral("鑫达钢铁"));
    // The opening receivable first, then the client's own deliveries by
    // date: not the 700 of the vendor under the same key.
    EXPECT_EQ(column(f.qryDetail, "REBILL_WS_AMT"), (QStringList{"500", "600", "300", "500"}));
    // column() left the cursor at the end, so it is moved back to look at the opening line.
    f.qryDetail->first();
    EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("REBILLCODE")).toString(), QStringLiteral("期初应收款"));
    // The opening debt is not a delivery. It is told apart by a negative type of its own.
    EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("REBILLTYPE")).toInt(), -3);

    // 1700 received and 50 waived: 500, 600, 300 and 350 of the last.
    f.qryMaster->setFieldValue(QStringLiteral("AMT"), 1700);
    f.qryMaster->setFieldValue(QStringLiteral("MianAMT"), 50);
    f.qryMaster->setFieldValue(QStringLiteral("PAYTYPEID"), QStringLiteral("P1"));
    f.qryMaster->setFieldValue(QStringLiteral("bankid"), QStringLiteral("B1"));
    f.ButtonSelectMBClick();
    // 1700 + 50 = 1750 to spread from the top: 500, 600 and 300 use up 1400, and the remaining 350
    // goes to the last bill of 500.
    EXPECT_EQ(column(f.qryDetail, "AMT"), (QStringList{"500", "600", "300", "350"}));
    // WFPAMT is what is left to allocate: 1700 + 50 − 1750 = 0.
    EXPECT_EQ(f.qryMaster->fieldByName(QStringLiteral("WFPAMT"))->asDecimal(), dec("0"));
    EXPECT_EQ(f.wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("1,750.00"));

    // One cent too much on a line refuses the save with the waiver counted.
    f.qryDetail->last();
    f.qryDetail->edit();
    f.qryDetail->setFieldValue(QStringLiteral("AMT"), 350.01);
    f.qryDetail->post();
    // 1750 − 1750.01 = −0.01. The remainder follows a change to a line at once, before any save.
    EXPECT_EQ(f.qryMaster->fieldByName(QStringLiteral("WFPAMT"))->asDecimal(), dec("-0.01"));
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("收款金额和收款明细项总金额不相等。"));
    f.qryDetail->edit();
    f.qryDetail->setFieldValue(QStringLiteral("AMT"), 350);
    f.qryDetail->post();
    f.ActionPostExecute();
    ASSERT_FALSE(f.DBOperation1->NeedSaveFlag);

    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(open("D1"), dec("0"));
    EXPECT_EQ(open("D2"), dec("0"));
    // 500 − 350 = 150 stays open on the last delivery.
    EXPECT_EQ(open("D3"), dec("150"));
    // The part settled against the opening debt is kept on the client record, as there is no
    // delivery to carry it.
    EXPECT_EQ(money("SELECT SURAMT FROM CLIENT WHERE CLIENTID = 'C1'"), dec("500"));
    // 500 + 1400 owed − 1750 settled = 150, what D3 still has open.
    EXPECT_EQ(clientBalance(), dec("150"));
    // The waived 50 lowers the debt but never reaches the bank.
    EXPECT_EQ(money("SELECT SUM(INAMOUNT) FROM BANKBILLFLOW WHERE BANKID = 'B1'"), dec("1700"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("已记帐"));
    EXPECT_EQ(f.preparePrint(1).variable(QStringLiteral("金额大写")).toString(), QStringLiteral("壹仟柒佰圆整"));
    EXPECT_EQ(f.preparePrint(1).variable(QStringLiteral("金额合计")).toString(), QStringLiteral("1700"));
    shoot(f, QStringLiteral("STOREXSSKM"));

    f.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    for (const auto &[bill, left] : {std::pair{"D1", "600"}, std::pair{"D2", "300"}, std::pair{"D3", "500"}})
        EXPECT_EQ(open(bill), dec(left)) << bill;
    EXPECT_EQ(money("SELECT SURAMT FROM CLIENT WHERE CLIENTID = 'C1'"), dec("0"));
    // Back to 500 + 1400, so neither the payment nor the waiver leaves anything behind in the
    // ledger.
    EXPECT_EQ(clientBalance(), dec("1900"));
}

// An advance may be saved without bills to settle, while a plain receipt may not. Both halves run
// on the same form, one after the other.
TEST_P(SettlementBillFormsTest, AdvanceReceiptSavesWithoutLinesAndPosts)
{
    TFormXSSKBILL f;
    f.ActionNewExecute();
    // The kind is set before the partner is picked, so that picking does not list the client's
    // bills.
    f.qryMaster->setFieldValue(QStringLiteral("SFKTYPE"), 5);
    f.wwDBComboDlgVENDOR_CLIENTCustomDlg();
    // An advance lists no bills and the allocation leaves it alone.
    f.ButtonSelectMBClick();
    f.qryMaster->setFieldValue(QStringLiteral("AMT"), 800);
    f.qryMaster->setFieldValue(QStringLiteral("PAYTYPEID"), QStringLiteral("P1"));
    f.qryMaster->setFieldValue(QStringLiteral("bankid"), QStringLiteral("B1"));
    f.ActionPostExecute();
    ASSERT_FALSE(f.DBOperation1->NeedSaveFlag) << dialogs.last().text.toStdString();
    // The empty line shown in the grid must not be written to the table.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREXSSKD")).toInt(), 0);
    // With no bill to settle, the whole 800 remains unallocated.
    EXPECT_EQ(money("SELECT WFPAMT FROM STOREXSSKM"), dec("800"));
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 1900 − 800 = 1100: the advance lowers the balance although no delivery was settled.
    EXPECT_EQ(clientBalance(), dec("1100"));

    // A plain receipt without lines is still refused.
    f.ActionNewExecute();
    // A key that matches no client finds no open bills, which leaves the plain receipt without
    // lines.
    f.qryMaster->setFieldValue(QStringLiteral("VENDOR_CLIENT_ID"), QStringLiteral("NOBODY"));
    f.qryMaster->setFieldValue(QStringLiteral("PAYTYPEID"), QStringLiteral("P1"));
    f.qryMaster->setFieldValue(QStringLiteral("bankid"), QStringLiteral("B1"));
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据"));
    f.ActionCancelExecute();
}

// Registers one invoice over two deliveries. The missing fields are checked one after the other,
// so the test fills them in step by step.
TEST_P(SettlementBillFormsTest, InvoiceRegistrationMarksItsBills)
{
    TFormXSFPBILL f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("销售发票登记"));
    EXPECT_EQ(f.ButtonSelectMB->text(), QStringLiteral("自动开票"));
    f.ActionNewExecute();
    f.qryMaster->setFieldValue(QStringLiteral("VENDOR_CLIENT_ID"), QStringLiteral("C1"));
    // Only the client's deliveries that want an invoice.
    EXPECT_EQ(column(f.qryDetail, "REBILLSUMAMT"), (QStringList{"600", "500"}));
    f.qryMaster->setFieldValue(QStringLiteral("AMT"), 700);
    f.ButtonSelectMBClick();
    // 700 covers the first delivery in full and leaves 100 for the second.
    EXPECT_EQ(column(f.qryDetail, "AMT"), (QStringList{"600", "100"}));
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("发票日期不能为空。"));
    // The user is taken to the field to fill in (or the editor inside it).
    const auto focusedIn = [&f](const char *name) {
        // The focus may sit on an inner editor, so the search climbs from the focused widget
        // through its parents until the name matches or the top is reached.
        QWidget *w = f.focusWidget();
        while (w && w->objectName() != QLatin1String(name))
            w = w->parentWidget();
        return w != nullptr;
    };
    EXPECT_TRUE(focusedIn("wwDBDateTimePickerINVOICE"));
    f.qryMaster->setFieldValue(QStringLiteral("INVOICEDATE"), QDate(2026, 3, 5));
    // Blanks alone are treated as an empty invoice number.
    f.qryMaster->setFieldValue(QStringLiteral("INVOICECODE"), QStringLiteral("  "));
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("发票号不能为空。"));
    EXPECT_TRUE(focusedIn("wwDBEditINVOICECODE"));
    f.qryMaster->setFieldValue(QStringLiteral("INVOICECODE"), QStringLiteral("No.0012345"));
    f.qryMaster->setFieldValue(QStringLiteral("INVOICEFLAG"), 3);
    f.ActionPostExecute();
    ASSERT_FALSE(f.DBOperation1->NeedSaveFlag) << dialogs.last().text.toStdString();
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("INVOICENAME")).toString(), QStringLiteral("增值税发票"));
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // The invoiced amounts are recorded on the deliveries themselves: 600 of 600 on D1, which also
    // gets status 1, and 100 of 500 on D3.
    EXPECT_EQ(money("SELECT FaPiaoAMT FROM STOREXSCKM WHERE BILLID = 'D1'"), dec("600"));
    EXPECT_EQ(money("SELECT FaPiaoAMT FROM STOREXSCKM WHERE BILLID = 'D3'"), dec("100"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT STATUS FROM STOREXSCKM WHERE BILLID = 'D1'")).toInt(), 1);
    shoot(f, QStringLiteral("STOREXSFPM"));
}

// Switches one unsaved bill between kinds and checks that the lines and the account fields follow
// each time, up to which fields the save insists on.
TEST_P(SettlementBillFormsTest, KindChangeRefillsTheLinesAndAnOffsetNeedsNoAccount)
{
    TFormXSSKBILL f;
    f.ActionNewExecute();
    f.wwDBComboDlgVENDOR_CLIENTCustomDlg();
    EXPECT_EQ(f.qryDetail->recordCount(), 4);
    // An advance settles no bill: the list goes, only the empty line stays.
    f.qryMaster->setFieldValue(QStringLiteral("SFKTYPE"), 5);
    EXPECT_EQ(f.qryDetail->recordCount(), 1);
    EXPECT_TRUE(f.qryDetail->fieldByName(QStringLiteral("REBILLID"))->asString().isEmpty());
    // An offset lists the bills again and moves no money.
    f.qryMaster->setFieldValue(QStringLiteral("SFKTYPE"), 6);
    EXPECT_EQ(f.qryDetail->recordCount(), 4);
    // The form is not shown in this test, so isHidden is asked, which reports the field's own
    // setting.
    EXPECT_TRUE(f.wwDBLookupComboBANK->isHidden());
    EXPECT_TRUE(f.wwDBLookupComboPAYTYPE->isHidden());
    f.ButtonSelectMBClick();
    // Amount 0: everything open is taken, 500 + 600 + 300 + 500.
    EXPECT_EQ(f.qryMaster->fieldByName(QStringLiteral("AMT"))->asDecimal(), dec("1900"));
    // Neither bank nor payment method was ever filled in, and the offset must save all the same.
    f.ActionPostExecute();
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag) << dialogs.last().text.toStdString();
    // Back to a plain receipt: the method is asked for again.
    f.ActionEditExecute();
    f.qryMaster->setFieldValue(QStringLiteral("SFKTYPE"), 4);
    EXPECT_FALSE(f.wwDBLookupComboBANK->isHidden());
    // Both fields are still empty, which the plain receipt does not accept. The payment method is
    // reported.
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("收款方式不能为空。"));
    f.ActionCancelExecute();
}

// The mirror case to the receipts: client and vendor share the key C1, and paying the vendor must
// not touch the client's deliveries.
TEST_P(SettlementBillFormsTest, PaymentSettlesTheVendorsReceiptOnly)
{
    // The vendor C1 (the client C1 is someone else) with one receipt of 400.
    conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, VendorFlag) "
                              "VALUES ('R1', 'RK-1', ?, '202603', 'C1', 0)"),
               {QDate(2026, 3, 4)});
    conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, QUANTITY, PRICETYPE, UNITPRICE, "
                              "TAXRATE) VALUES ('R1-1', 'R1', 'G1', 'S1', 1, 1, 400, 0)"));
    // The receipt must be posted before the partner is picked, because picking is what lists the
    // open bills.
    call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("R1")},
                                         {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}});
    SqlConnection *c = dm->cntRemote;
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmVENDOR_2011"), [c] {
        return std::make_unique<KeyPick>(c, QStringLiteral("SELECT VENDORID, VendorFlag FROM VIEWVENDOR"), QStringLiteral("C1"));
    });
    TFormCGFKBILL f;
    f.ActionNewExecute();
    f.wwDBComboDlgVENDOR_CLIENTCustomDlg();
    PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmVENDOR_2011"));
    // The name proves that C1 was looked up among the vendors, as the client with that key is
    // called 鑫达钢铁.
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDOR_CLIENT_NAME")).toString(), QStringLiteral("首钢"));
    EXPECT_EQ(column(f.qryDetail, "REBILLSUMAMT"), (QStringList{"400"}));
    f.qryMaster->setFieldValue(QStringLiteral("PAYTYPEID"), QStringLiteral("P1"));
    f.qryMaster->setFieldValue(QStringLiteral("bankid"), QStringLiteral("B1"));
    // No amount was entered, so the button takes everything that is open, here 400.
    f.ButtonSelectMBClick();
    f.ActionPostExecute();
    ASSERT_FALSE(f.DBOperation1->NeedSaveFlag) << dialogs.last().text.toStdString();
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(money("SELECT DISCAMT FROM STORECGRKM WHERE BILLID = 'R1'"), dec("400"));
    EXPECT_EQ(money("SELECT SUM(OUTAMOUNT) FROM BANKBILLFLOW WHERE BANKID = 'B1'"), dec("400"));
    // The client's first delivery still has its full 600 open.
    EXPECT_EQ(open("D1"), dec("600"));
}

// Codes 4 and 8 lead to a form, whereas 21 and 22 yield no opening at all. The test also prints a
// payment form that holds no bill.
TEST_P(SettlementBillFormsTest, DispatcherOpensReceiptsAndPaymentsButNotInvoices)
{
    EXPECT_EQ(BillKinds::byCode(4)->form, QStringLiteral("FormXSSKBILL"));
    EXPECT_EQ(BillKinds::byCode(8)->form, QStringLiteral("FormCGFKBILL"));
    EXPECT_FALSE(BillOpeningFor(21, QStringLiteral("1")).has_value());
    EXPECT_FALSE(BillOpeningFor(22, QStringLiteral("1")).has_value());
    TFormCGFKBILL payment;
    EXPECT_EQ(payment.ButtonSelectMB->text(), QStringLiteral("自动付款"));
    payment.ActionNewExecute();
    // A new payment starts with kind 1 without the user choosing it.
    EXPECT_EQ(payment.qryMaster->fieldValue(QStringLiteral("SFKTYPE")).toInt(), 1);
    payment.ActionCancelExecute();
    shoot(payment, QStringLiteral("STORECGFKM"));
}

// Opens the partner picker by mouse, by F4 and by typing. The counter in OpeningPick tells whether
// each way led to exactly one opening.
TEST_P(SettlementBillFormsTest, PartnerBoxShowsItsButtonAndPicksOnDoubleClickF4AndTyping)
{
    SqlConnection *c = dm->cntRemote;
    // Takes the place of the dialog registered in SetUp under the same name, and TearDown removes
    // it.
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmCLIENT_2011"), [c] {
        return std::make_unique<OpeningPick>(c, QStringLiteral("SELECT CLIENTID, CLIENTFlag FROM VIEWCLIENT WHERE CLIENTFlag = 0"),
                                             QStringLiteral("C1"));
    });
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmVENDOR_2011"), [c] {
        return std::make_unique<OpeningPick>(c, QStringLiteral("SELECT VENDORID, VendorFlag FROM VIEWVENDOR"),
                                             QStringLiteral("C1"));
    });
    const auto partnerBox = [](QWidget &form) {
        auto *box = form.findChild<QLineEdit *>(QStringLiteral("wwDBComboDlgVENDOR_CLIENT"));
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // callers therefore check the pointer again before using it.
        EXPECT_TRUE(box);
        return box;
    };
    {
        TFormXSSKBILL f;
        f.show();
        QLineEdit *box = partnerBox(f);
        ASSERT_TRUE(box);
        // The button is drawn: an icon, not only a caption no style shows.
        ASSERT_EQ(box->actions().size(), 1);
        EXPECT_FALSE(box->actions().first()->icon().isNull());
        f.ActionNewExecute();
        OpeningPick::opened = 0;
        QTest::mouseDClick(box, Qt::LeftButton);
        EXPECT_EQ(OpeningPick::opened, 1);
        EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDOR_CLIENT_NAME")).toString(), QStringLiteral("鑫达钢铁"));
        QTest::keyClick(box, Qt::Key_F4);
        EXPECT_EQ(OpeningPick::opened, 2);
        // Typing opens the picker with what was typed.
        OpeningPick::typed.clear();
        // The character is sent as a key event with text and no key code, since it has no key
        // constant of its own. sendEvent delivers it at once, so the event can live on the stack.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("鑫"));
        QApplication::sendEvent(box, &typed);
        EXPECT_EQ(OpeningPick::opened, 3);
        EXPECT_EQ(OpeningPick::typed, QStringLiteral("鑫"));
        // Only the next run starts with it.
        OpeningPick::typed.clear();
        // The stored text was cleared first, so anything found afterwards would be left over from
        // the typing before.
        QTest::keyClick(box, Qt::Key_F4);
        EXPECT_EQ(OpeningPick::typed, QString());
        f.ActionCancelExecute();
        // Browsing: nothing to pick into.
        QTest::mouseDClick(box, Qt::LeftButton);
        // Still 4, the three openings before and the F4 above: the double-click added none, and
        // the data set was not put into insert mode.
        EXPECT_EQ(OpeningPick::opened, 4);
        EXPECT_NE(f.qryMaster->state(), DataSetState::Insert);
    }
    {
        TFormCGFKBILL f;
        f.show();
        QLineEdit *box = partnerBox(f);
        ASSERT_TRUE(box);
        f.ActionNewExecute();
        // The counter is shared with the block above and has to start again at 0.
        OpeningPick::opened = 0;
        QTest::mouseDClick(box, Qt::LeftButton);
        EXPECT_EQ(OpeningPick::opened, 1);
        EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDOR_CLIENT_ID")).toString().trimmed(), QStringLiteral("C1"));
        f.ActionCancelExecute();
    }
    // The vendor dialog was registered by this test alone and TearDown does not know it, so it is
    // removed here.
    PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmVENDOR_2011"));
}

// Supplies the engine parameter for the suite. It stands inside the unnamed namespace because the
// fixture class is declared there.
NORVIK_ENGINE_TESTS(SettlementBillFormsTest);

} // namespace
