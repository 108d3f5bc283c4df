/*
 * Enters sales and purchase returns through their forms and checks stock, partner ledgers, printed
 * totals and the refusal of incomplete lines. The fixture opens the books with 10 t each of two
 * items, so expected stock is counted from 20 t. enterBill fills a bill but does not save it; the
 * tests then save, post, un-post and print it step by step. Un-posting is checked by comparing a
 * text dump of the ledger tables taken before posting with one taken afterwards. Both return kinds
 * share the ReturnBillForm interface, which lets some tests loop over them.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/syspublic.h"
#include "documents/DocumentForms.h"
#include "documents/UFormCGTHBILL.h"
#include "documents/UFormXSTHBILL.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

// A pick dialog that confirms the first row of its query.
class FirstRowPick : public PickDialog
{
public:
    // The query is opened here, so the list already has its rows when the form asks for it or runs
    // the pick.
    FirstRowPick(SqlConnection *connection, const QString &sql) : m_list(connection, sql) { m_list.open(); }
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &) override {}
    bool execPick() override
    {
        // Confirms even if the query gave no rows, so the SQL passed in has to return at least
        // one.
        m_list.first();
        return true;
    }

private:
    DataSet m_list;
};

// Holds the books and helpers for both return kinds. The form under test is a member, so that
// TearDown controls when it is destroyed.
class ReturnBillTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        books()
            .goods("G1", "A01", "螺纹钢",
                   {{"SPECNAME", QStringLiteral("Φ12")}, {"RATE", QVariant::fromValue(0.888_d)}, {"DMINSPRICE", 5000},
                    {"STOREID", QStringLiteral("S1")}, {"INF_COSTINGTYPEID", 1}})
            .goods("G2", "A02", "圆钢",
                   {{"SPECNAME", QStringLiteral("Φ20")}, {"RATE", QVariant::fromValue(2.47_d)},
                    {"STOREID", QStringLiteral("S1")}, {"INF_COSTINGTYPEID", 1}})
            .store("S1", "01", "一号库")
            .client("C1", "C01", "鑫达钢铁")
            .vendor("V1", "V01", "华北钢厂")
            .bank("B1", "B01", "现金");
        // The two rates differ on purpose, so a test can tell which of them a form took: 17 on the
        // sales return, 13 on the purchase return.
        exec("UPDATE ACCINFO SET CG_TAXRATE = 13, XS_TAXRATE = 17");
        // Together with G1's DMINSPRICE of 5000, this option prepares the sales return at 4000,
        // which must still post without a question.
        exec("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'XSPriceXZ'");
        // 10 t of each item in S1 at 3000 a tonne.
        conn->exec(QStringLiteral("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', ?, '202603')"),
                   {QDate(2026, 3, 1)});
        // ITEMNO is built from the bill and the item, giving O1-G1 and O1-G2, so the two lines get
        // different keys.
        for (const char *goods : {"G1", "G2"})
            conn->exec(QStringLiteral("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                      "PRICETYPE, UNITPRICE) VALUES (?, 'O1', ?, 'S1', 100, 10, 1, 3000)"),
                       {QStringLiteral("O1-") + QLatin1String(goods), QString::fromLatin1(goods)});
        // The opening stock bill is tallied before SM_Data_START runs, so its 20 t are in place
        // when the books start in March 2026.
        call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("O1")},
                                             {QStringLiteral("@TABLENAME"), QStringLiteral("STORECSHM")}});
        call(QStringLiteral("SM_Data_START"), {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                                               {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}});
        connectDataModule();
    }

    void TearDown() override
    {
        // The form is destroyed before the base fixture takes down the books that its data sets
        // work on.
        form.reset();
        StartedBooksTest::TearDown();
    }

    // A new return with lines (goods, store, tonnes, price per tonne).
    void enterBill(ReturnBillForm *f, const char *partnerField, const char *partner,
                   const QList<std::tuple<const char *, const char *, double, double>> &lines)
    {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QLatin1String(partnerField), QLatin1String(partner));
        // A new bill already has its first line, so ButtonADDClick is called from the second line
        // on. Otherwise an extra empty line would stay in the bill.
        bool first = true;
        for (const auto &[goods, store, tonnes, price] : lines) {
            if (!first)
                f->ButtonADDClick();
            first = false;
            DataSet *d = f->qryDetail;
            d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(goods));
            d->setFieldValue(QStringLiteral("STOREID"), QString::fromLatin1(store));
            d->setFieldValue(QStringLiteral("QUANTITY"), tonnes);
            d->setFieldValue(QStringLiteral("UNITPRICE"), price);
            // After the loop the cursor stands on the line entered last. Tests that look at the
            // first line must call first() themselves.
            d->post();
        }
    }

    Decimal number(const char *sql, const QVariantList &values = {})
    {
        return Decimal::fromVariant(conn->scalar(QString::fromUtf8(sql), values));
    }
    int count(const QString &sql) { return conn->scalar(sql).toInt(); }
    // Sums the month over both items and the whole store, so it starts at 20. A shortage of one
    // item can hide behind the stock of the other.
    Decimal stock() { return number("SELECT SUM(EQTY) FROM GOODSINIT WHERE YYYYMM = '202603'"); }

    // The rows posting writes, as text, to compare before and after.
    std::string ledgers(const QString &lines)
    {
        QStringList out;
        // The bill's own line table is passed in and dumped too, so values that posting leaves in
        // the lines are also covered by the comparison.
        for (const QString &t : {QStringLiteral("DETAILBILLFLOW"), QStringLiteral("GOODSINIT"), QStringLiteral("CLIENTBILLFLOW"),
                                 QStringLiteral("VENDORBILLFLOW"), QStringLiteral("BANKBILLFLOW"), lines}) {
            QSqlQuery q = conn->exec(QStringLiteral("SELECT * FROM %1").arg(t));
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
                rows << values.join(QLatin1Char('|'));
            }
            // The SELECT has no ORDER BY, so rows may come back in another order after un-posting.
            // Sorting keeps that from counting as a change.
            rows.sort();
            out << t + QLatin1Char(':') + rows.join(QLatin1Char('\n'));
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }

    // Prints the bill to a PDF; the report as loaded.
    Report &printed(ReturnBillForm *f, const QString &pdf)
    {
        Report &report = f->preparePrint(1);
        QString error;
        EXPECT_TRUE(report.printToPdf(pdf, &error)) << error.toStdString();
        // A size above 1000 bytes catches a file that was created but left practically empty.
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
        return report;
    }

    // Held by the common base type, so one member serves sales and purchase returns. Assigning a
    // new form destroys the previous one.
    std::unique_ptr<ReturnBillForm> form;
};

// Expected amounts: 1 t at 4000 plus 2 t at 3000 make 10000 net, and 17 % tax brings that to
// 11700.
TEST_P(ReturnBillTest, SalesReturnRaisesStockLowersTheReceivableAndPrints)
{
    form = std::make_unique<TFormXSTHBILL>();
    ReturnBillForm *f = form.get();
    EXPECT_EQ(f->Label3->text(), QStringLiteral("销售退货"));
    enterBill(f, "CLIENTID", "C1", {{"G1", "S1", 1.0, 4000}, {"G2", "S1", 2.0, 3000}});
    DataSet *m = f->qryMaster;
    DataSet *d = f->qryDetail;
    const QString billId = m->fieldValue(QStringLiteral("BILLID")).toString();
    EXPECT_TRUE(m->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("XT")));
    EXPECT_EQ(m->fieldValue(QStringLiteral("ClientFlag")).toInt(), 0);
    EXPECT_EQ(m->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("鑫达钢铁"));
    // enterBill left the cursor on the G2 line, while the following checks are about G1.
    d->first();
    // The sales rate, not the purchase rate of deliveries.
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), 17);
    // enterBill sets no discount, so 100 is the default and leaves the amount whole: 1 × 4000 =
    // 4000 net, and 4000 × 1.17 = 4680 with tax.
    EXPECT_EQ(d->fieldByName(QStringLiteral("DISC"))->asDecimal(), 100);
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 4000);
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXAMT"))->asDecimal(), 4680);

    // The refund fields show while 退还现款 is ticked and keep their values.
    auto *bank = f->findChild<DBLookupCombo *>(QStringLiteral("wwDBLookupBank"));
    // isHidden is used because the form itself is never shown here. isVisible would be false for
    // its children in either case.
    EXPECT_TRUE(bank->isHidden());
    m->setFieldValue(QStringLiteral("SFLAG"), 1);
    m->setFieldValue(QStringLiteral("BANKID"), QStringLiteral("B1"));
    EXPECT_FALSE(bank->isHidden());
    m->setFieldValue(QStringLiteral("SFLAG"), 0);
    EXPECT_TRUE(bank->isHidden());
    // Clearing the tick hides the field but does not empty it.
    EXPECT_EQ(m->fieldValue(QStringLiteral("BANKID")).toString(), QStringLiteral("B1"));

    // Under the item's minimum sales price, yet it saves and posts unasked.
    f->ActionPostExecute();
    EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
    // Puts the cursor on this bill after saving, since the steps below work on the current master
    // row.
    ASSERT_TRUE(m->locate(QStringLiteral("BILLID"), billId));
    const std::string before = ledgers(QStringLiteral("STOREXSTHD"));
    const int asked = dialogs.count();
    f->ActionAccountExecute();
    // Exactly one more dialog, the success message, proves that no price question came up on the
    // way.
    EXPECT_EQ(dialogs.count(), asked + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 20 t at the start plus the 1 t and 2 t returned.
    EXPECT_EQ(stock(), 23);
    // 4680 + 7020 off what the client owes, booked to the plain client.
    EXPECT_EQ(number("SELECT SUM(OUTAMOUNT - INAMOUNT) FROM CLIENTBILLFLOW WHERE CLIENTID = 'C1' AND ClientFlag = 0"), 11700);
    EXPECT_EQ(number("SELECT SUMAMT FROM STOREXSTHM WHERE BILLID = ?", {billId}), 11700);

    f->ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(ledgers(QStringLiteral("STOREXSTHD")), before);
    // Posted once more, so the bill that is printed and then opened through the dispatcher is in
    // its posted state.
    f->ActionAccountExecute();

    QTemporaryDir dir;
    Report &report = printed(f, dir.filePath(QStringLiteral("xsth.pdf")));
    EXPECT_EQ(QFileInfo(report.fileName()).fileName(), QStringLiteral("STOREXSTHM.apt"));
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("10,000.00"));
    EXPECT_EQ(report.variable(QStringLiteral("价税合计大写")).toString(), MoneyToChinese(11700));
    EXPECT_EQ(report.variable(QStringLiteral("重量合计")).toString(), QStringLiteral("3.000"));
    // An invalid QVariant means that the report has no such variable, as opposed to one that is
    // empty.
    EXPECT_FALSE(report.variable(QStringLiteral("货款总计")).isValid());

    // The dispatcher opens the one bill in its form.
    registerDocumentForms();
    // The forms must be registered first, since the dispatcher is expected to open the bill in a
    // registered form that FindOpenForm can then return.
    OpenBillByType(12, billId);
    auto *opened = qobject_cast<TFormXSTHBILL *>(FindOpenForm(QStringLiteral("FormXSTHBILL")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->qryMaster->recordCount(), 1);
    EXPECT_EQ(opened->qryDetail->recordCount(), 2);
    // This form is not the one held by the fixture, so the test deletes it itself, and does so
    // before the registrations are removed.
    delete opened;
    unregisterDocumentForms();
}

// Covers a return larger than the stock of one item. The user may refuse or accept it, and
// posting, totals and un-posting are checked after the acceptance.
TEST_P(ReturnBillTest, PurchaseReturnAsksWhenShortLowersStockAndThePayable)
{
    form = std::make_unique<TFormCGTHBILL>();
    ReturnBillForm *f = form.get();
    EXPECT_EQ(f->Label3->text(), QStringLiteral("采购退货"));
    enterBill(f, "VENDORID", "V1", {{"G1", "S1", 12.0, 3000}, {"G2", "S1", 2.0, 3100}});
    DataSet *m = f->qryMaster;
    const QString billId = m->fieldValue(QStringLiteral("BILLID")).toString();
    EXPECT_TRUE(m->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("CT")));
    EXPECT_EQ(m->fieldValue(QStringLiteral("VendorFlag")).toInt(), 0);
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), 13);
    f->ActionPostExecute();
    ASSERT_TRUE(m->locate(QStringLiteral("BILLID"), billId));

    // 12 t of G1 out of 10: asked once for that line; No leaves it unposted.
    dialogs.answer({DialogButton::No});
    const int asked = dialogs.count();
    EXPECT_THROW(f->ActionAccountExecute(), SilentAbort);
    // Two lines but one question: G2 returns 2 t of its 10 t and is not short.
    EXPECT_EQ(dialogs.count(), asked + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:螺纹钢不够出库的！是否继续记帐?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STORECGTHM WHERE FLAGPOST = 1")), 0);

    dialogs.answer({DialogButton::Yes});
    // Taken after the refused attempt and right before the accepted one, so it shows the state
    // that un-posting has to bring back.
    const std::string before = ledgers(QStringLiteral("STORECGTHD"));
    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 20 − 12 − 2 = 6. G1 alone falls to −2, which is what the Yes allowed.
    EXPECT_EQ(stock(), 6);
    // 36000 + 6200 at 13 %: 47686 off what is owed to the vendor; the
    // goods leave at what they cost to buy.
    EXPECT_EQ(number("SELECT SUM(OUTAMOUNT - INAMOUNT) FROM VENDORBILLFLOW WHERE VENDORID = 'V1' AND VendorFlag = 0"), 47686);
    // Net of tax: 12 × 3000 + 2 × 3100 = 42200. At the opening price of 3000 the sum would be
    // 42000, so the check shows that the bill's own price is booked.
    EXPECT_EQ(number("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLTYPE = 7"), 42200);
    f->ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(ledgers(QStringLiteral("STORECGTHD")), before);

    QTemporaryDir dir;
    Report &report = printed(f, dir.filePath(QStringLiteral("cgth.pdf")));
    EXPECT_EQ(QFileInfo(report.fileName()).fileName(), QStringLiteral("STORECGTHM.apt"));
    EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), MoneyToChinese(42200));
    // The tax alone: 42200 × 0.13 = 5486.
    EXPECT_EQ(report.variable(QStringLiteral("税金合计")).toString(), QStringLiteral("5,486.00"));
}

// Checks for both return kinds that a single bad line stops the save as a whole, including the
// good line entered before it.
TEST_P(ReturnBillTest, LineWithoutStoreIsRefusedAndNothingIsWritten)
{
    const struct
    {
        // The factory returns a bare pointer. form.reset below takes ownership, and it also
        // destroys the form of the round before.
        std::function<ReturnBillForm *()> make;
        const char *partnerField;
        const char *partner;
        const char *master;
        const char *lines;
    } kinds[] = {{[] { return new TFormXSTHBILL; }, "CLIENTID", "C1", "STOREXSTHM", "STOREXSTHD"},
                 {[] { return new TFormCGTHBILL; }, "VENDORID", "V1", "STORECGTHM", "STORECGTHD"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.master);
        form.reset(k.make());
        // The empty text in the second tuple is the missing store. G1 comes first and is complete,
        // so a save that went line by line would leave a trace in the tables.
        enterBill(form.get(), k.partnerField, k.partner, {{"G1", "S1", 1.0, 3000}, {"G2", "", 1.0, 3000}});
        EXPECT_THROW(form->ActionPostExecute(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:圆钢的仓库不能为空！"));
        // The bill still counts as unsaved, so the entries stay in the form to be corrected.
        EXPECT_TRUE(form->DBOperation1->NeedSaveFlag);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.master))), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.lines))), 0);
    }
}

// The partner comes from the plain lists, by the drop-down, the picker or a
// double-click on the name: the flag stays 0 (a vendor with the client's id
// would otherwise be named by every view keyed by id and flag).
TEST_P(ReturnBillTest, PartnerAndDepartmentPickersKeepThePlainFlag)
{
    // Gives a vendor the same key as client C1, so a lookup that ignored the kind of partner could
    // find the wrong one.
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('C1', 'V99', '同号供应商')");
    exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', '01', '销售部')");
    // The rows were inserted behind the forms' backs, so the lookup lists are reloaded before a
    // form uses them.
    dm->RefreshLookups();
    SqlConnection *c = conn.get();
    const struct
    {
        const char *dialog;
        const char *sql;
    } pickers[] = {{"TDlgFrmCLIENT", "SELECT * FROM CLIENT WHERE CLIENTID = 'C1'"},
                   {"TDlgFrmVENDOR", "SELECT * FROM VENDOR WHERE VENDORID = 'V1'"},
                   {"TDlgFrmBUMEN", "SELECT * FROM BUMEN"}};
    for (const auto &p : pickers) {
        const QString sql = QString::fromLatin1(p.sql);
        // The factory runs later, on a click, when this loop is over. It therefore captures the
        // SQL text by value and builds a new dialog for each pick.
        PickDialogs::registerDialog(QLatin1String(p.dialog), [c, sql] { return std::make_unique<FirstRowPick>(c, sql); });
    }
    const struct
    {
        std::function<ReturnBillForm *()> make;
        const char *partnerField;
        const char *flagField;
        const char *nameField;
        const char *partner;
        const char *name;
    } kinds[] = {{[] { return new TFormXSTHBILL; }, "CLIENTID", "ClientFlag", "CLIENTNAME", "C1", "鑫达钢铁"},
                 {[] { return new TFormCGTHBILL; }, "VENDORID", "VendorFlag", "VENDORName", "V1", "华北钢厂"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.partnerField);
        form.reset(k.make());
        ReturnBillForm *f = form.get();
        f->show();
        f->ActionNewExecute();
        DataSet *m = f->qryMaster;
        QTest::mouseDClick(f->wwDBComboDlg1, Qt::LeftButton);
        EXPECT_EQ(m->fieldValue(QLatin1String(k.partnerField)).toString(), QLatin1String(k.partner));
        EXPECT_EQ(m->fieldValue(QLatin1String(k.nameField)).toString(), QString::fromUtf8(k.name));
        EXPECT_EQ(m->fieldValue(QLatin1String(k.flagField)).toInt(), 0);
        // In the purchase return this chooses the vendor C1 inserted above, in the sales return
        // the client C1. In both cases the flag has to stay 0.
        ASSERT_TRUE(f->wwDBLookupPartner->choose(QStringLiteral("C1")));
        EXPECT_EQ(m->fieldValue(QLatin1String(k.flagField)).toInt(), 0);
        QTest::mouseClick(f->wwDBComboDlgBuMen, Qt::LeftButton);
        EXPECT_EQ(m->fieldValue(QStringLiteral("BUMENNAME")).toString(), QStringLiteral("销售部"));
        f->ActionCancelExecute();
    }
    // The registry is global and the factories hold this test's connection, so they must not stay
    // behind for a later test.
    for (const auto &p : pickers)
        PickDialogs::unregisterDialog(QLatin1String(p.dialog));
}

} // namespace

// The suite runs through this instantiation, once the parameter for the database engine is
// supplied.
NORVIK_ENGINE_TESTS(ReturnBillTest);
