/*
 * Sums purchases per goods code and per vendor from totals kept in the database. For both forms
 * prepareQuery brings those totals up to date, the grouped select adds them up, and calcColumns
 * completes the grouped rows with goods or vendor data. The grouping keys serve twice, as the
 * groups and as the keys of that last lookup, so they must stay in the select.
 */
#include "PurchaseSummaryReports.h"

#include "ConditionPanel.h"

#include "core/UDmData.h"
#include "database/DayTotals.h"

#include <QDateEdit>

namespace {

// Both selects name their sums Amt and TAXAmt, so the forms can share these two totals; each then
// appends a third of its own.
QList<ReportTotal> moneyTotals()
{
    return {{QStringLiteral("Amt"), ReportTotal::Sum::Plain, 2, QStringLiteral("货款合计")},
            {QStringLiteral("TAXAmt"), ReportTotal::Sum::Plain, 2, QStringLiteral("价税合计")}};
}

// The summaries read the purchase totals per day: the days written since
// are worked out again first.
void refreshTotals()
{
    // Without a data module or a connection nothing is refreshed.
    if (DmData && DmData->cntRemote)
        DayTotals::refresh(*DmData->cntRemote, DayTotals::Book::Purchases);
}

} // namespace

// --- TFormStoreDoubleHZTJB ---

TFormStoreDoubleHZTJB::TFormStoreDoubleHZTJB(QWidget *parent) : PurchaseReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormStoreDoubleHZTJB");
    d.caption = QStringLiteral("商品采购汇总表");
    d.queryCaption = QStringLiteral("汇总");
    // The pieces form one select, so each sum after the first brings its own leading comma.
    // GOODSCODE is the only field not summed and is therefore the whole GROUP BY.
    d.selectLines = {QStringLiteral("SELECT GOODSCODE,"), QStringLiteral(" sum(quantity) AS  quantity"),
                     QStringLiteral(" ,sum(unitqty) AS  unitqty"), QStringLiteral(" , sum(amt) AS   Amt"),
                     QStringLiteral(" , sum(taxamt) AS   TAXAmt")};
    d.viewName = QStringLiteral("VIEWCGRKGOODSTOTAL");
    // Without a partner, whole months come from the month totals.
    d.view = [this] {
        // A chosen vendor or a missing date range keeps the view named above. For 1 March to 30
        // April without a vendor, goodsView picks the source from the two dates; with a vendor it
        // is not asked. The other filters play no part in the choice, so whatever it returns must
        // carry their columns too, besides those of the select and the bill type.
        if (vendor()->isSet() || !dates()->isSet())
            return definition().viewName;
        return DayTotals::goodsView(DayTotals::Book::Purchases, dates()->start()->date(), dates()->end()->date());
    };
    d.whereHead = QStringLiteral("  where  ((BILLTYPE  = 1)  OR  (BILLTYPE  = 7))  ");
    d.groupBy = QStringLiteral(" GROUP BY GOODSCODE");
    d.orderBy = QStringLiteral(" ORDER BY GOODSCODE");
    d.columns = {QStringLiteral("GoodsCode\t12\t钢材编码\tT"), QStringLiteral("GOODSNAME\t14\t钢材名称\tT"),
                 QStringLiteral("SPECNAME\t12\t钢材规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
                 QStringLiteral("MAKEAREA\t8\t产地D\tT"), QStringLiteral("MODELNAME\t8\t材质D\tT"),
                 QStringLiteral("unitqty\t8\t数量\tT"), QStringLiteral("UNIT\t6\t单位\tT"),
                 QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"), QStringLiteral("QUANTITY\t10\t重量(吨)\tT"),
                 QStringLiteral("AMT\t14\t货款金额\tT"), QStringLiteral("TAXAMT\t14\t价税合计\tT"),
                 QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT")};
    d.calculatedFields = goodsFields();
    // A text worked out per row in calcColumns, which is why the select does not fetch it and no
    // total is declared for it.
    d.calculatedFields.append({QStringLiteral("FuZhuQTY"), FieldType::String});
    d.totalLabelField = QStringLiteral("Goodsname");
    d.totals = moneyTotals();
    // Weights are totalled to three decimals, the money above to two.
    d.totals.append({QStringLiteral("QUANTITY"), ReportTotal::Sum::Plain, 3, QStringLiteral("重量合计")});
    d.fullValueFooters = true;
    d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
    d.exportTitle = QStringLiteral("商品采购汇总表");
    d.filters = {dateFilter(),
                 storeFilter(QString()),
                 vendorFilter(QStringLiteral("VENDORID")),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QString()),
                 categoryFilter(QString()),
                 materialFilter(QString())};
    build(d);
}

void TFormStoreDoubleHZTJB::prepareQuery()
{
    // Must come before the query, or a day changed since the last refresh would enter the sums
    // with its old total.
    refreshTotals();
}

void TFormStoreDoubleHZTJB::calcColumns(DataSet &rows)
{
    // Only the goods lookup needs the data module. FillFuZhuQty is a static function, so the step
    // after it runs either way.
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
    // From the item's summed quantity, not summed from the lines' texts.
    rows.calcEachRow([](DataSet &row) { TDmData::FillFuZhuQty(&row); });
}

// --- TFormVENDORCGRKHZTJB ---

TFormVENDORCGRKHZTJB::TFormVENDORCGRKHZTJB(QWidget *parent) : PurchaseReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormVENDORCGRKHZTJB");
    d.caption = QStringLiteral("供应商供货汇总表");
    d.queryCaption = QStringLiteral("汇总");
    d.selectLines = {QStringLiteral("SELECT VENDORID,VendorFlag"), QStringLiteral(" , sum(Amt) AS   Amt"),
                     QStringLiteral(" , sum(VendorHKSum) AS   VendorHKSum"), QStringLiteral(" , sum(TAXAmt) AS   TAXAmt")};
    // This form has one fixed source, with no choice by date or vendor as in the goods summary.
    d.viewName = QStringLiteral("PURCHASEDAYTOTAL");
    // Always true, it gives the filters' clauses a condition to follow. Bill types are not
    // narrowed here.
    d.whereHead = QStringLiteral("  where  1=1  ");
    // Key and flag together make a vendor: V01 under two flags gives two rows, each with its own
    // sums.
    d.groupBy = QStringLiteral(" GROUP BY VENDORID,VendorFlag");
    d.orderBy = QStringLiteral(" ORDER BY VENDORID,VendorFlag");
    d.columns = {QStringLiteral("VENDORNAME\t24\t供应商名称\tT"), QStringLiteral("AMT\t14\t货款金额\tT"),
                 QStringLiteral("TAXAMT\t14\t价税合计\tT"), QStringLiteral("VendorHKSum\t18\t应付供应商货款总计\tT")};
    // Three vendor fields are declared and filled, though only the name has a column in this grid.
    d.calculatedFields = vendorFields();
    d.totalLabelField = QStringLiteral("VENDORNAME");
    d.totals = moneyTotals();
    // This sum has its own field in the select and is totalled separately from the amount with
    // tax.
    d.totals.append({QStringLiteral("VendorHKSum"), ReportTotal::Sum::Plain, 2, QStringLiteral("应付供应商货款总计合计")});
    d.fullValueFooters = true;
    d.dataSetDisplayName = QStringLiteral("供应商供货汇总表");
    d.exportTitle = QStringLiteral("供应商供货汇总表");
    d.columnLayout = false;
    d.filters = {dateFilter(),
                 vendorFilter(QStringLiteral("VENDORID"))};
    build(d);
    setFormats({{QStringLiteral("AMT"), QStringLiteral("#,##0.00")}, {QStringLiteral("TAXAMT"), QStringLiteral("#,##0.00")}});
}

void TFormVENDORCGRKHZTJB::prepareQuery()
{
    // Needed here as well, since each form can be queried without the other having been opened.
    refreshTotals();
}

void TFormVENDORCGRKHZTJB::calcColumns(DataSet &rows)
{
    // Reads the key and flag that the grouping kept in each row. Without the data module the sums
    // still show, but the vendor names are not filled.
    if (DmData)
        DmData->FillVendorFields(&rows);
}
