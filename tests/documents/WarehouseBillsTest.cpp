/*
 * Runs the warehouse bills through their forms against a real database: other stock-in and
 * stock-out, transfer, stock count and opening stock. The fixture seeds master data, and one
 * helper can post an opening bill and start the books. Tests then type bills with enter(), post or
 * cancel them through the form's own actions, and compare the stock table, the ledger and the last
 * message shown. Questions are answered by scripted dialogs, whose answer has to be queued before
 * the action that asks. Most tests need the stock in place before they connect the data module and
 * create forms.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/syspublic.h"
#include "documents/DocumentForms.h"
#include "documents/UFormCKDBBILL.h"
#include "documents/UFormCKPDBILL.h"
#include "documents/UFormCSHBILL.h"
#include "documents/UFormQTCKBILL.h"
#include "documents/UFormQTRKBILL.h"
#include "framework/FrameworkForms.h"
#include "framework/UDLGFormSTOREGOODS.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One detail line to type into a bill. Tests name just the fields they need, and designated
// initialisers must follow the order of declaration.
struct Line
{
    const char *goods = "G1";
    // Null leaves the store field untouched, which the transfer tests use because that bill names
    // its stores in the header.
    const char *store = "S1";
    double units = 0;
    double tonnes = 0;
    // Zero means no price is typed, so whatever the form put there stays.
    double price = 0;
    // 1 prices the line by tonnes, 0 by pieces.
    int priceType = 1;
};

class WarehouseBillsTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        // Only G1 has an upper weight limit, 0.05 t a piece. R1 and C1 are kinds of receipt and
        // issue, but the bills carry them in CLIENTID.
        for (const char *sql : {
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID, MAXRate) "
                 "VALUES ('G1', 'A01', '螺纹钢', 'Φ12', 0.888, 1, 0.05)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID) "
                 "VALUES ('G2', 'A02', '圆钢', 'Φ20', 2.47, 1)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID) "
                 "VALUES ('G3', 'B01', '角钢', '50x5', 3.77, 1)",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', '01', '一号库')",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S2', '02', '二号库')",
                 "INSERT INTO RUKUTYPE (RUKUTYPEID, CODE, NAME) VALUES ('R1', '01', '盘盈入库')",
                 "INSERT INTO CHUKUTYPE (CHUKUTYPEID, CODE, NAME) VALUES ('C1', '01', '领用出库')",
             })
            exec(sql);
    }

    void TearDown() override
    {
        // Done here rather than in the test that registers the chooser, so that a test leaving
        // early on a failed ASSERT does not pass its stub on to the next one.
        PickDialogs::unregisterDialog(QStringLiteral("TDLGFormGOODSDR"));
        StartedBooksTest::TearDown();
    }

    // 100 pieces / 10 t of G1 and 50 / 5 t of G2 in S1 at 900 a tonne; the
    // books started in March 2026.
    void startBooksWithStock()
    {
        // The opening bill is written straight into its tables and posted by procedure, without a
        // form. It has to be posted before the start, because the opening stock form refuses to
        // post once the books are open.
        exec("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', '1999-12-12', '202603')");
        exec("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
             "VALUES ('O1-1', 'O1', 'G1', 'S1', 100, 10, 1, 900)");
        exec("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
             "VALUES ('O1-2', 'O1', 'G2', 'S1', 50, 5, 1, 900)");
        ASSERT_EQ(call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("O1")},
                                                       {QStringLiteral("@TABLENAME"), QStringLiteral("STORECSHM")}})
                      .value(QStringLiteral("@flagreturn00")).toInt(), 2);
        ASSERT_EQ(call(QStringLiteral("SM_Data_START"),
                       {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                        {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}})
                      .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    }

    // A new bill with its header fields and lines, saved.
    void enter(TFormDoubleTableROOT *f, const QVariantMap &header, const QList<Line> &lines, bool save = true)
    {
        // The order of the steps matters. Choosing goods and store can make the form fill in
        // figures of its own, as the count bill does with the book stock, so the typed quantities
        // come afterwards and overwrite them. Each line is posted before the next is added.
        f->ActionNewExecute();
        // QVariantMap runs in key order, so CLIENTID is set before SFLAG or VENDORID however the
        // caller wrote them.
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            f->qryMaster->setFieldValue(it.key(), it.value());
        bool first = true;
        for (const Line &l : lines) {
            // A new bill already has its first line, so a line is added from the second one on.
            if (!first)
                f->ButtonADDClick();
            first = false;
            DataSet *d = f->qryDetail;
            d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(l.goods));
            if (l.store)
                d->setFieldValue(QStringLiteral("STOREID"), QString::fromLatin1(l.store));
            d->setFieldValue(QStringLiteral("PRICETYPE"), l.priceType);
            d->setFieldValue(QStringLiteral("UNITQTY"), l.units);
            d->setFieldValue(QStringLiteral("QUANTITY"), l.tonnes);
            // Writing a zero would do harm on a count bill, where UNITPRICE holds the book pieces
            // and not a price.
            if (l.price != 0)
                d->setFieldValue(QStringLiteral("UNITPRICE"), l.price);
            d->post();
        }
        if (save) {
            // The flag check catches a save that was refused without an exception.
            f->ActionPostExecute();
            EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
        }
    }

    // Reads one figure of the March 2026 stock row. The column name is spliced into the SQL
    // because an identifier cannot be bound, while goods and store are bound. In the checks below
    // EQTY is in tonnes, EMQTY in pieces and EAMOUNT in money.
    Decimal stock(const char *column, const char *goods, const char *store)
    {
        return Decimal::fromVariant(conn->scalar(
            QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = '202603' AND GOODSID = ? AND STOREID = ?")
                .arg(QLatin1String(column)),
            {QString::fromLatin1(goods), QString::fromLatin1(store)}));
    }

    // Adds up what the bill booked. The bill type comes from the form's own declaration, so the
    // same helper serves every kind of bill, and the id is matched together with it.
    Decimal ledger(TFormDoubleTableROOT *f, const char *condition = "1 = 1")
    {
        const QString billId = f->qryMaster->fieldValue(QStringLiteral("BILLID")).toString();
        const int billType = f->declaration().billType;
        return Decimal::fromVariant(conn->scalar(
            QStringLiteral("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = ? AND %1")
                .arg(QLatin1String(condition)),
            {billId, billType}));
    }

    // Prints the bill to a PDF beside the test (or into NORVIK_SCREENSHOT_DIR,
    // with a picture of the window) and returns the report.
    Report &printed(TFormDoubleTableROOT *f, const char *name)
    {
        Report &report = f->preparePrint(1);
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        const QString dir = folder.isEmpty() ? m_dir.path() : folder;
        QString error;
        const QString pdf = QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
        EXPECT_TRUE(report.printToPdf(pdf, &error)) << error.toStdString();
        // A file that was created but left nearly empty would pass the check above, so a minimum
        // size is asked for too.
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
        // The picture is taken under one engine, while the PDF is written and checked under each
        // of them.
        if (!folder.isEmpty() && GetParam() == SqlEngine::SQLite) {
            f->resize(1280, 640);
            f->show();
            f->grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
        }
        return report;
    }

    QString billId(TFormDoubleTableROOT *f) { return f->qryMaster->fieldValue(QStringLiteral("BILLID")).toString(); }

    // Holds the PDFs when no folder is given, and is removed with its contents when the fixture
    // goes.
    QTemporaryDir m_dir;
};

// Looks at the column's read-only flag, not at the cell. A grid without a UNITPRICE column also
// gives false.
bool priceLocked(TFormDoubleTableROOT *f)
{
    for (const GridColumn &c : f->wwDBGrid1->columns())
        if (c.field == QLatin1String("UNITPRICE"))
            return c.readOnly;
    return false;
}

TEST_P(WarehouseBillsTest, OtherStockInAndOutPostAtTheirValuesAndPrint)
{
    registerDocumentForms();
    for (const char *form : {"TFormQTRKBILL", "TFormQTCKBILL", "TFormCKDBBILL", "TFormCKPDBILL", "TFormCSHBILL"})
        EXPECT_TRUE(FormRegistry::isRegistered(QLatin1String(form))) << form;
    // The registry is needed just for the check above. The forms below are created directly.
    unregisterDocumentForms();
    startBooksWithStock();
    connectDataModule();

    TFormQTRKBILL in;
    // 1.005 t × 100 = 100.50 by weight; 3 units × 10.125 = 30.38 by quantity.
    enter(&in, {{QStringLiteral("CLIENTID"), QStringLiteral("R1")}},
          {{.tonnes = 1.005, .price = 100}, {.goods = "G2", .units = 3, .price = 10.125, .priceType = 0}});
    DataSet *d = in.qryDetail;
    EXPECT_TRUE(in.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("QR")));
    EXPECT_EQ(in.qryMaster->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("盘盈入库"));
    d->first();
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 100.5_d);
    // No discount was typed, so the line must start at 100 percent.
    EXPECT_EQ(d->fieldByName(QStringLiteral("DISC"))->asDecimal(), 100);
    d->next();
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 30.38_d);
    in.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 100.50 + 30.38, the sum of the rounded line amounts.
    EXPECT_EQ(ledger(&in), 130.88_d);
    Report &inReport = printed(&in, "other-stock-in");
    // The printed total has to agree in figures and in Chinese capital numerals, here 130 yuan, 8
    // jiao and 8 fen.
    EXPECT_EQ(inReport.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("130.88"));
    EXPECT_EQ(inReport.variable(QStringLiteral("金额大写")).toString(), QStringLiteral("壹佰叁拾圆捌角捌分"));

    TFormQTCKBILL out;
    out.ActionNewExecute();
    // With SFLAG at 0 the issue is valued at cost and the price is locked. With 1 the user types
    // the price.
    EXPECT_EQ(out.qryMaster->fieldValue(QStringLiteral("SFLAG")).toInt(), 0);
    // The price cell follows the switch at the next key press in the lines.
    QTest::keyClick(out.wwDBGrid1->view(), Qt::Key_Right);
    EXPECT_TRUE(priceLocked(&out));
    out.qryMaster->setFieldValue(QStringLiteral("SFLAG"), 1);
    QTest::keyClick(out.wwDBGrid1->view(), Qt::Key_Left);
    EXPECT_FALSE(priceLocked(&out));
    out.qryMaster->setFieldValue(QStringLiteral("SFLAG"), 0);
    QTest::keyClick(out.wwDBGrid1->view(), Qt::Key_Right);
    // The batch cell is there, but G1 is not costed by batch.
    ASSERT_NE(out.wwDBComboDlg4, nullptr);
    EXPECT_GE(out.wwDBGrid1->gridModel()->columnOf(QStringLiteral("BATCHCODE")), 0);
    QStyleOptionViewItem option;
    QWidget parent;
    EXPECT_EQ(out.wwDBComboDlg4->createEditor(&parent, option, QModelIndex()), nullptr);
    // Drops the unsaved bill so that enter() can start a fresh one in the same form.
    out.ActionCancelExecute();

    // At cost: 11.005 t worth 9100.50 in S1, 5 t of it 4134.71.
    enter(&out, {{QStringLiteral("CLIENTID"), QStringLiteral("C1")}}, {{.units = 50, .tonnes = 5}});
    // 5 t of 50 pieces lies above 50 × 0.05 t: with the option on, No stops.
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'ZhongLiangXZ'"));
    // 50 pieces may weigh at most 2.5 t and the line says 5 t, so the question is due.
    dialogs.answer(DialogButton::No);
    EXPECT_THROW(out.ActionAccountExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此螺纹钢吨数高于理论重量限定值, 是否继续记账？"));
    // The refusal must leave the saved bill unposted, so that it can be posted again below.
    EXPECT_EQ(out.qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 0);
    // With the option off the same bill and the same weights go through without a question.
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'ZhongLiangXZ'"));
    out.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // The cost share is 9100.50 × 5 / 11.005, rounded to the cent.
    EXPECT_EQ(ledger(&out), 4134.71_d);
    printed(&out, "other-stock-out");

    // At the typed price: 1 t × 700.
    enter(&out, {{QStringLiteral("CLIENTID"), QStringLiteral("C1")}, {QStringLiteral("SFLAG"), 1}},
          {{.units = 10, .tonnes = 1, .price = 700}});
    out.ActionAccountExecute();
    EXPECT_EQ(ledger(&out), 700);
    // The typed 700 is what leaves the stock value, although at cost that tonne would have taken
    // about 826.94. What remains is 4265.79.
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 9100.50_d - 4134.71_d - 700);
}

// 3 pieces of at least and at most 0.05 t are 0.15 t (0.15000000000000002
// in binary): a stock-out at the limits asks nothing.
TEST_P(WarehouseBillsTest, OtherStockOutAtTheWeightLimitsAsksNothing)
{
    // With both limits at 0.05, exactly one weight is allowed for 3 pieces, so an error in the
    // last binary digit on either side would raise the question.
    exec("UPDATE GOODS SET MINRate = 0.05 WHERE GOODSID = 'G1'");
    exec("UPDATE accoptions SET optionvalue = '1' WHERE optionname = 'ZhongLiangXZ'");
    startBooksWithStock();
    connectDataModule();
    TFormQTCKBILL out;
    enter(&out, {{QStringLiteral("CLIENTID"), QStringLiteral("C1")}}, {{.units = 3, .tonnes = 0.15}});
    // Should a question come after all, this No would stop the posting and the checks below would
    // fail.
    dialogs.answer(DialogButton::No);
    const int before = dialogs.count();
    out.ActionAccountExecute();
    // The one new dialog is the success message.
    EXPECT_EQ(dialogs.count(), before + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(out.qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);
}

TEST_P(WarehouseBillsTest, TransferMovesStockBetweenStoresAndCancelRestoresIt)
{
    startBooksWithStock();
    connectDataModule();
    TFormCKDBBILL f;
    // Left unsaved so that the store the form itself put on the line can be read first.
    enter(&f, {}, {{.store = nullptr, .units = 40, .tonnes = 4}}, false);
    EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("STOREID")).toString(), QStringLiteral("000000"));
    f.ActionPostExecute();
    // Without the stores the posting refuses; with them it moves 4 t at cost.
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("转出仓库和转入仓库不能为空，不能记帐"));
    // The bill was saved before the posting was refused, so it has to be opened for editing again.
    f.ActionEditExecute();
    // On a transfer CLIENTID holds the store the goods leave and VENDORID the store they enter.
    // The names checked below come from STORE, not from CLIENT or VENDOR.
    f.qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("S1"));
    f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("S2"));
    f.ActionPostExecute();
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("CLIENTNAME")).toString(), QStringLiteral("一号库"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("VENDORName")).toString(), QStringLiteral("二号库"));
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 6);
    EXPECT_EQ(stock("EQTY", "G1", "S2"), 4);
    // 4 t at the cost of 900 in S1. The value moves along with the goods.
    EXPECT_EQ(stock("EAMOUNT", "G1", "S2"), 3600);
    printed(&f, "transfer");

    // This button cancels the posting of the bill.
    f.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 10);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 9000);
    // S2 had no stock before the transfer, so cancelling must remove its row and not leave one at
    // zero.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODSINIT WHERE STOREID = 'S2'")).toInt(), 0);
}

TEST_P(WarehouseBillsTest, CountBooksTheLossItShowedEvenWhenStockMovedMeanwhile)
{
    startBooksWithStock();
    connectDataModule();
    TFormCKPDBILL f;
    // The book stock comes with the item and store: 100 / 10 t and 50 / 5 t.
    enter(&f, {}, {{.units = 90, .tonnes = 9}, {.goods = "G2", .units = 40, .tonnes = 4}});
    DataSet *d = f.qryDetail;
    d->first();
    // On a count bill UNITPRICE is the book stock in pieces and PRICE the book stock in tonnes.
    // YKQTY and MYKQTY are counted minus book, so 9 - 10 = -1 t and 90 - 100 = -10 pieces.
    EXPECT_EQ(d->fieldByName(QStringLiteral("UNITPRICE"))->asDecimal(), 100);
    EXPECT_EQ(d->fieldByName(QStringLiteral("PRICE"))->asDecimal(), 10);
    EXPECT_EQ(d->fieldByName(QStringLiteral("YKQTY"))->asDecimal(), -1);
    EXPECT_EQ(d->fieldByName(QStringLiteral("MYKQTY"))->asDecimal(), -10);
    // Kept for the ledger query after the cancel.
    const QString count = billId(&f);

    // 2 t of G1 leave S1 before the count is posted: 8 t worth 7200.
    TFormQTCKBILL out;
    enter(&out, {}, {{.units = 20, .tonnes = 2}});
    out.ActionAccountExecute();
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 8);

    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // The losses the form showed are the ones booked: 1 t of G1 at 900 and
    // 1 t of G2 at 900.
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 7);
    // 100 pieces less the 20 issued and the 10 found missing. Setting the stock to the count would
    // have given 90.
    EXPECT_EQ(stock("EMQTY", "G1", "S1"), 70);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 6300);
    EXPECT_EQ(stock("EQTY", "G2", "S1"), 4);
    EXPECT_EQ(stock("EAMOUNT", "G2", "S1"), 3600);
    d->first();
    // Posting must not refresh the book figures on the line, or the bill would no longer explain
    // the loss it booked.
    EXPECT_EQ(d->fieldByName(QStringLiteral("PRICE"))->asDecimal(), 10);
    EXPECT_EQ(d->fieldByName(QStringLiteral("YKQTY"))->asDecimal(), -1);
    printed(&f, "stock-count");

    // Cancelling gives back the 1 t loss alone. The 2 t issued in between stay out, so the stock
    // is 8 and not 10.
    f.ToolButton2Click();
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 8);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6"), {count}).toInt(), 0);
}

// A count line names its store, starts from the book so that it shows no
// loss until the count is typed, and a pick lands where the stock is.
TEST_P(WarehouseBillsTest, CountLineStartsFromTheBookInTheStoreTheStockIsIn)
{
    startBooksWithStock();
    // Gives G3 a store of its own, while there is no stock of it anywhere.
    exec("UPDATE GOODS SET STOREID = 'S2' WHERE GOODSID = 'G3'");
    connectDataModule();
    registerFrameworkForms();
    QString wanted;
    // Stands in for the modal dialog: it fills the list, moves to the wanted item and accepts. It
    // holds wanted by reference, so each pick is steered by setting that variable before the
    // button is clicked.
    TDLGFormSTOREGOODS::execHook = [&](TDLGFormSTOREGOODS &dialog) {
        dialog.filter();
        dialog.list()->locate(QStringLiteral("GOODSID"), wanted);
        return int(QDialog::Accepted);
    };
    // The hook is static and refers to a local of this test. Clearing it in a destructor also
    // covers an early return from a failed ASSERT.
    struct Unhook
    {
        ~Unhook()
        {
            TDLGFormSTOREGOODS::execHook = nullptr;
            PickDialogs::unregisterDialog(QStringLiteral("TDLGFormSTOREGOODS"));
        }
    } unhook;
    const auto figure = [](DataSet *d, const char *name) { return d->fieldByName(QLatin1String(name))->asDecimal(); };
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };

    TFormCKPDBILL f;
    DataSet *d = f.qryDetail;
    // The cell stores the store id but shows the store name.
    EXPECT_EQ(f.wwDBLookupCombo2->displayText(QStringLiteral("S1"), QLocale()), QStringLiteral("一号库"));
    f.ActionNewExecute();
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
    d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    EXPECT_EQ(figure(d, "UNITPRICE"), 100);
    EXPECT_EQ(figure(d, "PRICE"), 10);
    // The count starts equal to the book, which makes both differences zero.
    EXPECT_EQ(figure(d, "UNITQTY"), 100);
    EXPECT_EQ(figure(d, "QUANTITY"), 10);
    EXPECT_EQ(figure(d, "YKQTY"), 0);
    EXPECT_EQ(figure(d, "MYKQTY"), 0);
    // A typed count stays when the store changes; S2 has no G1.
    d->setFieldValue(QStringLiteral("QUANTITY"), 9.5);
    // 9.5 counted against 10 in the book.
    EXPECT_EQ(figure(d, "YKQTY"), dec("-0.5"));
    d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S2"));
    // The book figure follows the store, while the typed 9.5 is kept.
    EXPECT_EQ(figure(d, "PRICE"), 0);
    EXPECT_EQ(figure(d, "QUANTITY"), dec("9.5"));
    d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    d->setFieldValue(QStringLiteral("QUANTITY"), 10);
    d->post();
    // A second pile of the same item and store shows no book of its own.
    f.ButtonADDClick();
    // The first line already carries the 10 t of book stock for G1 in S1. Showing it here again
    // would turn the second pile into a loss, so its book is zero and its 0.5 t is pure gain.
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
    d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    EXPECT_EQ(figure(d, "PRICE"), 0);
    EXPECT_EQ(figure(d, "QUANTITY"), 0);
    d->setFieldValue(QStringLiteral("QUANTITY"), 0.5);
    d->setFieldValue(QStringLiteral("UNITQTY"), 5);
    d->post();

    // Picked: G2 lands in S1, where it is, counted as its book.
    const int boxes = dialogs.count();
    f.ButtonADDClick();
    wanted = QStringLiteral("G2");
    f.ButtonFINDClick();
    EXPECT_EQ(d->fieldValue(QStringLiteral("STOREID")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(figure(d, "PRICE"), 5);
    EXPECT_EQ(figure(d, "QUANTITY"), 5);
    // Stock was found, so the pick raises no message.
    EXPECT_EQ(dialogs.count(), boxes);
    d->post();
    // G3 is nowhere: it lands in its own store, and the user is told.
    f.ButtonADDClick();
    wanted = QStringLiteral("G3");
    f.ButtonFINDClick();
    EXPECT_EQ(d->fieldValue(QStringLiteral("STOREID")).toString(), QStringLiteral("S2"));
    ASSERT_EQ(dialogs.count(), boxes + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:角钢在仓库“二号库”没有库存，请核对仓库！"));
    // Discards the G3 line, which would otherwise be saved with the bill.
    d->cancel();

    // Saved and posted: G1 gained 5 pieces and 0.5 t, nothing else moved.
    f.ActionPostExecute();
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(stock("EQTY", "G1", "S1"), Decimal::parse(QStringLiteral("10.5")).value());
    // 100 pieces in the book plus the 5 of the second pile.
    EXPECT_EQ(stock("EMQTY", "G1", "S1"), 105);
    EXPECT_EQ(stock("EQTY", "G2", "S1"), 5);
    // Three lines were saved but one is booked: the first G1 line and the G2 line have no
    // difference and leave no ledger row.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 6"),
                           {billId(&f)}).toInt(), 1);
}

// Cancelling a stock-in whose goods have left since takes the store below
// zero: the same question as an issue short of stock, the same answer rule.
TEST_P(WarehouseBillsTest, CancellingWhatWasIssuedSinceAsksTheStockQuestion)
{
    startBooksWithStock();
    connectDataModule();
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'FuKuCunOUTQty'"));
    TFormQTRKBILL in;
    // G3 has no opening stock, so these 2 t are all there is for the issue below to take.
    enter(&in, {}, {{.goods = "G3", .units = 20, .tonnes = 2, .price = 1000}});
    in.ActionAccountExecute();
    TFormQTCKBILL out;
    enter(&out, {}, {{.goods = "G3", .units = 20, .tonnes = 2}});
    out.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(stock("EQTY", "G3", "S1"), 0);

    dialogs.answer(DialogButton::No);
    EXPECT_THROW(in.ToolButton2Click(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:角钢不够出库的！是否继续取消记帐?"));
    // After No the receipt is still posted and the stock has not moved.
    EXPECT_EQ(in.qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);
    EXPECT_EQ(stock("EQTY", "G3", "S1"), 0);

    // Yes goes on, as it does for an issue.
    dialogs.answer(DialogButton::Yes);
    in.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    // Cancelling takes 2 t out of an empty store, and the negative balance is kept.
    EXPECT_EQ(stock("EQTY", "G3", "S1"), -2);

    // Without the stock check option no question is asked either way.
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '' WHERE optionname = 'FuKuCunOUTQty'"));
    // Posting the receipt again and cancelling the issue leaves 2 t in S1. The new issue takes
    // them, so the last cancel once more goes below zero, this time unasked.
    in.ActionAccountExecute();
    out.ToolButton2Click();
    dialogs.clear();
    TFormQTCKBILL again;
    enter(&again, {}, {{.goods = "G3", .units = 20, .tonnes = 2}});
    again.ActionAccountExecute();
    in.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
}

TEST_P(WarehouseBillsTest, ShortStockIsCheckedInTheFromStoreAndTheDispatcherOpensEachKind)
{
    startBooksWithStock();
    connectDataModule();
    registerDocumentForms();
    {
        // 12 t leave S1, which holds 10: the question names the item; No stops.
        conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = '0' WHERE optionname = 'FuKuCunOUTQty'"));
        TFormCKDBBILL transfer;
        enter(&transfer, {{QStringLiteral("CLIENTID"), QStringLiteral("S1")}, {QStringLiteral("VENDORID"), QStringLiteral("S2")}},
              {{.store = nullptr, .units = 120, .tonnes = 12}});
        dialogs.answer(DialogButton::No);
        EXPECT_THROW(transfer.ActionAccountExecute(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("货品:螺纹钢不够出库的！是否继续记帐?"));
        // The bill stays saved though unposted, and the dispatcher opens it further down.
        EXPECT_EQ(transfer.qryMaster->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 0);
        // One saved bill of each remaining kind gives the dispatcher something to open. The forms
        // go at the end of this block, so a form found later is one that the dispatcher opened.
        TFormCKPDBILL count;
        enter(&count, {}, {{.units = 90, .tonnes = 9}});
        TFormQTRKBILL in;
        enter(&in, {}, {{.tonnes = 1, .price = 10}});
        TFormQTCKBILL out;
        enter(&out, {}, {{.tonnes = 1}});
    }
    // Ties each bill type code to its header table and to the name of the form expected to open.
    const struct
    {
        int code;
        const char *table;
        const char *form;
    } kinds[] = {{5, "STORECKDBM", "FormCKDBBILL"}, {6, "STORECKPDM", "FormCKPDBILL"},
                 {9, "STOREQTRKM", "FormQTRKBILL"}, {10, "STOREQTCKM", "FormQTCKBILL"}};
    for (const auto &k : kinds) {
        // There is one bill in each table, so the highest id is the bill saved above.
        const QString id = conn->scalar(QStringLiteral("SELECT MAX(BILLID) FROM %1").arg(QLatin1String(k.table))).toString();
        OpenBillByType(k.code, id);
        auto *form = qobject_cast<BillFrame *>(FindOpenForm(QLatin1String(k.form)));
        ASSERT_NE(form, nullptr) << k.form;
        // One header and one line show that the form was opened on that bill and loaded its
        // details.
        EXPECT_EQ(form->qryMaster->recordCount(), 1) << k.form;
        EXPECT_EQ(form->qryDetail->recordCount(), 1) << k.form;
        // The opened form is not owned by a local here, so the test deletes it before going on to
        // the next kind.
        delete form;
    }
    unregisterDocumentForms();
}

// The chooser as a test answers it.
class ChooserStub : public GoodsStoreChooser
{
public:
    explicit ChooserStub(GoodsStoreChoice c, bool ok) : m_choice(std::move(c)), m_ok(ok) {}
    // There is no list behind the stub, so the import has to work from choice() alone.
    DataSet *list() override { return nullptr; }
    void setCaption(const QString &) override {}
    // False plays the user closing the chooser without a choice.
    bool execPick() override { return m_ok; }
    GoodsStoreChoice choice() const override { return m_choice; }

private:
    GoodsStoreChoice m_choice;
    bool m_ok;
};

TEST_P(WarehouseBillsTest, OpeningStockEnteredWithTheChooserStartsTheBooks)
{
    connectDataModule();
    // Each call replaces the answer given before. The choice is captured by value because the
    // factory runs later, when the form asks for the dialog.
    const auto chooser = [](GoodsStoreChoice c, bool ok = true) {
        PickDialogs::registerDialog(QStringLiteral("TDLGFormGOODSDR"),
                                    [c, ok] { return std::make_unique<ChooserStub>(c, ok); });
    };
    TFormCSHBILL f;
    f.ActionNewExecute();
    // An opening bill has this fixed date but belongs to the period of the login.
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("BILLDATE")).toDate(), QDate(1999, 12, 12));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("YYYYMM")).toString(), QStringLiteral("202603"));
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("CS")));
    // Taken as a baseline because a new bill may already hold a blank line.
    const int before = f.qryDetail->recordCount();

    // Cancelled, or the store "0000": nothing is added.
    GoodsStoreChoice none;
    // A real store is given, so it must be the cancel that keeps lines from being added.
    none.storeCode = QStringLiteral("S1");
    chooser(none, false);
    f.ImportGoods();
    none.storeCode = QStringLiteral("0000");
    chooser(none);
    f.ImportGoods();
    EXPECT_EQ(f.qryDetail->recordCount(), before);

    // Items whose name holds "钢" and whose code holds "A": G1 and G2 into S1.
    GoodsStoreChoice c;
    c.storeCode = QStringLiteral("S1");
    // All three names hold the character, so it is the code filter that leaves out G3, whose code
    // is B01. Both conditions must therefore apply together.
    c.codeTicked = true;
    c.codeText = QStringLiteral("A");
    c.nameTicked = true;
    c.nameText = QStringLiteral("钢");
    chooser(c);
    f.ImportGoods();
    QStringList goods;
    // Lines without an item are passed over, since the blank line of a new bill may still be
    // there.
    for (f.qryDetail->first(); !f.qryDetail->eof(); f.qryDetail->next())
        if (!f.qryDetail->fieldValue(QStringLiteral("GOODSID")).toString().isEmpty()) {
            goods << f.qryDetail->fieldValue(QStringLiteral("GOODSID")).toString();
            EXPECT_EQ(f.qryDetail->fieldValue(QStringLiteral("STOREID")).toString(), QStringLiteral("S1"));
            f.qryDetail->edit();
            f.qryDetail->setFieldValue(QStringLiteral("UNITQTY"), 10);
            f.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 2);
            f.qryDetail->setFieldValue(QStringLiteral("UNITPRICE"), 1000);
            f.qryDetail->post();
        }
    // Sorted because the order of import is not part of what is checked.
    goods.sort();
    EXPECT_EQ(goods, (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
    f.ActionPostExecute();
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    f.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    Report &report = printed(&f, "opening-stock");
    // Two lines of 2 t at 1000 each. Priced by the 10 pieces, the total would have been 20,000.00.
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("4,000.00"));

    ASSERT_EQ(call(QStringLiteral("SM_Data_START"),
                   {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                    {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    // The posted 2 t must have become the opening balance of the month.
    EXPECT_EQ(stock("BQTY", "G2", "S1"), 2);
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 2000);
    // Once started: no new bill, no posting or cancel posting.
    const QString started = QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据");
    // Wrapped as functions so that one loop can check all three commands. Each must show the
    // message and then abort, even though the bill in the form was posted before the start.
    for (const auto &command : {std::function<void()>([&f] { f.ActionNewExecute(); }),
                                std::function<void()>([&f] { f.ActionAccountExecute(); }),
                                std::function<void()>([&f] { f.ToolButton2Click(); })}) {
        EXPECT_THROW(command(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, started);
    }
}

} // namespace

NORVIK_ENGINE_TESTS(WarehouseBillsTest);
