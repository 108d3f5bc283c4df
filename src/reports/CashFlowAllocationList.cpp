/*
 * Shows voucher lines in an upper grid and, below it, the cash-flow items of one voucher. The
 * constructor describes the list in a ReportDefinition and passes it to build(); the hooks on the
 * data set, the grid and the layout come after that call because they work on what it set up. The
 * list's current BILLID is the only link between the two grids. A mouse press on the list reloads
 * the lower grid, and the toolbar action prepares work rows, runs the allocation command, queries
 * again and returns to the same voucher.
 */
#include "CashFlowAllocationList.h"

#include "ReportColumns.h"

#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/CashFlow.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QDate>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>

TFormCW_XianJIN::TFormCW_XianJIN(QWidget *parent)
    : TFormReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormCW_XianJIN");
    d.caption = QStringLiteral("现金流量金额分配");
    // CredCode is cast to text so that it can be joined to the type name: name "A" and code 12
    // give "A12".
    d.selectLines = {QStringLiteral("SELECT M.BILLID, M.CashFlag, M.CredNO AS CredNo, M.BILLDATE, "
                                    "s.itembm || '    ' || s.FullName AS ItemName, "
                                    "T.NAME || CAST(M.CredCode AS VARCHAR(50)) AS NewCredCode,"),
                     QStringLiteral(" D.brief AS Brief, D.debit AS Debit, D.credit AS Credit")};
    // The LEFT JOIN keeps a voucher whose type has no Credtype row, while the plain joins drop a
    // line whose account is not in Iteminfo.
    d.viewName = QStringLiteral("CW_PingZhengM M JOIN CW_PingZhengD D ON M.BILLID = D.BILLID "
                                "JOIN Iteminfo s ON D.ItemBM = s.itembm "
                                "LEFT JOIN Credtype T ON M.CredTypeID = T.CredTypeID");
    // The head carries a real condition because the filters' clauses start with " AND " and are
    // simply appended to it.
    d.whereHead = QStringLiteral(" WHERE M.CashMustFlag = 1");
    d.orderBy = QStringLiteral(" ORDER BY M.BILLID, D.ITEMNO");
    d.columns = {QStringLiteral("CredNo\t8\t凭证号\tT"),       QStringLiteral("BILLDATE\t10\t凭证日期\tT"),
                 QStringLiteral("NewCredCode\t8\t凭证字\tT"),  QStringLiteral("CashFlag\t8\t流量处理\tT"),
                 QStringLiteral("ItemName\t30\t会计科目\tT"),  QStringLiteral("Brief\t24\t摘要\tT"),
                 QStringLiteral("Debit\t12\t借方\tT"),         QStringLiteral("Credit\t12\t贷方\tT")};
    // Printed with its own template: the list's rows are no expense lines.
    d.dataSetDisplayName = QStringLiteral("现金流量金额分配");
    d.exportTitle = QStringLiteral("现金流量金额分配");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("制单日期"),
                                  QStringLiteral("截止日期"), true, this);
    // Replaces the quoted BILLDATE clause that DateRangeFilter sets for itself. This one qualifies
    // the column with M and names parameters, ignoring the text passed in; the values are bound in
    // beforeOpen.
    m_dates->setClause([](const QString &) { return QStringLiteral(" AND M.BILLDATE >= :DATEFROM AND M.BILLDATE <= :DATETO"); });
    // Named on the print only; the list is not narrowed by it.
    m_handler = new PickedFilter(QStringLiteral("经手人"), QStringLiteral("经手人"), SelectEmploy,
                                 [](const QString &key) { return DmData ? DmData->GetEmployName(key) : QString(); },
                                 this);
    m_handler->setClause([](const QString &) { return QString(); });
    d.filters = {m_dates, m_handler};
    build(d);
    dataSet()->beforeOpen = [this](DataSet &query) {
        // The parameters exist only while the date box is ticked, so setting them depends on
        // finding them. One test serves both, as the same clause brings them in together.
        if (query.paramNames().contains(QStringLiteral("DATEFROM"), Qt::CaseInsensitive)) {
            query.setParam(QStringLiteral("DATEFROM"), QDate::fromString(m_dates->value(), Qt::ISODate));
            query.setParam(QStringLiteral("DATETO"), QDate::fromString(m_dates->endValue(), Qt::ISODate));
        }
    };
    // The lambda captures nothing and looks its fields up in the data set it is given, so the
    // allocation data set can use it too. A field that is not found is skipped.
    dataSet()->afterOpen = [](DataSet &ds) {
        for (const char *name : {"Debit", "Credit"})
            if (Field *f = ds.findField(QLatin1String(name)))
                f->setDisplayFormat(ReportColumns::AmountFormat);
    };
    grid()->setFieldDelegate(QStringLiteral("CashFlag"), new ReportColumns::CheckMarkDelegate(this));

    // The allocation of the voucher clicked last.
    m_allocation = new DataSet(DmData ? DmData->cntRemote : nullptr,
                               QStringLiteral("SELECT i.CW_CashID, i.BILLID, i.Debit, i.Credit, c.Name AS CW_CashName "
                                              "FROM CW_Cash c JOIN CW_CashItem i ON c.CW_CashID = i.CW_CashID "
                                              "WHERE i.BILLID = :BILLID ORDER BY i.CW_CashID"),
                               this);
    m_allocation->setObjectName(QStringLiteral("ADOQuery2"));
    m_allocation->afterOpen = dataSet()->afterOpen;
    m_allocationGrid = new DataGrid(this);
    m_allocationGrid->setObjectName(QStringLiteral("wwDBGrid2"));
    m_allocationGrid->setColumnList({QStringLiteral("CW_CashID\t14\t现金流量代码\tT"),
                                     QStringLiteral("CW_CashName\t40\t现金流量名称\tT"),
                                     QStringLiteral("Debit\t14\t流入\tT"), QStringLiteral("Credit\t14\t流出\tT")});
    m_allocationGrid->setEditable(false);
    m_allocationGrid->setDataSet(m_allocation);
    // The cast is unchecked: it relies on the page having a box layout that holds the grid.
    auto *box = static_cast<QBoxLayout *>(layout());
    // The position is read while the grid is still in the layout. Adding the grid to the splitter
    // takes it out, after which indexOf would give -1 and the splitter would land at the end.
    const int at = box->indexOf(grid());
    auto *split = new QSplitter(Qt::Vertical, this);
    box->insertWidget(at, split, 1);
    split->addWidget(grid());
    split->addWidget(m_allocationGrid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The signal comes from a mouse press on an item, so moving through the rows by keyboard
    // leaves the lower grid as it was.
    connect(grid()->view(), &QAbstractItemView::pressed, this, [this] { runGuarded([this] { showAllocation(); }); });

    auto *allocateAction = new QAction(QStringLiteral("现金流量"), this);
    allocateAction->setObjectName(QStringLiteral("ToolButtonXianJin"));
    connect(allocateAction, &QAction::triggered, this, [this] { runGuarded([this] { allocate(); }); });
    toolBar()->addAction(allocateAction);
}

// Reads the voucher from the list's current row, so that row must be set before the call, by the
// press or by locate().
void TFormCW_XianJIN::showAllocation()
{
    DataSet *list = dataSet();
    // Closed before the test, so that an empty or closed list does not leave the previous
    // voucher's allocation on view.
    m_allocation->close();
    if (!list->isActive() || list->isEmpty())
        return;
    m_allocation->setParam(QStringLiteral("BILLID"), list->fieldByName(QStringLiteral("BILLID"))->asString().trimmed());
    m_allocation->open();
}

void TFormCW_XianJIN::allocate()
{
    DataSet *list = dataSet();
    // Everything below needs a current row, so an unopened or empty list has to stop here.
    if (!list->isActive() || list->isEmpty())
        AbortWithWarning(QStringLiteral("请先查询出要分配现金流量的凭证！"));
    // Kept as a copy because query() below reloads the list, and the id is needed afterwards to
    // find the voucher again.
    const QString billId = list->fieldByName(QStringLiteral("BILLID"))->asString().trimmed();
    // The work rows must exist before the command runs: it is given no voucher id, so they are
    // what ties it to this voucher.
    CashFlow::prepareWorkRows(*list->connection(), billId);
    FormRegistry::runCommand(QStringLiteral("ShowCashFlowAllocation"), {}, QStringLiteral("现金流量金额分配"));
    query();
    list->locate(QStringLiteral("BILLID"), billId);
    // Called directly because locate() is no mouse press and would not refresh the lower grid by
    // itself.
    showAllocation();
}
