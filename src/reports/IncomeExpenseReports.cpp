/*
 * Sets up the reports on other income and on expenses: a list of bill lines and a category tree,
 * each written once and switched between the two by a MoneyLineSide. The side picks titles, views
 * or procedure in the constructor and is kept in m_side, because calcFields needs it again to
 * choose the category list. The list queries a view and looks up its names row by row; the tree
 * calls a procedure, handing it the conditions of the filters, and gets parent and name of each
 * category on the client side.
 */
#include "IncomeExpenseReports.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/UDmData.h"
#include "database/ReportProcedures.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QHeaderView>

namespace {

using ReportColumns::column;

// Returns a new filter at each call, so every report has its own. The name shown is looked up from
// the key on demand and is empty without a data module.
PickedFilter *employeeFilter()
{
    auto *f = new PickedFilter(QStringLiteral("经手人"), QStringLiteral("经手人"), SelectEmploy,
                               [](const QString &key) { return DmData ? DmData->GetEmployName(key) : QString(); });
    f->setClause(ReportClauses::keyEquals(QStringLiteral("EMPID")));
    return f;
}

// Shows 1234.5 as 1,234.50. Both report kinds keep their amount in QUANTITY, so one hook serves
// them.
void amountFormat(DataSet &ds)
{
    if (Field *f = ds.findField(QStringLiteral("QUANTITY")))
        f->setDisplayFormat(QStringLiteral("#,##0.00"));
}

} // namespace

// --- lists ---

MoneyLinesReport::MoneyLinesReport(MoneyLineSide side, QWidget *parent) : TFormReportBase(parent), m_side(side)
{
    const bool income = side == MoneyLineSide::Income;
    const QString title = income ? QStringLiteral("其他收入明细表") : QStringLiteral("费用开支明细表");
    ReportDefinition d;
    d.formName = income ? QStringLiteral("FormQTSRMXB") : QStringLiteral("FormFYKZMXB");
    d.caption = title;
    // The key columns carry other things than their names say: calcFields looks up STOREID as the
    // category, CLIENTID as the payment method and VENDORID as the bank account.
    d.selectLines = {QStringLiteral("SELECT BILLDATE,CODE,CLIENTID,VENDORID,EMPID,STOREID,ZHAIYAO"),
                     QStringLiteral(" , quantity   ")};
    d.viewName = income ? QStringLiteral("VIEWQTSR") : QStringLiteral("VIEWFYKZ");
    d.orderBy = QStringLiteral(" ORDER BY CODE, ITEMNO");
    // The heads are walked in number order, each one's date checked in the
    // number index: the first screen comes before the month is read.
    d.order = [] { return ReportColumns::linesInBillOrder(DmData ? DmData->cntRemote : nullptr); };
    d.columns = {column("BILLDATE", 10, QStringLiteral("单据日期")),
                 column("CODE", 14, QStringLiteral("单据号")),
                 column("STORENAME", 14, income ? QStringLiteral("收入类别") : QStringLiteral("费用类别")),
                 column("ZHAIYAO", 20, QStringLiteral("摘要")),
                 column("QUANTITY", 12, QStringLiteral("金额")),
                 column("CLIENTNAME", 10, income ? QStringLiteral("收款方式") : QStringLiteral("付款方式")),
                 column("VENDORNAME", 14, income ? QStringLiteral("收款去向") : QStringLiteral("付款来源")),
                 column("EMPNAME", 8, QStringLiteral("经手人"))};
    // The four names that no column of the SELECT delivers. They must match both the grid columns
    // above and the fields calcFields writes.
    for (const char *name : {"STORENAME", "CLIENTNAME", "VENDORNAME", "EMPNAME"})
        d.calculatedFields.append({QLatin1String(name), FieldType::String});
    d.dataSetDisplayName = title;
    d.exportTitle = title;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;
    // The filters are kept in members too, because dates() and employee() hand them out.
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), income ? QStringLiteral("开始日期") : QStringLiteral("制单日期"),
                                  QStringLiteral("截止日期"), true);
    m_employee = employeeFilter();
    d.filters = {m_dates, m_employee};
    build(d);
    dataSet()->afterOpen = amountFormat;
    if (!income) {
        // The expense list selects single cells, on rows a tenth higher.
        grid()->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
        QHeaderView *rows = grid()->view()->verticalHeader();
        // Multiplied before dividing, as this is integer arithmetic: 30 becomes 33, whereas 11 /
        // 10 taken first would be 1 and change nothing.
        rows->setDefaultSectionSize(rows->defaultSectionSize() * 11 / 10);
    }
}

// Without a data module the name columns stay unfilled and the rest of the row still shows. Income
// and expense categories live in separate lists, so a code must be looked up on the report's own
// side.
void MoneyLinesReport::calcFields(DataSet &row)
{
    if (!DmData)
        return;
    const QString category = rowField("STOREID")->asString();
    rowField("STORENAME")->setAsString(m_side == MoneyLineSide::Income ? DmData->GetInTypeName(category)
                                                                       : DmData->GetOutTypeName(category));
    rowField("CLIENTNAME")->setAsString(DmData->GetPayTypeName(rowField("CLIENTID")->asString()));
    rowField("VENDORNAME")->setAsString(DmData->GetBankName(rowField("VENDORID")->asString()));
    rowField("EMPNAME")->setAsString(DmData->GetEmployName(rowField("EMPID")->asString()));
}

// --- summaries ---

MoneyCategoryTreeReport::MoneyCategoryTreeReport(MoneyLineSide side, QWidget *parent)
    : TFormReportBase(parent), m_side(side)
{
    const bool income = side == MoneyLineSide::Income;
    const QString title = income ? QStringLiteral("其他收入汇总表") : QStringLiteral("费用开支汇总表");
    ReportDefinition d;
    d.formName = income ? QStringLiteral("FormQTSRBILLTREE") : QStringLiteral("FormFYKZBILLTREE");
    d.caption = title;
    d.queryCaption = QStringLiteral("汇总");
    // The flat grid serves export only.
    d.columns = {column("LCODE", 12, QStringLiteral("编码")), column("NAME", 20, QStringLiteral("名称")),
                 column("UNIT", 6, QStringLiteral("单位")), column("QUANTITY", 12, QStringLiteral("数量")),
                 column("AMT", 12, QStringLiteral("金额"))};
    d.calculatedFields = {{QStringLiteral("PREVNO"), FieldType::String}, {QStringLiteral("NAME"), FieldType::String}};
    // Nodes are keyed by LCODE and hang below PREVNO. PREVNO and NAME are calculated fields, so
    // the tree depends on calcFields for its structure as well as for its labels.
    d.tree = {QStringLiteral("LCODE"), QStringLiteral("PREVNO"),
              {{QStringLiteral("LCODE"), QStringLiteral("编码")}, {QStringLiteral("NAME"), QStringLiteral("名称")},
               {QStringLiteral("QUANTITY"), QStringLiteral("金额")}},
              QStringLiteral("NAME"), QStringLiteral("QUANTITY"), 2};
    d.dataSetDisplayName = title;
    d.exportTitle = title;
    d.columnLayout = false;
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("制单日期"), QStringLiteral("截止日期"), true);
    m_employee = employeeFilter();
    d.filters = {m_dates, m_employee};
    // The clauses without a WHERE: the procedure appends them to its own.
    d.call = reportCall(income ? CashReportCall::IncomeTree : CashReportCall::ExpenseTree,
                        [this] { return CashReportCall::TreeIn{panel()->whereText(QString())}; });
    build(d);
    dataSet()->afterOpen = amountFormat;
}

// One call fills the category fields of the whole row, from the income or the expense list.
// Without a data module the rows have neither name nor parent.
void MoneyCategoryTreeReport::calcFields(DataSet &row)
{
    if (!DmData)
        return;
    if (m_side == MoneyLineSide::Income)
        DmData->FillInTypeFields(&row);
    else
        DmData->FillOutTypeFields(&row);
}
