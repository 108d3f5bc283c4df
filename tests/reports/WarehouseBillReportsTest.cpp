// The warehouse-document line and total reports over the two-period
// warehouse fixture: the rows and figures of each form, the WHERE text of
// the conditions, footers, print, export and the menu.
#include "WarehouseReportFixture.h"

#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/ReportForms.h"
#include "reports/WarehouseBillReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Shares two helpers among the tests: make() creates a form by its class name, and rows() reads
// the queried rows back as text, so that the expected rows can be written out in a table.
class WarehouseBillReports : public WarehouseReportTest
{
protected:
    static std::unique_ptr<TFormWarehouseReportBase> make(const char *className)
    {
        // The caller owns the form. The result is null when the widget is not a warehouse report
        // form.
        return std::unique_ptr<TFormWarehouseReportBase>(
            qobject_cast<TFormWarehouseReportBase *>(FormRegistry::create(QLatin1String(className))));
    }

    // "figure figure ..." per row, in the form's order.
    static QStringList rows(TFormReportBase &f, const QStringList &fields)
    {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next()) {
            QStringList values;
            for (const QString &field : fields) {
                Field *value = d->fieldByName(field);
                // Figures go through Decimal, so 4.005 prints as it is and 4 without decimals. An
                // empty field still takes its place between two blanks, which is why the B000006
                // row has a double blank where OLDBILLCODE would stand.
                values << (value->dataType() == FieldType::Float ? value->asDecimal().toString() : value->asString());
            }
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }

    void SetUp() override
    {
        // The forms must be registered before a test calls make(), which finds them by name.
        WarehouseReportTest::SetUp();
        registerReportForms();
    }
};

TEST_P(WarehouseBillReports, LinesOfThePostedBills)
{
    // The amounts show which quantity a price goes with. By 重量 (weight), G1 of B000002 is 4.005 x
    // 1100.5 = 4407.5025, shown as 4407.5; by 数量 (pieces), G2 is 3 x 800.505 = 2401.515, shown as
    // 2401.52. In the counts, G1 of B000009 differs by 8 - 10 = -2 pieces and 8.1 - 10.005 =
    // -1.905 in weight.
    const struct
    {
        const char *className, *caption;
        QStringList fields;
        QStringList rows;
    } cases[] = {
        {"TFormRKMXB", "入库单明细表",
         {"CODE", "GoodsCode", "UNITQTY", "QUANTITY", "PRICETYPENAME", "UNITPRICE", "AMT", "EMPNAME", "STORENAME",
          "OLDBILLCODE", "GOODSNAME", "UNIT", "FuZhuQTY", "ChanDi"},
         {"B000002 G1 4 4.005 重量 1100.5 4407.5 张三 S1 Y-01 Steel G1 件 4件 鞍钢",
          "B000002 G2 3 1.2 数量 800.505 2401.52 张三 S2 Y-01 Steel G2 支 3件 鞍钢",
          "B000006 G2 2 0.8 重量 2500 2000 李四 S1  Steel G2 支 2件 鞍钢"}},
        {"TFormCKMXB", "出库单明细表",
         {"CODE", "GoodsCode", "UNITQTY", "QUANTITY", "PRICETYPENAME", "UNITPRICE", "AMT", "EMPNAME", "STORENAME"},
         {"B000003 G1 3 3 重量 1200 3600 李四 S1", "B000008 G2 1 0.5 重量 1800 900 张三 S2"}},
        // By goods code; counted minus book.
        {"TFormPDMXB", "盘点开单明细表",
         {"CODE", "GoodsCode", "UNITQTY", "UNITPRICE", "MYKQTY", "QUANTITY", "PRICE", "YKQTY", "MODELNAME"},
         {"B000009 G1 8 10 -2 8.1 10.005 -1.905 Q235", "B000009 G1 1 1 0 1 1 0 Q235", "B000005 G2 7 8 -1 3 3.2 -0.2 Q345",
          "B000009 G2 2 2 0 0.9 0.8 0.1 Q345"}},
        {"TFormDBMXB", "转仓明细表",
         {"CODE", "GoodsCode", "UNITQTY", "QUANTITY", "PRICETYPENAME", "UNITPRICE", "AMT", "CaiZhi"},
         {"B000004 G1 2 2 重量 0 0 Q235B", "B000007 G1 1 1 数量 1050 1050 Q235B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        auto form = make(c.className);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->action(QStringLiteral("查询"))->objectName(), QStringLiteral("ToolButton5"));
        form->query();
        EXPECT_EQ(rows(*form, c.fields), c.rows);
        // No footers and no drill-down on the lines.
        EXPECT_EQ(form->grid()->footer(QStringLiteral("GOODSNAME")), QString());
        EXPECT_EQ(form->action(QStringLiteral("单据")), nullptr);
    }
}

TEST_P(WarehouseBillReports, TotalsPerItemWithTheirFooters)
{
    // Footers add up the item rows, weight with three decimals, value with two and a thousands
    // mark: for stock-in 4.005 + 2 = 6.005 and 4407.5 + 4401.52 = 8,809.02. variables lists the
    // same sums under the names used for printing. The transfers' 2 + 1 = 3 pieces of G1 become
    // 1捆1件, one bundle and one piece.
    const struct
    {
        const char *className, *caption, *queryCaption;
        QStringList fields;
        QStringList rows;
        QList<std::pair<const char *, const char *>> footers;      // field, text
        QList<std::pair<const char *, const char *>> variables;
    } cases[] = {
        // The secondary quantity from the summed pieces: G1 2 a bundle.
        {"TFormRKHZTJB", "入库单汇总表", "查询", {"GoodsCode", "UNITQTY", "QUANTITY", "AMT", "FuZhuQTY", "GOODSNAME"},
         {"G1 4 4.005 4407.5 2捆 Steel G1", "G2 5 2 4401.52 5支 Steel G2"},
         {{"GOODSNAME", "     合       计"}, {"QUANTITY", "6.005"}, {"AMT", "8,809.02"}},
         {{"数量合计", "6.005"}, {"金额合计", "8,809.02"}}},
        {"TFormCKHZTJB", "出库单汇总表", "查询", {"GoodsCode", "UNITQTY", "QUANTITY", "AMT", "FuZhuQTY"},
         {"G1 3 3 3600 1捆1件", "G2 1 0.5 900 1支"},
         {{"QUANTITY", "3.500"}, {"AMT", "4,500.00"}},
         {{"数量合计", "3.500"}, {"金额合计", "4,500.00"}}},
        {"TFormDBHZTJB", "转仓汇总表", "汇总", {"GoodsCode", "UNITQTY", "QUANTITY", "AMT", "FuZhuQTY"},
         {"G1 3 3 1050 1捆1件"},
         {{"QUANTITY", "3.000"}, {"AMT", "1,050.00"}},
         {{"数量合计", "3.000"}, {"金额合计", "1,050.00"}}},
        // Two counts of G2: -0.2 t and +0.1 t.
        {"TFormPDHZTJB", "盘点开单汇总表", "汇总",
         {"GoodsCode", "UNITQTY", "UNITPRICE", "MYKQTY", "QUANTITY", "PRICE", "YKQTY"},
         {"G1 9 11 -2 9.1 11.005 -1.905", "G2 9 10 -1 3.9 4 -0.1"},
         {{"GOODSNAME", "     合       计"}, {"QUANTITY", "13.000"}, {"PRICE", "15.005"}, {"YKQTY", "-2.005"},
          {"UNITQTY", ""}, {"MYKQTY", ""}},
         {{"实际数量合计", "13.000"}, {"帐面数量合计", "15.005"}, {"盈亏数量合计", "-2.005"}, {"金额合计", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        auto form = make(c.className);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_NE(form->action(QString::fromUtf8(c.queryCaption)), nullptr);
        form->query();
        EXPECT_EQ(rows(*form, c.fields), c.rows);
        // A column listed with an empty text must have no footer, as the piece columns UNITQTY and
        // MYKQTY of the count totals.
        for (const auto &[field, text] : c.footers)
            EXPECT_EQ(form->grid()->footer(QLatin1String(field)), QString::fromUtf8(text)) << field;
        // value() reads as an empty text for a name that is not there, so "" for 金额合计 means that
        // the count totals give no value sum.
        for (const auto &[name, text] : c.variables)
            EXPECT_EQ(form->shownVariables().value(QString::fromUtf8(name)).toString(), QString::fromUtf8(text)) << name;
        EXPECT_EQ(form->action(QStringLiteral("单据")), nullptr);
    }

    // Nothing matches: the footers show zero.
    auto none = make("TFormRKHZTJB");
    // No goods code contains XX. The footers must still be set, as a formatted zero and not a
    // blank.
    none->goodsCode()->box()->setChecked(true);
    none->goodsCode()->edit()->setText(QStringLiteral("XX"));
    none->query();
    EXPECT_EQ(none->dataSet()->recordCount(), 0);
    EXPECT_EQ(none->grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("0.000"));
    EXPECT_EQ(none->grid()->footer(QStringLiteral("AMT")), QStringLiteral("0.00"));
}

// Bills numbered against their days' order, each with its second line
// entered first, read two rows at a time: the rows come by bill number and
// each bill's lines by line number, across the parts.
TEST_P(WarehouseBillReports, LinesComeByBillNumberAndLineAcrossParts)
{
    // The part sizes are static and hold for all report forms, so the guard puts them back even
    // when a fatal check leaves the test early; otherwise later tests would read two rows at a
    // time.
    TFormReportBase::setRowsInParts(2, 2);
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    for (const auto &[className, master] : {std::pair{"TFormRKMXB", "STOREQTRKM"}, std::pair{"TFormCKMXB", "STOREQTCKM"}}) {
        SCOPED_TRACE(className);
        auto form = make(className);
        // The line table has the head table's name with D for the final M: STOREQTRKM gives
        // STOREQTRKD.
        const QString heads = QLatin1String(master), lines = heads.chopped(1) + QLatin1Char('D');
        // By day the bills run Z-01, Z-03, Z-02, so sorting by date or by order of entry would not
        // give the order expected below.
        for (const auto &[day, code] : {std::pair{21, "Z-01"}, std::pair{22, "Z-03"}, std::pair{23, "Z-02"}}) {
            // The G1 line is entered first, with the item number ending in -1; moved to -9 below,
            // it falls behind G2.
            const QString id = warehouse({master, day, "R1", "", "E1"},
                                         {{QStringLiteral("G1"), QStringLiteral("S1"), 1, 1, 1, 100},
                                          {QStringLiteral("G2"), QStringLiteral("S1"), 2, 2, 1, 200}},
                                         false);
            conn->exec(QStringLiteral("UPDATE %1 SET CODE = ?, FLAGPOST = 1 WHERE BILLID = ?").arg(heads),
                       {QLatin1String(code), id});
            // The line written first is numbered after the other.
            conn->exec(QStringLiteral("UPDATE %1 SET ITEMNO = ? WHERE ITEMNO = ?").arg(lines),
                       {id + QStringLiteral("-9"), id + QStringLiteral("-1")});
        }
        // The dates keep the fixture's own bills out, leaving three bills of two lines, which
        // makes three parts of two rows.
        form->dates()->box()->setChecked(true);
        form->dates()->setRange(QDate(2026, 4, 21), QDate(2026, 4, 23));
        form->query();
        EXPECT_EQ(form->dataSet()->rowsRead(), 2);
        EXPECT_FALSE(form->allRead());
        // The remaining parts are read from the event loop, so the test has to run the events
        // itself. The limit of 100 turns makes a form that never finishes fail at the next check
        // instead of hanging the run.
        for (int turn = 0; turn < 100 && !form->allRead(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(form->allRead());
        EXPECT_EQ(rows(*form, {QStringLiteral("CODE"), QStringLiteral("GoodsCode")}),
                  (QStringList{"Z-01 G2", "Z-01 G1", "Z-02 G2", "Z-02 G1", "Z-03 G2", "Z-03 G1"}));
    }
}

// Each condition alone, on the lines and the totals: its clause, and the
// rows it keeps.
TEST_P(WarehouseBillReports, ConditionsChooseTheLines)
{
    using Form = TFormWarehouseReportBase;
    const auto dates = [](Form &f) {
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(QDate(2026, 4, 1), QDate(2026, 4, 30));
    };
    const auto pick = [](PickedFilter *filter, const char *key) {
        filter->box()->setChecked(true);
        filter->setKey(QLatin1String(key));
    };
    const auto type = [](Form &f, const char *name) {
        f.stockType()->box()->setChecked(true);
        f.stockType()->combo()->setCurrentIndex(f.stockType()->combo()->findText(QString::fromUtf8(name)));
    };
    // Clauses are compared to the character, uneven blanks included. codes has one entry per row
    // kept: department D1 gives B000002 twice, for its two lines, while store S2 gives it once,
    // for the G2 line. In the category clause the dot of '01.%' keeps a sibling such as 012 out.
    const struct
    {
        const char *className;
        std::function<void(Form &)> set;
        const char *clause;     // after the head
        QStringList codes;      // CODE (lines) or GoodsCode (totals) of the rows kept
    } cases[] = {
        {"TFormRKMXB", dates, " AND  BILLDATE >= '2026-04-01' AND  BILLDATE <= '2026-04-30'", {"B000006"}},
        {"TFormRKMXB", [&](Form &f) { pick(f.store(), "S2"); }, " AND STOREID = 'S2'", {"B000002"}},
        {"TFormRKMXB", [&](Form &f) { pick(f.employee(), "E2"); }, " AND EMPID = 'E2'", {"B000006"}},
        {"TFormRKMXB", [&](Form &f) { pick(f.department(), "D1"); }, " AND bumenID = 'D1'", {"B000002", "B000002"}},
        {"TFormRKMXB", [&](Form &f) { type(f, "其他入库"); },
         "  AND   clientID IN ( select  rukutypeID from rukutype   where  name =   '其他入库'  )", {"B000006"}},
        // Ticked without a type chosen: only lines of a type without a name.
        {"TFormRKMXB", [](Form &f) { f.stockType()->box()->setChecked(true); },
         "  AND   clientID IN ( select  rukutypeID from rukutype   where  name =   ''  )", {}},
        {"TFormRKMXB",
         [](Form &f) {
             // Part of the model name is enough: Q34 is found in G2's Q345 and not in G1's Q235,
             // which keeps the G2 lines of two bills.
             f.material()->box()->setChecked(true);
             f.material()->edit()->setText(QStringLiteral("Q34"));
         },
         "  AND   GOODSID IN ( select  GOODSID from Goods   where  modelNAME LIKE   '%Q34%' ESCAPE '!'  )", {"B000002", "B000006"}},
        {"TFormCKMXB", [&](Form &f) { type(f, "报废出库"); },
         "  AND   clientID IN ( select  chukutypeID from chukutype   where  name =   '报废出库'  )", {"B000008"}},
        {"TFormCKHZTJB", [&](Form &f) { pick(f.category(), "01"); },
         "  AND   GOODSID IN ( select  GOODSID from Goods  where (LCODE = '01' OR LCODE LIKE '01.%' ESCAPE '!')   )", {"G1"}},
        {"TFormDBMXB", [&](Form &f) { pick(f.fromStore(), "S2"); }, " AND outStoreID = 'S2'", {"B000007"}},
        {"TFormDBMXB", [&](Form &f) { pick(f.toStore(), "S2"); }, " AND INStoreID = 'S2'", {"B000004"}},
        {"TFormDBHZTJB", [&](Form &f) { pick(f.employee(), "E1"); }, " AND EMPID = 'E1'", {"G1"}},
        {"TFormPDMXB", [&](Form &f) { pick(f.store(), "S2"); }, " AND STOREID = 'S2'", {"B000009", "B000005"}},
        {"TFormPDHZTJB",
         [](Form &f) {
             f.goodsCode()->box()->setChecked(true);
             f.goodsCode()->edit()->setText(QStringLiteral("2"));
         },
         "  AND   GOODSID IN ( select  GOODSID from Goods   where  CODE LIKE   '%2%' ESCAPE '!'  )", {"G2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.className) + c.clause);
        auto form = make(c.className);
        c.set(*form);
        form->query();
        // The head differs between forms, the transfers having one on BILLTYPE, so it is taken
        // from the definition and the case states just what its condition adds.
        EXPECT_EQ(form->lastWhereText(), form->definition().whereHead + QString::fromUtf8(c.clause));
        EXPECT_EQ(rows(*form, {form->shape() == Form::Shape::Lines ? QStringLiteral("CODE") : QStringLiteral("GoodsCode")}),
                  c.codes);
    }
}

// The forms test their filters in their own order: the stock-in lines put
// the department before the category, the stock-out lines after it, the
// stock-in totals before the employee.
TEST_P(WarehouseBillReports, FiltersAreTestedInTheFormsOrder)
{
    using Form = TFormWarehouseReportBase;
    // Sets six conditions at once: the dates, four picked keys and the goods code. They are set in
    // an order that none of the expected texts has, so the order of the clauses must come from the
    // form.
    const auto all = [](Form &f) {
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 4, 30));
        for (PickedFilter *p : {f.store(), f.employee(), f.department(), f.category()}) {
            p->box()->setChecked(true);
            p->setKey(p == f.store() ? QStringLiteral("S1") : p == f.employee() ? QStringLiteral("E1")
                                                          : p == f.department() ? QStringLiteral("D1")
                                                                                : QStringLiteral("01"));
        }
        f.goodsCode()->box()->setChecked(true);
        f.goodsCode()->edit()->setText(QStringLiteral("G"));
    };
    const QString dates = QStringLiteral(" AND  BILLDATE >= '2026-03-01' AND  BILLDATE <= '2026-04-30'");
    const QString store = QStringLiteral(" AND STOREID = 'S1'"), emp = QStringLiteral(" AND EMPID = 'E1'"),
                  dept = QStringLiteral(" AND bumenID = 'D1'"),
                  code = QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  CODE LIKE   '%G%' ESCAPE '!'  )"),
                  category = QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods  where (LCODE = '01' OR LCODE "
                                            "LIKE '01.%' ESCAPE '!')   )");
    const QString head = QStringLiteral("  where  1  = 1");
    // Clauses joined by AND keep the same rows in whatever order they stand, so the text has to be
    // compared as well. The stock-in lines keep the G1 line of B000002: its G2 line is in store
    // S2, and B000006 has employee E2. No stock-out fits, as B000003 has E2 and B000008 is in S2.
    const struct
    {
        const char *className;
        QString where;
        QStringList codes;
    } cases[] = {
        {"TFormRKMXB", head + dates + store + emp + code + dept + category, {"B000002"}},
        {"TFormCKMXB", head + dates + store + emp + code + category + dept, {}},
        {"TFormRKHZTJB", head + dates + store + dept + emp + code + category, {"G1"}},
        {"TFormCKHZTJB", head + dates + store + emp + code + category + dept, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        auto form = make(c.className);
        all(*form);
        form->query();
        EXPECT_EQ(form->lastWhereText(), c.where);
        EXPECT_EQ(rows(*form, {form->shape() == Form::Shape::Lines ? QStringLiteral("CODE") : QStringLiteral("GoodsCode")}),
                  c.codes);
        // The print variables of the conditions shown.
        EXPECT_EQ(form->shownVariables().value(QStringLiteral("仓库")).toString(), QStringLiteral("S1"));
        // The variable shows a name where the condition holds a key: E1 gives 张三, and D1 below
        // gives 仓储部. It comes from the condition, not from the rows, and is there even for the two
        // stock-out forms, which return none.
        EXPECT_EQ(form->shownVariables().value(QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
        EXPECT_EQ(form->shownVariables().value(QStringLiteral("部门")).toString(), QStringLiteral("仓储部"));
        EXPECT_EQ(form->shownVariables().value(QStringLiteral("开始日期")).toString(), QStringLiteral("2026-03-01"));
        EXPECT_EQ(form->shownVariables().value(QStringLiteral("钢材编码")).toString(), QStringLiteral("G"));
    }

    // Transfers: the stores moved from and to, and the handler on the totals.
    auto lines = make("TFormDBMXB");
    auto totals = make("TFormDBHZTJB");
    // Both forms must write the same three clauses in the same order. Of the two transfers B000004
    // alone goes from S1 to S2, which makes one row on the lines and one item on the totals.
    for (Form *f : {lines.get(), totals.get()}) {
        f->fromStore()->box()->setChecked(true);
        f->fromStore()->setKey(QStringLiteral("S1"));
        f->toStore()->box()->setChecked(true);
        f->toStore()->setKey(QStringLiteral("S2"));
        f->employee()->box()->setChecked(true);
        f->employee()->setKey(QStringLiteral("E1"));
        f->query();
        EXPECT_EQ(f->lastWhereText(), QStringLiteral("  where  (BILLTYPE  = 5 or BILLTYPE  = 205)  AND outStoreID = 'S1' "
                                                     "AND INStoreID = 'S2' AND EMPID = 'E1'"));
        EXPECT_EQ(f->dataSet()->recordCount(), 1);
        EXPECT_EQ(f->shownVariables().value(QStringLiteral("调出仓库")).toString(), QStringLiteral("S1"));
        EXPECT_EQ(f->shownVariables().value(QStringLiteral("调入仓库")).toString(), QStringLiteral("S2"));
    }
    // The print variable carries the filter's caption as its name, so a template for the totals
    // has to ask for 经手人; 业务员 is not set there.
    EXPECT_EQ(lines->employee()->caption(), QStringLiteral("业务员"));
    EXPECT_EQ(lines->shownVariables().value(QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(totals->employee()->caption(), QStringLiteral("经手人"));
    EXPECT_EQ(totals->shownVariables().value(QStringLiteral("经手人")).toString(), QStringLiteral("张三"));
    EXPECT_FALSE(totals->shownVariables().contains(QStringLiteral("业务员")));

    // A typed quote is matched as typed and never ends the literal.
    auto quoted = make("TFormCKMXB");
    quoted->material()->box()->setChecked(true);
    quoted->material()->edit()->setText(QStringLiteral("Q'2"));
    quoted->query();
    // No model name contains Q'2, so an empty result is the right answer; a literal ended by the
    // quote would have made the statement fail.
    EXPECT_EQ(quoted->dataSet()->recordCount(), 0);
}

TEST_P(WarehouseBillReports, PrintExportAndMenu)
{
    QTemporaryDir dir;
    // notQueried is the message print() gives when nothing has been queried yet. The texts are
    // compared to the character: two of the totals forms have the message without the final ！.
    const struct
    {
        const char *className, *notQueried, *exportTitle, *dataSetName;
    } forms[] = {
        {"TFormRKMXB", "请先进行汇总！", "入库管理明细表", "商品采购汇总表"},
        {"TFormCKMXB", "请先进行汇总！", "入库管理明细表", "商品采购汇总表"},
        {"TFormPDMXB", "请先进行汇总！", "盘点开单明细", "盘点开单明细表"},
        {"TFormDBMXB", "请先进行查询！", "转仓明细表", "转仓明细表"},
        {"TFormRKHZTJB", "请先进行汇总！", "入库管理汇总表", "入库管理汇总"},
        {"TFormCKHZTJB", "请先进行汇总！", "入库管理汇总表", "入库管理汇总"},
        {"TFormPDHZTJB", "请先进行汇总", "盘点开单汇总", "商品采购汇总表"},
        {"TFormDBHZTJB", "请先进行汇总", "转仓汇总表", "转仓汇总表"},
    };
    // presented gathers the previews of all the forms in turn, so a form is judged by how far the
    // list has grown since the one before.
    int previews = 0;
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        // Opened by name, as the menu does.
        QWidget *opened = OpenFormByName(QLatin1String(expected.className).mid(1), QStringLiteral("1=1"), QStringLiteral("1=1"), 0);
        // The name was passed without its leading T, FormRKMXB for TFormRKMXB, and must still lead
        // to the right class.
        auto *form = qobject_cast<TFormWarehouseReportBase *>(opened);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->definition().dataSetDisplayName, QString::fromUtf8(expected.dataSetName));
        // print() must stop at its message here: the last dialog shows it and no preview is added.
        form->print();      // before a query
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(expected.notQueried));
        EXPECT_EQ(presented.size(), previews);

        // Names a missing template by its path before printing can fail for a less obvious reason.
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->query();
        // A fatal failure inside a helper returns from the helper alone. The wrapper ends this
        // test as well, so the preview count is not compared after a failed print.
        ASSERT_NO_FATAL_FAILURE(printAndExport(
            *form, dialogs, dir.path(),
            {.exportTitle = QString::fromUtf8(expected.exportTitle), .picture = {1200, 420}}));
        EXPECT_EQ(presented.size(), ++previews);
        form->closeForm();
    }
}

NORVIK_ENGINE_TESTS(WarehouseBillReports);

} // namespace
