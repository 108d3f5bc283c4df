/*
 * Runs a bill window over three datasets: the bill header, its lines and a second set of
 * sub-lines. A ThreeLevelDeclaration supplies the SQL, columns, calculated fields and callbacks,
 * so one class serves many bill types. FormCreate wires the datasets, builds the window around
 * them and opens the queries last. From then on the toolbar commands go through DBOperation1,
 * whose NeedSaveFlag tells them whether unsaved work remains. Row events fill keys, names, amounts
 * and weights along the way.
 */
#include "UFormThreeTable.h"

#include "BillFormBuilder.h"
#include "DBOperation.h"

#include "core/PublicPickers.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

// Names worked out for display from the header's codes and posting flag. buildDataSets registers
// them and the header's calculation handler fills them.
const QList<CalculatedField> MasterNameFields = {
    {QStringLiteral("FLAGPOSTNAME"), FieldType::String}, {QStringLiteral("EMPNAME"), FieldType::String},
    {QStringLiteral("BUMENNAME"), FieldType::String},
};

// Item data, store name and theoretical weight of a line of goods.
void goodsData(DataSet &line)
{
    // Without the data module there is nothing to look names up in, so the calculated fields are
    // left as they are.
    if (!DmData)
        return;
    DmData->FillGoodsFieldsById(&line);
    // The store name goes only into lines that declare STORENAME, but STOREID is read
    // unconditionally, so goods lines and sub-lines must both have it. The weight below is in
    // tonnes: shifting by -3 divides the kilograms by 1000, so LSRATE 2.5 with UNITQTY 400 gives
    // 0.0025 * 400 = 1.
    setIfPresent(line, QStringLiteral("STORENAME"),
                 DmData->GetStoreName(line.fieldByName(QStringLiteral("STOREID"))->asString()));
    // LSRATE is kilograms a unit.
    if (Field *weight = line.findField(QStringLiteral("LLZhongLiang")))
        SetFieldExact(weight, WideDecimal(line.fieldByName(QStringLiteral("LSRATE"))->asDecimal()).shifted(-3)
                                  * line.fieldByName(QStringLiteral("UNITQTY"))->asDecimal());
}

} // namespace

// The table names are looked up through the parameter because the base class is constructed first,
// before m_bill is set. An unknown bill type gives empty names instead of a null access. Only the
// objects are made here; they become usable once FormCreate has run.
TFormThreeTableROOT::TFormThreeTableROOT(const ThreeLevelDeclaration &bill, QWidget *parent)
    : BillFrame(BillKinds::byCode(bill.billType) ? BillKinds::byCode(bill.billType)->master : QString(),
                BillKinds::byCode(bill.billType) ? BillKinds::byCode(bill.billType)->detail : QString(), parent),
      qrySDetail(new DataSet(this)),
      dsSDetail(new DataSource(qrySDetail, this)),
      LookGoodsADQry(new DataSet(this)),
      m_bill(bill)
{
    if (kind())
        setObjectName(kind()->form);
    if (kind())
        setWindowTitle(kind()->name);
    qrySDetail->setObjectName(QStringLiteral("qrySDetail"));
    dsSDetail->setObjectName(QStringLiteral("dsSDetail"));
    LookGoodsADQry->setObjectName(QStringLiteral("LookGoodsADQry"));
    // The print's lines are the sub-lines.
    AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据从表"), qrySDetail);
}

TFormThreeTableROOT::~TFormThreeTableROOT() = default;

// The order matters: the table names and connection come first, then the fields and handlers, then
// the grids that show them, and the queries last.
void TFormThreeTableROOT::FormCreate()
{
    bindFrame();
    TDBOperation &e = *DBOperation1;
    e.SDataSet = qrySDetail;
    e.SDetailTableName = kind() ? kind()->subDetail : QString();
    e.StrFlagDH = kind() ? kind()->prefix : QString();
    e.INOUTFLAG = kind() ? kind()->inOut : 0;
    e.GetMaxKeyVSql.clear();
    e.accessDB().SetSaveParamsSub(qryMaster, qryDetail, e.AConnection, qrySDetail);
    qrySDetail->setWriteMode(WriteMode::Cached);
    qrySDetail->setConnection(e.AConnection);
    qrySDetail->setUpdateTable(e.SDetailTableName, {QStringLiteral("ITEMNO")});
    // The sub-lines follow the header, not the current line: they are a second list under the same
    // bill, and moving through the lines does not change which sub-lines are shown.
    qrySDetail->setMasterSource(dsMaster);
    qrySDetail->afterInsert = [this](DataSet &ds) { newSubLine(ds); };
    LookGoodsADQry->setConnection(e.AConnection);
    LookGoodsADQry->setSql(QStringLiteral(" select *  from Goods order by code "));
    // Opened here so that buildWindow has a goods list to fall back on when the data module offers
    // none.
    e.OpenDataSet(LookGoodsADQry);
    buildDataSets();
    buildWindow();
    // The grid is created by buildWindow, so this cannot move further up.
    e.wwDBGridBill = wwDBGrid1->view();
    // Comes last so that the calculated fields and their handlers are in place before the first
    // rows arrive.
    openQueries();
}

// Registers the calculated fields of all three datasets and the handlers that fill them. In each
// handler the declaration's own callback runs last, so it can build on the standard values or
// replace them.
void TFormThreeTableROOT::buildDataSets()
{
    for (const CalculatedField &field : MasterNameFields + m_bill.masterCalcFields)
        qryMaster->addCalculatedField(field, 50);
    const auto goods = m_bill.goodsLines ? goodsItemFields() : QList<CalculatedField>();
    for (const CalculatedField &field : goods + m_bill.lineCalcFields)
        qryDetail->addCalculatedField(field, 50);
    for (const CalculatedField &field : goods + m_bill.subLineCalcFields)
        qrySDetail->addCalculatedField(field, 50);
    setLineDefaults(m_bill.lineDefaults);
    // An unposted bill gets six spaces as its state, not an empty string, so code that tests
    // FLAGPOSTNAME for emptiness would not recognise it.
    qryMaster->onCalcFields = [this](DataSet &ds) {
        setIfPresent(ds, QStringLiteral("FLAGPOSTNAME"),
                     ds.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                               : QStringLiteral("      "));
        if (DmData) {
            // Looked up with findField because a header may lack EMPID or BUMENID; the matching
            // name is then simply not filled.
            if (const Field *emp = ds.findField(QStringLiteral("EMPID")))
                setIfPresent(ds, QStringLiteral("EMPNAME"), DmData->GetEmployName(emp->asString()));
            if (const Field *dept = ds.findField(QStringLiteral("BUMENID")))
                setIfPresent(ds, QStringLiteral("BUMENNAME"), DmData->GetBumenName(dept->asString()));
        }
        if (m_bill.masterCalc)
            m_bill.masterCalc(ds);
    };
    // These names must match the ones lineAmount writes: it uses setIfPresent, which would skip a
    // renamed field without an error.
    if (m_bill.pricedLines)
        for (const CalculatedField &field : {CalculatedField{QStringLiteral("PRICETYPENAME"), FieldType::String},
                                             CalculatedField{QStringLiteral("AMT"), FieldType::Float, 2}})
            qryDetail->addCalculatedField(field, 50);
    // The goods data is filled before the amount, and both before the declaration's callback,
    // which can therefore use AMT.
    qryDetail->onCalcFields = [this](DataSet &ds) {
        if (m_bill.goodsLines)
            goodsData(ds);
        if (m_bill.pricedLines)
            lineAmount(ds);
        if (m_bill.lineCalc)
            m_bill.lineCalc(ds);
    };
    // Sub-lines get goods data but no amount; pricedLines concerns the lines alone.
    qrySDetail->onCalcFields = [this](DataSet &ds) {
        if (m_bill.goodsLines)
            goodsData(ds);
        if (m_bill.subLineCalc)
            m_bill.subLineCalc(ds);
    };
    // The same refresh as in editingChanged, needed here because a line or sub-line can enter or
    // leave editing while the header's state stays the same.
    connect(qryDetail, &DataSet::stateChanged, this, [this] { DBOperation1->SetComboDlgState(); });
    connect(qrySDetail, &DataSet::stateChanged, this, [this] { DBOperation1->SetComboDlgState(); });
}

// Expects a row whose box layout ends in a stretch, as linePage builds it. With two buttons and
// the stretch, the new button makes four items; taking it out leaves three, and inserting at 2
// puts it after the buttons and before the stretch.
QPushButton *TFormThreeTableROOT::addButton(QWidget *row, const char *name, const QString &caption,
                                            std::function<void()> command)
{
    auto *layout = static_cast<QBoxLayout *>(row->layout());
    // Before the stretch at the end.
    QPushButton *b = button(row, layout, name, caption, std::move(command));
    layout->removeWidget(b);
    layout->insertWidget(layout->count() - 1, b);
    return b;
}

// Builds two pages: the entry page with header, line tabs and footer, then the bill list. The
// entry page must stay the first tab, because ActionNewExecute and DetailGridDblClick switch to it
// by index 0.
void TFormThreeTableROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    buildToolBar();
    // The buttons call their handlers; there are no shortcuts on these bills.
    for (QAction *a : actions())
        a->setShortcut({});
    root->addWidget(ToolBar1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1, 1);

    // --- entry page ---
    auto *entry = new QWidget(PageControl1);
    entry->setObjectName(QStringLiteral("TabSheet1"));
    auto *entryLayout = new QVBoxLayout(entry);
    const TitleRow title = buildTitleRow(entry, kind() ? kind()->name : QStringLiteral("单据类别"));
    wwDBDateTimePicker1 = title.date;
    wwDBEdit1 = title.number;
    fcLabel4 = title.state;
    entryLayout->addWidget(title.panel);
    Panel7 = new QWidget(entry);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    new QVBoxLayout(Panel7);
    Panel7->layout()->setContentsMargins(0, 0, 0, 0);
    entryLayout->addWidget(Panel7);
    if (!m_bill.header.isEmpty()) {
        auto *rowWidget = new QWidget(Panel7);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        Panel7->layout()->addWidget(rowWidget);
        addHeaderFields(rowWidget, row, m_bill.header);
        row->addStretch();
    }

    PageControl2 = new QTabWidget(entry);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    entryLayout->addWidget(PageControl2, 1);

    // Builds one tab with a button row over a grid. The buttons and grid parameters are references
    // to pointers, so each call sets the form's own members, which the code below then uses.
    auto linePage = [this](const char *name, const QString &caption, QWidget *&buttons, DataGrid *&grid,
                           const char *gridName, DataSet *rows, const QStringList &columns) {
        auto *page = new QWidget(PageControl2);
        page->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(page);
        buttons = new QWidget(page);
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        // addButton inserts before the last item, so this stretch must stay at the end of the row.
        row->addStretch();
        layout->addWidget(buttons);
        grid = new DataGrid(page);
        grid->setObjectName(QLatin1String(gridName));
        grid->setDataSet(rows);
        grid->setColumnList(columns);
        // With no triggers set, neither a click nor a key opens a cell editor until the triggers
        // are changed.
        grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(grid, &DataGrid::editFailed, this, [](const QString &message) {
            if (Global)
                Global->Dialog.ShowError(message);
        });
        layout->addWidget(grid, 1);
        PageControl2->addTab(page, caption);
    };
    linePage("TabSheet3", m_bill.detailPage, DetailButtons, wwDBGrid1, "wwDBGrid1", qryDetail, m_bill.lineColumns);
    linePage("TabSheet4", m_bill.subDetailPage, SubDetailButtons, wwDBGrid2, "wwDBGrid2", qrySDetail,
             m_bill.subLineColumns);
    addButton(DetailButtons, "ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    addButton(DetailButtons, "ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    addButton(DetailButtons, "ButtonFIND", QStringLiteral("货品查找"), [this] { ButtonFINDClick(); });
    // The sub-lines' buttons are usable only while the bill is edited.
    addHeaderEditor(addButton(SubDetailButtons, "Button4", QStringLiteral("增加明细"), [this] { Button4Click(); }));
    addHeaderEditor(addButton(SubDetailButtons, "Button5", QStringLiteral("删除明细"), [this] { Button5Click(); }));
    addHeaderEditor(addButton(SubDetailButtons, "Button6", QStringLiteral("货品查找"), [this] { Button6Click(); }));

    // The data module's goods list is preferred; the form's own query serves when the module or
    // that list is absent.
    DataSet *goods = DmData && DmData->LOOK_GOODSDanJu ? DmData->LOOK_GOODSDanJu : LookGoodsADQry;
    const QStringList goodsColumns{QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")};
    wwDBLookupCombo1 = new LookupComboDelegate(goods, QStringLiteral("GOODSID"), goodsColumns, this);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupComboGoodsID = new LookupComboDelegate(goods, QStringLiteral("GOODSID"), goodsColumns, this);
    wwDBLookupComboGoodsID->setObjectName(QStringLiteral("wwDBLookupComboGoodsID"));
    wwDBLookupComboStoreID = new LookupComboDelegate(DmData ? DmData->Look_stock : nullptr, QStringLiteral("STOREID"),
                                                     {QStringLiteral("CODE"), QStringLiteral("STORENAME")}, this);
    wwDBLookupComboStoreID->setObjectName(QStringLiteral("wwDBLookupComboStoreID"));
    // Each grid has its own delegate, though both read the same goods list.
    wwDBGrid1->setFieldDelegate(QStringLiteral("GOODSID"), wwDBLookupCombo1);
    wwDBGrid2->setFieldDelegate(QStringLiteral("GOODSID"), wwDBLookupComboGoodsID);
    showStoreNamesWhereNamed(wwDBLookupComboStoreID, m_bill.subLineColumns);
    wwDBGrid2->setFieldDelegate(QStringLiteral("STOREID"), wwDBLookupComboStoreID);
    // PRICETYPENAME is calculated, so its cell is not typed into: the dialog button flips
    // PRICETYPE, and lineAmount derives the name and the amount from that.
    if (m_bill.pricedLines) {
        auto *priceType = new ComboDialogDelegate(this);
        priceType->setObjectName(QStringLiteral("wwDBComboDlg2"));
        wwDBGrid1->setFieldDelegate(QStringLiteral("PRICETYPENAME"), priceType);
        connect(priceType, &ComboDialogDelegate::customDialog, this, [this] { runGuarded([this] { TogglePriceType(); }); });
    }

    FooterPanel = new QWidget(entry);
    FooterPanel->setObjectName(QStringLiteral("Panel3"));
    auto *footer = new QHBoxLayout(FooterPanel);
    fieldEdit(FooterPanel, footer, QStringLiteral("备注："), "wwDBEdit2", dsMaster, QStringLiteral("MEMO"));
    fieldEdit(FooterPanel, footer, QStringLiteral("制单："), "wwDBEdit3", dsMaster, QStringLiteral("MAKEMAN"), true);
    // EMPNAME is calculated from EMPID and has no column of its own to write to.
    fieldEdit(FooterPanel, footer, QStringLiteral("经手人："), "wwDBEdit4", dsMaster, QStringLiteral("EMPNAME"), true);
    fieldEdit(FooterPanel, footer, QStringLiteral("记帐："), "wwDBEdit5", dsMaster, QStringLiteral("POSTMAN"), true);
    entryLayout->addWidget(FooterPanel);
    PageControl1->addTab(entry, QStringLiteral("填制单据"));

    // --- list page ---
    PanelBILLM = new QWidget(PageControl1);
    PanelBILLM->setObjectName(QStringLiteral("PanelBILLM"));
    auto *list = new QVBoxLayout(PanelBILLM);
    Label1 = new QLabel(m_bill.listTitle.isEmpty() ? QStringLiteral("单据类别") : m_bill.listTitle, PanelBILLM);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Label3 must already exist here, so the title row has to be built before the list page.
    Label1->setFont(Label3->font());
    Label1->setAlignment(Qt::AlignCenter);
    list->addWidget(Label1);
    DetailGrid = buildBillList(PanelBILLM, m_bill.listColumns);
    connect(DetailGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { DetailGridDblClick(); });
    list->addWidget(DetailGrid, 1);
    PageControl1->addTab(PanelBILLM, QStringLiteral("单据列表"));
}

void TFormThreeTableROOT::addPostingTools()
{
    tool("ToolButton1", "ActionAccount", QStringLiteral("记账"), {}, [this] { ActionAccountExecute(); });
    tool("ToolButton2", "ActionAccountCANCEL", QStringLiteral("取消记账"), {}, [this] { ToolButton2Click(); });
}

void TFormThreeTableROOT::addBrowseTools()
{
    tool("ToolButtonTxtInToBill", "ActionTxtInToBill", QStringLiteral("导入明细"), {},
         [this] { ToolButtonTxtInToBillClick(); });
    // Created hidden but fully connected, so a bill that wants the export only has to make the
    // button visible.
    tool("ToolButtonDataTo", "ActionDataTo", QStringLiteral("导出"), {}, [this] { ToolButtonDataToClick(); })
        ->setVisible(false);
    tool("ToolButtonSearch", "ActionSearch", QStringLiteral("查找"), {}, [this] { ToolButtonSearchClick(); });
    tool("ToolButton10", "ActionRefresh", QStringLiteral("刷新"), {}, [this] { ToolButton10Click(); });
}

// A statement from the declaration replaces the default entirely, so a custom header query must
// bring its own ORDER BY. The header is listed first because the other two sets depend on its
// current row.
void TFormThreeTableROOT::openQueries()
{
    const QString master = kind() ? kind()->master : QString();
    const QString m = m_bill.masterSql.isEmpty() ? QStringLiteral(" select * from %1 ORDER BY CODE").arg(master) : m_bill.masterSql;
    const QString d = m_bill.detailSql.isEmpty() ? linesSql(DBOperation1->DetailTableName) : m_bill.detailSql;
    const QString s = m_bill.subDetailSql.isEmpty() ? linesSql(DBOperation1->SDetailTableName) : m_bill.subDetailSql;
    openBill({{qryMaster, m}, {qryDetail, d}, {qrySDetail, s}});
}

// --- rows ---

void TFormThreeTableROOT::newBill(DataSet &ds)
{
    fillNewBillHeader(ds, DBOperation1->MasterTableName, DBOperation1->StrFlagDH, m_bill.billType);
}

// Takes BILLID from the header's current row, so the bill must exist before a line is added. The
// data module is required here, since the key comes from it.
void TFormThreeTableROOT::newLine(DataSet &ds)
{
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(DBOperation1->DetailTableName));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
}

void TFormThreeTableROOT::newSubLine(DataSet &ds)
{
    // The sub-lines draw their keys from their own table's sequence.
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(DBOperation1->SDetailTableName));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
}

// Lets the sub-lines' controls start an edit by themselves only while the bill is being edited.
void TFormThreeTableROOT::editingChanged(bool editing)
{
    dsSDetail->setAutoEdit(editing);
    DBOperation1->SetComboDlgState();
}

// Prices a line by weight (PRICETYPE 1, QUANTITY) or by count (0 or null, UNITQTY). With type 1,
// QUANTITY 1.234 and UNITPRICE 10.50 the product is 12.957, so AMT becomes 12.96, whatever UNITQTY
// holds.
void TFormThreeTableROOT::lineAmount(DataSet &line)
{
    const Field *type = line.findField(QStringLiteral("PRICETYPE"));
    const int priceType = type && !type->isNull() ? type->asInteger() : 0;
    // Any other type leaves AMT and PRICETYPENAME untouched, which lets the declaration's callback
    // fill them.
    if (priceType != 0 && priceType != 1)
        return;
    const Decimal q = line.fieldByName(priceType == 1 ? QStringLiteral("QUANTITY") : QStringLiteral("UNITQTY"))->asDecimal();
    setIfPresent(line, QStringLiteral("AMT"),
                 QVariant::fromValue(Money::roundCents(q * line.fieldByName(QStringLiteral("UNITPRICE"))->asDecimal())));
    setIfPresent(line, QStringLiteral("PRICETYPENAME"), priceType == 1 ? QStringLiteral("重量") : QStringLiteral("数量"));
}

void TFormThreeTableROOT::TogglePriceType()
{
    // Does nothing unless the bill is being edited and has a line to change.
    if (!qryMaster->isEditing() || isEmptyList(qryDetail))
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    const Field *type = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    // Only 1 turns into 0; null turns into 1, matching lineAmount, which treats null as 0.
    qryDetail->setFieldValue(QStringLiteral("PRICETYPE"), !type->isNull() && type->asInteger() == 1 ? 0 : 1);
}

// The weight depends on the quantity as well as the item, so UNITQTY is named only for bills that
// derive it.
QStringList TFormThreeTableROOT::watchedLineFields() const
{
    return m_bill.weightFromItem ? QStringList{QStringLiteral("UNITQTY")} : QStringList();
}

// fillWeight writes into the current line, so both the bill and that line must already be in edit.
void TFormThreeTableROOT::goodsChanged()
{
    if (m_bill.weightFromItem && qryMaster->isEditing() && qryDetail->isEditing())
        fillWeight(*qryDetail);
}

// Sets QUANTITY to the item's RATE in thousandths times UNITQTY, rounded to four decimals. RATE
// 0.333 with UNITQTY 7 gives 0.000333 * 7 = 0.002331, stored as 0.0023.
void TFormThreeTableROOT::fillWeight(DataSet &line)
{
    // From the item itself: the line's calculated copy may still be the old item's.
    DataSet *goods = DmData ? DmData->Look_goods : nullptr;
    const QString id = fieldText(line, "GOODSID");
    // An unknown item or a closed list keeps the weight already on the line. A successful locate
    // moves the cursor of the data module's goods list, and the rate is read from that row.
    if (!goods || !goods->isActive() || id.isEmpty() || !goods->locate(QStringLiteral("GOODSID"), id))
        return;
    const Field *rate = goods->findField(QStringLiteral("RATE"));
    if (!rate || rate->isNull())
        return;
    // Multiplied in the wide type so that rounding happens once, at the end.
    const WideDecimal weight = WideDecimal(rate->asDecimal()).shifted(-3)
                               * WideDecimal(line.fieldByName(QStringLiteral("UNITQTY"))->asDecimal());
    line.setFieldValue(QStringLiteral("QUANTITY"), QVariant::fromValue(Money::round(weight, 4)));
}

void TFormThreeTableROOT::UpdateFooters()
{
    // The grid does not exist until buildWindow has run, so an earlier call returns quietly.
    if (!wwDBGrid1)
        return;
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("GOODSNAME"), TotalCaption);
    wwDBGrid1->setFooter(QStringLiteral("UNITQTY"),
                         Money::footerText(SumFieldAsTyped(qryDetail, QStringLiteral("UNITQTY")), 2));
}

// --- commands ---

void TFormThreeTableROOT::ActionNewExecute()
{
    // If the flag is still set after the question, unsaved work remains, and the abort leaves the
    // bill, EditFlag and the page as they were.
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    if (DBOperation1->NeedSaveFlag)
        throw SilentAbort();
    EditFlag = 0;
    PageControl1->setCurrentIndex(0);
    DBOperation1->NewBillThree();
}

void TFormThreeTableROOT::ActionEditExecute()
{
    BeforeEditBill();
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    // Set to 1 for changing an existing bill; a new, cancelled or saved one has 0.
    EditFlag = 1;
    DBOperation1->EditBillThree();
}

void TFormThreeTableROOT::ActionDeleteExecute()
{
    BeforeDeleteBill();
    DBOperation1->DeleteBillThree();
}

void TFormThreeTableROOT::ActionCancelExecute()
{
    EditFlag = 0;
    DBOperation1->CancelBillThree();
    // Cancelling can change the lines, so the total is worked out again.
    UpdateFooters();
}

void TFormThreeTableROOT::ActionPostExecute()
{
    // Typing still in an open editor must reach the row before BeforeSaveBill and the save look at
    // it.
    commitTyping();
    BeforeSaveBill();
    saveBill();
    // The lists stay as they are after a save.
    if (!DBOperation1->NeedSaveFlag)
        EditFlag = 0;
    UpdateFooters();
}

void TFormThreeTableROOT::saveBill()
{
    // Sub-lines of goods without an item go first.
    if (m_bill.goodsLines && qrySDetail->isActive()) {
        // The row being edited is posted first, because the loop below moves the cursor.
        if (qrySDetail->isEditing())
            qrySDetail->post();
        // Goes from the last row to the first so that a deletion shifts only rows already checked.
        // Of rows 0 to 2, deleting 1 moves the old 2 into its place, and the loop goes on with 0;
        // counting upwards would skip a row.
        for (int row = qrySDetail->recordCount() - 1; row >= 0; --row) {
            qrySDetail->setRecNo(row);
            if (fieldText(*qrySDetail, "GOODSID").isEmpty())
                qrySDetail->deleteRecord();
        }
    }
    DBOperation1->SaveBillThree();
}

void TFormThreeTableROOT::commitTyping()
{
    wwDBGrid1->commitEditor();
    wwDBGrid2->commitEditor();
    // Moving the focus to the bill number makes any other header or footer editor lose it and
    // finish its input.
    wwDBEdit1->setFocus();
}

// A refusal is signalled by the exception, not a return value, so the calling command stops there.
void TFormThreeTableROOT::ConfirmTallyBill()
{
    if (!Global->Dialog.AskYesNo(QStringLiteral("请认真审核数据，审核后将不能修改。确定审核吗？"), ApplicationTitle()))
        throw SilentAbort();
}

void TFormThreeTableROOT::ToolButton10Click()
{
    DBOperation1->ReopenBillThree();
}

void TFormThreeTableROOT::ActionAccountExecute()
{
    // The base class was given only the header and line tables, so the sub-lines are re-read here.
    // If the base command aborts with an exception, the refresh is not reached.
    BillFrame::ActionAccountExecute();
    DBOperation1->RefreshDataSet(qrySDetail);
}

void TFormThreeTableROOT::ToolButton2Click()
{
    BillFrame::ToolButton2Click();
    DBOperation1->RefreshDataSet(qrySDetail);
}

void TFormThreeTableROOT::ToolButtonSearchClick()
{
    // A cancelled search leaves the current queries open and unchanged.
    if (!DBOperation1->FindBill())
        return;
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        ds->disableControls();
    // The dependent sets are closed before the header and reopened after it, so they never follow
    // a header that is closed or being replaced.
    for (DataSet *ds : {qrySDetail, qryDetail, qryMaster})
        DBOperation1->CloseDataSet(ds);
    // Only the header and lines get new statements; the sub-lines keep theirs and follow the
    // header through their master source.
    qryMaster->setSql(DBOperation1->qryMasterSQLFIND);
    qryDetail->setSql(DBOperation1->qryDetailSQLFIND);
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        DBOperation1->OpenDataSet(ds);
    for (DataSet *ds : {qryMaster, qryDetail, qrySDetail})
        ds->enableControls();
    DBOperation1->SetBillControls();
}

void TFormThreeTableROOT::ButtonFINDClick()
{
    if (qryMaster->isEditing())
        SelectStoreGoods(qryDetail);
}

void TFormThreeTableROOT::Button6Click()
{
    if (qryMaster->isEditing())
        SelectStoreGoods(qrySDetail);
}

void TFormThreeTableROOT::Button4Click()
{
    // Has no edit test of its own: the button was registered with addHeaderEditor, which governs
    // when it can be used.
    DBOperation1->AppendRecord(qrySDetail);
}

void TFormThreeTableROOT::Button5Click()
{
    if (!qryMaster->isEditing() || isEmptyList(qrySDetail))
        return;
    DBOperation1->DeleteRecord(qrySDetail);
    // Marks the deletion as unsaved work, so that ActionNewExecute asks about it before starting
    // another bill.
    DBOperation1->NeedSaveFlag = true;
}

void TFormThreeTableROOT::DetailGridDblClick()
{
    PageControl1->setCurrentIndex(0);
}

// --- print ---

void TFormThreeTableROOT::SetPrintVariables(Report &report, bool preview)
{
    // Refreshed first because the report takes its totals from the footer texts of the line grid,
    // although the rows it prints are the sub-lines.
    UpdateFooters();
    setLineTotalVariables(report, preview,
                          [this](const char *field) { return wwDBGrid1->footer(QLatin1String(field)); });
    setAmountsInWords(report);
}

// --- the template ---

TFormThreeTableMB::TFormThreeTableMB(const ThreeLevelDeclaration &bill, QWidget *parent)
    : TFormThreeTableROOT(bill, parent)
{
    // Called from the concrete class because virtual calls made while a base constructor runs do
    // not reach a descendant's overrides. Another class derived from TFormThreeTableROOT has to
    // make this call itself.
    FormCreate();
}
