/*
 * Builds the filters shared by the sales reports and sets up three reports that list single sales
 * lines. Each constructor fills a ReportDefinition, creates its filters through the
 * SalesReportBase helpers and hands the whole to build. A helper also keeps its filter in a
 * member, so the accessor of a filter that a form doesn't create returns null. Values that the
 * query doesn't deliver are declared as calculated fields and filled in calcColumns, mostly
 * through the shared DmData object, which may be null.
 */
#include "SalesLineReports.h"

#include "ConditionPanel.h"
#include "LineFigures.h"
#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "database/ReportProcedures.h"

namespace {

// Takes the lookup as a pointer to a TDmData method, so that the picked filters share one null
// check. Without DmData the name is empty; the key itself is not affected.
QString nameBy(QString (TDmData::*lookup)(const QString &), const QString &key)
{
    return DmData ? (DmData->*lookup)(key) : QString();
}

// "  AND   <prefix>GOODSID IN ( select  GOODSID from Goods ... )": the items
// whose column holds the text, matched literally.
ClauseBuilder goodsContains(const QString &prefix, const QString &column)
{
    // Both strings are captured by value, because the returned builder runs after this function
    // has ended and the references it was given may then be gone.
    return [prefix, column](const QString &text) {
        // With prefix "VIEWXSCK." and column CODE this gives "AND VIEWXSCK.GOODSID IN ( select
        // GOODSID from Goods where CODE LIKE", then the operand and the closing bracket. The
        // operand is added after arg() has run, so a "%1" within the typed text isn't taken for a
        // place marker.
        return QStringLiteral("  AND   %1GOODSID IN ( select  GOODSID from Goods   where  %2 LIKE   ").arg(prefix, column)
               + LikeOperand(text, LikeMatch::Contains) + QStringLiteral("  )");
    };
}

} // namespace

// --- SalesReportBase ---

ReportFilter *SalesReportBase::dateFilter(const QString &endVariable)
{
    // The name of the end date differs between forms, so the caller may pass it; the start name is
    // fixed. Calling this or another helper twice would replace the kept pointer, and the accessor
    // would then return only the later filter.
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"), endVariable, true);
    return m_dates;
}

ReportFilter *SalesReportBase::storeFilter(const QString &prefix)
{
    m_store = new PickedFilter(QStringLiteral("仓  库"), QStringLiteral("仓库"), SelectStore,
                               [](const QString &key) { return nameBy(&TDmData::GetStoreName, key); });
    // The prefix goes in front of the column as it is, so it must bring its own dot: "VIEWXSCK."
    // gives VIEWXSCK.STOREID, and an empty prefix gives plain STOREID.
    m_store->setClause(ReportClauses::keyEquals(prefix + QStringLiteral("STOREID")));
    return m_store;
}

ReportFilter *SalesReportBase::clientFilter(const QString &caption)
{
    m_client = new PickedFilter(caption, QStringLiteral("客户"), SelectClient,
                               [](const QString &key) { return nameBy(&TDmData::GetClientName, key); });
    // There is no prefix here, nor for the employee and department columns. The name must
    // therefore be unambiguous in the query of each form that uses the filter.
    m_client->setClause(ReportClauses::keyEquals(QStringLiteral("CLIENTID")));
    return m_client;
}

ReportFilter *SalesReportBase::employeeFilter()
{
    m_employee = new PickedFilter(QStringLiteral("业务员"), QStringLiteral("业务员"), SelectEmploy,
                               [](const QString &key) { return nameBy(&TDmData::GetEmployName, key); });
    m_employee->setClause(ReportClauses::keyEquals(QStringLiteral("EMPID")));
    return m_employee;
}

ReportFilter *SalesReportBase::departmentFilter()
{
    m_department = new PickedFilter(QStringLiteral("部  门"), QStringLiteral("部门"), SelectBumen,
                               [](const QString &key) { return nameBy(&TDmData::GetBumenName, key); });
    m_department->setClause(ReportClauses::keyEquals(QStringLiteral("bumenID")));
    return m_department;
}

ReportFilter *SalesReportBase::categoryFilter(const QString &prefix)
{
    m_category = new PickedFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
                               [](const QString &key) { return nameBy(&TDmData::GetGoodsTypeName, key); });
    // The picked key is a category code, not an item key, so the clause goes through Goods: it
    // selects the items whose LCODE fits the category and keeps the lines with those items. How a
    // code fits is left to GoodsCategoryMatch.
    m_category->setClause([prefix](const QString &lcode) {
        return QStringLiteral("  AND   %1GOODSID IN ( select  GOODSID from Goods  where ").arg(prefix)
               + GoodsCategoryMatch(QStringLiteral("LCODE"), lcode) + QStringLiteral("   )");
    });
    return m_category;
}

ReportFilter *SalesReportBase::goodsCodeFilter(const QString &caption, const QString &prefix)
{
    // Only the caption varies by form. The second name stays the same, so forms captioned 钢材编码 and
    // 钢材编号 both use 钢材编码 there.
    m_code = new TextFilter(caption, QStringLiteral("钢材编码"));
    m_code->setClause(goodsContains(prefix, QStringLiteral("CODE")));
    return m_code;
}

ReportFilter *SalesReportBase::materialFilter(const QString &prefix)
{
    m_material = new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质"));
    m_material->setClause(goodsContains(prefix, QStringLiteral("modelNAME")));
    return m_material;
}

QList<CalculatedField> SalesReportBase::goodsFields()
{
    // Declares the fields only. A form that adds this list also has to call FillGoodsFieldsByCode
    // in its calcColumns, and its query must supply the goods code; otherwise the declared fields
    // have no source here.
    QList<CalculatedField> fields;
    for (const char *name : {"GOODSNAME", "UNIT", "SPECNAME", "USERNAME1", "USERNAME2", "ChangDu", "MODELNAME", "MAKEAREA",
                             "Unit1"})
        fields.append({QLatin1String(name), FieldType::String});
    fields.append({QStringLiteral("Rate1"), FieldType::Float, 6});
    return fields;
}

QList<CalculatedField> SalesReportBase::clientFields()
{
    // The counterpart for client data: forms that add these fields call FillClientFields, and
    // their queries select both ClientID and ClientFlag for it.
    return {{QStringLiteral("CLIENTName"), FieldType::String},
            {QStringLiteral("ClientCONTATOR"), FieldType::String},
            {QStringLiteral("ClientPHONE"), FieldType::String}};
}

// --- TFormXSMXB ---

TFormXSMXB::TFormXSMXB(QWidget *parent) : SalesReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormXSMXB");
    d.caption = QStringLiteral("销售明细表");
    // The two pieces form one select list. The first ends with a comma and the second starts with
    // a space, so the join reads "specnameD, quantity"; a column added at the end of either piece
    // has to keep that pattern.
    d.selectLines = {QStringLiteral("SELECT ClientID,ClientFlag,GOODSCODE,chandi,Caizhi,BILLDATE,CODE,VENDORID,EMPID,STOREID,"
                                    "OLDBILLCODE,specnameD,"),
                     QStringLiteral(" quantity ,UNITQTY,FuZhuQTY, UNITPRICE,PRICETYPE,disc,taxrate ,BILLID,BillType")};
    d.viewName = QStringLiteral("VIEWXSCKGOODSCODE");
    d.orderBy = QStringLiteral(" ORDER BY CODE");
    // A lambda, so DmData is read when the order is asked for and not when the form is
    // constructed. Without DmData a null connection is passed on. The list view below works the
    // same way.
    d.order = [] { return ReportColumns::linesInBillOrder(DmData ? DmData->cntRemote : nullptr); };
    d.listView = [] {
        return ReportColumns::linesInOrderView(DmData ? DmData->cntRemote : nullptr, "VIEWXSCKGOODSCODE",
                                               "VIEWXSCKINORDER");
    };
    // The parts of an entry are separated by tabs, with the field name first and the heading
    // third. Fields such as CLIENTName and AMT are not in the select list above, so they also need
    // an entry in calculatedFields.
    d.columns = {QStringLiteral("CLIENTName\t20\t客户名称\tT"), QStringLiteral("EMPNAME\t8\t业务员\tT"),
                 QStringLiteral("STORENAME\t10\t仓库名称\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
                 QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("OLDBILLCODE\t12\t原始单号\tT"),
                 QStringLiteral("GoodsCode\t12\t钢材编号\tT"), QStringLiteral("GOODSNAME\t14\t钢材名称\tT"),
                 QStringLiteral("SPECNAME\t12\t规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
                 QStringLiteral("ChanDi\t8\t产地\tT"), QStringLiteral("CaiZhi\t8\t材质\tT"),
                 QStringLiteral("MAKEAREA\t8\t产地D\tT"), QStringLiteral("MODELNAME\t8\t材质D\tT"),
                 QStringLiteral("UNITQTY\t8\t数量\tT"), QStringLiteral("UNIT\t6\t单位\tT"),
                 QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"), QStringLiteral("QUANTITY\t10\t重量(吨)\tT"),
                 QStringLiteral("PRICETYPENAME\t8\t计价类别\tT"), QStringLiteral("UNITPRICE\t10\t单价\tT"),
                 QStringLiteral("DISC\t8\t折扣比率\tT"), QStringLiteral("AMT\t12\t金额\tT"),
                 QStringLiteral("TAXRATE\t6\t税率\tT"), QStringLiteral("taxprice\t10\t含税价\tT"),
                 QStringLiteral("TAXJIN\t10\t税金\tT"), QStringLiteral("TAXAMT\t12\t价税合计\tT"),
                 QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT"),
                 QStringLiteral("SpecNameD\t12\t规格D\tT")};
    // This is an assignment, so it must stay ahead of the += and append calls below; placed after
    // them it would discard the fields they added.
    d.calculatedFields = {{QStringLiteral("PRICETYPENAME"), FieldType::String}};
    d.calculatedFields += clientFields();
    d.calculatedFields += goodsFields();
    for (const char *name : {"EMPNAME", "STORENAME"})
        d.calculatedFields.append({QLatin1String(name), FieldType::String});
    for (const char *name : {"taxprice", "AMT", "TAXJIN", "TAXAMT"})
        d.calculatedFields.append({QLatin1String(name), FieldType::Float, 2});
    d.figuresByColumn = true;
    // The display name and the export title are the ones its template and
    // users know, though they read like other reports' titles.
    d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
    d.exportTitle = QStringLiteral("入库管理明细表");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.drillDown = true;
    d.filters = {dateFilter(),
                 storeFilter(QString()),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编码"), QString()),
                 departmentFilter(),
                 clientFilter(),
                 categoryFilter(QString()),
                 materialFilter(QString())};
    // The definition must be complete by now, filters included, because d is a local object and
    // ends with this constructor.
    build(d);
}

void TFormXSMXB::calcFields(DataSet &row)
{
    // Handles a single row, while calcColumns handles the whole set. Both pass true as the second
    // argument; keep them equal, or the same line could be worked out in two different ways.
    LineFigures::fillRow(row, true);
}

void TFormXSMXB::calcColumns(DataSet &rows)
{
    // The line figures come first because they don't need DmData. Without it the method stops
    // after them, so amounts are still filled while client, goods, employee and store names are
    // not.
    LineFigures::fillColumns(rows, true);
    if (!DmData)
        return;
    DmData->FillClientFields(&rows);
    DmData->FillGoodsFieldsByCode(&rows);
    DmData->FillEmployNames(&rows, "EMPID", "EMPNAME");
    DmData->FillStoreNames(&rows, "STOREID", "STORENAME");
}

// --- TFormXSCKBILLMXB ---

TFormXSCKBILLMXB::TFormXSCKBILLMXB(QWidget *parent) : SalesReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormXSCKBILLMXB");
    d.caption = QStringLiteral("商品销售明细表");
    // In this style the form gives a call and a condition head in place of select lines and a view
    // name. It also adds no calculated fields and overrides no calc method.
    d.style = ReportDataStyle::WhereProcedure;
    d.whereCall = &SalesReportCall::GoodsLines;
    // The outer brackets hold the two bill types together. AND binds tighter than OR, so without
    // them a filter clause added behind would restrict type 12 only, and every line of type 2
    // would pass whatever the filter says.
    d.whereHead = QStringLiteral("  where  ((BILLTYPE  = 2)  OR (BILLTYPE  = 12)) ");
    d.columns = {QStringLiteral("BILLCODE\t14\t单号\tT"), QStringLiteral("CLIENTNAME\t20\t客户名称\tT"),
                 QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("UNIT\t6\t单位\tT"),
                 QStringLiteral("QUANTITY\t8\t数量\tT"), QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"),
                 QStringLiteral("DunQTY\t10\t重量(吨)\tT"), QStringLiteral("PRICETYPENAME\t8\t计价类别\tT"),
                 QStringLiteral("PRICE\t10\t单价\tT"), QStringLiteral("TAXRATE\t6\t税率\tT"),
                 QStringLiteral("AMT\t12\t货款金额\tT"), QStringLiteral("TAXAMT\t12\t价税合计\tT")};
    d.dataSetDisplayName = QStringLiteral("商品销售明细表");
    d.exportTitle = QStringLiteral("商品销售明细表");
    d.columnLayout = false;
    // Store and goods columns are qualified with the view name, which must match the name used in
    // the statement behind whereCall. There is no department filter, so department() is null on
    // this form.
    d.filters = {dateFilter(),
                 storeFilter(QStringLiteral("VIEWXSCK.")),
                 clientFilter(),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QStringLiteral("VIEWXSCK.")),
                 categoryFilter(QStringLiteral("VIEWXSCK.")),
                 materialFilter(QStringLiteral("VIEWxsck."))};
    build(d);
}

// --- TFormCLIENTXSCKMXB ---

TFormCLIENTXSCKMXB::TFormCLIENTXSCKMXB(QWidget *parent) : SalesReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormCLIENTXSCKMXB");
    d.caption = QStringLiteral("客户销售明细表");
    d.style = ReportDataStyle::WhereProcedure;
    d.whereCall = &SalesReportCall::ClientLines;
    d.whereHead = QStringLiteral("  where  ((BILLTYPE  = 2)  OR (BILLTYPE  = 12))");
    d.columns = {QStringLiteral("BILLCODE\t14\t单号\tT"), QStringLiteral("BILLDATE\t10\t单据日期\tT"),
                 QStringLiteral("GOODSCODE\t12\t钢材编号\tT"), QStringLiteral("GOODSNAME\t14\t钢材名称\tT"),
                 QStringLiteral("SPECNAME\t12\t规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
                 QStringLiteral("ChanDi\t8\t产地\tT"), QStringLiteral("CaiZhi\t8\t材质\tT"),
                 QStringLiteral("MAKEAREA\t8\t产地D\tT"), QStringLiteral("MODELNAME\t8\t材质D\tT"),
                 QStringLiteral("UNIT\t6\t单位\tT"), QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"),
                 QStringLiteral("QUANTITY\t10\t数量/重量(吨)\tT"), QStringLiteral("PRICETYPENAME\t8\t计价类别\tT"),
                 QStringLiteral("PRICE\t10\t单价\tT"), QStringLiteral("TAXRATE\t6\t税率\tT"),
                 QStringLiteral("AMT\t12\t货款金额\tT"), QStringLiteral("TAXAMT\t12\t价税合计\tT"),
                 QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT"),
                 QStringLiteral("SpecNameD\t12\t规格D\tT")};
    // Unlike the form above, this one shows item data such as GOODSNAME and SPECNAME, so it
    // declares the goods fields and fills them in calcColumns.
    d.calculatedFields = goodsFields();
    d.dataSetDisplayName = QStringLiteral("客户销售明细表");
    d.exportTitle = QStringLiteral("客户销售明细表");
    d.filters = {dateFilter(),
                 storeFilter(QStringLiteral("VIEWXSCK.")),
                 departmentFilter(),
                 clientFilter(),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QStringLiteral("VIEWXSCK.")),
                 categoryFilter(QStringLiteral("VIEWXSCK.")),
                 materialFilter(QStringLiteral("VIEWxsck."))};
    build(d);
}

void TFormCLIENTXSCKMXB::calcColumns(DataSet &rows)
{
    // Finds the item by its code, so GOODSCODE has to stay in the result of the call. Without
    // DmData the rows are still shown, but this method fills nothing.
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
}
