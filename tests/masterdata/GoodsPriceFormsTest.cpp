/*
 * Checks the two price windows, TFormGoodsPrice over the goods table and TFormGoodsPriceBATCH over
 * receipt lines that have been posted: what they list, how they adjust prices for the listed rows
 * in one go, edit, save and print. In both, a price per tonne is the input and a price per unit is
 * derived from it through the item's or the line's rate. Saved figures are read back with SQL or
 * through the GETXSPrice procedure. For the batch window a receipt has to be inserted and posted
 * with STORE_Tally before the list is run.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "framework/UFormSingleTable.h"
#include "masterdata/UFormGoodsPrice.h"
#include "masterdata/UFormGoodsPriceBATCH.h"
#include "platform/DataGrid.h"
#include "platform/Report.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Items in the categories "1", "1.1" and "10", whose codes share a prefix
// but not a part; books started in March 2026.
class GoodsPriceFormsTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        // The stored unit prices agree with the rates in kilograms: 3000 × 25 / 1000 = 75 for GA
        // and 3200 × 30 / 1000 = 96 for GB. GC has a rate of 0 and so a unit price of 0.
        for (const char *sql : {
                 "INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('1', '螺纹钢', '00', '螺纹钢')",
                 "INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('1.1', 'HRB400', '1', '螺纹钢-HRB400')",
                 "INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('10', '钢板', '00', '钢板')",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, UNIT, RATE, DSPRICE, DSPRICETax, MQTYSPRICE, "
                 "INF_COSTINGTYPEID) VALUES ('GA', 'A01', '螺纹钢', 'Φ12', '1', '支', 25, 3000, 3390, 75, 1)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, UNIT, RATE, DSPRICE, DSPRICETax, MQTYSPRICE, "
                 "INF_COSTINGTYPEID) VALUES ('GB', 'B01', '螺纹钢', 'Φ25', '1.1', '支', 30, 3200, 3616, 96, 1)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, UNIT, RATE, DSPRICE, DSPRICETax, MQTYSPRICE, "
                 "INF_COSTINGTYPEID) VALUES ('GC', 'C01', '钢板', '12mm', '10', '张', 0, 5000, 5650, 0, 1)",
                 "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', '01', '一号库')",
                 "INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V1', 'V01', '首钢')",
             })
            exec(sql);
        // Opening stock names GC and S1, so it comes after the inserts. It isn't a receipt, and
        // the batch window doesn't list it.
        startBooks(QStringLiteral("GC"), QStringLiteral("S1"), 1, 4000);
        connectDataModule();
    }

    // Sorted, so that it tells which rows are listed and not in what order; the test of the order
    // reads the rows itself.
    static QStringList column(DataSet *ds, const char *field)
    {
        QStringList values;
        for (ds->first(); !ds->eof(); ds->next())
            values << ds->fieldByName(QLatin1String(field))->asString();
        values.sort();
        return values;
    }

    Decimal stored(const char *sql, const QVariantList &values = {})
    {
        return Decimal::fromVariant(conn->scalar(QString::fromUtf8(sql), values));
    }
};

TEST_P(GoodsPriceFormsTest, CategoryTreeAndConditionsTakeWholeCodeParts)
{
    TFormGoodsPrice form;
    // An empty argument clears the box as well as the text, so that condition is left out of the
    // query.
    const auto query = [&](const QString &category, const QString &spec) {
        form.cbCategory->setChecked(!category.isEmpty());
        form.edCategoryCode->setText(category);
        form.cbSpec->setChecked(!spec.isEmpty());
        form.edSpec->setText(spec);
        form.ToolButton5Click();
        return column(form.qryPrice, "CODE");
    };
    // Category 1 takes in 1 and 1.1 but not 10, which a plain prefix match would add. The root 00
    // puts no limit on the category. Size 25 is found inside Φ25 and, with category 1, leaves B01.
    // A quote and a percent sign are plain text that no size holds.
    const struct
    {
        QString category;
        QString spec;
        QStringList codes;
    } cases[] = {
        {{}, {}, {QStringLiteral("A01"), QStringLiteral("B01"), QStringLiteral("C01")}},
        {QStringLiteral("1"), {}, {QStringLiteral("A01"), QStringLiteral("B01")}},
        {QStringLiteral("1.1"), {}, {QStringLiteral("B01")}},
        {QStringLiteral("10"), {}, {QStringLiteral("C01")}},
        {QStringLiteral("00"), {}, {QStringLiteral("A01"), QStringLiteral("B01"), QStringLiteral("C01")}},
        {QStringLiteral("1"), QStringLiteral("25"), {QStringLiteral("B01")}},
        {{}, QStringLiteral("'%"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(query(c.category, c.spec), c.codes) << c.category.toStdString() << " " << c.spec.toStdString();

    // The tree: a node lists its items and those below it, the root all.
    DataSet *types = dm->Look_GoodsType;
    ASSERT_TRUE(types->locate(QStringLiteral("LCODE"), QStringLiteral("1")));
    form.cxDBTreeListDblClick();
    EXPECT_EQ(column(form.qryPrice, "CODE"), (QStringList{QStringLiteral("A01"), QStringLiteral("B01")}));
    ASSERT_TRUE(types->locate(QStringLiteral("LCODE"), QStringLiteral("00")));
    form.cxDBTreeListDblClick();
    EXPECT_EQ(form.qryPrice->recordCount(), 3);
}

TEST_P(GoodsPriceFormsTest, BatchAdjustmentByGoodsReachesTheDeliveryPriceLookUp)
{
    TFormGoodsPrice form;
    // An adjustment reaches the rows the window lists, so this leaves GA and GB to change and GC
    // as the one that must stay.
    form.cbCategory->setChecked(true);
    form.edCategoryCode->setText(QStringLiteral("1"));
    form.ToolButton5Click();
    // Asks the procedure that deliveries get their prices from, returning the price per tonne and
    // per unit. Twelve significant digits print 77.5 as such, without trailing zeros or binary
    // noise.
    const auto quote = [&](const char *goods) {
        const QVariantMap out = call(QStringLiteral("GETXSPrice"), {{QStringLiteral("@GoodsID"), QLatin1String(goods)}});
        return QStringList{QString::number(out.value(QStringLiteral("@DXSPrice")).toDouble(), 'g', 12),
                           QString::number(out.value(QStringLiteral("@MXSPrice")).toDouble(), 'g', 12)};
    };
    // The answer is queued before the click, because the click asks its question and handles the
    // reply before it returns.
    const auto adjust = [&](TFormGoodsPriceBase::Mode mode, const QString &amount, DialogButton answer) {
        form.rgMode->button(mode)->setChecked(true);
        form.edAmount->setText(amount);
        dialogs.answer(answer);
        form.Button1->click();
    };
    // 3000 and 3200 a tonne at 25 and 30 kg a unit. No changes nothing.
    adjust(TFormGoodsPriceBase::Raise, QStringLiteral("100"), DialogButton::No);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("确定要更新以下表格中钢材价格表吗？"));
    EXPECT_EQ(quote("GA"), (QStringList{QStringLiteral("3000"), QStringLiteral("75")}));
    // The steps build on one another: GA goes from 3000 to 3100, then down by 200 to 2900, and Set
    // puts both goods at 3555.55 whatever they had. For GA 3555.55 × 0.025 = 88.88875, kept at
    // four decimals as 88.8888; for GB 3555.55 × 0.030 = 106.6665 exactly.
    const struct
    {
        TFormGoodsPriceBase::Mode mode;
        const char *amount;
        QStringList a, b;
    } steps[] = {
        // Raised by 100: 3100 × 0.025 = 77.5 a unit, 3300 × 0.030 = 99.
        {TFormGoodsPriceBase::Raise, "100", {QStringLiteral("3100"), QStringLiteral("77.5")},
         {QStringLiteral("3300"), QStringLiteral("99")}},
        {TFormGoodsPriceBase::Lower, "200", {QStringLiteral("2900"), QStringLiteral("72.5")},
         {QStringLiteral("3100"), QStringLiteral("93")}},
        {TFormGoodsPriceBase::Set, "3555.55", {QStringLiteral("3555.55"), QStringLiteral("88.8888")},
         {QStringLiteral("3555.55"), QStringLiteral("106.6665")}},
    };
    for (const auto &s : steps) {
        adjust(s.mode, QString::fromLatin1(s.amount), DialogButton::Yes);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("批量更新完毕"));
        EXPECT_EQ(quote("GA"), s.a) << s.amount;
        EXPECT_EQ(quote("GB"), s.b) << s.amount;
    }
    // Outside the list nothing changed; the goods look-up has the new quote.
    EXPECT_EQ(quote("GC"), (QStringList{QStringLiteral("5000"), QStringLiteral("0")}));
    // The look-up isn't reopened here, so the update itself has to have brought it up to date.
    ASSERT_TRUE(dm->Look_goods->locate(QStringLiteral("GOODSID"), QStringLiteral("GA")));
    EXPECT_EQ(dm->Look_goods->fieldByName(QStringLiteral("DSPRICE"))->asDecimal(), 3555.55_d);

    // A target other than the quote leaves the derived unit price alone.
    form.rgField->button(2)->setChecked(true);
    adjust(TFormGoodsPriceBase::Set, QStringLiteral("3000"), DialogButton::Yes);
    EXPECT_EQ(stored("SELECT DMINSPRICE FROM GOODS WHERE GOODSID = 'GA'"), 3000);
    EXPECT_EQ(quote("GA"), (QStringList{QStringLiteral("3555.55"), QStringLiteral("88.8888")}));

    // Not a number: refused before the question.
    const int shown = dialogs.count();
    form.edAmount->setText(QStringLiteral("abc"));
    form.Button1->click();
    // One more dialog is the refusal alone; had the question come first there would be two.
    EXPECT_EQ(dialogs.count(), shown + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请在价格(吨)中输入正确的价格"));
}

TEST_P(GoodsPriceFormsTest, EditAndSaveDeriveTheUnitPrice)
{
    TFormGoodsPrice form;
    form.ToolButton5Click();
    // Save and Edit take turns: Save is off until Edit is pressed, which turns itself off and
    // opens the price fields for input.
    EXPECT_FALSE(form.ButtonSave->isEnabled());
    ASSERT_TRUE(form.qryPrice->locate(QStringLiteral("GOODSID"), QStringLiteral("GA")));
    form.ButtonEdit->click();
    EXPECT_TRUE(form.ButtonSave->isEnabled());
    EXPECT_FALSE(form.ButtonEdit->isEnabled());
    EXPECT_TRUE(form.priceEdits[0]->isEnabled());
    // The unit price is worked out as the field is set, before post() and before Save.
    form.qryPrice->setFieldValue(QStringLiteral("DSPRICE"), 4000);
    // 4000 a tonne at 25 kg a unit is 100 a unit.
    EXPECT_EQ(form.qryPrice->fieldByName(QStringLiteral("MQTYSPRICE"))->asDecimal(), 100);
    form.qryPrice->post();
    // A row the grid appended and left without a key is dropped.
    form.qryPrice->append();
    form.ButtonSave->click();
    EXPECT_FALSE(form.ButtonSave->isEnabled());
    EXPECT_EQ(stored("SELECT MQTYSPRICE FROM GOODS WHERE GOODSID = 'GA'"), 100);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), 3);
}

TEST_P(GoodsPriceFormsTest, BatchPricesFollowPostedReceiptsInTonnesPerUnit)
{
    // 200 units (25 kg each), 5 t at 3200 a tonne, from a posted receipt.
    conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES ('R1', 'RK1', ?, '202603', 'V1')"),
               {QDate(2026, 3, 4)});
    conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                              "VALUES ('R1-1', 'R1', 'GA', 'S1', 200, 5, 1, 3200)"));
    // Posting must have worked before the window is opened, as it lists posted receipts; the test
    // counts a returned 2 as success.
    ASSERT_EQ(call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("R1")},
                                                   {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}})
                  .value(QStringLiteral("@flagreturn00")).toInt(), 2);

    TFormGoodsPriceBATCH form;
    form.ToolButton5Click();
    ASSERT_EQ(form.qryPrice->recordCount(), 1);
    DataSet *row = form.qryPrice;
    EXPECT_EQ(row->fieldByName(QStringLiteral("goodsCODE"))->asString(), QStringLiteral("A01"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("STORENAME"))->asString(), QStringLiteral("一号库"));
    EXPECT_EQ(row->fieldByName(QStringLiteral("CODE"))->asString(), QStringLiteral("RK1"));
    // 3200 a tonne × 25 kg / 1000 = 80 a unit. The quantity is the 5 tonnes received, not the 200
    // units.
    EXPECT_EQ(row->fieldByName(QStringLiteral("CGMSPRICE"))->asDecimal(), 80);
    EXPECT_EQ(row->fieldByName(QStringLiteral("DEQTY"))->asDecimal(), 5);

    // Set 4100 a tonne: 102.5 a unit, not 1000 times that.
    form.rgMode->button(TFormGoodsPriceBase::Set)->setChecked(true);
    // The rate kept with the receipt line is already in tonnes per unit, 0.025 where the goods
    // table has 25, so the price is multiplied by it without dividing by 1000: 4100 × 0.025 =
    // 102.5.
    form.edAmount->setText(QStringLiteral("4100"));
    dialogs.answer(DialogButton::Yes);
    form.Button1->click();
    EXPECT_EQ(stored("SELECT DSPRICE FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 4100);
    EXPECT_EQ(stored("SELECT MSPRICE FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 102.5_d);
    // The tax-included price per tonne was 3390 (the item's): its unit price follows it too.
    EXPECT_EQ(stored("SELECT MSPRICETax FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 84.75_d);

    // Edited in the grid: the tax-included price per unit follows.
    form.ButtonEdit->click();
    form.qryPrice->setFieldValue(QStringLiteral("DSPRICETax"), 4633);
    // 4633 × 0.025 = 115.825, worked out in the row before Save writes it to the table.
    EXPECT_EQ(form.qryPrice->fieldByName(QStringLiteral("MSPRICETax"))->asDecimal(), 115.825_d);
    form.ButtonSave->click();
    EXPECT_EQ(stored("SELECT MSPRICETax FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 115.825_d);
}

// A unit of 12.345678 kg is 0.012345678 t: the unit prices are worked from
// all nine decimals of the batch's rate (by hand: 4100 × 0.012345678 =
// 50.6172798, kept at four decimals 50.6173, where the rate cut to six
// decimals, 0.012346, would give 50.6186).
TEST_P(GoodsPriceFormsTest, BatchUnitPricesUseEveryDigitOfTheRate)
{
    // Six decimals in kilograms become nine in tonnes, so a rate kept at fewer would lose digits.
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, UNIT, RATE, DSPRICE, DSPRICETax, INF_COSTINGTYPEID) "
         "VALUES ('GE', 'A03', '螺纹钢', 'Φ10', '1', '支', 12.345678, 3000, 3390, 1)");
    conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES ('R1', 'RK1', ?, '202603', 'V1')"),
               {QDate(2026, 3, 4)});
    // 1000 units of 12.345678 kg weigh 12.345678 t, so quantity and rate agree.
    conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                              "VALUES ('R1-1', 'R1', 'GE', 'S1', 1000, 12.345678, 1, 3200)"));
    ASSERT_EQ(call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("R1")},
                                                   {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}})
                  .value(QStringLiteral("@flagreturn00")).toInt(), 2);

    TFormGoodsPriceBATCH form;
    form.ToolButton5Click();
    ASSERT_EQ(form.qryPrice->recordCount(), 1);
    // Compared as text, so that a digit lost at the end shows.
    EXPECT_EQ(form.qryPrice->fieldByName(QStringLiteral("LSRATE"))->asString(), QStringLiteral("0.012345678"));

    form.rgMode->button(TFormGoodsPriceBase::Set)->setChecked(true);
    form.edAmount->setText(QStringLiteral("4100"));
    dialogs.answer(DialogButton::Yes);
    form.Button1->click();
    EXPECT_EQ(stored("SELECT MSPRICE FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 50.6173_d);
    // 3390 × 0.012345678 = 41.85184842.
    EXPECT_EQ(stored("SELECT MSPRICETax FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 41.8518_d);

    // 4633 × 0.012345678 = 57.197526174.
    form.ButtonEdit->click();
    form.qryPrice->setFieldValue(QStringLiteral("DSPRICETax"), 4633);
    // The product is kept at four decimals already in the row, and Save stores that same figure.
    EXPECT_EQ(form.qryPrice->fieldByName(QStringLiteral("MSPRICETax"))->asDecimal(), 57.1975_d);
    form.ButtonSave->click();
    EXPECT_EQ(stored("SELECT MSPRICETax FROM CGRKGoodsPrice WHERE ITEMNO = 'R1-1'"), 57.1975_d);
    // The rate itself is kept as it was: a later update finds the row unchanged.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CGRKGoodsPrice WHERE LSRATE = ?"),
                           {QStringLiteral("0.012345678")}).toInt(), 1);
}

// Both windows list their rows when they open, goods in pinyin order and
// sizes (规格) by their numbers: 钢板 (gang) before 螺纹钢 (luo), Φ8
// before Φ12 before Φ25.
TEST_P(GoodsPriceFormsTest, BothWindowsOpenListedInPinyinAndNumberOrder)
{
    // Compared as text, Φ8 would sort after Φ12 and Φ25, so the expected order needs the number in
    // the size to be read. The item is inserted before the windows are made, so both list it.
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, LCODE, UNIT, RATE, DSPRICE, INF_COSTINGTYPEID) "
         "VALUES ('GD', 'A02', '螺纹钢', 'Φ8', '1', '支', 10, 3100, 1)");
    conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES ('R1', 'RK1', ?, '202603', 'V1')"),
               {QDate(2026, 3, 4)});
    // The lines go in as GA, GD, GC, the reverse of the order expected from the window, so rows
    // left in the order of entry would fail. GB gets no line and is missing from the batch list.
    conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                              "VALUES ('R1-1', 'R1', 'GA', 'S1', 200, 5, 1, 3200), ('R1-2', 'R1', 'GD', 'S1', 100, 1, 1, 3100), "
                              "('R1-3', 'R1', 'GC', 'S1', 10, 2, 1, 4800)"));
    ASSERT_EQ(call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("R1")},
                                                   {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}})
                  .value(QStringLiteral("@flagreturn00")).toInt(), 2);
    // Unlike column(), this keeps the rows in the order of the dataset, which is what is tested
    // here.
    const auto listed = [](DataSet *ds, const char *field) {
        QStringList values;
        for (ds->first(); !ds->eof(); ds->next())
            values << ds->fieldByName(QLatin1String(field))->asString();
        return values;
    };

    TFormGoodsPrice goods;
    // Showing the window must fill the list by itself; no query button is pressed yet.
    goods.show();
    EXPECT_EQ(listed(goods.qryPrice, "CODE"),
              (QStringList{QStringLiteral("C01"), QStringLiteral("A02"), QStringLiteral("A01"), QStringLiteral("B01")}));
    // Again after 查询.
    goods.ToolButton5Click();
    EXPECT_EQ(listed(goods.qryPrice, "CODE"),
              (QStringList{QStringLiteral("C01"), QStringLiteral("A02"), QStringLiteral("A01"), QStringLiteral("B01")}));

    // GD was added after SetUp connected the data module, so the goods look-up is opened afresh to
    // take it in before the batch window is made.
    dm->Look_goods->close();
    dm->Look_goods->open();
    TFormGoodsPriceBATCH batch;
    batch.show();
    EXPECT_EQ(listed(batch.qryPrice, "goodsCODE"),
              (QStringList{QStringLiteral("C01"), QStringLiteral("A02"), QStringLiteral("A01")}));
}

// 打印 on both windows prints the shipped template over the rows listed.
TEST_P(GoodsPriceFormsTest, BothWindowsPrintTheirRowsThroughTheOneTemplate)
{
    conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES ('R1', 'RK1', ?, '202603', 'V1')"),
               {QDate(2026, 3, 4)});
    conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                              "VALUES ('R1-1', 'R1', 'GA', 'S1', 200, 5, 1, 3200)"));
    call(QStringLiteral("STORE_Tally"), {{QStringLiteral("@BILLID"), QStringLiteral("R1")},
                                         {QStringLiteral("@TABLENAME"), QStringLiteral("STORECGRKM")}});
    // QFile::copy() doesn't create the folder and refuses to overwrite, so the folder is made and
    // an earlier copy removed first.
    QDir().mkpath(Report::templateDirectory());
    const QString target = Report::templatePath(QStringLiteral("FormGoodsPrice"));
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(QStringLiteral("FormGoodsPrice.apt")), target));
    int shown = 0;
    // Counts the previews in place of showing them. It holds a reference to a local variable, so
    // it has to be taken out before the test returns.
    Report::setPresenter([&shown](QDialog &) { ++shown; });

    TFormGoodsPrice goods;
    goods.ToolButton5Click();
    goods.ToolButton8Click();
    EXPECT_EQ(shown, 1);
    // The texts come from the report's layout, so the prices are looked for as printed: 3000
    // appears as 3,000.00.
    QStringList texts = goods.report->layout().texts();
    for (const char *text : {"A01", "螺纹钢", "Φ12", "3,000.00", "3,390.00", "C01", "钢板"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;

    TFormGoodsPriceBATCH batch;
    batch.ToolButton5Click();
    batch.ToolButton8Click();
    EXPECT_EQ(shown, 2);
    texts = batch.report->layout().texts();
    for (const char *text : {"A01", "螺纹钢", "Φ12", "支"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(texts.contains(QStringLiteral("RK1")));     // the bill number is not the item's code

    // The PDF files are extra output for when the variable names a folder; the checks above don't
    // depend on them.
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    if (!folder.isEmpty()) {
        goods.report->printToPdf(QDir(folder).filePath(QStringLiteral("FormGoodsPrice.pdf")));
        batch.report->printToPdf(QDir(folder).filePath(QStringLiteral("FormGoodsPriceBATCH.pdf")));
    }
    Report::setPresenter({});
    QFile::remove(target);
}

NORVIK_ENGINE_TESTS(GoodsPriceFormsTest);

} // namespace
