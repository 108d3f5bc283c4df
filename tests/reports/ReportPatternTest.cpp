// The report pattern itself: the WHERE text, the view and WHERE-text data
// styles, the picked filter, footers and the print refusal.
#include "ReportFixture.h"

#include "platform/Money.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/ReportTree.h"
#include "reports/UFormReportBase.h"
#include "support/DecimalLiteral.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// A WHERE-text procedure as the database offers them.
const WhereReport::Call StockWhere = WhereReport::call("TEST_STOCK_WHERE", 300);

// A report over the stock view, declared as the forms declare theirs.
class StockViewReport : public TFormReportBase
{
public:
    // The style is the one thing a test varies; the rest of the definition is shared by the view
    // and the WHERE-text procedure, so a difference in rows between two runs comes from the style
    // alone.
    explicit StockViewReport(ReportDataStyle style)
    {
        ReportDefinition d;
        d.formName = QStringLiteral("FormTestStock");
        d.caption = QStringLiteral("库存");
        d.style = style;
        // STOREID is in no declared column, yet it has to stay in the select: calcFields reads it
        // from each row to work out STORENAME, and keys() reads it too.
        d.selectLines = {QStringLiteral("select GOODSID, STOREID, UNITQTY, EQTY, EAMOUNT, GOODSNAME")};
        d.viewName = QStringLiteral("VIEWSTORESTOCK");
        d.orderBy = QStringLiteral(" ORDER BY GOODSID, STOREID");
        // The definition holds the address of the file-level constant, which outlives each form
        // built here.
        d.whereCall = &StockWhere;
        d.columns = {QStringLiteral("GOODSNAME\t20\t钢材名称"), QStringLiteral("EQTY\t10\t重量"),
                     QStringLiteral("EAMOUNT\t12\t金额")};
        d.calculatedFields = {{QStringLiteral("STORENAME"), FieldType::String}};
        d.totalLabelField = QStringLiteral("GOODSNAME");
        // The last string of a total is the name its text goes by among the shown variables:
        // FootersAndPrintRefusal reads the amount's total as 金额合计, and the weight's from the grid
        // footer of EQTY.
        d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("重量合计")},
                    {QStringLiteral("EAMOUNT"), ReportTotal::Sum::Cents, 2, QStringLiteral("金额合计")}};
        d.dataSetDisplayName = QStringLiteral("库存");
        d.exportTitle = QStringLiteral("库存");
        d.notQueriedText = QStringLiteral("请先进行查询！");
        d.columnLayout = false;
        // The first function stands in for the user's pick. It runs when a test calls pick(),
        // writes the chosen key into the given field and returns true; the second turns a key into
        // the name shown, so 0001 becomes 主仓库.
        store = new PickedFilter(
            QStringLiteral("仓  库"), QStringLiteral("仓库"),
            [this](DataSet *ds, const QString &field) {
                // An empty pickedStore plays a cancelled pick: the field is left as it is and
                // false is returned, on which PickedFilterAndVariables expects both key and name
                // of the filter to be empty.
                if (pickedStore.isEmpty())
                    return false;
                ds->fieldByName(field)->setAsString(pickedStore);
                return true;
            },
            [](const QString &key) { return DmData->GetStoreName(key); });
        store->setClause(ReportClauses::keyEquals(QStringLiteral("STOREID")));
        code = new TextFilter(QStringLiteral("钢材编码"), QStringLiteral("钢材编码"));
        code->setClause(ReportClauses::goodsContains(QStringLiteral("CODE")));
        category = new TextFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"));
        category->setClause(ReportClauses::goodsCategory());
        // The WHERE text compared in BothWhereStylesSelectTheSameRows has the store's clause
        // before the code's, as they are listed here.
        d.filters = {store, code, category};
        build(d);
    }

    void calcFields(DataSet &row) override
    {
        row.fieldByName(QStringLiteral("STORENAME"))->setAsString(
            DmData->GetStoreName(row.fieldByName(QStringLiteral("STOREID"))->asString()));
    }

    // The key the next store->pick() will return. Setting it does nothing by itself; a test
    // assigns it first and then calls pick().
    QString pickedStore;
    PickedFilter *store;
    TextFilter *code;
    TextFilter *category;
};

// Two tab pages over the stock view, each with its own head, total and
// export; no print, no column layout.
class PagedReport : public TFormReportBase
{
public:
    PagedReport()
    {
        // The first page's definition also carries the settings of the form as a whole, such as
        // its name and caption. The further pages go to build() as a list, so 全部 is page 0 and 主仓库
        // is page 1 in the calls that take an index.
        ReportDefinition d = page(QStringLiteral("全部"), QStringLiteral("  where  1  = 1"));
        d.formName = QStringLiteral("FormTestPaged");
        d.caption = QStringLiteral("分页");
        // With print and column layout both off, the toolbar is expected to hold the close action
        // alone.
        d.printable = false;
        d.columnLayout = false;
        build(d, {page(QStringLiteral("主仓库"), QStringLiteral("  where  STOREID = '0001'"))});
    }

    static ReportDefinition page(const QString &caption, const QString &head)
    {
        ReportDefinition d;
        d.pageCaption = caption;
        d.selectLines = {QStringLiteral("select GOODSID, STOREID, EAMOUNT")};
        d.viewName = QStringLiteral("VIEWSTORESTOCK");
        // The head is the page's fixed condition. The one for 主仓库 limits it to store 0001, which
        // leaves two of the four stock rows.
        d.whereHead = head;
        d.orderBy = QStringLiteral(" ORDER BY GOODSID, STOREID");
        d.columns = {QStringLiteral("GOODSID\t10\t钢材"), QStringLiteral("EAMOUNT\t12\t金额")};
        d.totals = {{QStringLiteral("EAMOUNT"), ReportTotal::Sum::Plain, 2, QString()}};
        // The export title opens the file name offered in the save dialog, which is how the test
        // tells which page was exported.
        d.exportTitle = caption;
        return d;
    }
};

// A tree result from a procedure's rows of code, parent, name and amount.
class TreeReport : public TFormReportBase
{
public:
    TreeReport()
    {
        ReportDefinition d;
        d.formName = QStringLiteral("FormTestTree");
        d.caption = QStringLiteral("类别");
        d.style = ReportDataStyle::TypedProcedure;
        d.procedureName = QStringLiteral("TEST_TREE");
        // UNIT is declared although the rows of TEST_TREE have no such field; the export test
        // relies on this to see that a column without a field is left out, giving three columns
        // from four.
        d.columns = {QStringLiteral("LCODE\t10\t编码"), QStringLiteral("NAME\t20\t名称"),
                     QStringLiteral("UNIT\t6\t单位"), QStringLiteral("QUANTITY\t12\t金额")};
        // In order: the field with a row's own code, the one with its parent's code, the tree's
        // columns with their headings, the field siblings are sorted by, the field summed in the
        // footer and its decimals.
        d.tree = {QStringLiteral("LCODE"), QStringLiteral("PREVNO"),
                  {{QStringLiteral("LCODE"), QStringLiteral("编码")}, {QStringLiteral("NAME"), QStringLiteral("名称")},
                   {QStringLiteral("QUANTITY"), QStringLiteral("金额")}},
                  QStringLiteral("NAME"), QStringLiteral("QUANTITY"), 2};
        d.exportTitle = QStringLiteral("类别");
        d.columnLayout = false;
        build(d);
    }
};

// A report on a typed procedure: its filters and the call they feed
// declared together; the call's struct lists its members in an order of
// its own.
struct TypedIn
{
    int zeroFlag = 0;
    QString code;
    QString store;
};
const ProcedureContract<TypedIn> &typedContract()
{
    // Being static, the contract can be returned by reference, and the form and the procedure
    // registered in the test use the same object. Each input is tied to its member by a member
    // pointer, so the order here is free to differ from that of TypedIn.
    static const ProcedureContract<TypedIn> contract{
        "TEST_STOCK_TYPED",
        {in("@STOREID", &TypedIn::store, 10), in("@GOODSCODE", &TypedIn::code, 20), in("@ZEROFLAG", &TypedIn::zeroFlag)}};
    return contract;
}

class TypedReport : public TFormReportBase
{
public:
    TypedReport()
    {
        ReportDefinition d;
        d.formName = QStringLiteral("FormTestTyped");
        d.caption = QStringLiteral("库存");
        d.columns = {QStringLiteral("GOODSID\t10\t钢材"), QStringLiteral("EAMOUNT\t12\t金额")};
        d.columnLayout = false;
        code = new TextFilter(QStringLiteral("钢材编码"), QStringLiteral("钢材编码"));
        zero = new OptionFilter(QStringLiteral("显示为0的货品"));
        d.filters = {code, zero};
        // The function is run for each query and reads the filters at that moment, so it captures
        // the form and not their values. Setting the call is also what makes this a typed report:
        // no style is assigned here, yet the test finds TypedProcedure.
        d.call = reportCall(typedContract(), [this] {
            // Designated initializers must follow the order of the members in TypedIn, not that of
            // the contract. The store is fixed because no filter is declared for it.
            return TypedIn{.zeroFlag = zero->flag(), .code = code->paramValue(), .store = QStringLiteral("0001")};
        });
        build(d);
    }

    TextFilter *code;
    OptionFilter *zero;
};

// The tree's items as "code:name" under their parents, depth first.
QStringList treeItems(QTreeWidget *view)
{
    QStringList items;
    // The function is held in a std::function because it calls itself. Each level adds one blank,
    // so 010201 under 0102 under 01 comes out as "  010201:装卸".
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *item, const QString &indent) {
        items << indent + item->text(0) + QLatin1Char(':') + item->text(1);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), indent + QLatin1Char(' '));
    };
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        walk(view->topLevelItem(i), QString());
    return items;
}

} // namespace

class ReportPattern : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        bookStock();
        // A WHERE-text procedure as the database offers them: the text as
        // given, whatever its length, after the view's select.
        registry.add(StockWhere.procedure([this](ProcedureContext &c) {
            // Holds the text of the latest procedure call only. Queries in the view style do not
            // come through here and leave it unchanged.
            receivedWhere = c.text(QStringLiteral("@WHERESTING"));
            // The fields and the order repeat those StockViewReport declares for its view, so the
            // rows of the two styles can be compared one by one.
            c.setResult(c.query(QStringLiteral("select GOODSID, STOREID, UNITQTY, EQTY, EAMOUNT, GOODSNAME "
                                               "from VIEWSTORESTOCK ")
                                + receivedWhere + QStringLiteral(" ORDER BY GOODSID, STOREID")));
        }));
        login();
    }

    static QStringList keys(DataSet *ds)
    {
        QStringList rows;
        // The loop moves the data set's own cursor and leaves it past the last row, so a test that
        // reads a field afterwards has to call first() again.
        for (ds->first(); !ds->eof(); ds->next())
            rows << ds->fieldByName(QStringLiteral("GOODSID"))->asString() + QLatin1Char('/')
                        + ds->fieldByName(QStringLiteral("STOREID"))->asString();
        return rows;
    }

    QString receivedWhere;
};

TEST_P(ReportPattern, BothWhereStylesSelectTheSameRows)
{
    const QString codeA = scalar("SELECT CODE FROM GOODS WHERE GOODSID = ?", {A}).toString();
    for (ReportDataStyle style : {ReportDataStyle::View, ReportDataStyle::WhereProcedure}) {
        SCOPED_TRACE(int(style));
        StockViewReport form(style);
        form.query();
        EXPECT_EQ(keys(form.dataSet()), (QStringList{A + "/" + Main, A + "/" + Reserved, B + "/" + Second, C + "/" + Main}));
        // With no condition set only the always-true head remains. It lets each clause start with
        // AND, whichever filters are in use.
        EXPECT_EQ(form.lastWhereText(), QStringLiteral("  where  1  = 1"));

        form.store->box()->setChecked(true);
        form.pickedStore = Main;
        form.store->pick();
        form.code->box()->setChecked(true);
        form.code->edit()->setText(codeA);
        form.query();
        // A lies in Main and Reserved, and Main holds A and C, so neither condition alone gets
        // down to this one row; both clauses have to work.
        EXPECT_EQ(keys(form.dataSet()), QStringList{A + "/" + Main});
        // The text is compared to the character, so the runs of blanks in it count.
        EXPECT_EQ(form.lastWhereText(),
                  QStringLiteral("  where  1  = 1 AND STOREID = '0001'  AND   GOODSID IN ( select  GOODSID from Goods   "
                                 "where  CODE LIKE   '%") + codeA + QStringLiteral("%' ESCAPE '!'  )"));
        form.dataSet()->first();
        EXPECT_EQ(form.dataSet()->fieldByName(QStringLiteral("STORENAME"))->asString(), QStringLiteral("主仓库"));
        EXPECT_EQ(form.shownVariables().value(QStringLiteral("仓库")), QStringLiteral("主仓库"));
    }
    // The procedure got the whole WHERE text.
    EXPECT_TRUE(receivedWhere.endsWith(QStringLiteral("%' ESCAPE '!'  )")));
}

TEST_P(ReportPattern, TypedTextIsMatchedLiterally)
{
    // The doubled quote is SQL for a single one: the code stored is O'B_1%, with a quote, which
    // would end a string literal, and the two LIKE wildcards.
    exec("UPDATE GOODS SET CODE = 'O''B_1%' WHERE GOODSID = ?", {B});
    // Taken as a wildcard, "%" would select all four rows; taken literally it finds only B. Text
    // of nothing but blanks sets no condition and gives every row, though its variable still shows
    // the blanks.
    const struct
    {
        QString text;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("O'B"), {B + "/" + Second}},
        {QStringLiteral("_1%"), {B + "/" + Second}},
        {QStringLiteral("%"), {B + "/" + Second}},
        {QStringLiteral(" O'B"), {}},   // typed blanks count
        {QStringLiteral("   "), {A + "/" + Main, A + "/" + Reserved, B + "/" + Second, C + "/" + Main}},
    };
    // A WHERE text far beyond the declared 300 characters.
    const QString longText = QString(400, QLatin1Char('x'));
    for (ReportDataStyle style : {ReportDataStyle::View, ReportDataStyle::WhereProcedure}) {
        StockViewReport form(style);
        form.code->box()->setChecked(true);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            form.code->edit()->setText(c.text);
            form.query();
            EXPECT_EQ(keys(form.dataSet()), c.expected);
            EXPECT_EQ(form.shownVariables().value(QStringLiteral("钢材编码")), c.text);
        }
        form.code->edit()->setText(longText);
        form.query();
        // No code contains 400 times x, so no rows is the right answer; the next check shows that
        // the text was not cut short on the way.
        EXPECT_TRUE(keys(form.dataSet()).isEmpty());
        EXPECT_TRUE(form.lastWhereText().contains(longText));
    }
    // The procedure style ran last in the loop, so this is the text it received in full, past its
    // declared 300.
    EXPECT_TRUE(receivedWhere.contains(longText));
}

TEST_P(ReportPattern, PickedFilterAndVariables)
{
    StockViewReport form(ReportDataStyle::View);
    // Ticked without a key: no clause, the variable set to the empty name.
    form.store->box()->setChecked(true);
    form.query();
    EXPECT_EQ(form.lastWhereText(), QStringLiteral("  where  1  = 1"));
    // value() gives an empty result for a missing name as well, so contains() is needed to show
    // that the variable was really set.
    EXPECT_TRUE(form.shownVariables().contains(QStringLiteral("仓库")));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("仓库")), QString());

    form.pickedStore = Second;
    form.store->pick();
    EXPECT_EQ(form.store->name(), QStringLiteral("二号仓库"));
    // A cancelled pick clears the filter; the box stays.
    form.pickedStore.clear();
    form.store->pick();
    EXPECT_TRUE(form.store->value().isEmpty());
    EXPECT_TRUE(form.store->name().isEmpty());
    EXPECT_TRUE(form.store->box()->isChecked());

    // Unticked for the next query: its variable is empty again.
    form.category->box()->setChecked(true);
    form.category->edit()->setText(QStringLiteral("01"));
    form.query();
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("钢材类别")), QStringLiteral("01"));
    form.category->box()->setChecked(false);
    form.query();
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("钢材类别")), QString());
}

TEST_P(ReportPattern, FootersAndPrintRefusal)
{
    StockViewReport form(ReportDataStyle::View);
    form.print();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("请先进行查询！"));

    form.query();
    // The expected totals are summed from the booked figures, not from the rows the form shows.
    const QHash<QString, Booked> all = booked();
    Decimal weight, amount;
    for (const Booked &b : all) {
        weight += b.qty;
        amount += b.amount;
    }
    EXPECT_EQ(form.grid()->footer(QStringLiteral("GOODSNAME")), ReportTotalLabel);
    EXPECT_EQ(form.grid()->footer(QStringLiteral("EQTY")), Money::footerText(weight, 3));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("金额合计")), Money::footerText(amount, 2));

    // A refused query keeps the previous totals.
    const QString before = form.grid()->footer(QStringLiteral("EQTY"));
    exec("DROP VIEW VIEWSTORESTOCK");
    // The view is gone, so the query throws before there are new rows to total.
    EXPECT_THROW(form.query(), Exception);
    EXPECT_EQ(form.grid()->footer(QStringLiteral("EQTY")), before);
}

TEST_P(ReportPattern, PagesQueryTotalAndExportApart)
{
    PagedReport form;
    QStringList captions;
    for (QAction *a : form.toolBar()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList{QStringLiteral("关闭")});
    ASSERT_EQ(form.tabs()->count(), 2);
    EXPECT_EQ(form.tabs()->tabText(1), QStringLiteral("主仓库"));

    // Page 1 is queried first, while page 0 has never been opened, so rows or a footer appearing
    // on page 0 would mean the pages share state.
    form.query(1);
    EXPECT_EQ(keys(form.dataSet(1)), (QStringList{A + "/" + Main, C + "/" + Main}));
    EXPECT_FALSE(form.dataSet(0)->isActive());
    const QHash<QString, Booked> main = booked(Main);
    EXPECT_EQ(form.grid(1)->footer(QStringLiteral("EAMOUNT")), Money::footerText(main[A].amount + main[C].amount, 2));
    EXPECT_TRUE(form.grid(0)->footer(QStringLiteral("EAMOUNT")).isEmpty());

    form.query(0);
    EXPECT_EQ(form.dataSet(0)->recordCount(), 4);
    // Querying page 0 must leave the two rows of page 1 in place.
    EXPECT_EQ(form.dataSet(1)->recordCount(), 2);

    QTemporaryDir dir;
    // The answer has to be set before exportData(), which asks for the file name while it runs.
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("main.slk")));
    EXPECT_TRUE(form.exportData(1));
    EXPECT_TRUE(dialogs.saveRequests.last().fileName.startsWith(QStringLiteral("主仓库")));
    QFile file(dir.filePath(QStringLiteral("main.slk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sheet = file.readAll();
    EXPECT_TRUE(sheet.contains(C.toUtf8()));
    // B is stocked only in the second store, so finding it in the file would mean that page 0's
    // rows were exported.
    EXPECT_FALSE(sheet.contains(B.toUtf8()));
}

TEST_P(ReportPattern, TreeResultNestsRowsAndSumsTheTopOnce)
{
    // Parents carry their subtotals; 09 names a parent that is no row and
    // 05 a loop with itself.
    registry.add({QStringLiteral("TEST_TREE"), {}, false, [](ProcedureContext &c) {
                      // The first SELECT names the fields for the whole union, so the later ones
                      // need no aliases.
                      c.setResult(c.query(QStringLiteral(
                          "SELECT '01' AS LCODE, '0000' AS PREVNO, '费用' AS NAME, 350.25 AS QUANTITY "
                          "UNION ALL SELECT '0101', '01', '差旅', 100.10 "
                          "UNION ALL SELECT '0102', '01', '运杂', 250.15 "
                          "UNION ALL SELECT '010201', '0102', '装卸', 250.15 "
                          "UNION ALL SELECT '0901', '09', '', 7.5 "
                          "UNION ALL SELECT '05', '05', '杂项', 0.75")));
                  }});
    TreeReport form;
    EXPECT_TRUE(form.grid()->isHidden());
    form.query();
    // Siblings by name, descending; the rows with no parent row at the top.
    EXPECT_EQ(treeItems(form.tree()->view()),
              (QStringList{QStringLiteral("01:费用"), QStringLiteral(" 0102:运杂"), QStringLiteral("  010201:装卸"),
                           QStringLiteral(" 0101:差旅"), QStringLiteral("05:杂项"), QStringLiteral("0901:")}));
    // 350.25 + 7.5 + 0.75, the subtotals not counted again.
    EXPECT_EQ(form.tree()->footer(), QStringLiteral("358.50"));

    QTemporaryDir dir;
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("tree.slk")));
    EXPECT_TRUE(form.exportData());
    QFile file(dir.filePath(QStringLiteral("tree.slk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sheet = file.readAll();
    // The flat rows under three columns: the rows have no UNIT.
    EXPECT_TRUE(sheet.contains("010201"));
    // In the SYLK file this begins the cell in row 1, column 3, the last heading; the next check
    // shows there is no fourth.
    EXPECT_TRUE(sheet.contains("C;Y1;X3;"));
    EXPECT_FALSE(sheet.contains("C;Y1;X4;"));
}

// Filters and the typed call declared together: the panel shows the
// filters in their order, each query sends the call's inputs by name with
// the contract's types and sizes, a condition not set as "GGGG".
TEST_P(ReportPattern, ATypedCallTakesItsInputsFromTheDeclaredFilters)
{
    QList<QVariantList> received;
    registry.add(typedContract().procedure([&received](ProcedureContext &c) {
        received.append({c.text(QStringLiteral("@STOREID")), c.text(QStringLiteral("@GOODSCODE")),
                         c.integer(QStringLiteral("@ZEROFLAG"))});
        // Only the store limits the rows; the goods code and the flag are recorded but not
        // applied, so the first query gives A and C, the goods of store 0001.
        c.setResult(c.query(QStringLiteral("SELECT GOODSID, EAMOUNT FROM VIEWSTORESTOCK WHERE STOREID = ? ORDER BY GOODSID"),
                            {c.text(QStringLiteral("@STOREID"))}));
    }));
    TypedReport form;
    EXPECT_EQ(form.panel()->filters(), (QList<ReportFilter *>{form.code, form.zero}));
    EXPECT_EQ(form.definition().style, ReportDataStyle::TypedProcedure);
    form.query();
    QStringList goods;
    for (form.dataSet()->first(); !form.dataSet()->eof(); form.dataSet()->next())
        goods << form.dataSet()->fieldByName(QStringLiteral("GOODSID"))->asString();
    EXPECT_EQ(goods, (QStringList{A, C}));
    form.code->box()->setChecked(true);
    form.code->edit()->setText(QStringLiteral("O'B"));
    form.zero->box()->setChecked(true);
    form.query();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], (QVariantList{QStringLiteral("0001"), NotSetParam, 0}));
    // The quote arrives as typed, not doubled, because the value travels as a parameter and not
    // inside a WHERE text.
    EXPECT_EQ(received[1], (QVariantList{QStringLiteral("0001"), QStringLiteral("O'B"), 1}));
    // The cast relies on the typed style checked above, where the form's data set is a StoredProc.
    auto *proc = static_cast<StoredProc *>(form.dataSet());
    EXPECT_EQ(proc->procedureName(), QStringLiteral("TEST_STOCK_TYPED"));
    EXPECT_EQ(proc->paramByName(QStringLiteral("@GOODSCODE"))->size, 20);
    EXPECT_EQ(proc->paramByName(QStringLiteral("@ZEROFLAG"))->type, QMetaType::Int);
}

TEST(ReportFooterNumber, TenSignificantDigitsThenTheDecimals)
{
    // Ten significant digits of 246813579.126 are 246813579.1, which two decimals then show as .10
    // and not .13. 4936.2716 has fewer than ten digits, so only the rounding to two decimals
    // changes it.
    EXPECT_EQ(Money::footerText(246813579.126_d, 2), QStringLiteral("246,813,579.10"));
    EXPECT_EQ(Money::footerText(4936.2716_d, 2), QStringLiteral("4,936.27"));
    EXPECT_EQ(Money::footerText(1234.5_d, 3), QStringLiteral("1,234.500"));
    EXPECT_EQ(Money::footerText(0, 2), QStringLiteral("0.00"));
}

NORVIK_ENGINE_TESTS(ReportPattern);
