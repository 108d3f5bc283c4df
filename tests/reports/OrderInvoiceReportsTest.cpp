// The order execution reports and the invoice lists over the order and
// invoice fixture: the hand-worked rows and totals of every form, a table
// of conditions per pair of forms, print, export and the drill-down.
#include "OrderInvoiceReportFixture.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/InvoiceStatusReports.h"
#include "reports/OrderExecutionReports.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>

namespace {

// Runs each order and invoice form against the bills the fixture has posted and compares whole
// result sets as text. A test builds a form, sets its filters, calls query() and then reads the
// form's dataset; filters set after query() would not show in the rows. The helpers here turn rows
// into strings, so one comparison covers values, row count and row order together. They move the
// dataset's cursor, so a test that needs a certain row afterwards has to position it again.
class OrderInvoiceReports : public OrderInvoiceReportTest
{
protected:
    // One text per row: the fields asked for, numbers exact.
    static QStringList rows(TFormReportBase &f, const QStringList &fields)
    {
        // Walks the dataset from the first row to its end and leaves the cursor there. Float
        // fields go through asDecimal(), so 13900.70 reads as "13900.7", without trailing zeros or
        // grouping. Values are joined by a blank, so an empty field shows only as a doubled or
        // trailing blank.
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next()) {
            QStringList values;
            for (const QString &name : fields) {
                const Field *field = d->fieldByName(name);
                values << (field->dataType() == FieldType::Float ? field->asDecimal().toString() : field->asString());
            }
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }
    // Ordered | executed | terminated | open, as units weight amount.
    static QStringList figures(TFormReportBase &f)
    {
        // The field order has to match the constants XD1a to CD2a below: the ID, then four groups
        // of units, weight and amount. In each group a line's ordered figure equals the sum of its
        // executed, terminated and open ones.
        return rows(f, {QStringLiteral("ID"), QStringLiteral("UNITQTY"), QStringLiteral("QUANTITY"), QStringLiteral("TAXAMT"),
                        QStringLiteral("WCunitqty"), QStringLiteral("WCquantity"), QStringLiteral("WCTAXAMT"),
                        QStringLiteral("zzunitqty"), QStringLiteral("zzquantity"), QStringLiteral("ZhongZhiTaxAMT"),
                        QStringLiteral("WEIunitqty"), QStringLiteral("WEIquantity"), QStringLiteral("WEITAXAMT")});
    }
    static void showAll(OrderExecutionReport &f)
    {
        // Both boxes have to be off to see all posted lines: the first hides XD1-b and XD3-a, the
        // second XD2-a and CD2-a. Call it before query().
        f.hideCompleted()->box()->setChecked(false);
        f.hideTerminated()->box()->setChecked(false);
    }
};

// Tax is rounded half up on each amount: 4100.5 × 5 × 1.13 = 23167.825 gives 23167.83, and the
// executed 2 tonnes give 9267.13. The open amount is the difference, 13900.70.
const QString XD1a = QStringLiteral("XD1-a 10 5 23167.83 4 2 9267.13 0 0 0 6 3 13900.7");
// Priced by the piece (priceType 0) with a discount: 200 × 6 × 95% × 1.13 = 1288.20. The weight of
// 3 plays no part in the amount.
const QString XD1b = QStringLiteral("XD1-b 6 3 1288.2 6 3 1288.2 0 0 0 0 0 0");
// Termination moves the rest of the line out of the open group: 10814.51 − 2703.63 = 8110.88 is
// terminated and the open figures are 0, though only 1 of 4 units was delivered.
const QString XD2a = QStringLiteral("XD2-a 4 2.4 10814.51 1 0.6 2703.63 3 1.8 8110.88 0 0 0");
const QString XD3a = QStringLiteral("XD3-a 2 1 203.4 2 1 203.4 0 0 0 0 0 0");
const QString XD5a = QStringLiteral("XD5-a 3 1.5 6780 0 0 0 0 0 0 3 1.5 6780");
const QString CD1a = QStringLiteral("CD1-a 8 4 13560 3 1.5 5085 0 0 0 5 2.5 8475");
// Receiving more than was ordered gives negative open figures, which are not cut off at 0: 5 − 6 =
// -1 units and 423.75 − 508.50 = -84.75.
const QString CD1b = QStringLiteral("CD1-b 5 2.5 423.75 6 3 508.5 0 0 0 -1 -0.5 -84.75");
const QString CD2a = QStringLiteral("CD2-a 10 6 21021.39 0 0 0 10 6 21021.39 0 0 0");

TEST_P(OrderInvoiceReports, OrderLinesShowOrderedExecutedTerminatedAndOpen)
{
    // Partner forms by partner, date and order; goods forms by goods.
    TFormCLIENTXSDDMXB client;
    EXPECT_EQ(client.windowTitle(), QStringLiteral("客户销售订单细表"));
    showAll(client);
    client.query();
    // The partner comes before the date: XD3 of 6 March stands ahead of XD2 of 4 March because XD3
    // belongs to C1 and XD2 to C2.
    EXPECT_EQ(figures(client), (QStringList{XD1a, XD1b, XD3a, XD2a, XD5a}));
    EXPECT_EQ(rows(client, {QStringLiteral("BILLCODE"), QStringLiteral("BILLDATE"), QStringLiteral("GOODSCODE"),
                            QStringLiteral("GOODSNAME"), QStringLiteral("SPECNAME"), QStringLiteral("MODELNAME"),
                            QStringLiteral("UNIT")})
                  .first(),
              QStringLiteral("XD1 2026-03-02 G1 Steel G1 12*1500 Q235 件"));
    // The client form has no client name column, and the goods form below has no goods name
    // column. findField() is used because the absent field is the expected result.
    EXPECT_EQ(client.dataSet()->findField(QStringLiteral("CLIENTNAME")), nullptr);

    TFormGOODSXSDDMXB goods;
    showAll(goods);
    goods.query();
    // Grouped by goods, the two lines of XD1 are split: G1 takes XD1-a, XD2-a and XD5-a, then G2
    // takes XD1-b and XD3-a, by date within each.
    EXPECT_EQ(figures(goods), (QStringList{XD1a, XD2a, XD5a, XD1b, XD3a}));
    EXPECT_EQ(rows(goods, {QStringLiteral("CLIENTNAME"), QStringLiteral("UNIT")}),
              (QStringList{"Client 件", "二号客户 件", "二号客户 件", "Client 支", "Client 支"}));
    EXPECT_EQ(goods.dataSet()->findField(QStringLiteral("GOODSNAME")), nullptr);

    TFormVENDORCGDDMXB vendor;
    EXPECT_EQ(vendor.definition().whereCall->name(), QStringLiteral("VENDORCGDDMXB;1"));
    showAll(vendor);
    vendor.query();
    EXPECT_EQ(figures(vendor), (QStringList{CD1a, CD1b, CD2a}));

    TFormGOODSCGDDMXB purchaseGoods;
    showAll(purchaseGoods);
    purchaseGoods.query();
    EXPECT_EQ(figures(purchaseGoods), (QStringList{CD1a, CD2a, CD1b}));
    EXPECT_EQ(rows(purchaseGoods, {QStringLiteral("VENDORNAME")}), (QStringList{"Vendor", "二号供应商", "Vendor"}));

    // Zero shows blank, weights with three decimals, amounts with two.
    DataSet *d = client.dataSet();
    // figures() and rows() have left the cursor at the end, so it must go back to XD1-a before
    // single fields are read.
    d->first();
    EXPECT_EQ(d->fieldByName(QStringLiteral("TAXAMT"))->displayText(), QStringLiteral("23,167.83"));
    EXPECT_EQ(d->fieldByName(QStringLiteral("QUANTITY"))->displayText(), QStringLiteral("5.000"));
    // Gives the text the grid paints in its first row, which can differ from the model's value
    // because a column delegate may format it. A column without a QStyledItemDelegate falls back
    // to the plain cell text.
    const auto shown = [&client](const char *field) {
        const int column = client.grid()->gridModel()->columnOf(QLatin1String(field));
        const QModelIndex cell = client.grid()->gridModel()->index(0, column);
        auto *delegate = qobject_cast<QStyledItemDelegate *>(client.grid()->view()->itemDelegateForColumn(column));
        return delegate ? delegate->displayText(cell.data(), QLocale()) : cell.data().toString();
    };
    EXPECT_EQ(shown("TAXAMT"), QStringLiteral("23,167.83"));
    EXPECT_EQ(shown("ZhongZhiTaxAMT"), QString());
    EXPECT_EQ(shown("WEIquantity"), QStringLiteral("3.000"));
    // Collects each captioned band as its caption plus the number of columns it spans, so "订货3"
    // stands for units, weight and amount. Bands without a caption are left out.
    QStringList groups;
    for (const DataGrid::Band &band : client.grid()->bands())
        if (!band.caption.isEmpty())
            groups << band.caption + QString::number(band.count);
    EXPECT_EQ(groups, (QStringList{"订货3", "已执行3", "终止3", "未执行3"}));
}

// Sets the conditions of a case on an order form.
struct OrderConditions
{
    // Only `from` is tested for validity, so a case that sets it must set `to` as well. Left
    // invalid, the date filter is not touched.
    QDate from{}, to{};
    QString store{};
    bool secondPartner = false;     // C2 / V2
    // Ignored when secondPartner is set, as that picks C2 or V2 by the side of the form.
    QString partnerKey{};           // typed into the key as it stands
    QString employee{};
    QString code{};
    bool showCompleted = false;
    bool showTerminated = false;
};

// Carries the conditions over to the form's filters, to be called before query(). Apart from the
// two hide boxes it only ticks and never unticks, so it expects a freshly built form; conditions
// of an earlier call would stay on.
void apply(OrderExecutionReport &f, const OrderConditions &c, bool sales)
{
    if (c.from.isValid()) {
        f.dates()->box()->setChecked(true);
        f.dates()->setRange(c.from, c.to);
    }
    // An empty key leaves the filter unticked, which means no condition; it does not search for an
    // empty key.
    const auto pick = [](PickedFilter *filter, const QString &key) {
        if (key.isEmpty())
            return;
        filter->box()->setChecked(true);
        filter->setKey(key);
    };
    pick(f.store(), c.store);
    pick(f.partner(), c.secondPartner ? (sales ? QStringLiteral("C2") : QStringLiteral("V2")) : c.partnerKey);
    pick(f.employee(), c.employee);
    if (!c.code.isEmpty()) {
        f.goodsCode()->box()->setChecked(true);
        f.goodsCode()->edit()->setText(c.code);
    }
    // The sense is turned round: the case says what to show, the form's box says what to hide. A
    // case that names neither therefore runs with both boxes ticked.
    f.hideCompleted()->box()->setChecked(!c.showCompleted);
    f.hideTerminated()->box()->setChecked(!c.showTerminated);
}

// Runs every case on all four forms. The two forms of one side must find the same lines and differ
// only in row order, so each case needs just one expected list per side.
TEST_P(OrderInvoiceReports, OrderConditionsOfEachForm)
{
    struct Case
    {
        const char *name;
        OrderConditions conditions;
        QStringList sales, purchase;
    };
    // Two thousand characters are enough to push the condition text past the size declared for the
    // call's parameter. That no row matches would not prove much alone; the length check in the
    // loop shows that the text was not cut to that size.
    const QString longCode(2000, QLatin1Char('x'));
    // The expected IDs must be written in sorted order, since the loop sorts what it reads. In the
    // date case XD3 (6 March) and CD1 (3 March) lie exactly on the bounds. The E1 case gives only
    // XD1-a because XD1-b and XD3-a are complete and stay hidden.
    const QList<Case> cases{
        // XD5's SFLAG is NULL: a running order, so it stays.
        {"as opened: open lines of running orders", {}, {"XD1-a", "XD5-a"}, {"CD1-a", "CD1-b"}},
        // CD1-b ran over its order: not equal, so still listed.
        {"completed lines too", {.showCompleted = true}, {"XD1-a", "XD1-b", "XD3-a", "XD5-a"}, {"CD1-a", "CD1-b"}},
        {"terminated orders too", {.showTerminated = true}, {"XD1-a", "XD2-a", "XD5-a"}, {"CD1-a", "CD1-b", "CD2-a"}},
        {"dates, both ends in", {.from = QDate(2026, 3, 3), .to = QDate(2026, 3, 6), .showCompleted = true, .showTerminated = true},
         {"XD2-a", "XD3-a"}, {"CD1-a", "CD1-b", "CD2-a"}},
        {"store", {.store = "S2", .showCompleted = true, .showTerminated = true}, {"XD1-b", "XD3-a"}, {"CD1-b"}},
        {"partner", {.secondPartner = true, .showCompleted = true, .showTerminated = true}, {"XD2-a", "XD5-a"}, {"CD2-a"}},
        {"employee", {.employee = "E1"}, {"XD1-a"}, {"CD1-a", "CD1-b"}},
        {"goods code", {.code = "G2", .showCompleted = true, .showTerminated = true}, {"XD1-b", "XD3-a"}, {"CD1-b"}},
        {"wildcard typed is literal", {.code = "G%", .showCompleted = true}, {}, {}},
        {"quote in a key", {.partnerKey = "C1' OR '1'='1"}, {}, {}},
        {"typed code longer than any declared size", {.code = longCode}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // New forms for every case, so that no ticked box or key carries over from the one before.
        TFormCLIENTXSDDMXB client;
        TFormGOODSXSDDMXB goods;
        TFormVENDORCGDDMXB vendor;
        TFormGOODSCGDDMXB purchaseGoods;
        const QList<std::pair<OrderExecutionReport *, bool>> forms{
            {&client, true}, {&goods, true}, {&vendor, false}, {&purchaseGoods, false}};
        for (const auto &[form, sales] : forms) {
            SCOPED_TRACE(form->definition().formName.toStdString());
            apply(*form, k.conditions, sales);
            form->query();
            QStringList ids = rows(*form, {QStringLiteral("ID")});
            ids.sort();
            EXPECT_EQ(ids, sales ? k.sales : k.purchase);
            if (k.conditions.code == longCode) {
                EXPECT_GT(form->lastWhereText().size(), WhereReport::whereSize(*form->definition().whereCall));
            }
        }
    }
}

TEST_P(OrderInvoiceReports, OrderPrintVariablesNameThePartnerForPrint)
{
    TFormCLIENTXSDDMXB sales;
    // The positional values are from, to, store, secondPartner, partnerKey, employee and code. The
    // false keeps the typed key C1 in force.
    apply(sales, {QDate(2026, 3, 1), QDate(2026, 3, 31), "S1", false, "C1", "E1", "G1"}, true);
    sales.query();
    const QVariantMap &v = sales.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("开始日期")).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(v.value(QStringLiteral("截止日期")).toString(), QStringLiteral("2026-03-31"));
    EXPECT_EQ(v.value(QStringLiteral("仓库")).toString(), QStringLiteral("S1"));
    // Employee and partner are set by key but appear by name: E1 gives 张三 and C1 gives Client. The
    // goods code appears as typed.
    EXPECT_EQ(v.value(QStringLiteral("业务员")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(v.value(QStringLiteral("货品编码")).toString(), QStringLiteral("G1"));
    // The sales forms print the client as "供应商" too.
    EXPECT_EQ(v.value(QStringLiteral("客户")).toString(), QStringLiteral("Client"));
    EXPECT_EQ(v.value(QStringLiteral("供应商")).toString(), QStringLiteral("Client"));
    // The presence of the key is checked separately, because value() on a missing key also turns
    // into an empty string and the next line alone could not tell the two apart.
    EXPECT_TRUE(v.contains(QStringLiteral("货品类别")));
    EXPECT_EQ(v.value(QStringLiteral("货品类别")).toString(), QString());
    EXPECT_EQ(rows(sales, {QStringLiteral("ID")}), (QStringList{"XD1-a"}));

    TFormGOODSCGDDMXB purchase;
    apply(purchase, {.partnerKey = "V1"}, false);
    purchase.query();
    EXPECT_EQ(purchase.shownVariables().value(QStringLiteral("供应商")).toString(), QStringLiteral("Vendor"));
    // Unticked since the last query: empty again.
    purchase.partner()->box()->setChecked(false);
    // The key V1 is still in the filter and only the tick is gone, so this shows that the box
    // decides and that a new query replaces the old variables.
    purchase.query();
    EXPECT_EQ(purchase.shownVariables().value(QStringLiteral("供应商")).toString(), QString());
}

// --- invoice lists ---

QStringList invoiceRows(TFormReportBase &f, const char *name)
{
    // Fields are joined by a bar so that empty ones stay visible: a receipt without number and
    // date reads "收据|||". SUMQTY holds the invoiced amount, not a quantity, and WeiKaiPiao is
    // SUMAMT less SUMQTY, as in 10555.33 − 6000 = 4555.33. The date is cut to its first ten
    // characters.
    QStringList out;
    DataSet *d = f.dataSet();
    for (d->first(); !d->eof(); d->next()) {
        const auto text = [d](const char *field) { return d->fieldByName(QLatin1String(field))->asString(); };
        const auto number = [d](const char *field) { return d->fieldByName(QLatin1String(field))->asDecimal().toString(); };
        out << QStringList{text("CODE"),        text(name),          text("status"),    text("invoiceName"),
                           text("invoiceCode"), text("invoiceDate").left(10), number("SUMAMT"), number("SUMQTY"),
                           number("WeiKaiPiao")}
                   .join(QLatin1Char('|'));
    }
    return out;
}

TEST_P(OrderInvoiceReports, InvoiceListsShowBillsWantingAnInvoiceWithTotals)
{
    TFormXSFaPiaoTJB sales;
    EXPECT_EQ(sales.windowTitle(), QStringLiteral("销售发票清单报表"));
    // D1's amount is the sum of its lines, 9267.13 + 1288.20 = 10555.33. The return is listed with
    // a positive amount and adds to the total: 10555.33 + 2703.63 + 2316.78 = 15575.74. The codes
    // can be compared with the bill IDs because the fixture's bills carry the same text in both.
    sales.query();
    // Posted bills wanting an invoice, by date: D3 wants none, U1 is not
    // posted. The return's empty invoiced amount counts as 0.
    EXPECT_EQ(invoiceRows(sales, "CLIENTNAME"),
              (QStringList{d1 + "|Client|0|增值税发票|VAT-001|2026-03-20|10555.33|6000|4555.33",
                           d2 + "|二号客户|1|普通发票|PT-002|2026-03-22|2703.63|2703.63|0",
                           sr1 + "|Client|0|收据|||2316.78|0|2316.78"}));
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("CLIENTNAME")), ReportTotalLabel);
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("SUMAMT")), QStringLiteral("15,575.74"));
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("SUMQTY")), QStringLiteral("8,703.63"));
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("WeiKaiPiao")), QStringLiteral("6,872.11"));
    EXPECT_EQ(sales.shownVariables().value(QStringLiteral("单据金额合计")).toString(), QStringLiteral("15,575.74"));
    EXPECT_EQ(sales.shownVariables().value(QStringLiteral("已开票金额合计")).toString(), QStringLiteral("8,703.63"));
    EXPECT_EQ(sales.shownVariables().value(QStringLiteral("未开票金额合计")).toString(), QStringLiteral("6,872.11"));

    TFormCGFaPiaoTJB purchase;
    purchase.query();
    // R2's partner is a client (VendorFlag 1): named from the client list.
    EXPECT_EQ(invoiceRows(purchase, "VENDORNAME"),
              (QStringList{r1 + "|Vendor|1|增值税发票|CG-101|2026-03-21|5593.5|5593.5|0",
                           r2 + "|二号客户|0||||169.5|0|169.5", pr1 + "|Vendor|0||||1695|0|1695"}));
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("VENDORNAME")), ReportTotalLabel);
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("SUMAMT")), QStringLiteral("7,458.00"));
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("SUMQTY")), QStringLiteral("5,593.50"));
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("WeiKaiPiao")), QStringLiteral("1,864.50"));
}

// Read a bill at a time, the footers are the whole result's before its
// rows are: one sum over both tables, the same figures as above. The rows
// read later get their names, marks and amounts as the rows read at once.
TEST_P(OrderInvoiceReports, InvoiceListFootersBeforeTheirRows)
{
    // Reads the rows twice, first for the text and then for the mark, and pairs them by position;
    // both passes therefore need the same rows in the same order.
    const auto rowsWithMarks = [](TFormReportBase &f, const char *name) {
        QStringList out = invoiceRows(f, name);
        DataSet *d = f.dataSet();
        int i = 0;
        for (d->first(); !d->eof(); d->next())
            out[i++] += QLatin1Char('|') + d->fieldByName(QStringLiteral("StatusMark"))->asString();
        return out;
    };
    // A return under a delivery's number on its day: read in parts, each
    // still comes once.
    exec("UPDATE STOREXSTHM SET CODE = (SELECT CODE FROM STOREXSCKM WHERE BILLID = ?), "
         "BILLDATE = (SELECT BILLDATE FROM STOREXSCKM WHERE BILLID = ?) WHERE BILLID = ?",
         {d1, d1, sr1});
    // These two forms serve as the reference and must be queried before the part size is lowered,
    // but after the return has taken over D1's number and date.
    TFormXSFaPiaoTJB salesAtOnce;
    salesAtOnce.query();
    TFormCGFaPiaoTJB purchaseAtOnce;
    purchaseAtOnce.query();

    // The setting is static and so applies to every report form. The guard sets it back to 1000
    // and 20000 when the test ends, or later tests would read in tiny parts too.
    TFormReportBase::setRowsInParts(1, 1);
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    TFormXSFaPiaoTJB sales;
    sales.query();
    // Must come before readAll(): it shows that the footers checked next were complete while rows
    // were still unread.
    EXPECT_FALSE(sales.allRead());
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("SUMAMT")), QStringLiteral("15,575.74"));
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("SUMQTY")), QStringLiteral("8,703.63"));
    EXPECT_EQ(sales.grid()->footer(QStringLiteral("WeiKaiPiao")), QStringLiteral("6,872.11"));
    sales.readAll();
    EXPECT_EQ(rowsWithMarks(sales, "CLIENTNAME"), rowsWithMarks(salesAtOnce, "CLIENTNAME"));
    EXPECT_EQ(rowsWithMarks(sales, "CLIENTNAME").filter(QStringLiteral("|√")).size(), 1);
    // The return now shares number and date with D1, so a position made of those two alone could
    // not tell them apart. Finding the 收据 row once and three rows in all shows that neither was
    // skipped or repeated.
    EXPECT_EQ(rowsWithMarks(sales, "CLIENTNAME").filter(QStringLiteral("|收据|")).size(), 1);
    EXPECT_EQ(rowsWithMarks(sales, "CLIENTNAME").size(), 3);

    TFormCGFaPiaoTJB purchase;
    purchase.query();
    EXPECT_FALSE(purchase.allRead());
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("SUMAMT")), QStringLiteral("7,458.00"));
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("SUMQTY")), QStringLiteral("5,593.50"));
    EXPECT_EQ(purchase.grid()->footer(QStringLiteral("WeiKaiPiao")), QStringLiteral("1,864.50"));
    purchase.readAll();
    EXPECT_EQ(rowsWithMarks(purchase, "VENDORNAME"), rowsWithMarks(purchaseAtOnce, "VENDORNAME"));
}

TEST_P(OrderInvoiceReports, InvoiceConditionsOfBothLists)
{
    struct Case
    {
        const char *name;
        InvoiceStateFilter::State state;
        QDate from, to;                 // bill dates
        QDate invoiceFrom, invoiceTo;
        const char *salesPartner, *purchasePartner;
        QStringList sales, purchase;    // by bill date
    };
    // D1 counts as not issued with 6000 of 10555.33 invoiced. The invoice dates 20 to 21 March
    // keep D1 and R1 and drop D2, dated the 22nd. The bill dates 12 to 15 March hold D2 and SR1 on
    // their bounds.
    const QList<Case> cases{
        {"all", InvoiceStateFilter::All, {}, {}, {}, {}, "", "", {d1, d2, sr1}, {r1, r2, pr1}},
        {"issued", InvoiceStateFilter::Issued, {}, {}, {}, {}, "", "", {d2}, {r1}},
        // A bill invoiced in part is not issued; an empty mark counts as not.
        {"not issued", InvoiceStateFilter::NotIssued, {}, {}, {}, {}, "", "", {d1, sr1}, {r2, pr1}},
        {"bill dates, both ends in", InvoiceStateFilter::All, QDate(2026, 3, 12), QDate(2026, 3, 15), {}, {}, "", "",
         {d2, sr1}, {r2}},
        // Bills without an invoice date drop out.
        {"invoice dates", InvoiceStateFilter::All, {}, {}, QDate(2026, 3, 20), QDate(2026, 3, 21), "", "", {d1}, {r1}},
        {"partner", InvoiceStateFilter::All, {}, {}, {}, {}, "C2", "V1", {d2}, {r1, pr1}},
        {"quote in a key", InvoiceStateFilter::All, {}, {}, {}, {}, "C1' OR '1'='1", "V1' --", {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TFormXSFaPiaoTJB sales;
        TFormCGFaPiaoTJB purchase;
        for (InvoiceStatusReport *form : {static_cast<InvoiceStatusReport *>(&sales), static_cast<InvoiceStatusReport *>(&purchase)}) {
            const bool isSales = form == &sales;
            form->state()->setState(k.state);
            if (k.from.isValid()) {
                form->dates()->box()->setChecked(true);
                form->dates()->setRange(k.from, k.to);
            }
            if (k.invoiceFrom.isValid()) {
                form->invoiceDates()->box()->setChecked(true);
                form->invoiceDates()->setRange(k.invoiceFrom, k.invoiceTo);
            }
            const QString partner = QLatin1String(isSales ? k.salesPartner : k.purchasePartner);
            if (!partner.isEmpty()) {
                form->partner()->box()->setChecked(true);
                form->partner()->setKey(partner);
            }
            form->query();
            // Not sorted, unlike in the order test: the expected lists also fix the order by bill
            // date.
            EXPECT_EQ(rows(*form, {QStringLiteral("BILLID")}), isSales ? k.sales : k.purchase);
        }
    }
    TFormCGFaPiaoTJB purchase;
    purchase.invoiceDates()->box()->setChecked(true);
    purchase.invoiceDates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    purchase.partner()->box()->setChecked(true);
    purchase.partner()->setKey(QStringLiteral("V1"));
    purchase.query();
    const QVariantMap &v = purchase.shownVariables();
    EXPECT_EQ(v.value(QStringLiteral("发票开始日期")).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(v.value(QStringLiteral("发票截止日期")).toString(), QStringLiteral("2026-03-31"));
    // Only the invoice dates are ticked, so the bill date variable has to stay empty; the two
    // ranges print under separate names.
    EXPECT_EQ(v.value(QStringLiteral("开始日期")).toString(), QString());
    // The purchase list prints the vendor under both names.
    EXPECT_EQ(v.value(QStringLiteral("供应商")).toString(), QStringLiteral("Vendor"));
    EXPECT_EQ(v.value(QStringLiteral("客户")).toString(), QStringLiteral("Vendor"));
}

// A bill form stand-in that records what the dispatcher handed it.
QString g_openedMaster;
QWidget *recordingBill()
{
    // Copied while the form is being created, so the dispatcher must have put the SQL into Global
    // before it creates the form.
    g_openedMaster = Global->OpenMasterSQL;
    return new QWidget;
}

TEST_P(OrderInvoiceReports, InvoiceRowsOpenTheirBillOrderRowsDoNot)
{
    const QStringList bills{"TFormXSCKBILL", "TFormXSTHBILL", "TFormStoreDouble", "TFormCGTHBILL", "TFormXSDDBILL"};
    for (const QString &name : bills)
        FormRegistry::registerForm(name, recordingBill);
    // Clears the record first, so an empty result means that nothing was opened. The signal is
    // emitted directly on the view, for the row the dataset stands on, and stands in for a user's
    // double click.
    const auto opened = [](TFormReportBase &f, bool last) {
        g_openedMaster.clear();
        last ? f.dataSet()->last() : f.dataSet()->first();
        const QModelIndex cell = f.grid()->view()->model()->index(f.dataSet()->recNo(), 0);
        emit f.grid()->view()->doubleClicked(cell);
        return g_openedMaster;
    };
    TFormXSFaPiaoTJB sales;
    sales.query();
    // One list mixes two bill tables, so the row decides which is opened: the first is delivery
    // D1, the last is return SR1.
    EXPECT_TRUE(opened(sales, false).contains(QStringLiteral("STOREXSCKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(d1));
    EXPECT_TRUE(opened(sales, true).contains(QStringLiteral("STOREXSTHM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(sr1));
    TFormCGFaPiaoTJB purchase;
    purchase.query();
    ASSERT_NE(purchase.action(QStringLiteral("单据")), nullptr);
    // The action works on the dataset's current row, here R1. The record is not cleared before it,
    // but it still names STOREXSTHM from the sales list, so a match on STORECGRKM can only be new.
    purchase.dataSet()->first();
    purchase.action(QStringLiteral("单据"))->trigger();
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STORECGRKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(opened(purchase, true).contains(QStringLiteral("STORECGTHM"))) << g_openedMaster.toStdString();

    TFormCLIENTXSDDMXB orders;
    orders.query();
    EXPECT_EQ(orders.action(QStringLiteral("单据")), nullptr);
    EXPECT_TRUE(opened(orders, false).isEmpty());
    for (const QString &name : bills) {
        FormRegistry::unregisterForm(name);
        while (QWidget *open = FindOpenForm(name.mid(1)))
            delete open;
    }
}

TEST_P(OrderInvoiceReports, PrintExportAndMenu)
{
    // Needed before FormRegistry::create() below can build the forms by class name.
    registerReportForms();
    QTemporaryDir dir;

    TFormXSFaPiaoTJB first;
    // Without a query there is nothing to print: one message appears and nothing is presented,
    // which also keeps the count of six at the end exact.
    first.print();      // before a query
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    EXPECT_TRUE(presented.isEmpty());

    // The export title is kept apart from the window title: TFormCLIENTXSDDMXB, for example, opens
    // as 客户销售订单细表 but exports under the text shared by the four order forms.
    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormCLIENTXSDDMXB", "供应商采购订单明细表"}, {"TFormGOODSXSDDMXB", "供应商采购订单明细表"},
                 {"TFormVENDORCGDDMXB", "供应商采购订单明细表"}, {"TFormGOODSCGDDMXB", "供应商采购订单明细表"},
                 {"TFormXSFaPiaoTJB", "销售发票清单报表"},     {"TFormCGFaPiaoTJB", "销售发票清单报表"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        // The cast gives null both for an unknown class name and for a form of another type, so
        // the check after it covers both.
        auto *form = qobject_cast<TFormReportBase *>(FormRegistry::create(QLatin1String(expected.className)));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        if (auto *orders = qobject_cast<OrderExecutionReport *>(form))
            showAll(*orders);
        form->query();
        // A fatal failure inside the helper only leaves the helper; this wrapper makes it end the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle), .picture = {1300, 420}}));
        delete form;
    }
    EXPECT_EQ(presented.size(), 6);
}

NORVIK_ENGINE_TESTS(OrderInvoiceReports);

} // namespace
