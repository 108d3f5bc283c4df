/*
 * Declares three purchase line lists and the vendor filter, vendor fields and format hook that
 * purchase reports share. Each constructor fills a ReportDefinition, passes it to build and then
 * sets the display formats. TFormCGMXB writes its own select over a view, while the other two give
 * a where text to a procedure, so their filters name columns in different ways. Fields the source
 * does not deliver are declared as calculated and filled later from keys in the rows, so a key
 * must stay in the source as long as a field depends on it.
 */
#include "PurchaseLineReports.h"

#include "ConditionPanel.h"
#include "LineFigures.h"
#include "ReportColumns.h"

#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "database/ReportProcedures.h"

namespace {

using ReportColumns::column;

// The outer brackets hold the OR together. Without them a condition joined on by AND would bind to
// the second bill type only, and bills of type 1 would pass unfiltered.
const QString PurchaseHead = QStringLiteral("  where  ((BILLTYPE  = 1)  OR  (BILLTYPE  = 7))  ");
// The percent masks differ in their decimals: up to four for the discount, up to three for the tax
// rate in TFormCGMXB, and none for the tax rate in the two procedure lists.
const QString Percent4 = QStringLiteral("##.####%");
const QString Percent3 = QStringLiteral("##.###%");
const QString Percent = QStringLiteral("##%");
const QString Currency = QStringLiteral("#,##0.00");

// Turns {"AMT", 12, "金额"} into the entry AMT, 12, 金额, T, parted by tabs. No group is passed, so
// these columns have no shared heading.
QStringList columns(std::initializer_list<std::tuple<const char *, int, const char *>> list)
{
    QStringList out;
    for (const auto &[field, width, title] : list)
        out << column(field, width, title);
    return out;
}

} // namespace

// --- PurchaseReportBase ---

ReportFilter *PurchaseReportBase::vendorFilter(const QString &column, const QString &variable)
{
    // Each call replaces m_vendor, so a form calls this once, and vendor() stays null until it
    // has. The lambda looks the data module up again at each use and gives an empty name without
    // it.
    m_vendor = new PickedFilter(QStringLiteral("供应商"), variable, SelectVendor,
                                [](const QString &key) { return DmData ? DmData->GetVendorName(key) : QString(); });
    // The column goes into the clause as given, so it has to be valid in the statement the report
    // runs: bare for a single view, with VIEWCGRK. in front for the procedures.
    m_vendor->setClause(ReportClauses::keyEquals(column));
    return m_vendor;
}

// Only declares the fields. Their values come from FillVendorFields, called in calcColumns, so a
// form that adds them needs VendorID and VendorFlag in its select as well.
QList<CalculatedField> PurchaseReportBase::vendorFields()
{
    return {{QStringLiteral("VENDORName"), FieldType::String},
            {QStringLiteral("VendorCONTATOR"), FieldType::String},
            {QStringLiteral("VendorPHONE"), FieldType::String}};
}

// Assigns the data set's afterOpen, so a second call would drop the formats of the first: pass
// them all at once. The list moves into the hook because it is needed long after the constructor
// ends. Names the result lacks are skipped.
void PurchaseReportBase::setFormats(QList<QPair<QString, QString>> formats)
{
    dataSet()->afterOpen = [formats = std::move(formats)](DataSet &d) {
        for (const auto &[name, format] : formats)
            if (Field *field = d.findField(name))
                field->setDisplayFormat(format);
    };
}

// --- TFormCGMXB ---

TFormCGMXB::TFormCGMXB(QWidget *parent) : PurchaseReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormCGMXB");
    d.caption = QStringLiteral("采购明细表");
    // Several of these fields have no column of their own. EMPID, STOREID and VendorID are here as
    // keys for the names that calcColumns fills, and removing one would leave its name column
    // without a source.
    d.selectLines = {QStringLiteral("SELECT VendorID,VendorFlag,GOODSCODE,chandi,Caizhi,BILLDATE,CODE,EMPID,STOREID,OLDBILLCODE,"),
                     QStringLiteral(" quantity ,UNITQTY,FuZhuQTY, UNITPRICE,PRICETYPE,disc,taxrate,BILLID,BillType ")};
    d.viewName = QStringLiteral("VIEWCGRKLINEGOODS");
    d.orderBy = QStringLiteral(" ORDER BY CODE");
    // A function, so the engine is asked when the order is needed, not while the form is built.
    // Without a connection it gives the same text as orderBy above.
    d.order = [] { return ReportColumns::linesInBillOrder(DmData ? DmData->cntRemote : nullptr); };
    d.listView = [] {
        // Both views must offer the columns of the select above, since only the view's name
        // changes with the engine.
        return ReportColumns::linesInOrderView(DmData ? DmData->cntRemote : nullptr, "VIEWCGRKLINEGOODS",
                                               "VIEWCGRKLINEINORDER");
    };
    d.columns = columns({{"VENDORName", 20, "供应商"},     {"EMPNAME", 8, "业务员"},      {"STORENAME", 10, "仓库名称"},
                         {"CODE", 14, "单据号"},           {"BILLDATE", 10, "单据日期"},  {"OLDBILLCODE", 12, "原始单号"},
                         {"GoodsCode", 12, "钢材编号"},    {"GOODSNAME", 14, "钢材名称"}, {"SPECNAME", 12, "规格"},
                         {"ChangDu", 8, "长度"},           {"ChanDi", 8, "产地"},         {"CaiZhi", 8, "材质"},
                         {"MAKEAREA", 8, "产地D"},         {"MODELNAME", 8, "材质D"},     {"UNITQTY", 8, "数量"},
                         {"UNIT", 6, "单位"},              {"FuZhuQTY", 10, "辅助数量"},  {"QUANTITY", 10, "重量(吨)"},
                         {"PRICETYPENAME", 8, "计价类别"}, {"UNITPRICE", 10, "单价"},     {"DISC", 8, "折扣比率"},
                         {"AMT", 12, "金额"},              {"TAXRATE", 6, "税率"},        {"TAXJIN", 10, "税金"},
                         {"TAXAMT", 12, "价税合计"},       {"USERNAME1", 10, "自定义列1"}, {"USERNAME2", 10, "自定义列2"}});
    // Calculated fields come from four places: the price type's name here, the vendor and goods
    // sets, the two names looked up by key, and the three amounts.
    d.calculatedFields = {{QStringLiteral("PRICETYPENAME"), FieldType::String}};
    d.calculatedFields += vendorFields();
    d.calculatedFields += goodsFields();
    for (const char *name : {"EMPNAME", "STORENAME"})
        d.calculatedFields.append({QLatin1String(name), FieldType::String});
    // The amounts are numbers kept at two decimals, unlike the text fields above.
    for (const char *name : {"AMT", "TAXJIN", "TAXAMT"})
        d.calculatedFields.append({QLatin1String(name), FieldType::Float, 2});
    d.figuresByColumn = true;
    // The names its template and its users know, though they read like the
    // purchase summary's and the stock-in list's titles.
    d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
    d.exportTitle = QStringLiteral("入库管理明细表");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.drillDown = true;
    // The empty prefixes leave the column names bare, which is enough because the select reads one
    // view.
    d.filters = {dateFilter(),
                 storeFilter(QString()),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编码"), QString()),
                 departmentFilter(),
                 // Its template names the vendor "客户".
                 vendorFilter(QStringLiteral("VendorID"), QStringLiteral("客户")),
                 categoryFilter(QString()),
                 materialFilter(QString())};
    build(d);
    setFormats({{QStringLiteral("DISC"), Percent4}, {QStringLiteral("TAXRATE"), Percent3}, {QStringLiteral("TAXAMT"), Currency}});
}

void TFormCGMXB::calcFields(DataSet &row)
{
    // Fills one row with the figures that calcColumns fills for a whole set. Both pass false;
    // change the flag in both, or the same line could show different amounts.
    LineFigures::fillRow(row, false);
}

void TFormCGMXB::calcColumns(DataSet &rows)
{
    // The figures come from the line itself and need no data module, so they are filled before the
    // test below. The names follow, with one call for the whole set each instead of a lookup per
    // row.
    LineFigures::fillColumns(rows, false);
    if (!DmData)
        return;
    DmData->FillVendorFields(&rows);
    DmData->FillGoodsFieldsByCode(&rows);
    DmData->FillEmployNames(&rows, "EMPID", "EMPNAME");
    DmData->FillStoreNames(&rows, "STOREID", "STORENAME");
}

// --- TFormStoreDoubleMXB ---

TFormStoreDoubleMXB::TFormStoreDoubleMXB(QWidget *parent) : PurchaseReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormStoreDoubleMXB");
    d.caption = QStringLiteral("商品采购明细表");
    // The form writes only the where text, from whereHead and the filters' clauses; the select
    // belongs to the procedure. The result has to bring each column listed below, as no calculated
    // fields are declared.
    d.style = ReportDataStyle::WhereProcedure;
    d.whereCall = &PurchaseReportCall::GoodsLines;
    d.whereHead = PurchaseHead;
    d.columns = columns({{"BILLCODE", 14, "单号"}, {"VENDORNAME", 20, "供应商"}, {"BILLDATE", 10, "单据日期"},
                         {"UNIT", 6, "单位"}, {"QUANTITY", 8, "数量"}, {"FuZhuQTY", 10, "辅助数量"},
                         {"DunQTY", 10, "重量(吨)"}, {"PRICETYPENAME", 8, "计价类别"}, {"PRICE", 10, "单价"},
                         {"TAXRATE", 6, "税率"}, {"AMT", 12, "货款金额"}, {"TAXAMT", 12, "价税合计"}});
    d.dataSetDisplayName = QStringLiteral("商品采购明细表");
    d.exportTitle = QStringLiteral("商品采购明细表");
    d.columnLayout = false;
    // The clauses run inside the procedure's statement, so the columns carry the name of the view
    // they belong to.
    d.filters = {dateFilter(),
                 storeFilter(QStringLiteral(" VIEWCGRK.")),
                 vendorFilter(QStringLiteral("VIEWCGRK.VENDORID")),
                 employeeFilter()};
    build(d);
    setFormats({{QStringLiteral("TAXRATE"), Percent}});
}

// --- TFormVENDORCGRKMXB ---

TFormVENDORCGRKMXB::TFormVENDORCGRKMXB(QWidget *parent) : PurchaseReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormVENDORCGRKMXB");
    d.caption = QStringLiteral("供应商供货明细表");
    d.style = ReportDataStyle::WhereProcedure;
    d.whereCall = &PurchaseReportCall::VendorLines;
    // Set by position; the procedure reads the whole text, however long
    // (its head and goods clauses alone are longer than the declared size).
    d.whereHead = QStringLiteral("  where ((BILLTYPE  = 1)  OR  (BILLTYPE  = 7))");
    // The goods names, sizes and user columns are listed like the rest, but come from the
    // calculated goods fields, while the prices and amounts come from the procedure.
    d.columns = columns({{"BILLCODE", 14, "单号"},          {"BILLDATE", 10, "单据日期"},   {"GOODSCODE", 12, "钢材编号"},
                         {"GOODSNAME", 14, "钢材名称"},     {"SPECNAME", 12, "钢材规格"},   {"ChangDu", 8, "长度"},
                         {"ChanDi", 8, "产地"},             {"CaiZhi", 8, "材质"},          {"MAKEAREA", 8, "产地D"},
                         {"MODELNAME", 8, "材质D"},         {"UNIT", 6, "单位"},            {"FuZhuQTY", 10, "辅助数量"},
                         {"QUANTITY", 10, "数量/重量(吨)"}, {"PRICETYPENAME", 8, "计价类别"}, {"PRICE", 10, "单价"},
                         {"TAXRATE", 6, "税率"},            {"AMT", 12, "货款金额"},        {"TAXAMT", 12, "价税合计"},
                         {"USERNAME1", 10, "自定义列1"},    {"USERNAME2", 10, "自定义列2"}});
    d.calculatedFields = goodsFields();
    d.dataSetDisplayName = QStringLiteral("供应商供货明细表");
    d.exportTitle = QStringLiteral("供应商供货明细表");
    // The three goods filters need the VIEWCGRK. prefix as much as the store and vendor do; in
    // TFormCGMXB the same filters take an empty one.
    d.filters = {dateFilter(),
                 storeFilter(QStringLiteral("VIEWCGRK.")),
                 vendorFilter(QStringLiteral("VIEWCGRK.VENDORID")),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QStringLiteral("VIEWCGRK.")),
                 categoryFilter(QStringLiteral("VIEWCGRK.")),
                 materialFilter(QStringLiteral("VIEWCGRK."))};
    build(d);
    setFormats({{QStringLiteral("TAXRATE"), Percent}, {QStringLiteral("AMT"), Currency}, {QStringLiteral("TAXAMT"), Currency}});
}

void TFormVENDORCGRKMXB::calcColumns(DataSet &rows)
{
    // The goods data is matched by the code in each row, so GOODSCODE has to stay in the result.
    // Without the data module the goods fields are not filled.
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
}
