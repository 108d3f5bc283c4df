// The purchase line reports over the shared purchase fixture: the rows and
// the figures of each form, a table of conditions per form, print, export
// and the drill-down into the bill.
#include "PurchaseReportFixture.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/PurchaseLineReports.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Sets the conditions of a case on a form; filters the form lacks are left out.
struct Conditions
{
    QDate from{}, to{};
    QString store{}, vendor{}, employee{}, department{}, category{}, code{}, material{};
};

void apply(PurchaseReportBase &f, const Conditions &c)
{
    if (c.from.isValid()) {
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(c.from, c.to);
    }
    const auto pick = [](PickedFilter *filter, const QString &key) {
        if (key.isEmpty() || !filter)
            return;
        filter->box()->setChecked(true);
        filter->setKey(key);
    };
    pick(f.store(), c.store);
    pick(f.vendor(), c.vendor);
    pick(f.employee(), c.employee);
    pick(f.department(), c.department);
    pick(f.category(), c.category);
    const auto type = [](TextFilter *filter, const QString &value) {
        if (value.isEmpty() || !filter)
            return;
        filter->box()->setChecked(true);
        filter->edit()->setText(value);
    };
    type(f.goodsCode(), c.code);
    type(f.material(), c.material);
}

class PurchaseLineReports : public PurchaseReportTest
{
protected:
    // The fields of every row, "a b c", in the form's order.
    static QStringList rows(TFormReportBase &f, std::initializer_list<const char *> fields)
    {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next()) {
            QStringList row;
            for (const char *name : fields) {
                Field *field = d->fieldByName(QLatin1String(name));
                row << (field->dataType() == FieldType::Float ? field->asDecimal().toString() : field->asString());
            }
            out << row.join(QLatin1Char(' '));
        }
        return out;
    }
};

TEST_P(PurchaseLineReports, PurchaseLinesShowTheFiguresOfEachLine)
{
    TFormCGMXB f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("采购明细表"));
    f.query();
    // Posted receipts and returns of both periods by bill number; the
    // unposted receipt is not there. Figures from the signed line: the
    // returns' products −2468.137 and −3600.25 (per piece) cut toward zero.
    QStringList lines = rows(f, {"CODE", "GoodsCode", "AMT", "TAXJIN", "TAXAMT"});
    EXPECT_EQ(lines, (QStringList{r1 + " G1 8106.15 1378.05 9484.19",      // not 9484.20
                                  r1 + " G2 570 74.1 644.1",               // per piece, 95%
                                  r2 + " G1 9841.2 1279.36 11120.56",
                                  t1 + " G1 -2468.13 -320.85 -2788.99",
                                  r3 + " G2 5186.39 674.23 5860.62",
                                  t2 + " G1 -3600.25 -468.03 -4068.28"}));
    EXPECT_EQ(rows(f, {"VENDORName", "EMPNAME", "STORENAME", "PRICETYPENAME", "BILLTYPE"}),
              (QStringList{"Vendor 张三 S1 重量 1", "Vendor 张三 S2 数量 1", "二号供应商 李四 S1 重量 1",
                           "Vendor 张三 S1 重量 7", "客户兼供应商 李四 S2 重量 1", "二号供应商 李四 S1 数量 7"}));
    DataSet *d = f.dataSet();
    d->first();
    EXPECT_EQ(d->fieldByName(QStringLiteral("GOODSNAME"))->asString(), QStringLiteral("Steel G1"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("SPECNAME"))->asString(), QStringLiteral("12*1500"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("OLDBILLCODE"))->asString(), QStringLiteral("Y-001"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("ChanDi"))->asString(), QStringLiteral("鞍钢"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("MODELNAME"))->asString(), QStringLiteral("Q235"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXRATE"))->displayText(), QStringLiteral("17%"));
    d->next();
    EXPECT_EQ(d->fieldByName(QStringLiteral("DISC"))->displayText(), QStringLiteral("95%"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("QUANTITY"))->asDecimal().toString(), QStringLiteral("3.5"));
}

// PostgreSQL reads the line lists in parts from views of their own, the
// heads of both kinds merged in their order: their lines, with their
// columns' types, are those of the views the summaries and footers read.
TEST_P(PurchaseLineReports, ThePostgresListsInBillOrderHoldTheLinesOfThePurchaseViews)
{
    if (!conn->isPostgres())
        GTEST_SKIP() << "SQLite reads the one view";
    for (const auto &[view, other] : {std::pair{"VIEWCGRKLINEINORDER", "VIEWCGRKLINEGOODS"},
                                      std::pair{"VIEWCGRKGOODSINORDER", "VIEWCGRKGOODSCODE"}}) {
        SCOPED_TRACE(view);
        expectSameLines(QLatin1String(view), QLatin1String(other));
    }
}

TEST_P(PurchaseLineReports, ProcedureFormsShowTheBillsFigures)
{
    TFormStoreDoubleMXB goods;
    goods.query();
    // By date and bill; the amounts are those the bills posted: a return's
    // own cents, negative.
    EXPECT_EQ(rows(goods, {"BILLCODE", "VENDORNAME", "UNIT", "QUANTITY", "DunQTY", "PRICETYPENAME", "PRICE", "AMT", "TAXAMT"}),
              (QStringList{r1 + " Vendor 件 2 2.345 重量 3456.78 8106.15 9484.19",
                           r1 + " Vendor 支 3 3.5 数量 200 570 644.1",
                           r2 + " 二号供应商 件 4 2.4 重量 4100.5 9841.2 11120.56",
                           t1 + " Vendor 件 -1 -0.5 重量 4936.274 -2468.14 -2788.99",
                           r3 + " 客户兼供应商 支 5 1.2 重量 4321.99 5186.39 5860.62",
                           t2 + " 二号供应商 件 -2 -1 数量 1800.125 -3600.25 -4068.28"}));
    EXPECT_EQ(goods.dataSet()->fieldByName(QStringLiteral("TAXRATE"))->displayText(), QStringLiteral("13%"));

    TFormVENDORCGRKMXB vendor;
    vendor.query();
    // The quantity the line is priced by; the goods data looked up per row.
    EXPECT_EQ(rows(vendor, {"BILLCODE", "GOODSCODE", "GOODSNAME", "UNIT", "QUANTITY", "AMT", "TAXAMT"}),
              (QStringList{r1 + " G1 Steel G1 件 2.345 8106.15 9484.19", r1 + " G2 Steel G2 支 3 570 644.1",
                           r2 + " G1 Steel G1 件 2.4 9841.2 11120.56", t1 + " G1 Steel G1 件 -0.5 -2468.14 -2788.99",
                           r3 + " G2 Steel G2 支 1.2 5186.39 5860.62", t2 + " G1 Steel G1 件 -2 -3600.25 -4068.28"}));
    vendor.dataSet()->first();
    EXPECT_EQ(vendor.dataSet()->fieldByName(QStringLiteral("CaiZhi"))->asString(), QStringLiteral("Q235B"));
    EXPECT_EQ(vendor.dataSet()->fieldByName(QStringLiteral("TAXAMT"))->displayText(), QStringLiteral("9,484.19"));
}

// A reader that takes every line left after the first were read in parts
// (a count, an export) gets each of the rest once, in the form's order,
// bills of one day by number and a bill's lines by theirs: PostgreSQL
// reads them from the statement planned for all rows, past those read.
// Two more receipts of V2's G1 on R3's day tie on date, vendor and goods.
TEST_P(PurchaseLineReports, ProcedureFormsTakeTheRestWholeAfterParts)
{
    const QString n1 = purchase(Receipt, QDate(2026, 4, 8), "V2", "E2", "", {{.unitQty = 1, .qty = 1, .price = 1000}}, 1130);
    const QString n2 = purchase(Receipt, QDate(2026, 4, 8), "V2", "E2", "",
                                {{.unitQty = 2, .qty = 1, .price = 2000}, {.unitQty = 3, .qty = 1.5, .price = 2000}}, 5650);
    ASSERT_LT(r3, n1);
    ASSERT_LT(n1, n2);
    // 1 t at 1000: 1000.00 / 1130.00; 1 t and 1.5 t at 2000: 2000.00 /
    // 2260.00 and 3000.00 / 3390.00 (13 %).
    const QStringList goodsLines{r1 + " Vendor 2 8106.15 9484.19",         r1 + " Vendor 3 570 644.1",
                                 r2 + " 二号供应商 4 9841.2 11120.56",     t1 + " Vendor -1 -2468.14 -2788.99",
                                 r3 + " 客户兼供应商 5 5186.39 5860.62",   n1 + " 二号供应商 1 1000 1130",
                                 n2 + " 二号供应商 2 2000 2260",           n2 + " 二号供应商 3 3000 3390",
                                 t2 + " 二号供应商 -2 -3600.25 -4068.28"};
    const QStringList vendorLines{r1 + " G1 2.345 8106.15", r1 + " G2 3 570",        r2 + " G1 2.4 9841.2",
                                  t1 + " G1 -0.5 -2468.14", r3 + " G2 1.2 5186.39",  n1 + " G1 1 1000",
                                  n2 + " G1 1 2000",        n2 + " G1 1.5 3000",     t2 + " G1 -2 -3600.25"};
    TFormStoreDoubleMXB goods;
    TFormVENDORCGRKMXB vendor;
    const struct
    {
        PurchaseReportBase *form;
        std::initializer_list<const char *> fields;
        const QStringList &lines;
    } cases[] = {{&goods, {"BILLCODE", "VENDORNAME", "QUANTITY", "AMT", "TAXAMT"}, goodsLines},
                 {&vendor, {"BILLCODE", "GOODSCODE", "QUANTITY", "AMT"}, vendorLines}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form->windowTitle().toStdString());
        TFormReportBase::setRowsInParts(1000, 20000);
        c.form->query();
        ASSERT_TRUE(c.form->allRead());
        EXPECT_EQ(rows(*c.form, c.fields), c.lines);

        TFormReportBase::setRowsInParts(1, 1);
        const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
        c.form->query();
        DataSet *d = c.form->dataSet();
        ASSERT_EQ(d->rowsRead(), 1);
        ASSERT_TRUE(d->fetchMore(1));
        ASSERT_EQ(d->rowsRead(), 2);
        EXPECT_EQ(d->recordCount(), int(c.lines.size()));
        EXPECT_TRUE(c.form->allRead());
        EXPECT_EQ(rows(*c.form, c.fields), c.lines);
        EXPECT_EQ(d->fieldByName(QStringLiteral("BILLDATE"))->dataType(), FieldType::Date);
    }
}

TEST_P(PurchaseLineReports, ConditionsOfEachForm)
{
    // Lines named by bill and goods code. A case runs on the forms that
    // have all of its filters.
    struct Case
    {
        const char *name;
        Conditions conditions;
        QStringList lines;
    };
    const QString a = r1 + "/G1", b = r1 + "/G2", c = r2 + "/G1", t = t1 + "/G1", d = r3 + "/G2", e = t2 + "/G1";
    const QDate march(2026, 3, 1), april(2026, 4, 30);
    const QList<Case> cases{
        {"none", {}, {a, b, c, t, d, e}},
        {"dates, both ends in, across the close", {QDate(2026, 3, 20), QDate(2026, 4, 8)}, {c, t, d}},
        {"start after end", {QDate(2026, 4, 8), QDate(2026, 3, 20)}, {}},
        {"store", {.store = "S2"}, {b, d}},
        {"vendor", {.vendor = "V2"}, {c, e}},
        {"employee", {.employee = "E2"}, {c, d, e}},
        {"department", {.department = "D1"}, {a, b, t}},
        {"category", {.category = "02"}, {b, d}},
        {"goods code", {.code = "G2"}, {b, d}},
        {"material", {.material = "Q23"}, {a, c, t, e}},
        {"wildcard typed is literal", {.code = "G%"}, {}},
        {"quote in a key", {.vendor = "V1' OR '1'='1"}, {}},
        {"quote typed", {.material = "Q'5"}, {}},
        {"keys together", {march, april, "S1", "V1", "E1"}, {a, t}},
        {"everything set", {march, april, "S1", "V1", "E1", "", "01", "G1", "Q235"}, {a, t}},
        {"everything set with the department", {march, april, "S1", "V1", "E1", "D1", "01", "G1", "Q235"}, {a, t}},
        // Every clause counts, the last one too, however long the text.
        {"last clause of a long text", {march, april, "S1", "V1", "E1", "", "01", "G1", "Q999"}, {}},
    };
    const auto formLines = [](TFormReportBase &f, const char *code) {
        QStringList out;
        DataSet *ds = f.dataSet();
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(QLatin1String(code))->asString() + QLatin1Char('/')
                       + ds->fieldByName(QStringLiteral("GOODSCODE"))->asString();
        out.sort();
        return out;
    };
    int runs = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TFormCGMXB lines;
        TFormStoreDoubleMXB goods;
        TFormVENDORCGRKMXB vendor;
        const QList<std::pair<PurchaseReportBase *, const char *>> forms{{&lines, "CODE"}, {&goods, "BILLCODE"},
                                                                          {&vendor, "BILLCODE"}};
        for (const auto &[form, code] : forms) {
            SCOPED_TRACE(form->definition().formName.toStdString());
            const Conditions &w = k.conditions;
            if ((!w.department.isEmpty() && !form->department()) || (!w.category.isEmpty() && !form->category())
                || (!w.code.isEmpty() && !form->goodsCode()) || (!w.material.isEmpty() && !form->material()))
                continue;
            apply(*form, w);
            form->query();
            QStringList expected = k.lines;
            expected.sort();
            EXPECT_EQ(formLines(*form, code), expected);
            ++runs;
        }
    }
    EXPECT_EQ(runs, 3 * 8 + 2 * 7 + 2);
}

TEST_P(PurchaseLineReports, VendorSupplyTextIsNeverCut)
{
    // Head, dates, store, vendor, employee and the three goods clauses:
    // far beyond the 300 characters the procedure declares.
    TFormVENDORCGRKMXB f;
    apply(f, {QDate(2026, 3, 1), QDate(2026, 4, 30), "S1", "V1", "E1", "", "01", "G1", "Q235"});
    f.query();
    const QString where = f.lastWhereText();
    EXPECT_GT(where.size(), 300);
    EXPECT_TRUE(where.startsWith(QStringLiteral("  where ((BILLTYPE  = 1)  OR  (BILLTYPE  = 7))")));
    EXPECT_TRUE(where.contains(QStringLiteral("  AND   VIEWCGRK.GOODSID IN ( select  GOODSID from Goods   where  modelNAME LIKE   ")));
    EXPECT_EQ(f.dataSet()->recordCount(), 2);
    // The procedure receives it whole and answers it: a material that no
    // item has, at the very end of the text, leaves nothing.
    f.material()->edit()->setText(QStringLiteral("Q999"));
    f.query();
    EXPECT_EQ(f.dataSet()->recordCount(), 0);
}

TEST_P(PurchaseLineReports, PrintVariablesAreThoseOfTheDataShown)
{
    TFormCGMXB lines;
    apply(lines, {QDate(2026, 3, 1), QDate(2026, 3, 31), "S1", "V1", "E1", "D1", "01", "G1", "Q235"});
    lines.query();
    QVariantMap v = lines.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("开始日期")).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(v.value(QStringLiteral("截止日期")).toString(), QStringLiteral("2026-03-31"));
    // The detail list's template names the vendor "客户".
    EXPECT_EQ(v.value(QStringLiteral("客户")).toString(), QStringLiteral("Vendor"));
    EXPECT_FALSE(v.contains(QStringLiteral("供应商")));
    EXPECT_EQ(v.value(QStringLiteral("部门")).toString(), QStringLiteral("采购部"));
    EXPECT_EQ(v.value(QStringLiteral("仓库")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(v.value(QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(v.value(QStringLiteral("钢材类别")).toString(), QStringLiteral("板材"));
    EXPECT_EQ(v.value(QStringLiteral("钢材编码")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(v.value(QStringLiteral("钢材材质")).toString(), QStringLiteral("Q235"));

    TFormVENDORCGRKMXB vendor;
    apply(vendor, {QDate(2026, 3, 1), QDate(2026, 3, 31), "", "V2", "", "", "", "G1", ""});
    vendor.query();
    v = vendor.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("供应商")).toString(), QStringLiteral("二号供应商"));
    EXPECT_EQ(v.value(QStringLiteral("钢材编码")).toString(), QStringLiteral("G1"));
    // A box not ticked leaves its variable empty; a ticked box without a
    // key adds no clause but still sets it (to the empty name).
    vendor.vendor()->box()->setChecked(false);
    vendor.store()->box()->setChecked(true);
    vendor.query();
    EXPECT_EQ(vendor.shownVariables().value(QStringLiteral("供应商")).toString(), QString());
    EXPECT_TRUE(vendor.shownVariables().contains(QStringLiteral("仓库")));
    EXPECT_EQ(vendor.dataSet()->recordCount(), 3);     // G1 in March: R1, R2 and T1
}

// A bill form stand-in that records what the dispatcher handed it.
QString g_openedMaster;
QWidget *recordingBill()
{
    g_openedMaster = Global->OpenMasterSQL;
    return new QWidget;
}

TEST_P(PurchaseLineReports, RowsOpenTheirBill)
{
    for (const char *name : {"TFormStoreDouble", "TFormCGTHBILL"})
        FormRegistry::registerForm(QLatin1String(name), recordingBill);
    TFormCGMXB f;
    ASSERT_NE(f.action(QStringLiteral("单据")), nullptr);
    f.query();
    f.dataSet()->last();
    f.action(QStringLiteral("单据"))->trigger();
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STORECGTHM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(t2));
    f.dataSet()->first();
    const QModelIndex cell = f.grid()->view()->model()->index(0, 0);
    emit f.grid()->view()->doubleClicked(cell);
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STORECGRKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(r1));
    for (const char *name : {"FormStoreDouble", "FormCGTHBILL"}) {
        FormRegistry::unregisterForm(QLatin1Char('T') + QLatin1String(name));
        while (QWidget *open = FindOpenForm(QLatin1String(name)))
            delete open;
    }
    // The procedure forms open nothing.
    TFormStoreDoubleMXB goods;
    TFormVENDORCGRKMXB vendor;
    EXPECT_EQ(goods.action(QStringLiteral("单据")), nullptr);
    EXPECT_EQ(vendor.action(QStringLiteral("单据")), nullptr);
    g_openedMaster.clear();
    vendor.query();
    emit vendor.grid()->view()->doubleClicked(vendor.grid()->view()->model()->index(0, 0));
    EXPECT_TRUE(g_openedMaster.isEmpty());
}

TEST_P(PurchaseLineReports, PrintExportAndMenu)
{
    registerReportForms();
    QTemporaryDir dir;

    TFormCGMXB first;
    first.print();      // before a query
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    EXPECT_TRUE(presented.isEmpty());
    // The procedure forms print without a query.
    TFormStoreDoubleMXB unqueried;
    unqueried.print();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(presented.size(), 1);

    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormCGMXB", "入库管理明细表"}, {"TFormStoreDoubleMXB", "商品采购明细表"},
                 {"TFormVENDORCGRKMXB", "供应商供货明细表"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        auto *form = qobject_cast<PurchaseReportBase *>(FormRegistry::create(QLatin1String(expected.className)));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->dates()->box()->setChecked(true);
        form->dates()->setRange(QDate(2026, 3, 1), QDate(2026, 4, 30));
        form->query();
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle)}));
        delete form;
    }
    EXPECT_EQ(presented.size(), 4);
}

NORVIK_ENGINE_TESTS(PurchaseLineReports);

} // namespace
