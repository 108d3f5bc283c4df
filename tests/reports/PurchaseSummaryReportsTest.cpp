// The purchase summaries over the shared purchase fixture: the sums per
// goods item and per vendor with their footers, a table of conditions per
// form, print and export.
#include "PurchaseReportFixture.h"

#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/PurchaseSummaryReports.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

namespace {

// Checks the two purchase summary forms, one per goods item and one per vendor, against figures
// worked out by hand from the bills that SetUp posts before each test. A test creates a form, sets
// its conditions with pick, type or the date range, calls query, and reads the result back through
// rows, the grid footers and the print variables. Both forms add up the same posted bills, so
// their totals must agree: 17,635.35 for goods and 20,252.20 with tax. The last test takes both
// forms through the registry, the print template and the export.
class PurchaseSummaryReports : public PurchaseReportTest
{
protected:
    // Moves the form's own cursor and leaves it past the last row, so a caller that then reads a
    // field has to call first() again. Float fields go through Decimal and lose trailing zeros,
    // which is why 7339.30 is expected as "7339.3". A value may itself contain a blank ("Steel
    // G1").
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
    // A condition needs both the tick and a key: a ticked box with no key leaves the rows
    // unfiltered, as the "store ticked, none picked" case shows.
    static void pick(PickedFilter *filter, const QString &key)
    {
        filter->box()->setChecked(true);
        filter->setKey(key);
    }
    static void type(TextFilter *filter, const QString &text)
    {
        filter->box()->setChecked(true);
        filter->edit()->setText(text);
    }
};

TEST_P(PurchaseSummaryReports, GoodsSummaryAddsReceiptsAndReturns)
{
    TFormStoreDoubleHZTJB f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("商品采购汇总表"));
    ASSERT_NE(f.action(QStringLiteral("汇总")), nullptr);
    // With no date ticked, the closed March and the current April both count. U1 is not posted and
    // has to stay out; its 1 t would turn G1's 3.245 into 4.245.
    f.query();
    // G1: R1 2.345 t + R2 2.4 − T1 0.5 − T2 1; 8106.15 + 9841.20 − 2468.14
    // − 3600.25; 9484.19 + 11120.56 − 2788.99 − 4068.28; 2 + 4 − 1 − 2 pieces.
    // G2: R1 3.5 + R3 1.2; 570.00 + 5186.39; 644.10 + 5860.62; 3 + 5 pieces.
    EXPECT_EQ(rows(f, {"GoodsCode", "QUANTITY", "unitqty", "AMT", "TAXAMT", "FuZhuQTY", "GOODSNAME", "UNIT"}),
              (QStringList{"G1 3.245 3 11878.96 13747.48 1捆1件 Steel G1 件", "G2 4.7 8 5756.39 6504.72 8支 Steel G2 支"}));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("Goodsname")), ReportTotalLabel);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("17,635.35"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("20,252.20"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("7.945"));
    // Pieces get no total: the rows count in 件 and 支, so 3 + 8 would mix units.
    EXPECT_EQ(f.grid()->footer(QStringLiteral("unitqty")), QString());
    const QVariantMap &v = f.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("货款合计")).toString(), QStringLiteral("17,635.35"));
    EXPECT_EQ(v.value(QStringLiteral("价税合计")).toString(), QStringLiteral("20,252.20"));
    EXPECT_EQ(v.value(QStringLiteral("重量合计")).toString(), QStringLiteral("7.945"));

    // Nothing in the range: footers of nought, the variables with them.
    f.dates()->box()->setChecked(true);
    f.dates()->setRange(QDate(2026, 5, 1), QDate(2026, 5, 31));
    // The same form is queried again, so the earlier totals must give way to zeros.
    f.query();
    EXPECT_EQ(f.dataSet()->recordCount(), 0);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("0.00"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("0.000"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("重量合计")).toString(), QStringLiteral("0.000"));
}

TEST_P(PurchaseSummaryReports, VendorSummaryKeepsTheClientActingAsVendorApart)
{
    TFormVENDORCGRKHZTJB f;
    f.query();
    // V1: R1 (8676.15, 10128.29, owed 10178.29 with its fees) − T1 (2468.14,
    // 2788.99, SUMAMT 2788.99); the client V1 (flag 1): R3; V2: R2 − T2.
    EXPECT_EQ(rows(f, {"VENDORID", "VendorFlag", "VENDORNAME", "AMT", "TAXAMT", "VendorHKSum"}),
              (QStringList{"V1 0 Vendor 6208.01 7339.3 7389.3", "V1 1 客户兼供应商 5186.39 5860.62 5860.62",
                           "V2 0 二号供应商 6240.95 7052.28 7052.28"}));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("VENDORNAME")), ReportTotalLabel);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("17,635.35"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("20,252.20"));
    // This is 50.00 more than the TAXAMT footer: R1's other fees are part of what is owed but not
    // of its goods lines.
    EXPECT_EQ(f.grid()->footer(QStringLiteral("VendorHKSum")), QStringLiteral("20,302.20"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("应付供应商货款总计合计")).toString(), QStringLiteral("20,302.20"));
    // rows() ran to the end of the data, so the cursor goes back to V1 with flag 0 before a field
    // is read.
    f.dataSet()->first();
    EXPECT_EQ(f.dataSet()->fieldByName(QStringLiteral("AMT"))->displayText(), QStringLiteral("6,208.01"));
    // No drill-down from a summary.
    EXPECT_EQ(f.action(QStringLiteral("单据")), nullptr);

    // A return's vendor is a plain vendor, whatever flag an older return
    // stored: it still takes off from V1, not from the client V1.
    exec("UPDATE STORECGTHM SET VendorFlag = 1 WHERE BILLID = ?", {t1});
    // If the return's stored flag counted, T1's 2468.14 would move across, giving 8676.15 for the
    // vendor V1 and 2718.25 for the client V1.
    f.query();
    EXPECT_EQ(rows(f, {"VENDORID", "VendorFlag", "AMT"}),
              (QStringList{"V1 0 6208.01", "V1 1 5186.39", "V2 0 6240.95"}));
}

TEST_P(PurchaseSummaryReports, ConditionsOfEachForm)
{
    // The goods summary: "code weight amount" per row.
    struct GoodsCase
    {
        const char *name;
        std::function<void(TFormStoreDoubleHZTJB &)> set;
        // Expected rows in the order the form gives them; an empty list means the query must run
        // and find nothing.
        QStringList rows;
    };
    // Returns are filtered like receipts. Vendor V2 keeps R2 less T2, 2.4 − 1 = 1.4 t; employee E1
    // keeps R1 less T1, 2.345 − 0.5 = 1.845 t of G1. March leaves out T2, so G1 is 4.245 t.
    const QList<GoodsCase> goodsCases{
        {"March", [](auto &f) { f.dates()->box()->setChecked(true), f.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31)); },
         {"G1 4.245 15479.21", "G2 3.5 570"}},
        {"store", [](auto &f) { pick(f.store(), "S2"); }, {"G2 4.7 5756.39"}},
        {"vendor", [](auto &f) { pick(f.vendor(), "V2"); }, {"G1 1.4 6240.95"}},
        {"employee", [](auto &f) { pick(f.employee(), "E1"); }, {"G1 1.845 5638.01", "G2 3.5 570"}},
        {"goods code", [](auto &f) { type(f.goodsCode(), "G2"); }, {"G2 4.7 5756.39"}},
        {"category", [](auto &f) { pick(f.category(), "01"); }, {"G1 3.245 11878.96"}},
        {"material", [](auto &f) { type(f.material(), "Q345"); }, {"G2 4.7 5756.39"}},
        {"store ticked, none picked", [](auto &f) { f.store()->box()->setChecked(true); },
         {"G1 3.245 11878.96", "G2 4.7 5756.39"}},
        {"quote typed", [](auto &f) { type(f.goodsCode(), "G'1"); }, {}},
    };
    for (const GoodsCase &k : goodsCases) {
        SCOPED_TRACE(k.name);
        // A new form for each case, so that no condition ticked earlier carries over.
        TFormStoreDoubleHZTJB f;
        k.set(f);
        f.query();
        EXPECT_EQ(rows(f, {"GoodsCode", "QUANTITY", "AMT"}), k.rows);
        // Matched by the case's name, so renaming that case means changing this text too. The
        // store variable must print as empty when nothing was picked.
        if (QLatin1String(k.name) == QLatin1String("store ticked, none picked")) {
            EXPECT_EQ(f.shownVariables().value(QStringLiteral("仓库")).toString(), QString());
        }
    }

    // The vendor summary: "vendor flag amount owed" per row.
    struct VendorCase
    {
        const char *name;
        std::function<void(TFormVENDORCGRKHZTJB &)> set;
        QStringList rows;
    };
    // A vendor with only a return in the range shows negative sums, as V2 does in April with T2
    // alone. The key with quotes must be compared as one value; read as SQL, its OR would match
    // other vendors.
    const QList<VendorCase> vendorCases{
        {"April", [](auto &f) { f.dates()->box()->setChecked(true), f.dates()->setRange(QDate(2026, 4, 1), QDate(2026, 4, 30)); },
         {"V1 1 5186.39 5860.62", "V2 0 -3600.25 -4068.28"}},
        // The key is what the clause names: the vendor and the client
        // acting as vendor under the same key both stay.
        {"vendor key V1", [](auto &f) { pick(f.vendor(), "V1"); }, {"V1 0 6208.01 7389.3", "V1 1 5186.39 5860.62"}},
        {"vendor V2 in March", [](auto &f) {
             // Both conditions must hold together: V2 alone gives 6240.95, while March also drops
             // T2 and leaves R2's 9841.20.
             pick(f.vendor(), "V2");
             f.dates()->box()->setChecked(true);
             f.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
         },
         {"V2 0 9841.2 11120.56"}},
        {"quote in a key", [](auto &f) { pick(f.vendor(), "V1' OR '1'='1"); }, {}},
    };
    for (const VendorCase &k : vendorCases) {
        SCOPED_TRACE(k.name);
        TFormVENDORCGRKHZTJB f;
        k.set(f);
        f.query();
        EXPECT_EQ(rows(f, {"VENDORID", "VendorFlag", "AMT", "VendorHKSum"}), k.rows);
    }
}

TEST_P(PurchaseSummaryReports, PrintExportAndMenu)
{
    // The forms are created by class name below, which needs them registered first.
    registerReportForms();
    QTemporaryDir dir;

    // No readiness check: before a query the template gets the closed data.
    TFormVENDORCGRKHZTJB unqueried;
    unqueried.print();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(presented.size(), 1);

    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormStoreDoubleHZTJB", "商品采购汇总表"}, {"TFormVENDORCGRKHZTJB", "供应商供货汇总表"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        auto *form = qobject_cast<PurchaseReportBase *>(FormRegistry::create(QLatin1String(expected.className)));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        // The form name is the class name without its leading T; printAndExport names the PDF and
        // the sheet after it.
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->dates()->box()->setChecked(true);
        form->dates()->setRange(QDate(2026, 3, 1), QDate(2026, 4, 30));
        form->query();
        // A fatal assertion inside the helper only returns from the helper; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle)}));
        // The registry hands back a bare pointer, so the loop deletes the form itself.
        delete form;
    }
    // One preview from the form printed without a query and one from each form in the loop;
    // writing the PDF and the export add none.
    EXPECT_EQ(presented.size(), 3);
}

// TEST_P bodies run only once their suite is instantiated, so the tests above depend on this line.
NORVIK_ENGINE_TESTS(PurchaseSummaryReports);

} // namespace
