/*
 * Runs the settlement bills, whose head amount plus waiver is spread over lines that each refer to
 * another bill. FormCreate declares the calculated fields, builds the window and opens the
 * queries; neither constructor here calls it, so it has to run before the form is used. From then
 * on, changes to the lines flow through lineFieldChanged, which refreshes the grid footer and
 * writes the amount still unallocated back to the head. That write happens only while qryMaster is
 * being edited, and most commands test the same state.
 */
#include "UFormDoubleTableSFK.h"

#include "BillFormBuilder.h"
#include "DBOperation.h"

#include "core/BillDispatcher.h"
#include "core/Pickers.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "platform/CurrentValue.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

// The head's amount, the waiver given with it and what is left to allocate;
// a line's related bill, its amount and what was settled of it before.
constexpr TypedField<Decimal> Amount{"AMT"}, Waiver{"MianAMT"}, Unallocated{"WFPAMT"};
// REBILL_WS_AMT is not stored: lineCalcFields derives it from the other two.
constexpr TypedField<Decimal> BillAmount{"REBILLSUMAMT"}, BillSettled{"REBILLDISCAMT"}, BillOpen{"REBILL_WS_AMT"};

QString settlementName(int kind)
{
    static const QStringList names{QStringLiteral("应付帐款"), QStringLiteral("预付帐款"), QStringLiteral("预付冲应付"),
                                   QStringLiteral("应收帐款"), QStringLiteral("预收帐款"), QStringLiteral("预收冲应收")};
    // Kinds count from 1 while the list counts from 0, so kind 4 reads names[3], 应收帐款. Kind 0 or 7
    // falls outside and gives an empty name.
    return kind >= 1 && kind <= names.size() ? names[kind - 1] : QString();
}

} // namespace

// The declaration is completed separately for the base's arguments because BillFrame is
// constructed before m_bill exists.
TFormDoubleTableSFKROOT::TFormDoubleTableSFKROOT(const BillDeclaration &bill, QWidget *parent)
    : BillFrame(completedFromKind(bill).masterTable, completedFromKind(bill).detailTable, parent),
      LookGoodsADQry(new DataSet(this)),
      ADOCopyRight(new DataSet(this)),
      m_bill(completedFromKind(bill))
{
    setObjectName(m_bill.formName);
    setWindowTitle(m_bill.title);
}

TFormDoubleTableSFKROOT::~TFormDoubleTableSFKROOT() = default;

// The order matters: calculated fields and their handlers are set before the queries open, so that
// the first rows read can already be calculated, and the window is built before its grid is handed
// to DBOperation1.
void TFormDoubleTableSFKROOT::FormCreate()
{
    bindFrame();
    TDBOperation &e = *DBOperation1;
    LookGoodsADQry->setConnection(e.AConnection);
    LookGoodsADQry->setSql(QStringLiteral(" select * from GOODS ORDER BY CODE "));
    e.OpenDataSet(LookGoodsADQry);
    ADOCopyRight->setConnection(e.AConnection);
    e.ADOCopyRight = ADOCopyRight;

    // masterCalcFields itself fills each of these except VENDOR_CLIENT_NAME.
    for (const char *name : {"FLAGPOSTNAME", "VENDOR_CLIENT_NAME", "SFKTYPENAME", "BANKNAME", "PAYTYPENAME",
                             "BUMENNAME", "EMPNAME"})
        qryMaster->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    for (const CalculatedField &field : familyMasterFields())
        qryMaster->addCalculatedField(field, 50);
    qryDetail->addCalculatedField(QStringLiteral("REBILLTYPENAME"), FieldType::String, 20);
    qryDetail->addCalculatedField(QStringLiteral("REBILL_WS_AMT"), FieldType::Currency);
    qryMaster->onCalcFields = [this](DataSet &ds) { masterCalcFields(ds); };
    qryDetail->onCalcFields = [this](DataSet &ds) { lineCalcFields(ds); };

    buildWindow();
    e.wwDBGridBill = wwDBGrid1->view();
    e.StrFlagDH = m_bill.prefix;
    // Zero means that the bill moves no stock in either direction.
    e.INOUTFLAG = 0;
    e.GetMaxKeyVSql.clear();
    openQueries();
}

void TFormDoubleTableSFKROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    buildToolBar();
    root->addWidget(ToolBar1);

    const TitleRow title = buildTitleRow(this, m_bill.title);
    wwDBDateTimePicker1 = title.date;
    wwDBEdit1 = title.number;
    root->addWidget(title.panel);
    addHeaderEditor(wwDBDateTimePicker1);

    Panel7 = new QWidget(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto *fields = new QVBoxLayout(Panel7);
    fields->setContentsMargins(0, 0, 0, 0);
    buildHeader(fields);
    root->addWidget(Panel7);

    auto *lineButtons = new QWidget(this);
    auto *lines = new QHBoxLayout(lineButtons);
    lines->setContentsMargins(0, 0, 0, 0);
    ButtonDEL = button(lineButtons, lines, "ButtonDEL", QStringLiteral("删除明细"), [this] { ActionDeleteSubExecute(); });
    ButtonSelectMB = button(lineButtons, lines, "ButtonSelectMB", allocateCaption(), [this] { allocate(); });
    lines->addStretch();
    root->addWidget(lineButtons);

    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataSet(qryDetail);
    wwDBGrid1->setColumnList(m_bill.lineColumns);
    // Qt's own triggers, such as a double click or a key press, open no cell editor in this view.
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) {
        if (Global)
            Global->Dialog.ShowError(message);
    });
    // The lines keep a few rows beside the bill list and take most of the height.
    wwDBGrid1->setMinimumRows(3);
    root->addWidget(wwDBGrid1, 3);

    auto *footerPanel = new QWidget(this);
    footerPanel->setObjectName(QStringLiteral("Panel3"));
    auto *footer = new QHBoxLayout(footerPanel);
    addHeaderEditor(fieldEdit(footerPanel, footer, QStringLiteral("备注："), "wwDBEdit2", dsMaster, QStringLiteral("MEMO")));
    fieldEdit(footerPanel, footer, QStringLiteral("制单："), "wwDBEdit3", dsMaster, QStringLiteral("MAKEMAN"), true);
    wwDBComboDlgYEWUYUAN = fieldEdit(footerPanel, footer, QStringLiteral("经手人："), "wwDBComboDlgYEWUYUAN", dsMaster,
                                     QStringLiteral("EMPNAME"), true);
    BillFormBuilder::pickerButton(wwDBComboDlgYEWUYUAN, [this] { runGuarded([this] { wwDBComboDlgYEWUYUANCustomDlg(); }); });
    fieldEdit(footerPanel, footer, QStringLiteral("记帐："), "wwDBEdit5", dsMaster, QStringLiteral("POSTMAN"), true);
    button(footerPanel, footer, "ButtonXian", QStringLiteral("显示/隐藏单据列表"), [this] { ButtonXianClick(); });
    root->addWidget(footerPanel);

    PanelBILLM = buildBillListPanel(this, m_bill.listColumns, DetailGrid);
    // Stretch 1 against the line grid's 3: if the two share 400 pixels, about 100 go to the list
    // and 300 to the lines. When the list is hidden, the layout gives its space to the grid.
    root->addWidget(PanelBILLM, 1);
}

void TFormDoubleTableSFKROOT::addBrowseTools()
{
    tool("ToolButtonSearch", "ActionSearch", QStringLiteral("查找"), {}, [this] { ToolButtonSearchClick(); })
        ->setToolTip(QStringLiteral("单据查找"));
}

void TFormDoubleTableSFKROOT::openQueries()
{
    // The table name is put in as text because SQL parameters can stand for values only, while the
    // period stays a parameter. A query given in the declaration replaces the default whole,
    // including its filter and order.
    const QString master = m_bill.masterSql.isEmpty()
        ? QStringLiteral("SELECT * FROM %1 WHERE YYYYMM >= :YYYYMM ORDER BY CODE").arg(m_bill.masterTable) : m_bill.masterSql;
    const QString detail = m_bill.detailSql.isEmpty()
        ? linesSql(m_bill.detailTable) : m_bill.detailSql;
    // The master is listed first because the lines belong to its current bill.
    openBill({{qryMaster, master}, {qryDetail, detail}});
}

// --- rows ---

void TFormDoubleTableSFKROOT::newBill(DataSet &ds)
{
    fillNewBillHeader(ds, m_bill.masterTable, m_bill.prefix, m_bill.billType);
}

void TFormDoubleTableSFKROOT::newLine(DataSet &ds)
{
    // The line gets its own key from the detail table's counter and the BILLID of the current
    // bill, so the head must already carry its BILLID when a line is added.
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(m_bill.detailTable));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
}

void TFormDoubleTableSFKROOT::masterCalcFields(DataSet &master)
{
    // An unposted bill shows six blanks, not an empty text.
    setIfPresent(master, QStringLiteral("FLAGPOSTNAME"),
                 master.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                   : QStringLiteral("      "));
    setIfPresent(master, QStringLiteral("SFKTYPENAME"), settlementName(master.fieldByName(QStringLiteral("SFKTYPE"))->asInteger()));
    // The calculation can run without DmData; the four looked-up names are then left unset.
    if (DmData) {
        setIfPresent(master, QStringLiteral("EMPNAME"), DmData->GetEmployName(fieldText(master, "EMPID")));
        setIfPresent(master, QStringLiteral("BANKNAME"), DmData->GetBankName(fieldText(master, "bankid")));
        setIfPresent(master, QStringLiteral("BUMENNAME"), DmData->GetBumenName(fieldText(master, "BUMENID")));
        setIfPresent(master, QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(fieldText(master, "PAYTYPEID")));
    }
    // Runs last, so it can build on the names set above or replace them.
    masterNames(master);
}

void TFormDoubleTableSFKROOT::lineCalcFields(DataSet &lines)
{
    FillBillTypeName(&lines, QStringLiteral("REBILLTYPE"), QStringLiteral("REBILLTYPENAME"));
    // A related bill of 1000 with 300 settled before shows 700 open. The line's own AMT is not
    // deducted, so the figure stays the same while an allocation is typed.
    BillOpen.set(lines, Money::roundLedger(BillAmount(lines) - BillSettled(lines)));
}

// --- the unallocated amount and the footers ---

void TFormDoubleTableSFKROOT::RecomputeUnallocated()
{
    // Outside editing the head's stored value is left alone, as setting a field needs the bill in
    // edit.
    if (!qryMaster->isEditing())
        return;
    // Summed afresh from the lines each time, so no running balance has to be kept in step. An
    // amount of 1000 with a waiver of 50 and lines totalling 900 leaves 150; lines totalling more
    // than 1050 make it negative.
    Unallocated.set(*qryMaster, Amount(*qryMaster) + Waiver(*qryMaster)
                                    - SumFieldAsTyped(qryDetail, QLatin1String(Amount.name)));
}

void TFormDoubleTableSFKROOT::lineFieldChanged(Field &)
{
    // The changed field is not examined: any watched field triggers both recalculations.
    UpdateFooters();
    RecomputeUnallocated();
}

void TFormDoubleTableSFKROOT::UpdateFooters()
{
    if (!wwDBGrid1)
        return;
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("REBILLCODE"), TotalCaption);
    // The sum is rounded once, after adding: two lines of 0.004 show 0.01, where rounding each
    // line first would show 0.00.
    wwDBGrid1->setFooter(QStringLiteral("AMT"),
                         Money::footerText(Money::roundCents(SumFieldAsTyped(qryDetail, QStringLiteral("AMT"))), 2));
}

void TFormDoubleTableSFKROOT::linesOpened()
{
    // While the bill is edited, line changes and deletions refresh the footers instead.
    if (!qryMaster->isEditing())
        UpdateFooters();
}

void TFormDoubleTableSFKROOT::editingChanged(bool editing)
{
    ButtonSelectMB->setEnabled(editing);
    ButtonDEL->setEnabled(editing);
    // Entering edit also puts the current line into edit. The checks skip a closed or empty set,
    // which has no line to edit, and a line already being edited.
    if (editing && qryDetail->isActive() && !qryDetail->isEmpty() && !qryDetail->isEditing())
        qryDetail->edit();
}

// --- commands ---

void TFormDoubleTableSFKROOT::ActionEditExecute()
{
    BeforeEditBill();
    // No return follows the warning, so AbortWithWarning must leave the method itself to keep
    // EditBillDouble from running without a bill.
    if (!qryMaster->isActive() || qryMaster->isEmpty())
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    DBOperation1->EditBillDouble();
}

void TFormDoubleTableSFKROOT::ActionDeleteSubExecute()
{
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
    // Removing a line is not a field change, so the totals are refreshed here. Deleting a line of
    // 300 with 100 unallocated leaves 400.
    UpdateFooters();
    RecomputeUnallocated();
    if (qryMaster->isEditing())
        qryDetail->edit();
}

void TFormDoubleTableSFKROOT::commitTyping()
{
    // The open cell is committed before the focus moves. Moving it to the number box then takes it
    // from whichever header field was being typed in, so that field can finish its input too.
    wwDBGrid1->commitEditor();
    wwDBEdit1->setFocus();
}

void TFormDoubleTableSFKROOT::ToolButtonSearchClick()
{
    // The list is reopened only when the search reports success; otherwise the current bills stay.
    if (DBOperation1->FindBillSFK())
        DBOperation1->OpenFoundBills();
}

void TFormDoubleTableSFKROOT::ButtonXianClick()
{
    // isHidden() tells whether the panel itself was hidden, whereas isVisible() would also be
    // false while the window is not shown.
    PanelBILLM->setVisible(PanelBILLM->isHidden());
}

void TFormDoubleTableSFKROOT::wwDBComboDlgYEWUYUANCustomDlg()
{
    // The edit state is tested here because the picker's action is not kept for disabling. A
    // chosen EMPID shows as EMPNAME through masterCalcFields.
    if (qryMaster->isEditing())
        SelectEmploy(qryMaster, QStringLiteral("EMPID"));
}

void TFormDoubleTableSFKROOT::printVariables(Report &report, bool)
{
    // Without a current bill both variables are still set, from a zero amount: one in Chinese
    // words, one in digits.
    const Decimal amount = qryMaster->isActive() && qryMaster->recNo() >= 0
                               ? qryMaster->fieldByName(QStringLiteral("AMT"))->asDecimal()
                               : Decimal();
    report.setVariable(QStringLiteral("金额大写"), MoneyToChinese(WideDecimal(amount)));
    report.setVariable(QStringLiteral("金额合计"), amount.toString());
}

// --- the template ---

TFormDoubleTableSFK::TFormDoubleTableSFK(const BillDeclaration &bill, QWidget *parent)
    : TFormDoubleTableSFKROOT(bill, parent)
{
}
