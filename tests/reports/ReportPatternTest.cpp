// The report pattern itself: the WHERE text, the view and WHERE-text data
// styles, the picked filter, footers and the print refusal.
#include "ReportFixture.h"

#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/UFormReportBase.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// A report over the stock view, declared as the forms declare theirs.
class StockViewReport : public TFormReportBase
{
public:
    explicit StockViewReport(ReportDataStyle style)
    {
        ReportDefinition d;
        d.formName = QStringLiteral("FormTestStock");
        d.caption = QStringLiteral("库存");
        d.style = style;
        d.selectLines = {QStringLiteral("select GOODSID, STOREID, UNITQTY, EQTY, EAMOUNT, GOODSNAME")};
        d.viewName = QStringLiteral("VIEWSTORESTOCK");
        d.orderBy = QStringLiteral(" ORDER BY GOODSID, STOREID");
        d.procedureName = QStringLiteral("TEST_STOCK_WHERE");
        d.whereParamSize = 300;
        d.columns = {QStringLiteral("GOODSNAME\t20\t钢材名称"), QStringLiteral("EQTY\t10\t重量"),
                     QStringLiteral("EAMOUNT\t12\t金额")};
        d.calculatedFields = {{QStringLiteral("STORENAME"), FieldType::String}};
        d.totalLabelField = QStringLiteral("GOODSNAME");
        d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("重量合计")},
                    {QStringLiteral("EAMOUNT"), ReportTotal::Sum::Cents, 2, QStringLiteral("金额合计")}};
        d.dataSetDisplayName = QStringLiteral("库存");
        d.exportTitle = QStringLiteral("库存");
        d.notQueriedText = QStringLiteral("请先进行查询！");
        d.columnLayout = false;
        setDefinition(d);
        store = panel()->add(new PickedFilter(
            QStringLiteral("仓  库"), QStringLiteral("仓库"),
            [this](DataSet *ds, const QString &field) {
                if (pickedStore.isEmpty())
                    return false;
                ds->fieldByName(field)->setAsString(pickedStore);
                return true;
            },
            [](const QString &key) { return DmData->GetStoreName(key); }));
        store->setClause(ReportClauses::keyEquals(QStringLiteral("STOREID")));
        code = panel()->add(new TextFilter(QStringLiteral("钢材编码"), QStringLiteral("钢材编码")));
        code->setClause(ReportClauses::goodsContains(QStringLiteral("CODE")));
        category = panel()->add(new TextFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别")));
        category->setClause(ReportClauses::goodsCategory());
        finishSetup();
    }

    void calcFields(DataSet &row) override
    {
        row.fieldByName(QStringLiteral("STORENAME"))->setAsString(
            DmData->GetStoreName(row.fieldByName(QStringLiteral("STOREID"))->asString()));
    }

    QString pickedStore;
    PickedFilter *store;
    TextFilter *code;
    TextFilter *category;
};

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
        registry.add({QStringLiteral("TEST_STOCK_WHERE"),
                      {{QStringLiteral("@WHERESTING"), ParamDirection::Input, QMetaType::QString, 300}},
                      false,
                      [this](ProcedureContext &c) {
                          receivedWhere = c.text(QStringLiteral("@WHERESTING"));
                          c.setResult(c.query(QStringLiteral("select GOODSID, STOREID, UNITQTY, EQTY, EAMOUNT, GOODSNAME "
                                                             "from VIEWSTORESTOCK ")
                                              + receivedWhere + QStringLiteral(" ORDER BY GOODSID, STOREID")));
                      }});
        login();
    }

    static QStringList keys(DataSet *ds)
    {
        QStringList rows;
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
        EXPECT_EQ(form.lastWhereText(), QStringLiteral("  where  1  = 1"));

        form.store->box()->setChecked(true);
        form.pickedStore = Main;
        form.store->pick();
        form.code->box()->setChecked(true);
        form.code->edit()->setText(codeA);
        form.query();
        EXPECT_EQ(keys(form.dataSet()), QStringList{A + "/" + Main});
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
    exec("UPDATE GOODS SET CODE = 'O''B_1%' WHERE GOODSID = ?", {B});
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
        EXPECT_TRUE(keys(form.dataSet()).isEmpty());
        EXPECT_TRUE(form.lastWhereText().contains(longText));
    }
    EXPECT_TRUE(receivedWhere.contains(longText));
}

TEST_P(ReportPattern, PickedFilterAndVariables)
{
    StockViewReport form(ReportDataStyle::View);
    // Ticked without a key: no clause, the variable set to the empty name.
    form.store->box()->setChecked(true);
    form.query();
    EXPECT_EQ(form.lastWhereText(), QStringLiteral("  where  1  = 1"));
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
    const QHash<QString, Booked> all = booked();
    double weight = 0, amount = 0;
    for (const Booked &b : all) {
        weight += b.qty;
        amount += b.amount;
    }
    EXPECT_EQ(form.grid()->footer(QStringLiteral("GOODSNAME")), ReportTotalLabel);
    EXPECT_EQ(form.grid()->footer(QStringLiteral("EQTY")), ReportFooterNumber(weight, 3));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("金额合计")), ReportFooterNumber(amount, 2));

    // A refused query keeps the previous totals.
    const QString before = form.grid()->footer(QStringLiteral("EQTY"));
    exec("DROP VIEW VIEWSTORESTOCK");
    EXPECT_THROW(form.query(), Exception);
    EXPECT_EQ(form.grid()->footer(QStringLiteral("EQTY")), before);
}

TEST(ReportFooterNumber, TenSignificantDigitsThenTheDecimals)
{
    EXPECT_EQ(ReportFooterNumber(246813579.126, 2), QStringLiteral("246,813,579.10"));
    EXPECT_EQ(ReportFooterNumber(4936.2716, 2), QStringLiteral("4,936.27"));
    EXPECT_EQ(ReportFooterNumber(1234.5, 3), QStringLiteral("1,234.500"));
    EXPECT_EQ(ReportFooterNumber(0, 2), QStringLiteral("0.00"));
}

NORVIK_ENGINE_TESTS(ReportPattern);
