/*
 * Drives a bill that is a single master row, with its fields, bill list and table name taken from
 * a declaration. The constructor completes the declaration and names the window; FormCreate then
 * cuts the frame's detail set off, opens the lookup lists, adds the calculated fields, builds the
 * window and last of all opens the master query. Controls bind to the master row through dsMaster,
 * and the pickers write into qryMaster. The commands check the row first where needed and hand the
 * work to the single-bill calls of DBOperation1.
 */
#include "UFormSingleBILL.h"

#include "BillFormBuilder.h"
#include "DBOperation.h"
#include "UFormSingleTable.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using namespace BillFormBuilder;

namespace {

// Takes the declaration by value, so the caller's own copy keeps the values it came with.
SingleBillDeclaration completed(SingleBillDeclaration d)
{
    d.bill = completedFromKind(d.bill);
    return d;
}

} // namespace

// The base class is built before m_bill exists, so the declaration is completed once for the
// base's table name and once more for the member.
TFormSingleBILLROOT::TFormSingleBILLROOT(const SingleBillDeclaration &bill, QWidget *parent)
    : BillFrame(completed(bill).bill.masterTable, QString(), parent),
      LookGoodsADQry(new DataSet(this)),
      LookStoreADQry(new DataSet(this)),
      m_bill(completed(bill))
{
    setObjectName(m_bill.bill.formName);
    setWindowTitle(m_bill.bill.title);
}

TFormSingleBILLROOT::~TFormSingleBILLROOT() = default;

void TFormSingleBILLROOT::FormCreate()
{
    bindFrame();
    // A bill of one row: no lines to keep, save or print.
    DBOperation1->dDataSet = nullptr;
    // Without a master source the detail set no longer follows the current bill.
    qryDetail->setMasterSource(nullptr);
    if (!m_bill.reportLines)
        AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据从表"), nullptr);
    // The two lists are opened before buildWindow() because setLookup() fills a combo at once, and
    // a closed list would give it no entries.
    const QList<std::pair<DataSet *, QString>> lists{
        {LookGoodsADQry, QStringLiteral("select *  from PAYTYPE order by code")},
        {LookStoreADQry, QStringLiteral("select *  from BANK order by Code")},
    };
    for (const auto &[list, sql] : lists) {
        list->setConnection(DBOperation1->AConnection);
        list->setSql(sql);
        DBOperation1->OpenDataSet(list);
    }
    // Of these fields masterCalcFields() fills FLAGPOSTNAME, EMPNAME and bankname itself; the
    // declaration's masterCalc is the place for others.
    for (const char *name : {"FLAGPOSTNAME", "VENDORName", "CLIENTNAME", "BUMENNAME", "EMPNAME", "bankname"})
        qryMaster->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    for (const CalculatedField &field : m_bill.bill.masterCalcFields)
        qryMaster->addCalculatedField(field, 50);
    // Set before openQueries(), so the handler is in place when the first rows are read.
    qryMaster->onCalcFields = [this](DataSet &ds) { masterCalcFields(ds); };
    buildWindow();
    TDBOperation &e = *DBOperation1;
    e.StrFlagDH = m_bill.bill.prefix;
    e.INOUTFLAG = m_bill.bill.inOutFlag;
    e.GetMaxKeyVSql.clear();
    openQueries();
}

void TFormSingleBILLROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    std::tie(wwDBDateTimePicker1, wwDBEdit1) = buildPlainBillTop(root, m_bill.bill.title);
    addHeaderEditor(wwDBDateTimePicker1);
    addHeaderEditor(wwDBEdit1);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel7"));
    auto *grid = new QGridLayout(panel);
    int index = 0;
    for (const SingleBillField &f : std::as_const(m_bill.fields)) {
        // Three fields share a row and each takes two grid columns, caption and control. The fifth
        // field has index 4: row 1, caption in column 2, control in column 3.
        const int row = index / 3;
        const int column = (index % 3) * 2;
        ++index;
        grid->addWidget(new QLabel(f.caption, panel), row, column);
        QWidget *control = nullptr;
        switch (f.kind) {
        case SingleBillField::Account:
        case SingleBillField::PayType: {
            auto *combo = new DBLookupCombo(panel);
            const bool account = f.kind == SingleBillField::Account;
            // With the entries loaded first, binding the source below can find the row's key
            // straight away.
            combo->setLookup(account ? LookStoreADQry : LookGoodsADQry,
                             account ? QStringLiteral("BANKID") : QStringLiteral("PAYTYPEID"),
                             account ? QStringLiteral("BANKNAME") : QStringLiteral("PAYTYPENAME"));
            combo->setDataSource(dsMaster, f.field);
            control = combo;
            addHeaderEditor(combo);
            break;
        }
        case SingleBillField::Carrier:
        case SingleBillField::Employ: {
            // The name follows the row; only the picker writes.
            QHBoxLayout scratch;
            // fieldEdit() wants a layout to work with, but the grid places this control. The
            // scratch layout dies at the end of the case; destroying a layout does not delete the
            // widgets in it.
            QLineEdit *shown = fieldEdit(panel, &scratch, QString(), f.name, dsMaster, f.field, true);
            // Both lambdas copy f, since the loop's reference must not be relied on when the
            // button is pressed later.
            BillFormBuilder::pickerButton(shown, [this, f] { runGuarded([this, f] { pick(f); }); });
            control = shown;
            addHeaderEditor(shown);
            break;
        }
        case SingleBillField::Edit:
        case SingleBillField::Shown: {
            QHBoxLayout scratch;
            QLineEdit *edit = fieldEdit(panel, &scratch, QString(), f.name, dsMaster, f.field, f.kind == SingleBillField::Shown);
            control = edit;
            // A Shown field is bound read-only and is not registered as a header editor.
            if (f.kind == SingleBillField::Edit)
                addHeaderEditor(edit);
            break;
        }
        }
        // headerControl() finds the control by this name, so names have to be unique within the
        // form.
        control->setObjectName(QLatin1String(f.name));
        grid->addWidget(control, row, column + 1);
    }
    // Columns 0 to 5 hold the fields; the empty seventh takes the spare width and keeps them
    // together on the left.
    grid->setColumnStretch(6, 1);
    root->addWidget(panel);

    DetailGrid = buildBillList(this, m_bill.bill.listColumns);
    root->addWidget(DetailGrid, 1);
}

QWidget *TFormSingleBILLROOT::headerControl(const char *name) const
{
    // Searches children at every depth and gives null when no widget has the name.
    return findChild<QWidget *>(QLatin1String(name));
}

void TFormSingleBILLROOT::addBrowseTools()
{
    tool("ToolButtonDataTo", "ActionDataTo", QStringLiteral("导出"), {}, [] {});
    tool("ToolButtonPrintStyle", "ActionPrintStyle", QStringLiteral("打印格式"), {}, [this] { ToolButtonPrintStyleClick(); });
    tool("ToolButtonSearch", "ActionSearch", QStringLiteral("查找"), {}, [this] { ToolButton32Click(); });
    tool("ToolButtonSX", "ActionRefresh", QStringLiteral("刷新"), {}, [this] { ToolButtonSXClick(); });
}

void TFormSingleBILLROOT::openQueries()
{
    // The table name is put in as text because SQL takes no parameter for a name; the month stays
    // a parameter. The list holds bills of that month and later, in code order.
    openBill({{qryMaster, QStringLiteral("SELECT * FROM %1 WHERE YYYYMM >= :YYYYMM ORDER BY CODE").arg(m_bill.bill.masterTable)}});
}

void TFormSingleBILLROOT::newBill(DataSet &ds)
{
    fillNewBillHeader(ds, m_bill.bill.masterTable, m_bill.bill.prefix);
}

void TFormSingleBILLROOT::masterCalcFields(DataSet &master)
{
    // FLAGPOST 1 gives the posted text, another number gives blanks.
    setIfPresent(master, QStringLiteral("FLAGPOSTNAME"),
                 master.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                   : QStringLiteral("      "));
    if (DmData) {
        setIfPresent(master, QStringLiteral("bankname"), DmData->GetBankName(fieldText(master, "BANKID")));
        setIfPresent(master, QStringLiteral("EMPNAME"), DmData->GetEmployName(fieldText(master, "EMPID")));
    }
    // Runs last, so the declaration can build on the names set above or replace them.
    if (m_bill.bill.masterCalc)
        m_bill.bill.masterCalc(master);
}

void TFormSingleBILLROOT::pick(const SingleBillField &field)
{
    // Outside editing a press of the picker button changes nothing.
    if (!qryMaster->isEditing())
        return;
    if (field.kind == SingleBillField::Carrier)
        SelectYunShuDW(qryMaster, field.keyField, field.carField);
    else
        SelectEmploy(qryMaster, field.keyField);
}

// --- commands ---

void TFormSingleBILLROOT::ActionFirstExecute() { DBOperation1->FirstBillSingle(); }
void TFormSingleBILLROOT::ActionPriorExecute() { DBOperation1->PriorBillSingle(); }
void TFormSingleBILLROOT::ActionNextExecute() { DBOperation1->NextBillSingle(); }
void TFormSingleBILLROOT::ActionLastExecute() { DBOperation1->LastBillSingle(); }

void TFormSingleBILLROOT::ActionNewExecute()
{
    DBOperation1->NewBillSingle();
}

void TFormSingleBILLROOT::ActionEditExecute()
{
    BeforeEditBill();
    // No return follows the warning, so this relies on AbortWithWarning() to leave the method;
    // otherwise EditBillSingle() would run with no bill.
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    DBOperation1->EditBillSingle();
}

void TFormSingleBILLROOT::ActionDeleteExecute()
{
    BeforeDeleteBill();
    DBOperation1->DeleteBillSingle();
}

void TFormSingleBILLROOT::ActionCancelExecute()
{
    DBOperation1->CancelBillSingle();
}

void TFormSingleBILLROOT::ActionPostExecute()
{
    BeforeSaveBill();
    DBOperation1->SaveBillSingle();
    // The bill is reread only when NeedSaveFlag is down after the save; while it is still up, the
    // refresh is skipped.
    if (!DBOperation1->NeedSaveFlag)
        DBOperation1->RefreshBillSingle();
}

void TFormSingleBILLROOT::ActionAccountExecute()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以记帐"));
    // A bill whose FLAGPOST is already 1 stops here, before TallyBillSingle() could post it a
    // second time.
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记帐，不能重复记帐"));
    DBOperation1->TallyBillSingle();
}

void TFormSingleBILLROOT::ToolButton2Click()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以取消记帐"));
    DBOperation1->CancelTallySingle();
}

void TFormSingleBILLROOT::ToolButton32Click()
{
    // When FindBill() returns false, the list stays as it was.
    if (DBOperation1->FindBill())
        DBOperation1->OpenFoundBills();
}

void TFormSingleBILLROOT::ToolButtonSXClick()
{
    DBOperation1->ReopenBillSingle();
}

void TFormSingleBILLROOT::printVariables(Report &report, bool)
{
    // With no open query, no current row or no DISCAMT field the amount is null, and the words are
    // then made from a default Decimal.
    const Field *amount = qryMaster->isActive() && qryMaster->recNo() >= 0
                              ? qryMaster->findField(QStringLiteral("DISCAMT"))
                              : nullptr;
    report.setVariable(QStringLiteral("金额大写"),
                       MoneyToChinese(WideDecimal(amount ? amount->asDecimal() : Decimal())));
}

// --- the template ---

TFormSingleBILL::TFormSingleBILL(const SingleBillDeclaration &bill, QWidget *parent)
    : TFormSingleBILLROOT(bill, parent)
{
    // Called from a constructor, so virtual calls made in it reach overrides up to this class.
    // Overrides in a class derived from this one are not yet in effect.
    FormCreate();
}
