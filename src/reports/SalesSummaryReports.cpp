/*
 * Sets up the sales summaries by item, by client, and by day or month. Each constructor describes
 * a grouped query with its totals and passes it to build. Before a query, prepareQuery brings the
 * stored day totals up to date, since the sums are read from them and not from the bills.
 * Afterwards the item and client reports add descriptive fields in calcColumns, while the period
 * report needs none because the query supplies all its columns.
 */
#include "SalesSummaryReports.h"

#include "ConditionPanel.h"

#include "core/UDmData.h"
#include "database/DayTotals.h"

#include <QDateEdit>

namespace {

// Shared by all the summaries here, so a change of bill types affects every one of them. The outer
// brackets must stay: filter clauses are added behind with AND, which binds tighter than OR and
// would otherwise apply to type 12 alone.
const QString SalesHead = QStringLiteral("  where  ((BILLTYPE  = 2)  OR (BILLTYPE  = 12)) ");

QList<ReportTotal> moneyTotals()
{
    // Returns a new list each time, so a form can append its own totals without changing those of
    // another.
    return {{QStringLiteral("AMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("货款合计")},
            {QStringLiteral("TAXAMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("价税合计")}};
}

// The summaries read the sales totals per day: the days written since
// are worked out again first.
void refreshTotals()
{
    // Both pointers are tested, as the connection can be missing even when DmData exists. In that
    // case the refresh is skipped without a message.
    if (DmData && DmData->cntRemote)
        DayTotals::refresh(*DmData->cntRemote, DayTotals::Book::Sales);
}

} // namespace

// --- TFormXSCKBILLHZTJB ---

TFormXSCKBILLHZTJB::TFormXSCKBILLHZTJB(QWidget *parent) : SalesReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormXSCKBILLHZTJB");
    d.caption = QStringLiteral("商品销售汇总表");
    d.queryCaption = QStringLiteral("汇总");
    // The first piece ends with a comma, so the second starts without one; each later piece brings
    // its own. The aliases quantity and AMT are also used by the sort choices below.
    d.selectLines = {QStringLiteral("SELECT GOODSCODE,"), QStringLiteral(" sum(quantity) AS  quantity"),
                     QStringLiteral(" ,sum(unitqty) AS  unitqty "), QStringLiteral(" , sum(AMT) AS   Amt"),
                     QStringLiteral(" , sum(TAXAMT) AS   TAXAmt")};
    d.viewName = QStringLiteral("VIEWXSCKGOODSTOTAL");
    // Without a partner, whole months come from the month totals.
    d.view = [this] {
        // The view depends on the filters at the time of the query, not at construction, when
        // client() and dates() are still null. A chosen client or an unset date range leads to the
        // fixed view; otherwise goodsView picks one for the dates. The name is read through
        // definition() because the local d no longer exists by then.
        if (client()->isSet() || !dates()->isSet())
            return definition().viewName;
        return DayTotals::goodsView(DayTotals::Book::Sales, dates()->start()->date(), dates()->end()->date());
    };
    d.whereHead = SalesHead;
    d.groupBy = QStringLiteral(" GROUP BY GOODSCODE");
    d.orderBy = QStringLiteral(" ORDER BY GOODSCODE ");
    d.columns = {QStringLiteral("GoodsCode\t12\t钢材编码\tT"), QStringLiteral("GOODSNAME\t14\t钢材名称\tT"),
                 QStringLiteral("SPECNAME\t12\t钢材规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
                 QStringLiteral("MAKEAREA\t8\t产地D\tT"), QStringLiteral("MODELNAME\t8\t材质D\tT"),
                 QStringLiteral("UNITQTY\t8\t数量\tT"), QStringLiteral("UNIT\t6\t单位\tT"),
                 QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"), QStringLiteral("QUANTITY\t10\t重量(吨)\tT"),
                 QStringLiteral("AMT\t14\t货款金额\tT"), QStringLiteral("TAXAMT\t14\t价税合计\tT"),
                 QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT")};
    d.calculatedFields = goodsFields();
    // Declared as text and not selected, because such a value can't be summed in SQL; calcColumns
    // derives it for each summed row.
    d.calculatedFields.append({QStringLiteral("FuZhuQTY"), FieldType::String});
    d.totalLabelField = QStringLiteral("GOODSNAME");
    d.totals = moneyTotals();
    d.totals.append({QStringLiteral("QUANTITY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("数量合计")});
    d.fullValueFooters = true;
    d.dataSetDisplayName = QStringLiteral("商品销售汇总表");
    d.exportTitle = QStringLiteral("商品销售汇总表");
    d.notQueriedText = QStringLiteral("请先进行汇总");
    // The sort order: no clause, no print variable; the query reads it.
    m_sort = new ChoiceFilter(QStringLiteral("排序"), QString());
    // Each value is a complete ORDER BY clause. Choosing 钢材重量 yields " ORDER BY quantity desc",
    // which sorts by the summed weight of the item with the heaviest first. The first entry
    // repeats the default in d.orderBy, so change both together.
    m_sort->addItem(QStringLiteral("钢材编码"), QStringLiteral(" ORDER BY GOODSCODE "));
    m_sort->addItem(QStringLiteral("钢材重量"), QStringLiteral(" ORDER BY quantity desc"));
    m_sort->addItem(QStringLiteral("货款金额"), QStringLiteral(" ORDER BY AMT desc"));
    d.order = [this] { return m_sort->value(); };
    d.filters = {dateFilter(QStringLiteral("终止日期")),
                 storeFilter(QString()),
                 clientFilter(QStringLiteral("客 户")),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QString()),
                 categoryFilter(QString()),
                 materialFilter(QString()),
                 m_sort};
    build(d);
}

void TFormXSCKBILLHZTJB::prepareQuery()
{
    refreshTotals();
}

void TFormXSCKBILLHZTJB::calcColumns(DataSet &rows)
{
    // The goods fields are filled first, so they are in place when FillFuZhuQty visits the rows.
    // That second step is a static call and runs even without DmData.
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
    // From the item's summed quantity, not summed from the lines' texts.
    rows.calcEachRow([](DataSet &row) { TDmData::FillFuZhuQty(&row); });
}

// --- TFormCLIENTXSCKHZTJB ---

TFormCLIENTXSCKHZTJB::TFormCLIENTXSCKHZTJB(QWidget *parent) : SalesReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormCLIENTXSCKHZTJB");
    d.caption = QStringLiteral("客户销售汇总表");
    d.queryCaption = QStringLiteral("汇总");
    // A client is identified by CLIENTID and ClientFlag together. Rows with ID 7 and two different
    // flags stay two clients, so both columns must remain in the select list, the grouping and the
    // order, and FillClientFields finds both in the row.
    d.selectLines = {QStringLiteral("SELECT  CLIENTID,ClientFlag"), QStringLiteral(" , sum(AMT) AS   Amt"),
                     QStringLiteral(" , sum(VendorHKSum) AS   VendorHKSum"), QStringLiteral(" , sum(TAXAMT) AS   TAXAmt")};
    d.viewName = QStringLiteral("SALESDAYTOTAL");
    d.whereHead = SalesHead;
    d.groupBy = QStringLiteral(" GROUP BY CLIENTID,ClientFlag");
    d.orderBy = QStringLiteral(" ORDER BY CLIENTID,ClientFlag");
    d.columns = {QStringLiteral("CLIENTNAME\t24\t客户名称\tT"), QStringLiteral("AMT\t14\t货款金额\tT"),
                 QStringLiteral("TAXAMT\t14\t价税合计\tT"), QStringLiteral("VendorHKSum\t16\t应收客户货款总计\tT")};
    d.calculatedFields = clientFields();
    d.totalLabelField = QStringLiteral("CLIENTNAME");
    d.totals = moneyTotals();
    d.totals.append({QStringLiteral("VendorHKSum"), ReportTotal::Sum::Plain, 2, QStringLiteral("应收客户货款总计合计")});
    d.fullValueFooters = true;
    d.dataSetDisplayName = QStringLiteral("客户销售汇总表");
    d.exportTitle = QStringLiteral("客户销售汇总表");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;
    // Store and goods filters are left out here, so their accessors return null on this form.
    d.filters = {dateFilter(),
                 clientFilter(),
                 employeeFilter()};
    build(d);
}

void TFormCLIENTXSCKHZTJB::prepareQuery()
{
    refreshTotals();
}

void TFormCLIENTXSCKHZTJB::calcColumns(DataSet &rows)
{
    if (DmData)
        DmData->FillClientFields(&rows);
}

// --- day and month ---

SalesPeriodReport::SalesPeriodReport(Span span, QWidget *parent) : SalesReportBase(parent)
{
    const bool day = span == Span::Day;
    // The month as text "YYYY-MM" on both engines; months sort as text.
    const QString month = QStringLiteral("SUBSTR(CAST(BILLDATE AS VARCHAR(10)), 1, 7)");
    ReportDefinition d;
    d.formName = day ? QStringLiteral("FormXSCKDayBB") : QStringLiteral("FormXSCKMonthBB");
    d.caption = day ? QStringLiteral("销售日报表") : QStringLiteral("销售月报表");
    d.queryCaption = QStringLiteral("汇总");
    // The month is the first 7 characters of the date text: 4 for the year, 1 for the dash and 2
    // for the month. All days of one month give the same text and so fall into one row. The alias
    // BillDate lets both reports share the column and label settings below.
    d.selectLines = {day ? QStringLiteral("SELECT  BillDate ") : QStringLiteral("SELECT  %1 as  BillDate ").arg(month),
                     QStringLiteral(" , sum(QUANTITY) AS  QUANTITY"), QStringLiteral(" , sum(UNITQTY) AS   UNITQTY"),
                     QStringLiteral(" , sum(AMT) AS   Amt"), QStringLiteral(" , sum(TAXAMT) AS   TAXAmt")};
    d.viewName = QStringLiteral("SALESDAYTOTAL");
    d.whereHead = SalesHead;
    // The month expression is repeated instead of using its alias. BillDate is also a column of
    // the source, so grouping by that name could mean the single day and give a row per day.
    d.groupBy = day ? QStringLiteral(" GROUP BY BillDate") : QStringLiteral(" GROUP BY ") + month;
    d.orderBy = day ? QStringLiteral(" ORDER BY BillDate") : QStringLiteral(" ORDER BY ") + month;
    d.columns = {QStringLiteral("BillDate\t12\t%1\tT").arg(day ? QStringLiteral("日期") : QStringLiteral("月份")),
                 QStringLiteral("QUANTITY\t12\t重量(吨)\tT"), QStringLiteral("UNITQTY\t10\t数量\tT"),
                 QStringLiteral("AMT\t14\t货款金额\tT"), QStringLiteral("TAXAMT\t14\t价税合计\tT")};
    d.totalLabelField = QStringLiteral("BillDate");
    d.totals = moneyTotals();
    d.fullValueFooters = true;
    // Both twins name their data set as the client summary does.
    d.dataSetDisplayName = QStringLiteral("客户销售汇总表");
    // Copies the caption, so it has to come after the caption is set.
    d.exportTitle = d.caption;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;
    d.filters = {dateFilter(),
                 clientFilter()};
    build(d);
}

void SalesPeriodReport::prepareQuery()
{
    // Needed for both spans, since the month report also reads SALESDAYTOTAL and adds up its days.
    refreshTotals();
}
