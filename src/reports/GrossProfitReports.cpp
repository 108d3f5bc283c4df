/*
 * Builds four gross-profit reports over the sales: three summaries (per client, per bill, per
 * goods code) and a list of single lines. Each constructor fills a ReportDefinition; the summaries
 * pass theirs to buildSummary, which adds the margin field, the footers and the shared settings
 * and then calls build. Their sums come from kept sales totals, so the prepareQuery overrides call
 * refreshTotals first. The database delivers cost, sales and profit, while the margin and the
 * names are filled in here afterwards, by fillMargins and fillNames. The line list skips all of
 * this and gets its margin from a procedure.
 */
#include "GrossProfitReports.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/UDmData.h"
#include "database/DayTotals.h"
#include "database/ReportProcedures.h"
#include "platform/Money.h"

#include <QDateEdit>

namespace {

// The two bill types stand in a bracket of their own because more conditions are appended with
// AND. Without it AND would bind first, and an added " AND LINES > 0" would hold for type 12 only.
const QString ProfitHead = QStringLiteral("  where  ((BILLTYPE  = 2)  OR (BILLTYPE  = 12))");

// The margin shows as "##.##%"; its field exists once the data set is open.
void showMarginAsPercent(DataSet *dataSet)
{
    // The summaries store the margin already multiplied by 100, so a quarter arrives here as 25.
    // The hook runs at an open, so it has to be set before the first query.
    dataSet->afterOpen = [](DataSet &d) {
        if (Field *margin = d.findField(QStringLiteral("MLV")))
            margin->setDisplayFormat(QStringLiteral("##.##%"));
    };
}

} // namespace

// --- GrossProfitSummary ---

QStringList GrossProfitSummary::keptProfitLines()
{
    // The text continues a SELECT that ends in a comma, so the first piece has no leading comma
    // and the next two bring theirs. The aliases are the names the footers and the margin read.
    return {QStringLiteral(" sum(COSTAMT) AS  XSCBAMT"), QStringLiteral(" , sum(AMT) AS   XSAmt"),
            QStringLiteral(" , sum(PROFITAMT) AS   MLRAmt")};
}

// Does nothing without a data module or a remote connection. It is static, so the per-bill report
// can also call it from a lambda that captures nothing.
void GrossProfitSummary::refreshTotals()
{
    if (DmData && DmData->cntRemote)
        DayTotals::refresh(*DmData->cntRemote, DayTotals::Book::Sales);
}

QList<ReportTotal> GrossProfitSummary::profitTotals()
{
    // MLV has no footer because margins cannot be added up: 10% on sales of 100 and 50% on 900
    // make 46% together, not 60%.
    return {{QStringLiteral("XSAMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("销售金额合计")},
            {QStringLiteral("XSCBAMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("销售成本合计")},
            {QStringLiteral("MLRAMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("销售毛利合计")}};
}

// Takes the definition by value and completes it, so a constructor must have set its own fields
// before the call; changes made to its copy afterwards have no effect.
void GrossProfitSummary::buildSummary(ReportDefinition d)
{
    d.queryCaption = QStringLiteral("汇总");
    // A whereHead that still equals the default counts as not set and becomes ProfitHead. The
    // client summary sets a longer one and keeps it.
    if (d.whereHead == ReportDefinition().whereHead)
        d.whereHead = ProfitHead;
    // Appended, so the name fields the constructor put there stay. The totals on the next line are
    // replaced instead: footers set by a caller would be lost.
    d.calculatedFields.append({QStringLiteral("MLV"), FieldType::Float});
    d.totals = profitTotals();
    d.fullValueFooters = true;
    // Goes with the calcColumns override. The names are filled only there, as calcFields works out
    // nothing but the margin.
    d.figuresByColumn = true;
    build(d);
    showMarginAsPercent(dataSet());
}

// Sales of 200 with a profit of 50 give 25. A bill with both amounts negative, -200 and -50, gives
// 25 as well.
void GrossProfitSummary::fillMargin(DataSet &row)
{
    const Decimal sales = row.fieldByName(QStringLiteral("XSAMT"))->asDecimal();
    Field *margin = row.fieldByName(QStringLiteral("MLV"));
    // Tested on the exact decimal before the division in floating point. The field is cleared
    // rather than set to 0, which would read as a sale without profit.
    if (sales.isZero()) {
        margin->clear();
        return;
    }
    margin->setAsFloat(row.fieldByName(QStringLiteral("MLRAMT"))->asFloat() / sales.toDouble() * 100);
}

// Must follow the same rule as fillMargin. Both source columns have to cover the same rows, since
// one index reads them side by side.
void GrossProfitSummary::fillMargins(DataSet &rows)
{
    const std::vector<Decimal> sales = rows.decimalColumn(rows.fieldByName(QStringLiteral("XSAMT")));
    const std::vector<double> profit = rows.floatColumn(rows.fieldByName(QStringLiteral("MLRAMT")));
    // The values start out as invalid QVariants, so a row without sales keeps an empty margin
    // simply by being skipped in the loop.
    std::vector<QVariant> margin(sales.size());
    for (size_t i = 0; i < sales.size(); ++i)
        if (!sales[i].isZero())
            margin[i] = profit[i] / sales[i].toDouble() * 100;
    rows.setValueColumn(rows.fieldByName(QStringLiteral("MLV")), margin);
}

// --- TFormCLIENTXSCKMLR ---

TFormCLIENTXSCKMLR::TFormCLIENTXSCKMLR(QWidget *parent) : GrossProfitSummary(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormCLIENTXSCKMLR");
    d.caption = QStringLiteral("销售毛利汇总表(按客户、不含税价)");
    d.selectLines = QStringList{QStringLiteral("SELECT  CLIENTID,ClientFlag,")} + keptProfitLines();
    d.viewName = QStringLiteral("SALESDAYTOTAL");
    // Set here and not left to buildSummary, because of the extra condition on LINES.
    d.whereHead = ProfitHead + QStringLiteral(" AND LINES > 0");
    // Names the same columns as the SELECT does beside its sums. ClientFlag is part of the key, so
    // one CLIENTID with two flags gives two rows.
    d.groupBy = QStringLiteral(" GROUP BY CLIENTID,ClientFlag");
    d.orderBy = QStringLiteral(" ORDER BY CLIENTID,ClientFlag");
    d.columns = {QStringLiteral("CLIENTNAME\t24\t客户名称\tT"), QStringLiteral("XSAMT\t14\t销售金额\tT"),
                 QStringLiteral("XSCBAMT\t14\t销售成本\tT"), QStringLiteral("MLRAMT\t14\t销售毛利润\tT"),
                 QStringLiteral("MLV\t10\t销售毛利率\tT")};
    // CLIENTNAME is not in the SELECT; it is a field on the client side that fillNames fills from
    // the key and the flag.
    d.calculatedFields = clientFields();
    d.totalLabelField = QStringLiteral("CLIENTNAME");
    d.dataSetDisplayName = QStringLiteral("销售毛利汇总表（按客户、不含税价）");
    d.exportTitle = QStringLiteral("销售毛利汇总表(按客户、不含税价)");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;
    d.filters = {dateFilter(),
                 clientFilter()};
    buildSummary(d);
}

void TFormCLIENTXSCKMLR::fillNames(DataSet &rows)
{
    if (DmData)
        DmData->FillClientFields(&rows);
}

// --- TFormXSCKBILLMLR ---

TFormXSCKBILLMLR::TFormXSCKBILLMLR(QWidget *parent) : GrossProfitSummary(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormXSCKBILLMLR");
    d.caption = QStringLiteral("销售按单毛利计算(不含税价)");
    // No sums and no GROUP BY, as the view already has one row per bill. The amounts keep the
    // names buildSummary's footers and margin expect, and the keys are there for fillNames.
    d.selectLines = {QStringLiteral("SELECT  CODE,CLIENTID,BILLDATE,ClientFlag,BumenID,Memo,EMPID,"),
                     QStringLiteral(" XSCBAMT, XSAmt, MLRAmt")};
    // A row per bill, in the heads' order: the first bills of a month come
    // before the rest is read. Its sums are kept per bill with the sales
    // totals (brought up to date first): a line is costed at its weight
    // times its cost price, one without a weight (pieces alone) at the cost
    // its ledger row carries, as in the line report.
    d.viewName = QStringLiteral("VIEWXSCKBILLPROFIT");
    // DmData is looked at when the lambda runs, not when the form is built, so a connection made
    // later is still used.
    d.listView = [] {
        return ReportColumns::linesInOrderView(DmData ? DmData->cntRemote : nullptr, "VIEWXSCKBILLPROFIT",
                                               "VIEWXSCKBILLPROFITINORDER");
    };
    d.order = [] { return ReportColumns::billsInDayOrder(DmData ? DmData->cntRemote : nullptr); };
    // The footers of a list read in parts from the sales totals per day,
    // which keep the same figures of each line; every condition is theirs.
    d.keptTotals = [] {
        // Refreshing comes before the view is named, so that the footers are not summed from
        // outdated totals.
        refreshTotals();
        return QStringLiteral("VIEWXSCKBILLPROFITTOTAL");
    };
    d.columns = {QStringLiteral("BILLDATE\t10\t开单日期\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
                 QStringLiteral("CLIENTNAME\t20\t客户名称\tT"), QStringLiteral("XSAMT\t14\t销售金额\tT"),
                 QStringLiteral("XSCBAMT\t14\t销售成本\tT"), QStringLiteral("MLRAMT\t14\t销售毛利润\tT"),
                 QStringLiteral("MLV\t10\t销售毛利率\tT"), QStringLiteral("BuMenName\t10\t部门\tT"),
                 QStringLiteral("EMPNAME\t8\t业务员\tT"), QStringLiteral("Memo\t20\t备注\tT")};
    d.calculatedFields = clientFields();
    d.calculatedFields += {{QStringLiteral("BuMenName"), FieldType::String},
                           {QStringLiteral("EMPNAME"), FieldType::String}};
    d.totalLabelField = QStringLiteral("CLIENTNAME");
    d.dataSetDisplayName = QStringLiteral("销售按单毛利计算（不含税价）");
    d.exportTitle = QStringLiteral("销售按单毛利计算(不含税价)");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;
    d.filters = {dateFilter(),
                 employeeFilter(),
                 departmentFilter(),
                 clientFilter()};
    buildSummary(d);
}

// Each call fills one name column from its key column. The target names must match the calculated
// fields the constructor declares.
void TFormXSCKBILLMLR::fillNames(DataSet &rows)
{
    if (!DmData)
        return;
    DmData->FillClientFields(&rows);
    DmData->FillBumenNames(&rows, "BUMENID", "BuMenName");
    DmData->FillEmployNames(&rows, "EMPID", "EMPNAME");
}

// --- TFormXSCKBILLMLRHZB ---

TFormXSCKBILLMLRHZB::TFormXSCKBILLMLRHZB(QWidget *parent) : GrossProfitSummary(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormXSCKBILLMLRHZB");
    d.caption = QStringLiteral("销售毛利汇总表(按商品、不含税价)");
    d.selectLines = QStringList{QStringLiteral("SELECT GOODSCODE,")} + keptProfitLines();
    d.viewName = QStringLiteral("VIEWXSCKGOODSTOTAL");
    // Without a client, whole months come from the month totals.
    d.view = [this] {
        // Runs after the constructor is done, which is why it reads the view name from
        // definition() and not from the local d. The clauses of the other filters go to whichever
        // view is returned, so each one must have their columns.
        if (client()->isSet() || !dates()->isSet())
            return definition().viewName;
        return DayTotals::goodsView(DayTotals::Book::Sales, dates()->start()->date(), dates()->end()->date());
    };
    // The code alone is the group key. Name, size, material and unit are not in the SELECT and are
    // looked up by code in fillNames.
    d.groupBy = QStringLiteral(" GROUP BY GOODSCODE");
    d.orderBy = QStringLiteral(" ORDER BY GOODSCODE");
    d.columns = {QStringLiteral("GoodsCode\t12\t钢材编号\tT"), QStringLiteral("GOODSNAME\t14\t钢材名称\tT"),
                 QStringLiteral("SPECNAME\t12\t钢材规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
                 QStringLiteral("MAKEAREA\t8\t产地D\tT"), QStringLiteral("MODELNAME\t8\t材质D\tT"),
                 QStringLiteral("UNIT\t6\t单位\tT"), QStringLiteral("XSAMT\t14\t销售金额\tT"),
                 QStringLiteral("XSCBAMT\t14\t销售成本\tT"), QStringLiteral("MLRAMT\t14\t销售毛利\tT"),
                 QStringLiteral("MLV\t10\t销售毛利率\tT"), QStringLiteral("USERNAME1\t10\t自定义列1\tT"),
                 QStringLiteral("USERNAME2\t10\t自定义列2\tT")};
    d.calculatedFields = goodsFields();
    d.totalLabelField = QStringLiteral("GOODSNAME");
    d.dataSetDisplayName = QStringLiteral("销售毛利汇总表");
    d.exportTitle = QStringLiteral("销售毛利汇总表(按商品、不含税价)");
    d.notQueriedText = QStringLiteral("请先进行汇总");
    d.filters = {dateFilter(),
                 storeFilter(QString()),
                 clientFilter(QStringLiteral("客 户")),
                 employeeFilter(),
                 goodsCodeFilter(QStringLiteral("钢材编号"), QString()),
                 categoryFilter(QString()),
                 materialFilter(QString())};
    buildSummary(d);
}

void TFormXSCKBILLMLRHZB::fillNames(DataSet &rows)
{
    if (DmData)
        DmData->FillGoodsFieldsByCode(&rows);
}

// --- TFormGOODSXSCKMLRMXB ---

TFormGOODSXSCKMLRMXB::TFormGOODSXSCKMLRMXB(QWidget *parent) : SalesReportBase(parent)
{
    // Not a GrossProfitSummary, so nothing is added by buildSummary: the condition head and the
    // percent format are set here, and the totals are not refreshed for it.
    ReportDefinition d;
    d.formName = QStringLiteral("FormGOODSXSCKMLRMXB");
    d.caption = QStringLiteral("销售毛利明细表(不含税价)");
    d.style = ReportDataStyle::WhereProcedure;
    d.whereCall = &SalesReportCall::GrossProfitLines;
    d.whereHead = ProfitHead;
    d.columns = {QStringLiteral("BILLCODE\t14\t单号\tT"), QStringLiteral("CLIENTNAME\t20\t客户名称\tT"),
                 QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("UNIT\t6\t单位\tT"),
                 QStringLiteral("QUANTITY\t10\t重量(吨)\tT"), QStringLiteral("PRICE\t10\t销售价\tT"),
                 QStringLiteral("APRICE\t10\t成本价\tT"), QStringLiteral("AMT\t14\t销售收入\tT"),
                 QStringLiteral("XSCBAMT\t14\t销售成本\tT"), QStringLiteral("MLRAMT\t14\t销售毛利润\tT"),
                 QStringLiteral("MLV\t10\t销售毛利率\tT")};
    d.dataSetDisplayName = QStringLiteral("销售毛利明细表（不含税价）");
    d.exportTitle = QStringLiteral("销售毛利明细表(不含税价)");
    d.columnLayout = false;
    d.filters = {dateFilter(),
                 storeFilter(QStringLiteral("VIEWXSCK.")),
                 clientFilter(),
                 employeeFilter()};
    build(d);
    showMarginAsPercent(dataSet());
}
