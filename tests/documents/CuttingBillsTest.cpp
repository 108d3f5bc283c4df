/*
 * Checks bills that turn plates into smaller pieces, and processing bills, from typing through
 * posting to the print. A cutting bill has three levels: the master, the pieces in qryDetail and
 * the materials in qrySDetail. The pieces are saved first, then a command works out from the
 * goods' sizes how many plates they need and writes the material lines; posting takes those plates
 * out of stock and spreads their cost over the pieces by weight. The fixture's sizes, stock and
 * price are the source of the expected figures, so changing one of them changes many results.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/syspublic.h"
#include "documents/DocumentForms.h"
#include "documents/UFormJGDBILL.h"
#include "platform/DataGridEditors.h"
#include "documents/UFormQGADBILL.h"
#include "documents/UFormQGDBILL.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <type_traits>

namespace {

class CuttingBillsTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        // A plate G1 of 6000 × 2000 (1 t a piece) and three sizes cut from it.
        for (const char *sql : {
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID, QieSpecName, modelNAME, "
                 "ChangCaiFlag, QieChangDu, QieKuanDu) VALUES ('G1', 'P01', '钢板', '10×2000×6000', 1000, 1, '10', "
                 "'Q235', 0, 6000, 2000)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID, QieSpecName, modelNAME, "
                 "ChangCaiFlag, QieChangDu, QieKuanDu) VALUES ('G3', 'C01', '钢板条', '10×1000×2000', 0, 1, '10', "
                 "'Q235', 0, 2000, 1000)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID, QieSpecName, modelNAME, "
                 "ChangCaiFlag, QieChangDu, QieKuanDu) VALUES ('G4', 'C02', '钢板块', '10×2000×3000', 0, 1, '10', "
                 "'Q235', 0, 3000, 2000)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID, QieSpecName, modelNAME, "
                 "ChangCaiFlag, QieChangDu, QieKuanDu) VALUES ('G5', 'C03', '垫板', '10×500×1500', 0, 1, '10', "
                 "'Q235', 0, 1500, 500)",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', '01', '原料库')",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S2', '02', '成品库')",
                 "INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C1', 'K01', '华东机械')",
                 "INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag) VALUES ('V9', 'G09', '北方钢厂', 1)",
             })
            exec(sql);
        // 10 plates, 10 t at 900.37 a tonne in S1; the books start in March.
        exec("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', '1999-12-12', '202603')");
        // Price type 1 prices the weight, so the opening stock is worth 10 × 900.37 = 9003.70. The
        // first test expects exactly this value back after it cancels its posting.
        exec("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
             "VALUES ('O1-1', 'O1', 'G1', 'S1', 10, 10, 1, 900.37)");
        // The opening bill is tallied first and the books are started in its month, 202603,
        // afterwards. Without the tally there would be no G1 stock to cut from.
        call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("O1")},
                                             {QStringLiteral("@TABLENAME"), QStringLiteral("STORECSHM")}});
        call(QStringLiteral("SM_Data_START"), {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                                               {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}});
        // Connected last, when goods, stores and clients are in place. Goods added later have to
        // be made known with RefreshLookups, as the test with G6 does.
        connectDataModule();
    }

    // One piece line: the goods id, the number of pieces, their total weight in tonnes and the
    // price. A price of 0 means that the cutting of this piece costs the client nothing.
    struct Piece
    {
        const char *goods;
        double units;
        double tonnes;
        double price = 0;
    };

    // A new cutting bill for C1 into S2 with a fee, its pieces entered.
    void enter(TFormQGDBILL &f, const QList<Piece> &pieces)
    {
        // Leaves the bill unsaved, so a test can still change it before it calls
        // ActionPostExecute.
        f.ActionNewExecute();
        f.qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        // On this bill VENDORID holds the store that receives the pieces, not a vendor.
        f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("S2"));
        // The third decimal is there to test rounding: the client must be charged 150.01.
        f.qryMaster->setFieldValue(QStringLiteral("INVOICEAMT"), 150.005);
        bool first = true;
        for (const Piece &p : pieces) {
            // The new bill brings one blank piece line, which takes the first entry.
            if (!first)
                f.ButtonADDClick();
            first = false;
            DataSet *d = f.qryDetail;
            d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(p.goods));
            d->setFieldValue(QStringLiteral("UNITQTY"), p.units);
            // Set after goods and count, because those two make the form work out a weight of its
            // own. In the other order the tonnes given here would be overwritten.
            d->setFieldValue(QStringLiteral("QUANTITY"), p.tonnes);
            d->setFieldValue(QStringLiteral("UNITPRICE"), p.price);
            d->post();
        }
    }

    // The values are bound to the question marks of the statement in order.
    Decimal scalar(const char *sql, const QVariantList &values = {})
    {
        return Decimal::fromVariant(conn->scalar(QString::fromUtf8(sql), values));
    }
    QString billId(TFormQGDBILL &f) { return f.qryMaster->fieldValue(QStringLiteral("BILLID")).toString(); }

    // A PDF of the bill (and a picture of the window) into
    // NORVIK_SCREENSHOT_DIR, else beside the test.
    template<typename Form> Report &printed(Form &f, const char *name)
    {
        Report &report = f.preparePrint(1);
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        const QString dir = folder.isEmpty() ? m_dir.path() : folder;
        QString error;
        const QString pdf = QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".pdf"));
        // EXPECT and not ASSERT, because ASSERT needs a function returning void and this one
        // returns the report.
        EXPECT_TRUE(report.printToPdf(pdf, &error)) << error.toStdString();
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
        // The file names don't contain the engine, so pictures are taken in the SQLite run only
        // and other engines don't write over them.
        if (!folder.isEmpty() && GetParam() == SqlEngine::SQLite) {
            f.resize(1280, 640);
            f.show();
            // The branch is dropped at compile time for other forms, so they need no PageControl2.
            // The cutting bill gets one picture for each of its two pages.
            if constexpr (std::is_same_v<Form, TFormQGDBILL>) {
                for (int page = 0; page < 2; ++page) {
                    f.PageControl2->setCurrentIndex(page);
                    f.grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral("-%1.png").arg(page)));
                }
                // Goes back to the first page, so that taking pictures doesn't change what the
                // rest of the test finds.
                f.PageControl2->setCurrentIndex(0);
            } else {
                f.grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
            }
        }
        // The report belongs to the form; callers use the reference to read the totals while the
        // form is alive.
        return report;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_P(CuttingBillsTest, OneMaterialIntoThreeSizesBuildsItsListPostsCancelsAndPrints)
{
    // Only checks that the name is registered. The form below is built directly and doesn't need
    // the registry.
    registerDocumentForms();
    EXPECT_TRUE(FormRegistry::isRegistered(QStringLiteral("TFormQGDBILL")));
    unregisterDocumentForms();

    TFormQGDBILL f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("切割单"));
    f.ActionNewExecute();
    // A new bill starts with one piece (quantity 1) and one material line,
    // each keyed from its own table.
    EXPECT_TRUE(f.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("QG")));
    // 202 is the code the dispatcher test uses to open this form.
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("BILLTYPE")).toInt(), 202);
    EXPECT_EQ(f.qryDetail->recordCount(), 1);
    EXPECT_EQ(f.qryDetail->fieldByName(QStringLiteral("UNITQTY"))->asDecimal(), 1);
    EXPECT_EQ(f.qrySDetail->recordCount(), 1);
    EXPECT_FALSE(f.qrySDetail->fieldValue(QStringLiteral("ITEMNO")).toString().isEmpty());
    // Price 12.5 on 3 pieces and no price type: 数量, 37.50; the button
    // prices the weight instead: 1.6 t × 12.5 = 20.00.
    DataSet *d = f.qryDetail;
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G3"));
    d->setFieldValue(QStringLiteral("UNITQTY"), 3);
    d->setFieldValue(QStringLiteral("QUANTITY"), 1.6);
    d->setFieldValue(QStringLiteral("UNITPRICE"), 12.5);
    d->post();
    EXPECT_EQ(d->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("数量"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 37.5_d);
    // The toggle changes how the line is priced, and the amount is read after another post, as it
    // was the first time.
    f.TogglePriceType();
    d->post();
    EXPECT_EQ(d->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("重量"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), 20);
    // This bill was only for the price check. Cancelling must leave no master row, so the next
    // bill is the only one stored.
    f.ActionCancelExecute();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDM"), 0);

    // Only G3 has a price. The weights add up to 1.6 + 2.7 + 0.9 = 5.2 t, the base for spreading
    // the cost, and the counts to 26.
    enter(f, {{"G3", 3, 1.6, 12.5}, {"G4", 3, 2.7}, {"G5", 20, 0.9}});
    f.qryDetail->first();
    // Switches G3 from pricing by quantity to pricing by weight, so its amount is 1.6 × 12.5 =
    // 20.00 and not 37.50. The printed amount in words depends on this.
    f.TogglePriceType();
    f.qryDetail->post();
    // The empty material line goes with the save; the list stays as it is.
    f.ActionPostExecute();
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    const QString id = billId(f);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDD WHERE BILLID = ?", {id}), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS WHERE BILLID = ?", {id}), 0);

    // 生成材料表: one G1 plate gives 6 × G3, 2 × G4 or 16 × G5, so 1, 2 and 2
    // plates from S1.
    dialogs.answer(DialogButton::Yes);
    // The answer is queued beforehand because the question is asked inside this call. The yields
    // follow from the sizes: (6000 / 2000) × (2000 / 1000) = 6, 2 × 1 = 2 and 4 × 4 = 16. Plates
    // are counted whole, so 3 / 2 = 1.5 and 20 / 16 = 1.25 both become 2.
    f.ToolButtonDataToClick();
    // Two dialogs came up: the question is the last but one, the closing message the last.
    EXPECT_EQ(dialogs.shown[dialogs.shown.size() - 2].text, QStringLiteral("生成此") + f.qryMaster->fieldValue(QStringLiteral("CODE")).toString() + QStringLiteral("单据的材料表吗？"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("生成完毕！"));
    ASSERT_EQ(f.qrySDetail->recordCount(), 3);
    QStringList materials;
    // Writes each material as piece:plate@store x count, so one comparison covers the rows, their
    // order and the names looked up for them.
    for (f.qrySDetail->first(); !f.qrySDetail->eof(); f.qrySDetail->next())
        materials << f.qrySDetail->fieldValue(QStringLiteral("Cheng_GoodsName")).toString() + QLatin1Char(':')
                         + f.qrySDetail->fieldValue(QStringLiteral("GOODSNAME")).toString() + QLatin1Char('@')
                         + f.qrySDetail->fieldValue(QStringLiteral("STORENAME")).toString() + QLatin1Char('x')
                         + QString::number(f.qrySDetail->fieldValue(QStringLiteral("UNITQTY")).toDouble());
    EXPECT_EQ(materials.join(QLatin1Char(' ')),
              QStringLiteral("钢板条:钢板@原料库x1 钢板块:钢板@原料库x2 垫板:钢板@原料库x2"));

    // A material edit survives the save question of 刷新 (Yes saves all three
    // levels; the pieces have no store of their own).
    f.ActionEditExecute();
    // Changes only the material level. If the save question looked at master and pieces alone,
    // this memo would be lost on refresh.
    f.qrySDetail->last();
    f.qrySDetail->edit();
    f.qrySDetail->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("边角料留用"));
    f.qrySDetail->post();
    dialogs.answer(DialogButton::Yes);
    f.ToolButton10Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("当前数据资料已被修改，是否需要保存？"));
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREQGDS WHERE BILLID = ? AND MEMO = ?"),
                           {id, QStringLiteral("边角料留用")})
                  .toInt(),
              1);

    // 记账: 5 t of plate at 900.37 (900.37 + 1800.74 + 1800.74 = 4501.85) into
    // the pieces by weight 1.6 : 2.7 : 0.9; the fee 150.005 on the client.
    f.ActionAccountExecute();
    // The amounts below are 4501.85 × weight / 5.2, rounded to cents: 1385.18 for G3, 2337.50 for
    // G4 and 779.17 for G5. They add up to 4501.85 again, so rounding loses nothing.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(f.qryMaster->fieldValue(QStringLiteral("FLAGPOSTNAME")).toString(), QStringLiteral("已记帐"));
    // INOUTFLAG -1 selects the goods going out, here the plates. The queries for single pieces can
    // do without it, because G3, G4 and G5 occur on this bill only as goods coming in.
    EXPECT_EQ(scalar("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = -1", {id}), 4501.85_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G3'", {id}), 1385.18_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G4'", {id}), 2337.50_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G5'", {id}), 779.17_d);
    EXPECT_EQ(scalar("SELECT EQTY FROM GOODSINIT WHERE GOODSID = 'G1' AND STOREID = 'S1'"), 5);
    // EMQTY counts pieces: 20 of G5 came in, although they weigh only 0.9 t.
    EXPECT_EQ(scalar("SELECT EMQTY FROM GOODSINIT WHERE GOODSID = 'G5' AND STOREID = 'S2'"), 20);
    EXPECT_EQ(scalar("SELECT INAMOUNT FROM CLIENTBILLFLOW WHERE BILLID = ?", {id}), 150.01_d);

    // A posted bill is neither edited nor given a new list.
    EXPECT_THROW(f.ActionEditExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐不能修改！"));
    // No answer is queued here, because a posted bill is refused instead of being asked about.
    EXPECT_THROW(f.ToolButtonDataToClick(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记账，不能生成"));

    // The print lists the materials; the totals are the pieces'.
    Report &report = printed(f, "cutting-bill");
    // 3 + 3 + 20 = 26 pieces, although the printed lines are the materials with their 5 plates.
    // The 贰拾圆整 below is G3's 20.00, the only amount charged on a piece.
    EXPECT_EQ(report.variable(QStringLiteral("数量合计")).toString(), QStringLiteral("26.00"));
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QString());
    EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), QStringLiteral("贰拾圆整"));
    EXPECT_EQ(report.variable(QStringLiteral("价税合计大写")).toString(), QStringLiteral("零圆整"));

    // Cancelling has to bring back quantity and value together: 5 + 5 = 10 plates and 4501.85 +
    // 4501.85 = 9003.70. The fee on the client goes as well.
    f.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(scalar("SELECT EQTY FROM GOODSINIT WHERE GOODSID = 'G1' AND STOREID = 'S1'"), 10);
    EXPECT_EQ(scalar("SELECT EAMOUNT FROM GOODSINIT WHERE GOODSID = 'G1' AND STOREID = 'S1'"), 9003.70_d);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE BILLID = ?", {id}), 0);
}

// A store column captioned as the store's name shows the name: the
// materials' 领料仓库名称 and the processing lines' 仓库名称.
TEST_P(CuttingBillsTest, StoreNameColumnsShowTheStoresName)
{
    TFormQGDBILL cutting;
    // S1 also has the code 01, so this shows that the column displays the name and not the code or
    // the id.
    EXPECT_EQ(cutting.wwDBLookupComboStoreID->displayText(QStringLiteral("S1"), QLocale()), QStringLiteral("原料库"));
    TFormJGDBILL processing;
    EXPECT_EQ(processing.wwDBLookupCombo2->displayText(QStringLiteral("S2"), QLocale()), QStringLiteral("成品库"));
}

TEST_P(CuttingBillsTest, FirstBillMovesAndTheTreeHasItsButton)
{
    TFormQGDBILL f;
    // Six G3 and, on the next bill, sixteen G5 each use up exactly one plate. The two ids must
    // differ, or the moves below would prove nothing.
    enter(f, {{"G3", 6, 1}});
    f.ActionPostExecute();
    const QString first = billId(f);
    enter(f, {{"G5", 16, 1}});
    f.ActionPostExecute();
    const QString second = billId(f);
    ASSERT_NE(first, second);

    f.ActionFirstExecute();
    EXPECT_EQ(billId(f), first);
    // Moving to the first bill must not build the tree as a side effect; it stays empty until its
    // button is pressed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMTREE"), 0);
    f.ActionLastExecute();
    ASSERT_NE(f.ToolButtonBOMTREE, nullptr);
    f.ToolButtonBOMTREE->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("树型结构维护完毕"));
    // Building the tree must not move the form away from the bill it was showing.
    EXPECT_EQ(billId(f), second);
    // G3 from G1 or G4, G4 from G1, G5 from G1, G3 or G4.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMTREE"), 6);
    // 6000 / 1500 = 4 pieces along the plate times 2000 / 500 = 4 across gives 16.
    EXPECT_EQ(scalar("SELECT MeiQTY FROM BOMTREE WHERE GOODSID = 'G5' AND MGOODSID = 'G1'"), 16);
}

TEST_P(CuttingBillsTest, SaveNeedsAPieceAndDeleteTakesTheMaterials)
{
    TFormQGDBILL f;
    f.ActionNewExecute();
    // Only a material: refused, nothing stored.
    f.qrySDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
    f.qrySDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    f.qrySDetail->post();
    // The piece line is still blank and doesn't count, and a material alone is not enough for a
    // bill.
    EXPECT_THROW(f.ActionPostExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据"));
    EXPECT_TRUE(f.DBOperation1->NeedSaveFlag);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS"), 0);

    // The refused bill stays open, so the test adds a piece to it and saves again instead of
    // starting over.
    f.ButtonADDClick();
    f.qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G3"));
    f.qryDetail->post();
    f.ActionPostExecute();
    EXPECT_FALSE(f.DBOperation1->NeedSaveFlag);
    // The material typed before the refusal must still be there and go in together with the piece.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS"), 1);

    dialogs.answer(DialogButton::Yes);
    f.ActionDeleteExecute();
    // One Yes has to clear all three levels. Piece or material rows left behind would belong to a
    // bill that no longer exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDM"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDD"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS"), 0);
    // No bill is left to change, post or print; a new one can be started.
    for (const char *button : {"ToolButtonEDIT", "ToolButtonDELETE", "ToolButton1", "ToolButton2", "ToolButtonPRINT",
                               "ToolButtonDataTo"})
        EXPECT_FALSE(f.findChild<QToolButton *>(QLatin1String(button))->isEnabled()) << button;
    EXPECT_TRUE(f.findChild<QToolButton *>(QStringLiteral("ToolButtonNEW"))->isEnabled());
}

// A piece nothing in the cutting structure gives: the list says which and
// where to go, instead of "done"; a piece's weight follows item and count.
TEST_P(CuttingBillsTest, APieceWithoutMaterialIsNamedWithTheWayOn)
{
    // G6 has a weight per piece but no cutting sizes, so no plate can be worked out for it.
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, RATE, INF_COSTINGTYPEID) "
         "VALUES ('G6', 'X01', '法兰', 'DN100', 12.5, 1)");
    // G6 was inserted after the data module was connected, so the lookups are read again before
    // the form is built.
    dm->RefreshLookups();
    TFormQGDBILL f;
    f.ActionNewExecute();
    f.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("S2"));
    DataSet *d = f.qryDetail;
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G6"));
    // RATE is kilograms a piece and QUANTITY is tonnes, hence the division by 1000.
    // Decimal::fromUnits(100000) is 0.1, so one unit is a millionth.
    d->setFieldValue(QStringLiteral("UNITQTY"), 8);
    // 8 × 12.5 kg = 0.1 t.
    EXPECT_EQ(d->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), Decimal::fromUnits(100000));
    d->post();
    f.ButtonADDClick();
    d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G3"));
    d->setFieldValue(QStringLiteral("UNITQTY"), 3);
    d->post();
    f.ActionPostExecute();

    dialogs.answer(DialogButton::Yes);
    f.ToolButtonDataToClick();
    // At least the question and the result must have been shown; last() below then refers to the
    // result and not to the question.
    ASSERT_GE(dialogs.count(), 2);
    const DialogRequest &told = dialogs.last();
    EXPECT_EQ(told.icon, DialogIcon::Warning);
    // The warning names the piece by name and size, and leaves out G3, for which a plate was
    // found.
    EXPECT_TRUE(told.text.contains(QStringLiteral("法兰 DN100"))) << told.text.toStdString();
    EXPECT_FALSE(told.text.contains(QStringLiteral("钢板条")));
    EXPECT_TRUE(told.text.contains(QStringLiteral("树型结构维护")));
    EXPECT_NE(told.text, QStringLiteral("生成完毕！"));
    // The form also turns to its second page, so the user doesn't have to look for it.
    EXPECT_EQ(f.PageControl2->currentIndex(), 1);
    // The piece that can be cut got its material all the same.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS WHERE GOODSID = 'G1'"), 1);

    // Every piece given: done.
    dialogs.clear();
    // Takes the piece out in the table itself, behind the open form. The next run must go by what
    // is stored and find nothing missing.
    exec("DELETE FROM STOREQGDD WHERE GOODSID = 'G6'");
    dialogs.answer(DialogButton::Yes);
    f.ToolButtonDataToClick();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("生成完毕！"));
}

TEST_P(CuttingBillsTest, EverySaveQuestionSavesTheMaterialsToo)
{
    TFormQGDBILL f;
    // Six G3 need one plate, so the bill has a single material line and the MEMO query below can
    // return only that one.
    enter(f, {{"G3", 6, 1}});
    f.ActionPostExecute();
    dialogs.answer(DialogButton::Yes);
    f.ToolButtonDataToClick();
    const QString id = billId(f);
    // Four commands that leave or use the bill while a change is unsaved. Posting has to be the
    // last, because a posted bill refuses the ActionEditExecute of a further round.
    const struct
    {
        const char *command;
        std::function<void()> run;
    } commands[] = {
        {"刷新", [&] { f.ToolButton10Click(); }},
        {"第一单", [&] { f.ActionFirstExecute(); }},
        {"新增", [&] { f.ActionNewExecute(); }},
        {"记账", [&] { f.ActionAccountExecute(); }},
    };
    int n = 0;
    for (const auto &c : commands) {
        // The command before may have left the form on a new or another bill, so each round first
        // returns to the stored one, and the assertion makes sure of it.
        f.ActionCancelExecute();
        f.ActionLastExecute();
        ASSERT_EQ(billId(f), id) << c.command;
        f.ActionEditExecute();
        f.qrySDetail->first();
        f.qrySDetail->edit();
        // The text differs in each round, 改1 to 改4, so a memo saved by an earlier round can't make
        // a later one pass.
        const QString memo = QStringLiteral("改%1").arg(++n);
        f.qrySDetail->setFieldValue(QStringLiteral("MEMO"), memo);
        f.qrySDetail->post();
        dialogs.answer(DialogButton::Yes);
        c.run();
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT MEMO FROM STOREQGDS WHERE BILLID = ?"), {id}).toString(), memo)
            << c.command;
    }
    // The last command had to go on after saving: the bill is posted too, not just stored.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT FLAGPOST FROM STOREQGDM WHERE BILLID = ?"), {id}).toInt(), 1);
}

TEST_P(CuttingBillsTest, TheDispatcherOpensTheBillWithItsMaterials)
{
    // The dispatcher has to create the form itself, so the forms must be registered for this test.
    registerDocumentForms();
    {
        // Stores two bills and closes their form. Only the first one gets a material list, so the
        // checks below also show that the right bill was opened.
        TFormQGDBILL f;
        enter(f, {{"G3", 6, 1}});
        f.ActionPostExecute();
        dialogs.answer(DialogButton::Yes);
        f.ToolButtonDataToClick();
        enter(f, {{"G5", 16, 1}});
        f.ActionPostExecute();
    }
    const QString id = conn->scalar(QStringLiteral("SELECT MIN(BILLID) FROM STOREQGDM")).toString();
    OpenBillByType(202, id);
    auto *form = qobject_cast<TFormQGDBILL *>(FindOpenForm(QStringLiteral("FormQGDBILL")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->qryMaster->recordCount(), 1);
    EXPECT_EQ(billId(*form), id);
    // The materials must be loaded along with the master: six G3 take one G1 plate, hence one
    // line.
    EXPECT_EQ(form->qrySDetail->recordCount(), 1);
    EXPECT_EQ(form->qrySDetail->fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("G1"));
    // The test removes the form the dispatcher left open, and does so before the forms are
    // unregistered.
    delete form;
    unregisterDocumentForms();
}

TEST_P(CuttingBillsTest, TypeACuttingAndProcessingThroughTheirForms)
{
    registerDocumentForms();
    EXPECT_TRUE(FormRegistry::isRegistered(QStringLiteral("TFormQGADBILL")));
    EXPECT_TRUE(FormRegistry::isRegistered(QStringLiteral("TFormJGDBILL")));
    unregisterDocumentForms();
    // Takes the common base form, so it serves both bills below. Each line names its own store
    // here, while the plain cutting bill has one store for all its pieces.
    const auto line = [](TFormDoubleTableROOT &f, const char *goods, const char *store, double units, double tonnes,
                         double price = 0, int priceType = 1) {
        DataSet *d = f.qryDetail;
        // Right after ActionNewExecute the blank line is being edited and is used as it is. Once a
        // line has been posted the dataset is no longer editing, so the next call adds one.
        if (!d->isEditing())
            f.ButtonADDClick();
        d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(goods));
        d->setFieldValue(QStringLiteral("STOREID"), QString::fromLatin1(store));
        d->setFieldValue(QStringLiteral("UNITQTY"), units);
        d->setFieldValue(QStringLiteral("QUANTITY"), tonnes);
        d->setFieldValue(QStringLiteral("UNITPRICE"), price);
        d->setFieldValue(QStringLiteral("PRICETYPE"), priceType);
        d->post();
    };

    TFormQGADBILL a;
    EXPECT_EQ(a.windowTitle(), QStringLiteral("A型切割单"));
    // The material's price type is unset on a new bill; the lines start by weight.
    auto *materialPick = a.findChild<QWidget *>(QStringLiteral("wwDBComboDlg1"));
    ASSERT_NE(materialPick, nullptr);
    // The material can be picked only while a bill is being entered, so the control starts
    // disabled.
    EXPECT_FALSE(materialPick->isEnabled());
    a.ActionNewExecute();
    EXPECT_TRUE(materialPick->isEnabled());
    EXPECT_TRUE(a.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("QA")));
    EXPECT_EQ(a.qryMaster->fieldValue(QStringLiteral("BILLTYPE")).toInt(), 203);
    // An unset price type shows as 数量, the same as 0; the click below switches it to 重量.
    EXPECT_EQ(a.qryMaster->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("数量"));
    a.wwDBComboDlg2CustomDlg();
    EXPECT_EQ(a.qryMaster->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("重量"));
    EXPECT_EQ(a.qryDetail->fieldValue(QStringLiteral("PRICETYPE")).toInt(), 1);
    EXPECT_EQ(a.qryDetail->fieldByName(QStringLiteral("DISC"))->asDecimal(), 100);
    // The first element spells out the pair type, and the other braces take theirs from it. A list
    // keeps the order written here, which the sorted map of a QVariantMap would not.
    for (const auto &[field, value] : {std::pair<const char *, QVariant>{"GOODSID", QStringLiteral("G1")},
                                       {"StoreID", QStringLiteral("S1")}, {"SumQTY", 3}, {"INVOICEAMT", 3},
                                       {"SumAMT", 900}, {"DISCAMT", 99.995}})
        a.qryMaster->setFieldValue(QLatin1String(field), value);
    EXPECT_EQ(a.qryMaster->fieldValue(QStringLiteral("GOODSNAME")).toString(), QStringLiteral("钢板"));
    line(a, "G3", "S2", 10, 1.2);
    line(a, "G4", "S2", 2, 1.5);
    line(a, "G5", "S1", 4, 0.3);
    a.ActionPostExecute();
    // An unsaved bill could not be posted sensibly, so the test stops here instead of reporting
    // failures that only follow from this one.
    ASSERT_FALSE(a.DBOperation1->NeedSaveFlag);
    a.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    // 3 t of plate (2701.11) and the fee 100.00 into the pieces by weight.
    const QString aId = a.qryMaster->fieldValue(QStringLiteral("BILLID")).toString();
    // The plate goes out at its stock cost, 3 × 900.37 = 2701.11, whatever SumAMT says. With the
    // fee of 99.995 rounded to 100.00 there are 2801.11 to spread over 3 t: × 1.2 / 3 = 1120.44, ×
    // 1.5 / 3 = 1400.56 and × 0.3 / 3 = 280.11, which add up again.
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND INOUTFLAG = -1", {aId}), 2701.11_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G3'", {aId}), 1120.44_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G4'", {aId}), 1400.56_d);
    EXPECT_EQ(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G5'", {aId}), 280.11_d);
    printed(a, "type-a-cutting-bill");
    a.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(scalar("SELECT EQTY FROM GOODSINIT WHERE GOODSID = 'G1' AND STOREID = 'S1'"), 10);

    TFormJGDBILL p;
    EXPECT_EQ(p.windowTitle(), QStringLiteral("加工单"));
    p.ActionNewExecute();
    EXPECT_TRUE(p.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("JG")));
    EXPECT_EQ(p.qryMaster->fieldValue(QStringLiteral("BILLTYPE")).toInt(), 201);
    // A vendor acting as client keeps its flag.
    p.qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("V9"));
    EXPECT_EQ(p.qryMaster->fieldValue(QStringLiteral("ClientFlag")).toInt(), 1);
    p.qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
    EXPECT_EQ(p.qryMaster->fieldValue(QStringLiteral("ClientFlag")).toInt(), 0);
    p.qryMaster->setFieldValue(QStringLiteral("INVOICEAMT"), 80);
    // 1.25 t × 820.4 = 1025.50 by weight; 3 × 10.125 = 30.38 by quantity.
    line(p, "G3", "S2", 5, 1.25, 820.4, 1);
    // Has a price type of 0 and no weight, so only the count can give an amount: 3 × 10.125 =
    // 30.375, rounded up to 30.38.
    line(p, "G4", "S1", 3, 0, 10.125, 0);
    p.ActionPostExecute();
    ASSERT_FALSE(p.DBOperation1->NeedSaveFlag);
    p.ActionAccountExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    const QString pId = p.qryMaster->fieldValue(QStringLiteral("BILLID")).toString();
    // 1025.50 + 30.38 = 1055.88. The fee of 80 is not in the goods' amounts; it is booked to the
    // client alone, as the next check shows.
    EXPECT_EQ(scalar("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ?", {pId}), 1055.88_d);
    EXPECT_EQ(scalar("SELECT INAMOUNT FROM CLIENTBILLFLOW WHERE BILLID = ? AND CLIENTID = 'C1'", {pId}), 80);
    Report &report = printed(p, "processing-bill");
    // The print shows the sum of the lines with a thousands separator, again without the fee.
    EXPECT_EQ(report.variable(QStringLiteral("金额合计")).toString(), QStringLiteral("1,055.88"));
    p.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTBILLFLOW WHERE BILLID = ?", {pId}), 0);
}

// Supplies the engine that printed() reads with GetParam().
NORVIK_ENGINE_TESTS(CuttingBillsTest);
