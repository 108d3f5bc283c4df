/*
 * Drives the sales delivery form from entry to ledger against a real database: a bill is typed
 * into the form's datasets, saved, posted and printed, and the outcome is read back from fields,
 * tables and captured dialogs. The fixture seeds the master data and owns the form, and its
 * helpers enter bills and bring in opening stock. Saving (ActionPostExecute) and posting to the
 * ledger (ActionAccountExecute) are separate steps: a bill is saved first, and its stock and
 * ledger rows change only with the second. Tests that post successfully therefore call
 * startBooksWithStock before they open the form. Options, item limits and user rights are likewise
 * put in place before the step that reads them.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/FormRegistry.h"
#include "core/RightsCatalogue.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "documents/BatchPick.h"
#include "documents/DocumentForms.h"
#include "documents/FreightPanel.h"
#include "documents/UFormXSCKBILL.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>

namespace {

// A refused command: the warning is shown, the command ends silently.
void refused(const std::function<void()> &command)
{
    // Only SilentAbort counts: a command that returns normally, or throws another type, fails the
    // test. The exception carries no text that is checked here, so callers look at dialogs.last()
    // afterwards to tell which rule refused.
    EXPECT_THROW(command(), SilentAbort);
}

// Shared ground for the delivery tests: two items, one store, one client and one carrier. G1 has a
// minimum price of 3500 and G2 has 0, so price limits are tried on G1. Both have costing type 1;
// the batch test adds its own item of type 2.
class XSCKBillTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        books()
            .goods("G1", "A01", "螺纹钢",
                   {{"SPECNAME", QStringLiteral("Φ12")}, {"RATE", QVariant::fromValue(0.888_d)}, {"DSPRICE", 4200},
                    {"MQTYSPRICE", QVariant::fromValue(3.7_d)}, {"DMINSPRICE", 3500}, {"STOREID", QStringLiteral("S1")},
                    {"INF_COSTINGTYPEID", 1}})
            .goods("G2", "A02", "圆钢",
                   {{"SPECNAME", QStringLiteral("Φ20")}, {"RATE", QVariant::fromValue(2.47_d)}, {"DSPRICE", 3900},
                    {"MQTYSPRICE", QVariant::fromValue(9.6_d)}, {"DMINSPRICE", 0}, {"STOREID", QStringLiteral("S1")},
                    {"INF_COSTINGTYPEID", 1}})
            .store("S1", "01", "一号库")
            .client("C1", "C01", "鑫达钢铁")
            .carrier("Y1", "Y1", "顺通物流");
        // Written before the data module connects, so that new lines start with 13 %. The expected
        // sums rest on it, for example 4000 becoming 4520 with tax.
        exec("UPDATE ACCINFO SET CG_TAXRATE = 13");
        connectDataModule();
    }

    void TearDown() override
    {
        // The form goes before the base class tears down, so it is never left alive over a closed
        // fixture.
        form.reset();
        StartedBooksTest::TearDown();
    }

    // The fixture keeps ownership. A second call destroys the earlier form, so pointers taken from
    // it, its datasets included, must not be used afterwards.
    TFormXSCKBILL *open()
    {
        form = std::make_unique<TFormXSCKBILL>();
        return form.get();
    }

    // Changes an existing option row only: with a name that is not in accoptions the UPDATE
    // matches nothing, and the test would run with the option unchanged.
    void option(const char *name, const char *value)
    {
        conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                   {QString::fromLatin1(value), QString::fromLatin1(name)});
    }

    // 10 t of each item in store S1, the books started in March 2026.
    void startBooksWithStock()
    {
        // The opening stock goes in as a document of its own, is posted with STORE_Tally, and only
        // then is the month started. The ASSERTs leave just this helper when they fail; the
        // calling test carries on.
        conn->exec(QStringLiteral("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', ?, '202603')"),
                   {QDate(2026, 3, 1)});
        // Numbers the lines O1-1 and O1-2 so that their ITEMNO values differ. Together they hold
        // 20 t, the figure the stock checks start from.
        int n = 0;
        for (const char *goods : {"G1", "G2"})
            conn->exec(QStringLiteral("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                      "PRICETYPE, UNITPRICE) VALUES (?, 'O1', ?, 'S1', 100, 10, 1, 3000)"),
                       {QStringLiteral("O1-%1").arg(++n), QString::fromLatin1(goods)});
        const QVariantMap posted = call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("O1")},
                                                                        {QStringLiteral("@TABLENAME"), QStringLiteral("STORECSHM")}});
        // A flag of 2 is the success value here; otherwise the procedure's own message is printed
        // with the failure.
        ASSERT_EQ(posted.value(QStringLiteral("@flagreturn00")).toInt(), 2) << posted.value(QStringLiteral("@RETURNSTRING00")).toString().toStdString();
        const QVariantMap started = call(QStringLiteral("SM_Data_START"),
                                         {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                                          {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}});
        ASSERT_EQ(started.value(QStringLiteral("@IsSuccess")).toInt(), 1);
    }

    // A new bill for C1 with lines (goods, store, tonnes, price per tonne).
    void enterBill(TFormXSCKBILL *f, const QList<std::tuple<const char *, const char *, double, double>> &lines)
    {
        // A new bill already has its first line open, so ButtonADDClick is needed only from the
        // second line on.
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        bool first = true;
        for (const auto &[goods, store, tonnes, price] : lines) {
            if (!first)
                f->ButtonADDClick();
            first = false;
            DataSet *d = f->qryDetail;
            // The item is set first because choosing it fills in other fields of the line, such as
            // the specification and list price. The store, weight and price that follow then stand
            // as the test gave them; an empty store really leaves the line without one.
            d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(goods));
            d->setFieldValue(QStringLiteral("STOREID"), QString::fromLatin1(store));
            d->setFieldValue(QStringLiteral("QUANTITY"), tonnes);
            d->setFieldValue(QStringLiteral("UNITPRICE"), price);
            // Posts the line to the form's dataset only. Nothing reaches STOREXSCKD until
            // ActionPostExecute saves the bill.
            d->post();
        }
    }

    // Reads the freight share of each line in dataset order. It moves the cursor and leaves it
    // past the last line, so a caller that needs a particular line must go to it again.
    QList<Decimal> shares(TFormXSCKBILL *f)
    {
        QList<Decimal> result;
        for (f->qryDetail->first(); !f->qryDetail->eof(); f->qryDetail->next())
            result << f->qryDetail->fieldByName(QStringLiteral("YunFeiFT"))->asDecimal();
        return result;
    }

    // A null or non-numeric result also comes out as 0, as QVariant::toInt gives it, so a 0 is
    // only meaningful for queries that return a number, such as COUNT.
    int count(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toInt(); }

    std::unique_ptr<TFormXSCKBILL> form;
};

TEST_P(XSCKBillTest, DeliveryIsEnteredSavedPostedAndPrinted)
{
    // Registration is checked and undone at once; the form below is built directly and does not go
    // through the registry.
    registerDocumentForms();
    EXPECT_TRUE(FormRegistry::isRegistered(QStringLiteral("TFormXSCKBILL")));
    unregisterDocumentForms();
    startBooksWithStock();

    TFormXSCKBILL *f = open();
    // 1 t at 4000 and 2 t at 3000 make 10,000 before tax and 4520 + 6780 = 11,300 with 13 % tax.
    // The totals, the printout and the amounts in capitals further down all come from these two
    // lines.
    enterBill(f, {{"G1", "S1", 1.0, 4000}, {"G2", "S1", 2.0, 3000}});
    DataSet *m = f->qryMaster;
    DataSet *d = f->qryDetail;
    const QString billId = m->fieldValue(QStringLiteral("BILLID")).toString();
    EXPECT_TRUE(m->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("XK")));
    EXPECT_EQ(m->fieldValue(QStringLiteral("YunFeiZhiFuFX")).toString(), Freight::WePay);
    d->first();
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), 13);
    EXPECT_EQ(d->fieldByName(QStringLiteral("DISC"))->asDecimal(), 100);
    // The list price stays at the item's 4200 although 4000 was typed as the selling price; the
    // amount goes by the typed one.
    EXPECT_EQ(d->fieldByName(QStringLiteral("DXSPrice"))->asDecimal(), 4200);
    EXPECT_EQ(d->fieldValue(QStringLiteral("SpecNameD")).toString(), QStringLiteral("Φ12"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 4000);
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXAMT"))->asDecimal(), 4520);

    // Forklift 10 a tonne over 3 t: 30.00, not yet spread.
    m->setFieldValue(QStringLiteral("ChaCheSID"), QStringLiteral("Y1"));
    m->setFieldValue(QStringLiteral("ChaChePrice"), 10);
    EXPECT_EQ(m->fieldByName(QStringLiteral("SumQuanTITY"))->asDecimal(), 3);
    EXPECT_EQ(m->fieldByName(QStringLiteral("YunFeiSum"))->asDecimal(), 30);
    // Freight that we pay ourselves is not added to what the client owes: 11,300 without the 30.
    // The freight test shows the other case.
    EXPECT_EQ(m->fieldByName(QStringLiteral("VendorHKSum"))->asDecimal(), 4520 + 6780);
    // The shares still add up to 0 against a freight of 30, so the save is refused and no header
    // row is written.
    refused([f] { f->ActionPostExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM"), 0);

    f->ButtonFenTanClick();
    // 30 over 3 t is 10 a tonne, hence 10 for the 1 t line and 20 for the 2 t line. With the sum
    // equal to the freight, the same save now goes through.
    EXPECT_EQ(shares(f), (QList<Decimal>{10, 20}));
    f->ActionPostExecute();
    EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKD"), 2);
    // Makes the saved bill the current row again by its id, since the later POSTMAN check reads
    // from the current row.
    ASSERT_TRUE(m->locate(QStringLiteral("BILLID"), billId));

    // Post, cancel, post again: stock goes down by 3 t each time it is posted.
    const auto stockLeft = [this] {
        // Queries the database at each call, so it shows the effect of the latest posting or
        // cancelling: 20, then 17, then 20 again.
        return conn->scalarDecimal(QStringLiteral("SELECT SUM(EQTY) FROM GOODSINIT WHERE YYYYMM = '202603'"));
    };
    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(stockLeft(), 17);
    // One outgoing ledger row for each of the two bill lines.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE INOUTFLAG = -1"), 2);
    // Cancelling has to give back the full 3 t and leave the bill in a state where it can be
    // posted again, which the next call tries.
    f->ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(stockLeft(), 20);
    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(m->fieldValue(QStringLiteral("POSTMAN")).toString(), QStringLiteral("张三"));

    // Both print formats, with the totals and the amounts in capitals; the
    // print and setup menus offer each.
    auto *print = f->findChild<QToolButton *>(QStringLiteral("ToolButtonPRINT"));
    // Has to stop the test when there is no menu, because the next line dereferences it.
    ASSERT_NE(print->menu(), nullptr);
    EXPECT_EQ(print->menu()->actions().size(), 2);
    auto *setup = f->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    EXPECT_EQ(setup->findChild<QAction *>(QStringLiteral("N3"))->text(), QStringLiteral("设置打印格式二"));
    QTemporaryDir dir;
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        Report &report = f->preparePrint(format);
        // This total is before tax, while the amount in capitals two checks below includes tax:
        // 10,000 against 11,300.
        EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("10,000.00"));
        EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), MoneyToChinese(10000));
        EXPECT_EQ(report.variable(QStringLiteral("价税合计大写")).toString(), MoneyToChinese(11300));
        EXPECT_EQ(report.variable(QStringLiteral("重量合计")).toString(), QStringLiteral("3.000"));
        const QString pdf = dir.filePath(QStringLiteral("xsck%1.pdf").arg(format));
        QString error;
        ASSERT_TRUE(report.printToPdf(pdf, &error)) << error.toStdString();
        // Shows only that the PDF has some substance; its contents are covered by the variables
        // above.
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
    }
}

// The line totals follow the line being typed, before it is saved, and the
// typing is not cut short by them.
TEST_P(XSCKBillTest, TotalsFollowTheLineBeingTyped)
{
    TFormXSCKBILL *f = open();
    enterBill(f, {{"G1", "S1", 1.0, 4000}});
    f->ButtonADDClick();
    DataSet *d = f->qryDetail;
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G2"));
    d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    d->setFieldValue(QStringLiteral("QUANTITY"), 2.5);
    // Still editing means the footer took in the unposted 2.5 t beside the first line's 1 t
    // without posting the line behind the user's back.
    EXPECT_TRUE(d->isEditing());
    EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("3.500"));
    // 2.5 t at 3000 is 7500, beside the first line's 4000.
    d->setFieldValue(QStringLiteral("UNITPRICE"), 3000);
    EXPECT_TRUE(d->isEditing());
    EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("11,500.00"));
    // Retyping a quantity must replace the line's earlier part in the totals, not add to it: 0.25
    // t at 3000 is 750, and with 4000 that gives 4750.
    d->setFieldValue(QStringLiteral("QUANTITY"), 0.25);
    EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("1.250"));
    EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("4,750.00"));
    EXPECT_TRUE(d->isEditing());
}

// 6469 yuan a tonne for 1.095 t is 7083.555, which the rule makes 7083.56
// (in binary arithmetic it is 7083.554999… and came out .55): the line, the
// saved bill, the ledger row and the printout say .56 on either engine.
// On a 1 366×768 screen the form gets about 1 366×640 beside the menu, the
// window bar and the status bar: with its bill list shown, the lines still
// show three rows and the list at least one.
TEST_P(XSCKBillTest, LinesKeepRowsBesideTheBillListOnASmallScreen)
{
    TFormXSCKBILL *f = open();
    f->resize(1366, 640);
    f->show();
    // Lets the pending show and resize events run, so that the layout has settled before heights
    // are measured.
    QApplication::processEvents();
    ASSERT_TRUE(f->PanelBILLM->isVisible());
    const auto rowsShown = [](DataGrid *grid) {
        // Whole rows only: integer division drops a row that is partly visible. A viewport of 100
        // pixels with rows of 30 counts as 3.
        return grid->view()->viewport()->height() / grid->view()->verticalHeader()->defaultSectionSize();
    };
    EXPECT_GE(rowsShown(f->wwDBGrid1), 3);
    EXPECT_GE(rowsShown(f->DetailGrid), 1);
    EXPECT_GT(rowsShown(f->wwDBGrid1), rowsShown(f->DetailGrid));
}

TEST_P(XSCKBillTest, AHalfFenLineShowsPostsAndPrintsTheSameCents)
{
    // Parsed from text, not from a double, so the expected value is exactly 7083.56 and no binary
    // rounding enters the comparison.
    const Decimal expected = Decimal::parse(u"7083.56").value();
    startBooksWithStock();
    TFormXSCKBILL *f = open();
    enterBill(f, {{"G1", "S1", 1.095, 6469}});
    Field *amt = f->qryDetail->fieldByName(QStringLiteral("AMT"));
    EXPECT_EQ(amt->asDecimal(), expected);
    f->ButtonFenTanClick();
    f->ActionPostExecute();
    // Reads the line back from the database, so the check covers the stored amount and not the one
    // calculated while typing.
    f->qryDetail->refresh();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("AMT"))->asString(), QStringLiteral("7083.56"));

    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT SALEAMT FROM DETAILBILLFLOW WHERE INOUTFLAG = -1")), expected);

    Report &report = f->preparePrint(1);
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("7,083.56"));
    EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), QStringLiteral("柒仟零捌拾叁圆伍角陆分"));
    EXPECT_EQ(report.variable(QStringLiteral("重量合计")).toString(), QStringLiteral("1.095"));
}

TEST_P(XSCKBillTest, RefusedSavesWriteNothing)
{
    // Turns on the minimum price check made at saving.
    option("XSPriceXZ", "1");
    TFormXSCKBILL *f = open();
    // A line without store.
    enterBill(f, {{"G2", "", 1.0, 4000}});
    // G2 comes with store S1, but enterBill writes an empty store over it, which is what triggers
    // this refusal.
    refused([f] { f->ActionPostExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:圆钢的仓库不能为空！"));
    // Drops the refused bill so that the next one starts on its own.
    f->ActionCancelExecute();
    // Under the minimum of 3500 a tonne; at the minimum it would save.
    enterBill(f, {{"G1", "S1", 1.0, 3499.99}});
    // The save compares the price before tax: with 13 % tax 3499.99 would be about 3954.99, well
    // above 3500, and yet it is refused.
    refused([f] { f->ActionPostExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此螺纹钢 销售单价不能小于最低销售价,不能保存单据"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKD"), 0);
    // The administrator may.
    SystemInfo.LoginUserID = QStringLiteral("0001");
    // The refused bill is still in the form with its lines, so the same command saves it without
    // typing it again once the user has changed.
    f->ActionPostExecute();
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM"), 1);
}

TEST_P(XSCKBillTest, FreightIsSpreadByTheCurrentWeights)
{
    struct Case
    {
        const char *what;
        QList<double> tonnes;
        // Freight for one tonne; the freight total is this times the bill's weight, so 100.0 / 3
        // over 3 t gives 100.
        double price;
        QList<Decimal> expected;
    };
    // Shares are rounded to the fen and the last line closes the gap: 33.33 twice leaves 33.34 of
    // 100. In the second case 10 over 3.01 t gives 9.9668 and 0.0332, which round to 9.97 and 0.03
    // and already make 10.
    const Case cases[] = {
        {"remainder on the last line", {1, 1, 1}, 100.0 / 3, {33.33_d, 33.33_d, 33.34_d}},
        {"small line keeps its own share", {3, 0.01}, 10.0 / 3.01, {9.97_d, 0.03_d}},
        {"no freight clears", {1, 2}, 0, {0, 0}},
    };
    TFormXSCKBILL *f = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f->ActionNewExecute();
        for (int i = 0; i < c.tonnes.size(); ++i) {
            if (i > 0)
                f->ButtonADDClick();
            f->qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G2"));
            f->qryDetail->setFieldValue(QStringLiteral("QUANTITY"), c.tonnes[i]);
            // Starts each line with a share that is wrong in every case, so spreading must
            // overwrite it; with no freight it must bring it down to 0.
            f->qryDetail->setFieldValue(QStringLiteral("YunFeiFT"), 5);     // an old share
            f->qryDetail->post();
        }
        f->qryMaster->setFieldValue(QStringLiteral("ChaChePrice"), c.price);
        f->ButtonFenTanClick();
        const QList<Decimal> got = shares(f);
        EXPECT_EQ(got, c.expected);
        Decimal sum;
        for (const Decimal &share : got)
            sum += share;
        // The same equality the save insists on, checked here against the form's own freight total
        // and not only against the table.
        EXPECT_EQ(sum, f->qryMaster->fieldByName(QStringLiteral("YunFeiSum"))->asDecimal());
        // Throws the unsaved bill away before the next case opens its own.
        f->ActionCancelExecute();
    }

    // Advancing the freight for the client: shares must be zero, the
    // client owes the freight too.
    enterBill(f, {{"G2", "S1", 2.0, 1000}});
    f->qryMaster->setFieldValue(QStringLiteral("ChaChePrice"), 10);
    f->ButtonFenTanClick();
    f->qryMaster->setFieldValue(QStringLiteral("YunFeiZhiFuFX"), Freight::WeAdvance);
    // The shares of 20 were spread while we paid the freight. Switching to advancing it does not
    // clear them, so the save is refused until they are spread again.
    refused([f] { f->ActionPostExecute(); });
    EXPECT_EQ(dialogs.last().text, QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据"));
    // With freight advanced, the same button sets the shares to 0 instead of dividing the 20.
    f->ButtonFenTanClick();
    EXPECT_EQ(shares(f), QList<Decimal>{0});
    EXPECT_EQ(f->qryMaster->fieldByName(QStringLiteral("VendorHKSum"))->asDecimal(),
              f->qryMaster->fieldByName(QStringLiteral("GeXiangFYSum"))->asDecimal());
    // 2 t at 1000 is 2000, with 13 % tax 2260, and the advanced freight of 2 × 10 comes on top:
    // 2280.
    EXPECT_EQ(f->qryMaster->fieldByName(QStringLiteral("GeXiangFYSum"))->asDecimal(), 2260 + 20);
    // Shares of 0 against a freight of 20 are accepted here; the equality between the two is not
    // demanded for advanced freight.
    f->ActionPostExecute();
    EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
}

TEST_P(XSCKBillTest, PostingAsksAboutWeightAndPriceFirst)
{
    option("ZhongLiangXZ", "1");
    option("XSPriceXZ", "1");
    conn->exec(QStringLiteral("UPDATE GOODS SET MAXRATE = 0.001, MINRATE = 0.0005 WHERE GOODSID = 'G1'"));
    // The data module holds item data for lookups, so a change made directly in GOODS has to be
    // reloaded before the form can use the new limits.
    dm->RefreshLookups();
    TFormXSCKBILL *f = open();
    // 3000 is under G1's minimum of 3500, so another user would be stopped at saving and never get
    // to the questions asked at posting.
    SystemInfo.LoginUserID = QStringLiteral("0001");
    enterBill(f, {{"G1", "S1", 1.0, 3000}});
    f->qryDetail->edit();
    f->qryDetail->setFieldValue(QStringLiteral("UNITQTY"), 100);    // 0.1 t at most
    f->ActionPostExecute();
    // Answers are used in the order the questions come: Yes lets the weight pass, No to the price
    // ends the posting. Both questions must therefore appear, the weight first.
    dialogs.answer({DialogButton::Yes, DialogButton::No});
    refused([f] { f->ActionAccountExecute(); });
    ASSERT_GE(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown[dialogs.count() - 2].text, QStringLiteral("此A01螺纹钢吨数高于理论重量限定值, 是否继续记账？"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此A01螺纹钢吨价格低于最低售货价, 是否继续记账？"));
    // The bill stays saved but unposted. Posting ends at the questions, so this test gets by
    // without opening stock.
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM WHERE FLAGPOST = 1"), 0);
}

// Limits met exactly ask nothing: 3 pieces of at most and at least 0.1 t
// are 0.3 t (0.30000000000000004 in binary), and 3980 a tonne less 1.5 %
// with 13 % tax is 4429.939 a tonne, the item's minimum (4429.938999… in
// binary).
TEST_P(XSCKBillTest, LimitsMetExactlyAskNothing)
{
    option("ZhongLiangXZ", "1");
    option("XSPriceXZ", "1");
    // With both rates at 0.1 t a piece, 3 pieces allow exactly 0.3 t and nothing else, so the
    // least rounding error on either side would raise a question.
    conn->exec(QStringLiteral("UPDATE GOODS SET MAXRATE = 0.1, MINRATE = 0.1, DMINSPRICE = 4429.939 WHERE GOODSID = 'G1'"));
    dm->RefreshLookups();
    startBooksWithStock();
    TFormXSCKBILL *f = open();
    SystemInfo.LoginUserID = QStringLiteral("0001");     // past the save's own price check
    enterBill(f, {{"G1", "S1", 0.3, 3980}});
    f->qryDetail->edit();
    f->qryDetail->setFieldValue(QStringLiteral("UNITQTY"), 3);
    f->qryDetail->setFieldValue(QStringLiteral("DISC"), 98.5);
    f->qryDetail->post();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), Decimal(13));
    // 3980 × 0.985 = 3920.3, and × 1.13 = 4429.939. The posting check goes by this price after
    // discount and tax, whereas the save would have looked at the lower price before tax.
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("DunPrice"))->asString(), QStringLiteral("4429.939"));
    f->ActionPostExecute();
    // Taken after the save, so that exactly one more dialog, the success message, proves that
    // posting asked nothing.
    const int before = dialogs.count();
    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.count(), before + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM WHERE FLAGPOST = 1"), 1);
}

// An item costed by specific identification: 10 t bought at 100 (RK1) and
// 10 t at 200 (RK2). Its line names the batch in the batch cell, picked
// from the receipts still holding stock; 5 t of RK2 cost 1000.00. Lines of
// other items have no usable batch cell.
TEST_P(XSCKBillTest, BatchCellNamesTheReceiptOfASpecificIdentificationLine)
{
    startBooksWithStock();
    // Costing type 2 is what gives a line its batch cell; G1 and G2 have type 1.
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, INF_COSTINGTYPEID) VALUES ('G3', 'A03', '角钢', '50', 2)");
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V1', 'V01', '宝钢')");
    int day = 1;
    for (const auto &[code, price] : {std::pair{"RK1", 100}, std::pair{"RK2", 200}}) {
        const QString id = QString::fromLatin1(code);
        // The day is raised before use, so RK1 is dated 2 March and RK2 3 March.
        conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES (?, ?, ?, '202603', 'V1')"),
                   {id, id, QDate(2026, 3, ++day)});
        conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                  "UNITPRICE, DISC, TAXRATE) VALUES (?, ?, 'G3', 'S1', 0, 10, 1, ?, 100, 13)"),
                   {id + QStringLiteral("-1"), id, price});
        // The receipts must be posted before a batch can be picked: the sale later refers to RK2's
        // row in DETAILBILLFLOW, which comes from posting.
        const QVariantMap posted = call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), id},
                                                                        {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}});
        ASSERT_EQ(posted.value(QStringLiteral("@flagreturn00")).toInt(), 2);
    }
    dm->RefreshLookups();
    QStringList listed;
    int shown = 0;
    // Takes the place of the user in the dialog: it notes what is listed, moves to the last batch,
    // which is RK2, and accepts. Reading the list moves its cursor, so the choice has to come
    // after the loop.
    BatchPickDialog::execHook = [&](BatchPickDialog &d) {
        ++shown;
        listed.clear();
        DataSet *l = d.list();
        for (l->first(); !l->eof(); l->next())
            listed << l->fieldValue(QStringLiteral("BILLCODE")).toString().trimmed() + QLatin1Char(' ')
                    + QString::number(l->fieldValue(QStringLiteral("EQTY")).toDouble());
        l->last();
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        if (!folder.isEmpty())
            d.grab().save(QDir(folder).filePath(QStringLiteral("batch-pick.png")));
        return int(QDialog::Accepted);
    };
    // The hook is static and refers to this test's local variables, so it must be gone before they
    // are. Declared after them, the guard runs first at the end, also when an ASSERT leaves the
    // test early.
    const auto restore = qScopeGuard([] { BatchPickDialog::execHook = nullptr; });

    TFormXSCKBILL *f = open();
    // Emits the cell's signal as a click would. The index is invalid both times, so it is the
    // dataset's current line that decides whether the dialog opens.
    const auto pickBatch = [f] { Q_EMIT f->wwDBComboDlg4->customDialog(QModelIndex()); };
    enterBill(f, {{"G1", "S1", 1.0, 4000}, {"G3", "S1", 5.0, 300}});
    DataSet *d = f->qryDetail;
    d->first();
    pickBatch();
    EXPECT_EQ(shown, 0);
    QStyleOptionViewItem option;
    QWidget parent;
    // A null editor is how a Qt delegate says that a cell cannot be edited.
    EXPECT_EQ(f->wwDBComboDlg4->createEditor(&parent, option, QModelIndex()), nullptr);
    d->last();
    QAbstractItemModel *model = f->wwDBGrid1->view()->model();
    EXPECT_NE(f->wwDBComboDlg4->createEditor(&parent, option, model->index(1, 0)), nullptr);
    pickBatch();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("RK1 10"), QStringLiteral("RK2 10")}));
    EXPECT_EQ(d->fieldValue(QStringLiteral("BATCHCODE")).toString(), QStringLiteral("RK2"));
    d->post();
    f->ActionPostExecute();
    f->ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    const QVariant batch = conn->scalar(QStringLiteral("SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE BILLID = 'RK2'"));
    // The outgoing row must refer to the very ledger row that RK2's receipt made. INOUTFLAG = -1
    // is needed because G3 also has the rows of its two receipts.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT REDETAILBILLFLOWID FROM DETAILBILLFLOW WHERE GOODSID = 'G3' AND INOUTFLAG = -1"))
                  .toLongLong(),
              batch.toLongLong());
    // 5 t at RK2's 200 make 1000. RK1 would have given 500 and the average of both receipts 750,
    // so this amount proves that the picked batch set the cost.
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMOUNT FROM DETAILBILLFLOW WHERE GOODSID = 'G3' AND INOUTFLAG = -1")),
              1000);

    // RK2 now holds 5 t. 不指定批次 names none again.
    enterBill(f, {{"G3", "S1", 1.0, 300}});
    pickBatch();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("RK1 10"), QStringLiteral("RK2 5")}));
    EXPECT_EQ(d->fieldValue(QStringLiteral("BATCHCODE")).toString(), QStringLiteral("RK2"));
    // Replaces the first hook and answers as if the user had chosen to name no batch. The list is
    // not touched, and both the reference and the shown code must become empty.
    BatchPickDialog::execHook = [](BatchPickDialog &) { return BatchPickDialog::ClearResult; };
    pickBatch();
    EXPECT_TRUE(d->fieldValue(QStringLiteral("REDETAILBILLFLOWID")).isNull());
    EXPECT_EQ(d->fieldValue(QStringLiteral("BATCHCODE")).toString(), QString());
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    if (!folder.isEmpty()) {
        f->resize(1400, 700);
        f->show();
        f->grab().save(QDir(folder).filePath(QStringLiteral("xsck-batch.png")));
    }
}

} // namespace

// 删除 and 记帐 withdrawn from user 0002: neither button shows in any state,
// and the commands refuse however they are reached.
TEST_P(XSCKBillTest, WithdrawnCommandsStayHiddenAndRefuse)
{
    // Rights are prepared in a fixed order: user 0002 must exist and the catalogue be synchronised
    // before access is withdrawn, because the UPDATE only changes rows already present. If none
    // matched, the buttons would simply stay visible.
    startBooksWithStock();
    registerDocumentForms();
    // Unregisters the forms even when an ASSERT ends the test early, so that the registration does
    // not reach into later tests.
    const auto guard = qScopeGuard([] { unregisterDocumentForms(); });
    if (count("SELECT COUNT(*) FROM Users WHERE UserID = '0002'") == 0)
        exec("INSERT INTO Users (UserID, User_Name) VALUES ('0002', '张三')");
    RightsCatalogue::sync(*conn, QStringLiteral("NORVIKXP"));
    conn->exec(QStringLiteral("UPDATE Security SET CanAccess = 0 WHERE UserID = '0002' AND Function_Id IN "
                              "(SELECT Function_Id FROM FunctionM WHERE Control_Owner = 'FormXSCKBILL' "
                              "AND Control_Name IN ('ActionDelete', 'ActionAccount'))"));
    // Set before the form is opened, as is done again for user 0001 at the end.
    dm->ZembricADOSecurity1.UserID = QStringLiteral("0002");

    TFormXSCKBILL *f = open();
    f->show();
    // A button that does not exist also counts as not shown, so a misspelt name would pass the
    // negative checks; the positive ones at the end rule that out. The form pointer is captured by
    // reference, so after the second open() the lambda looks at the new form.
    const auto shown = [&f](const char *button) {
        auto *b = f->findChild<QToolButton *>(QLatin1String(button));
        return b && b->isVisibleTo(f) && b->isEnabled();
    };
    EXPECT_FALSE(shown("ToolButtonDELETE"));
    EXPECT_FALSE(shown("ToolButton1"));
    enterBill(f, {{"G1", "S1", 1.0, 4000}});
    f->ActionPostExecute();
    ASSERT_FALSE(f->DBOperation1->NeedSaveFlag);
    // The browse state enables the bill's commands: not these.
    EXPECT_FALSE(shown("ToolButtonDELETE"));
    EXPECT_FALSE(shown("ToolButton1"));
    // Shows that the browse state really did enable commands, so the two hidden buttons are
    // withheld by the rights and not by the form's state.
    EXPECT_TRUE(shown("ToolButtonEDIT"));

    for (const char *command : {"ActionAccount", "ActionDelete"}) {
        SCOPED_TRACE(command);
        dialogs.clear();
        // Triggers the action itself, the way a shortcut or menu would, since the hidden button
        // cannot be clicked.
        f->findChild<QAction *>(QLatin1String(command))->trigger();
        // Exactly one dialog: the refusal comes before any question about deleting or posting.
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("您无此操作权限，请对本用户进行授权"));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM WHERE FLAGPOST = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOREXSCKM"), 1);

    // Another user keeps them.
    dm->ZembricADOSecurity1.UserID = QStringLiteral("0001");
    // Destroys the first form and builds one under the new user; the rights are seen afresh there.
    f = open();
    f->show();
    EXPECT_TRUE(shown("ToolButtonDELETE"));
    EXPECT_TRUE(shown("ToolButton1"));
}

// TEST_P cases run only once they are instantiated with parameters; this line does it for the
// whole suite, including the test outside the unnamed namespace.
NORVIK_ENGINE_TESTS(XSCKBillTest);
