// The sales summaries over the shared sales fixture: the groups, the sort
// choice, the footers (the whole value at their decimals), a table of
// conditions per form, print and export.
#include "SalesReportFixture.h"

#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/ReportForms.h"
#include "reports/SalesSummaryReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// The expected figures below derive from the posted bills D1, D2 and R1 that the inherited SetUp
// writes. The unposted delivery of 9999 dated 2026-03-06 appears in none of them, so a form that
// counted it would show an extra day and far larger sums for G1 and C1.
class SalesSummaries : public SalesReportTest
{
protected:
    // "key figure figure ..." per row, in the form's order.
    static QStringList rows(SalesReportBase &f, std::initializer_list<const char *> fields)
    {
        // Walks the form's own data set from first row to end, so the cursor is left past the last
        // row and a caller must reposition it before reading a field.
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next()) {
            QStringList values;
            for (const char *field : fields) {
                Field *value = d->fieldByName(QLatin1String(field));
                // Float fields are compared through their decimal value, not the display text, so
                // expected figures carry no thousands separators or trailing zeros: 644.10 reads
                // 644.1.
                values << (value->dataType() == FieldType::Float ? value->asDecimal().toString() : value->asString());
            }
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }
};

TEST_P(SalesSummaries, GoodsSummarySortsAsChosenAndTotalsTheWholeValue)
{
    TFormXSCKBILLHZTJB f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("商品销售汇总表"));
    // Printing before the first query must give a single message asking to summarise first. The
    // count is asserted with ASSERT so that last() is not read when no dialog appeared.
    f.print();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总"));
    f.query();
    // Returns net off; the secondary quantity from the summed pieces.
    EXPECT_EQ(rows(f, {"GOODSCODE", "QUANTITY", "UNITQTY", "AMT", "TAXAMT", "FuZhuQTY", "GOODSNAME"}),
              (QStringList{"G1 2.758 5 10794.46 12197.76 2捆1件 Steel G1", "G2 3.5 3 570 644.1 3支 Steel G2"}));
    // Goods money is 10794.46 + 570.00 = 11364.46 and with tax 12197.76 + 644.10 = 12841.86. The
    // G1 row already has R1 taken off: 3421.40 + 9841.20 - 2468.14. Its 2 + 4 - 1 = 5 pieces, at 2
    // a bundle, give 2捆1件.
    EXPECT_EQ(f.grid()->footer(QStringLiteral("GOODSNAME")), ReportTotalLabel);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("11,364.46"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("12,841.86"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("6.258"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("数量合计")).toString(), QStringLiteral("6.258"));

    // G2 weighs 3.5 tonnes against 2.758 for G1, while by money G1 leads with 10794.46 against
    // 570. The two choices therefore give opposite orders, and a sort that ignored the choice
    // would fail one of them.
    f.sortChoice()->combo()->setCurrentIndex(1);        // 钢材重量: heaviest first
    f.query();
    EXPECT_EQ(rows(f, {"GOODSCODE"}), (QStringList{"G2", "G1"}));
    f.sortChoice()->combo()->setCurrentIndex(2);        // 货款金额: largest first
    f.query();
    EXPECT_EQ(rows(f, {"GOODSCODE"}), (QStringList{"G1", "G2"}));

    // Ten significant digits would show 246,824,943.60.
    postNew(Delivery, {{.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 2, .qty = 1,
                        .price = 123406789.565, .priceType = 0, .taxRate = 0}});
    // The new bill is priced per piece without tax, so it adds 2 x 123406789.565 = 246813579.13.
    // With the earlier 11364.46 this makes 246824943.59, which needs eleven digits.
    f.query();
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("246,824,943.59"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("货款合计")).toString(), QStringLiteral("246,824,943.59"));
}

TEST_P(SalesSummaries, ClientSummaryGroupsByKeyAndFlag)
{
    // A vendor acting as client under the key of a client.
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag) VALUES ('C2', 'VC2', '二号供应商', 1)");
    // The flag, the goods money and the employee are written between creating the bill and posting
    // it, so posting already sees a vendor as the partner.
    StockBillOptions o;
    o.partner = QStringLiteral("C2");
    const QString id = bill(Delivery, {{.unitQty = 1, .qty = 0.1, .price = 1000}}, o);
    exec("UPDATE STOREXSCKM SET ClientFlag = 1, VendorHKSum = 113, EMPID = 'E2' WHERE BILLID = ?", {id});
    ASSERT_EQ(post(Delivery, id).flag, 2);
    login();

    TFormCLIENTXSCKHZTJB f;
    f.query();
    // The key C2 now stands for a client with flag 0 and a vendor with flag 1. Grouping by key
    // alone would merge 9841.20 and 100 into one row, and a name looked up without the flag could
    // come from the wrong table. C1 owes 4510.29 - 2788.99 = 1721.30.
    EXPECT_EQ(rows(f, {"CLIENTID", "ClientFlag", "AMT", "TAXAMT", "VendorHKSum", "CLIENTNAME"}),
              (QStringList{"C1 0 1523.26 1721.3 1721.3 Client", "C2 0 9841.2 11120.56 11120.56 二号客户",
                           "C2 1 100 113 113 二号供应商"}));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("CLIENTNAME")), ReportTotalLabel);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("AMT")), QStringLiteral("11,464.46"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("12,954.86"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("应收客户货款总计合计")).toString(), QStringLiteral("12,954.86"));
}

TEST_P(SalesSummaries, ClientTotalsCountEachBillOnceInItsDays)
{
    // C2 gets two more posted bills on 03-21: one without lines owing 50,
    // one owing 7.50 whose line has no ledger row (its amounts count nothing).
    exec("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, FLAGPOST, VendorHKSum) "
         "VALUES ('X1', 'X1', '2026-03-21', '202603', 'C2', 1, 50)");
    // Both bills are marked posted by a direct insert instead of going through post(), which is
    // how they come to have goods money but no ledger amounts.
    exec("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, FLAGPOST, VendorHKSum) "
         "VALUES ('X2', 'X2', '2026-03-21', '202603', 'C2', 1, 7.5)");
    exec("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, UNITPRICE) "
         "VALUES ('X2-1', 'X2', 'S1', 'G1', 1, 1, 100)");
    // Goods money belongs to the bill and the amounts to its lines. Adding it up per line would
    // count D1 twice and show 9020.58 instead of 4510.29, while reading bills only through their
    // lines would lose X1 and its 50. The last range leaves just 50 + 7.50 = 57.50 beside zero
    // amounts.
    const struct
    {
        // Days of March 2026, both ends included: 5 to 5 still finds the bill of that day.
        int from, to;
        QStringList rows;
    } cases[] = {
        // D1's two lines, its goods money once.
        {5, 5, {"C1 0 3991.4 4510.29 4510.29"}},
        // D2 9841.20 / 11120.56, owed 11120.56 + 50 + 7.50.
        {20, 21, {"C2 0 9841.2 11120.56 11178.06"}},
        {21, 21, {"C2 0 0 0 57.5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        // A new form for each range keeps the dates of one case out of the next.
        TFormCLIENTXSCKHZTJB f;
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(QDate(2026, 3, c.from), QDate(2026, 3, c.to));
        f.query();
        EXPECT_EQ(rows(f, {"CLIENTID", "ClientFlag", "AMT", "TAXAMT", "VendorHKSum"}), c.rows);
    }
}

TEST_P(SalesSummaries, DayAndMonthReports)
{
    TFormXSCKDayBB day;
    day.query();
    // A day of returns only is negative.
    EXPECT_EQ(rows(day, {"QUANTITY", "UNITQTY", "AMT", "TAXAMT"}),
              (QStringList{"4.358 5 3991.4 4510.29", "2.4 4 9841.2 11120.56", "-0.5 -1 -2468.14 -2788.99"}));
    // rows() has run to the end of the data, so the cursor is set on the last row before its date
    // is read. That row is the return of 25 March, which shows the days in ascending order.
    day.dataSet()->last();
    EXPECT_EQ(day.dataSet()->fieldByName(QStringLiteral("BillDate"))->asDate(), QDate(2026, 3, 25));
    EXPECT_EQ(day.grid()->footer(QStringLiteral("AMT")), QStringLiteral("11,364.46"));
    EXPECT_EQ(day.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("12,841.86"));
    EXPECT_EQ(day.grid()->footer(QStringLiteral("QUANTITY")), QString());
    EXPECT_EQ(day.grid()->footer(QStringLiteral("UNITQTY")), QString());

    // A delivery of the next month, booked in this period.
    StockBillOptions o;
    // The April row shows that months follow the bill date and not the period the bill was booked
    // in. The footer then spans both months: 12841.86 + 113 = 12954.86.
    o.date = QDate(2026, 4, 2);
    postNew(Delivery, {{.unitQty = 1, .qty = 0.1, .price = 1000}}, o);
    TFormXSCKMonthBB month;
    month.query();
    EXPECT_EQ(rows(month, {"BillDate", "QUANTITY", "UNITQTY", "AMT", "TAXAMT"}),
              (QStringList{"2026-03 6.258 8 11364.46 12841.86", "2026-04 0.1 1 100 113"}));
    EXPECT_EQ(month.grid()->footer(QStringLiteral("TAXAMT")), QStringLiteral("12,954.86"));
}

TEST_P(SalesSummaries, ConditionsOfEachForm)
{
    // Per form: the conditions set and the rows' first fields.
    struct Case
    {
        // Also looked up in the two name lists in the loop below. A new case whose condition the
        // client or day form offers must be added there, or that form is expected to list
        // everything.
        const char *name;
        std::function<void(SalesReportBase &)> set;
        QStringList goods, clients, days;       // empty list with a null form means "not offered"
    };
    // Takes the getter of a filter and returns a setter usable on each form. A form without that
    // filter returns null and is left unchanged, so one case can be applied to all three forms.
    // The inner lambda copies its captures because it outlives this call.
    const auto pick = [](PickedFilter *(SalesReportBase::*filter)() const, const char *key) {
        return [filter, key](SalesReportBase &f) {
            if (PickedFilter *p = (f.*filter)()) {
                p->box()->setChecked(true);
                p->setKey(QString::fromUtf8(key));
            }
        };
    };
    const auto type = [](TextFilter *(SalesReportBase::*filter)() const, const char *text) {
        return [filter, text](SalesReportBase &f) {
            if (TextFilter *t = (f.*filter)()) {
                t->box()->setChecked(true);
                t->edit()->setText(QString::fromUtf8(text));
            }
        };
    };
    // With dates, G1 keeps 2.4 - 0.5 = 1.9 tonnes; for client C1 it keeps 0.858 - 0.5 = 0.358. The
    // key with a quote must match nothing, as it would list every row if it became part of the
    // SQL. Material matches on part of the grade, so Q34 finds Q345, but the underscore counts as
    // itself: as a wildcard, Q_35 would find Q235.
    const QList<Case> cases{
        {"none", [](SalesReportBase &) {}, {"G1 2.758", "G2 3.5"}, {"C1 1523.26", "C2 9841.2"},
         {"2026-03-05 3991.4", "2026-03-20 9841.2", "2026-03-25 -2468.14"}},
        {"dates",
         [](SalesReportBase &f) {
             f.dates()->box()->setChecked(true);
             f.dates()->setRange(QDate(2026, 3, 20), QDate(2026, 3, 25));
         },
         {"G1 1.9"}, {"C1 -2468.14", "C2 9841.2"}, {"2026-03-20 9841.2", "2026-03-25 -2468.14"}},
        {"client", pick(&SalesReportBase::client, "C1"), {"G1 0.358", "G2 3.5"}, {"C1 1523.26"},
         {"2026-03-05 3991.4", "2026-03-25 -2468.14"}},
        {"client with a quote", pick(&SalesReportBase::client, "C1' OR '1'='1"), {}, {}, {}},
        {"employee", pick(&SalesReportBase::employee, "E2"), {"G1 2.4"}, {"C2 9841.2"},
         {"2026-03-05 3991.4", "2026-03-20 9841.2", "2026-03-25 -2468.14"}},
        {"store", pick(&SalesReportBase::store, "S2"), {"G2 3.5"}, {}, {}},
        {"category", pick(&SalesReportBase::category, "01"), {"G1 2.758"}, {}, {}},
        {"goods code", type(&SalesReportBase::goodsCode, "G2"), {"G2 3.5"}, {}, {}},
        {"material", type(&SalesReportBase::material, "Q34"), {"G2 3.5"}, {}, {}},
        {"material with wildcard", type(&SalesReportBase::material, "Q_35"), {}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TFormXSCKBILLHZTJB goods;
        TFormCLIENTXSCKHZTJB clients;
        TFormXSCKDayBB days;
        k.set(goods);
        goods.query();
        EXPECT_EQ(rows(goods, {"GOODSCODE", "QUANTITY"}), k.goods);
        k.set(clients);
        clients.query();
        // Forms without the filter list everything.
        const bool clientFilters = QList<QString>{"none", "dates", "client", "client with a quote", "employee"}.contains(
            QLatin1String(k.name));
        EXPECT_EQ(rows(clients, {"CLIENTID", "AMT"}),
                  (clientFilters ? k.clients : QStringList{"C1 1523.26", "C2 9841.2"}));
        k.set(days);
        days.query();
        const bool dayFilters = QList<QString>{"none", "dates", "client", "client with a quote"}.contains(QLatin1String(k.name));
        // Keeps the ten characters of the date and everything from the first space on, dropping
        // whatever the date text carries in between, so the rows compare with plain dates.
        QStringList dayRows;
        for (const QString &r : rows(days, {"BillDate", "AMT"}))
            dayRows << r.left(10) + r.mid(r.indexOf(QLatin1Char(' ')));
        const QStringList allDays{"2026-03-05 3991.4", "2026-03-20 9841.2", "2026-03-25 -2468.14"};
        EXPECT_EQ(dayRows, dayFilters ? k.days : allDays);
    }
}

TEST_P(SalesSummaries, PrintExportAndMenu)
{
    // The forms are created by class name further down, so they have to be registered first.
    registerReportForms();
    QTemporaryDir dir;
    const struct
    {
        // The variable holding the end date is named differently on the goods summary than on the
        // other three forms, so each entry carries its own name.
        const char *className, *exportTitle, *endVariable;
    } forms[] = {{"TFormXSCKBILLHZTJB", "商品销售汇总表", "终止日期"},
                 {"TFormCLIENTXSCKHZTJB", "客户销售汇总表", "截止日期"},
                 {"TFormXSCKDayBB", "销售日报表", "截止日期"},
                 {"TFormXSCKMonthBB", "销售月报表", "截止日期"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        std::unique_ptr<SalesReportBase> form(
            qobject_cast<SalesReportBase *>(FormRegistry::create(QLatin1String(expected.className))));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        // The form name is the class name without its leading T.
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->dates()->box()->setChecked(true);
        form->dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        form->query();
        EXPECT_EQ(form->shownVariables().value(QString::fromUtf8(expected.endVariable)).toString(),
                  QStringLiteral("2026-03-31"));
        // A fatal failure inside the helper would only leave the helper. The macro ends the test
        // as well, so later forms do not run on a broken state.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle), .suffix = QStringLiteral(".htm"), .picture = {1000, 380}}));
        EXPECT_EQ(form->action(QStringLiteral("单据")), nullptr);
    }
    // One for each entry of the table above; adding a form there changes this number.
    EXPECT_EQ(presented.size(), 4);
}

// Tests written with TEST_P run only for a suite that is instantiated with parameters.
NORVIK_ENGINE_TESTS(SalesSummaries);

} // namespace
