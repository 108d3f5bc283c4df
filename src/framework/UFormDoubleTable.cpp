/*
 * Gives the bills of goods lines their common form: header, line grid with store and goods
 * lookups, footers, bill list and stock question. A BillDeclaration, completed from the bill's
 * kind, supplies tables, columns, queries and extra calculations; FormCreate turns it into data
 * sets, then widgets, and opens the queries last. A typed bundle or piece count passes through
 * lineFieldChanged, which recomputes the pieces, posts the line and goes on editing, and
 * linePosted then renews the footers that printing also reads. Pieces and weight are converted
 * into each other only on command, with the line's kilograms a piece.
 */
#include "UFormDoubleTable.h"
#include "database/stock/StockCalls.h"

#include "BillFormBuilder.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"
#include "platform/CurrentValue.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

// These go into every master data set through buildDataSets and are filled in masterCalcFields:
// the first from FLAGPOST, the others by looking up the id of the same subject.
const QList<CalculatedField> MasterNameFields = {
    {QStringLiteral("FLAGPOSTNAME"), FieldType::String}, {QStringLiteral("VENDORName"), FieldType::String},
    {QStringLiteral("CLIENTNAME"), FieldType::String},   {QStringLiteral("BUMENNAME"), FieldType::String},
    {QStringLiteral("EMPNAME"), FieldType::String},
};


// A goods line's pieces, bundles (JianShu) of Rate1 pieces and loose
// ones (LingTou), and its weight in tonnes.
constexpr TypedField<Decimal> Pieces{"UNITQTY"}, Bundles{"JianShu"}, PiecesPerBundle{"Rate1"}, LoosePieces{"LingTou"};
constexpr TypedField<Decimal> Tonnes{"QUANTITY"};
constexpr const char *KilogramsPerPiece = "LSRATE";

// LSRATE kilograms a piece (the goods' RATE), in tonnes.
WideDecimal tonnesPerPiece(const DataSet &lines)
{
    // Moving the decimal point by three places needs no division and loses no digit: 12.5
    // kilograms become 0.0125 tonnes. A missing or null rate gives zero, so a theoretical weight
    // computed from it is zero too, and a caller that divides by the result must rule zero out
    // first.
    const Field *rate = currentField(&lines, KilogramsPerPiece);
    return rate && !rate->isNull() ? WideDecimal(rate->asDecimal()).shifted(-3) : WideDecimal();
}

Field *fieldOf(const DataSet &lines, const TypedField<Decimal> &field)
{
    // The TypedField constants above are used for reading values; writing through SetFieldExact
    // needs the field object itself, which this finds by the same name.
    return lines.fieldByName(QLatin1String(field.name));
}

} // namespace

// --- construction ---

BillDeclaration completedFromKind(BillDeclaration b)
{
    // A value the declaration gives wins over the kind's; only empty ones are filled. A bill type
    // of zero or one without a kind returns the declaration unchanged. Completing a completed
    // declaration changes nothing, so callers may repeat it.
    if (const BillKind *kind = b.billType ? BillKinds::byCode(b.billType) : nullptr) {
        if (b.formName.isEmpty())
            b.formName = kind->form;
        if (b.title.isEmpty())
            b.title = kind->name;
        if (b.masterTable.isEmpty())
            b.masterTable = kind->master;
        if (b.detailTable.isEmpty())
            b.detailTable = kind->detail;
        if (b.prefix.isEmpty())
            b.prefix = kind->prefix;
        // Zero means not given here, so it cannot be used to overrule a kind: with -1 in the kind,
        // a declared 0 becomes -1, while a declared 1 stays 1.
        if (b.inOutFlag == 0)
            b.inOutFlag = kind->inOut;
    }
    return b;
}

// The base class needs the table names before m_bill is constructed, so they are taken from
// completed copies of the argument. The print formats and line defaults are handed to the frame
// here, ahead of FormCreate and of any new line.
TFormDoubleTableROOT::TFormDoubleTableROOT(const BillDeclaration &bill, QWidget *parent)
    : BillFrame(completedFromKind(bill).masterTable, completedFromKind(bill).detailTable, parent),
      m_bill(completedFromKind(bill))
{
    setObjectName(m_bill.formName);
    setWindowTitle(m_bill.title);
    setPrintFormats(m_bill.printFormats);
    setLineDefaults(m_bill.lineDefaults);
}

TFormDoubleTableROOT::~TFormDoubleTableROOT() = default;

// The order matters. The grid exists only after buildWindow, so its view can be given to
// DBOperation1 only then, and the column layout is loaded after that. The queries come last, when
// calculated fields, handlers and footers are ready for the rows.
void TFormDoubleTableROOT::FormCreate()
{
    bindFrame();
    buildDataSets();
    buildWindow();
    TDBOperation &e = *DBOperation1;
    e.wwDBGridBill = wwDBGrid1->view();
    e.StrFlagDH = m_bill.prefix;
    e.INOUTFLAG = m_bill.inOutFlag;
    e.GetMaxKeyVSql.clear();
    e.LoadColumnLayout();
    openQueries();
}

void TFormDoubleTableROOT::buildDataSets()
{
    // The declaration's own fields are added after the common ones. They must be known before the
    // queries are opened, since the handlers set below write into them for the rows read.
    for (const CalculatedField &field : MasterNameFields + m_bill.masterCalcFields)
        qryMaster->addCalculatedField(field, 50);
    for (const CalculatedField &field : templateLineFields() + m_bill.lineCalcFields)
        qryDetail->addCalculatedField(field, 50);
    qryMaster->onCalcFields = [this](DataSet &ds) { masterCalcFields(ds); };
    qryDetail->onCalcFields = [this](DataSet &ds) { detailCalcFields(ds); };
    // The line data set changes its state independently of the header, for example at each post
    // and edit in lineFieldChanged. The header's changes arrive through editingChanged.
    connect(qryDetail, &DataSet::stateChanged, this, [this] { DBOperation1->SetComboDlgState(); });
}

void TFormDoubleTableROOT::newBill(DataSet &ds)
{
    fillNewBillHeader(ds, m_bill.masterTable, m_bill.prefix, m_bill.billType);
}

void TFormDoubleTableROOT::newLine(DataSet &ds)
{
    // The line takes its own key from the detail table's counter and the header's BILLID, which
    // ties it to the bill; the header must have its BILLID by then.
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(m_bill.detailTable));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
    // A new line is priced by weight: detailCalcFields shows 1 as 重量 and 0 as 数量, and
    // wwDBComboDlgGOODSUNITCustomDlg switches between the two.
    setIfPresent(ds, QStringLiteral("PRICETYPE"), 1);
}

QStringList TFormDoubleTableROOT::watchedLineFields() const
{
    // The first two determine the pieces. UNITQTY is watched as well because a count typed
    // directly also has to reach the auxiliary quantity and the totals.
    return {QStringLiteral("JianShu"), QStringLiteral("LingTou"), QStringLiteral("UNITQTY")};
}

void TFormDoubleTableROOT::linePosted()
{
    UpdateFooters();
}

void TFormDoubleTableROOT::linesOpened()
{
    // While the bill is edited the footers follow linePosted instead, which lineFieldChanged
    // brings about after a typed quantity.
    if (!qryMaster->isEditing())
        UpdateFooters();
}

QList<CalculatedField> TFormDoubleTableROOT::templateLineFields() const
{
    // The item's data, with the price type's name and the line's mark.
    return QList<CalculatedField>{{QStringLiteral("PRICETYPENAME"), FieldType::String}} + goodsItemFields()
           + QList<CalculatedField>{{QStringLiteral("T"), FieldType::String}};
}

void TFormDoubleTableROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    buildToolBar();
    root->addWidget(ToolBar1);

    // --- header ---
    const TitleRow title = buildTitleRow(this, m_bill.title.isEmpty() ? QStringLiteral("单据类别") : m_bill.title);
    Panel4 = title.panel;
    wwDBDateTimePicker1 = title.date;
    wwDBEdit1 = title.number;
    fcLabel4 = title.state;
    root->addWidget(Panel4);

    Panel7 = new QWidget(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    // The layout installs itself on Panel7 and is owned by it, so no pointer is kept. Code that
    // fills the row later gets it through Panel7's layout().
    new QHBoxLayout(Panel7);
    root->addWidget(Panel7);

    LineButtons = new QWidget(this);
    auto *lines = new QHBoxLayout(LineButtons);
    lines->setContentsMargins(0, 0, 0, 0);
    root->addWidget(LineButtons);
    addLineButton("ButtonLLJZ", QStringLiteral("理论计重"), [this] { ButtonLLJZClick(); });
    addLineButton("ButtonLLJL", QStringLiteral("理论计量"), [this] { ButtonLLJLClick(); });
    addLineButton("ButtonPRICE", QStringLiteral("库存与价格"), [this] { ButtonPRICEClick(); });
    addLineButton("ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    addLineButton("ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    addLineButton("ButtonFIND", QStringLiteral("货品查找"), [this] { ButtonFINDClick(); });
    // Called between the common buttons and the stretch, so that buttons added there follow the
    // common ones and the whole row stays to the left. LineButtons already has its layout at this
    // point, which addLineButton relies on.
    addLineButtons();
    lines->addStretch();

    // --- lines ---
    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataSet(qryDetail);
    wwDBGrid1->setColumnList(m_bill.lineColumns);
    // Qt then opens no cell editor on its own; editing a cell has to be started by code.
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The lines keep a few rows beside the bill list and take most of the height.
    wwDBGrid1->setMinimumRows(3);
    root->addWidget(wwDBGrid1, 3);
    wwDBLookupCombo1 = new LookupComboDelegate(DmData ? DmData->LOOK_GOODSDanJu : nullptr, QStringLiteral("GOODSID"),
                                               {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SPECNAME")},
                                               this);
    wwDBLookupCombo1->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBLookupCombo1->setDropDownRows(16);
    wwDBLookupCombo2 = new LookupComboDelegate(DmData ? DmData->Look_stock : nullptr, QStringLiteral("STOREID"),
                                               {QStringLiteral("CODE"), QStringLiteral("STORENAME")}, this);
    wwDBLookupCombo2->setObjectName(QStringLiteral("wwDBLookupCombo2"));
    wwDBComboDlgGOODSUNIT = new ComboDialogDelegate(this);
    wwDBComboDlgGOODSUNIT->setObjectName(QStringLiteral("wwDBComboDlgGOODSUNIT"));
    // One delegate serves all three columns, so the goods can be chosen from any of them, and the
    // closeEditor handler below runs for each.
    for (const char *goods : {"GOODSID", "GoodsCode", "GOODSNONO"})
        wwDBGrid1->setFieldDelegate(QLatin1String(goods), wwDBLookupCombo1);
    BillFormBuilder::showStoreNamesWhereNamed(wwDBLookupCombo2, m_bill.lineColumns);
    wwDBGrid1->setFieldDelegate(QStringLiteral("STOREID"), wwDBLookupCombo2);
    // The unit and price type columns share a delegate whose dialog signal opens no dialog here
    // but switches the price type of the line.
    wwDBGrid1->setFieldDelegate(QStringLiteral("UNIT"), wwDBComboDlgGOODSUNIT);
    wwDBGrid1->setFieldDelegate(QStringLiteral("PRICETYPENAME"), wwDBComboDlgGOODSUNIT);
    connect(wwDBComboDlgGOODSUNIT, &ComboDialogDelegate::customDialog, this,
            [this] { runGuarded([this] { wwDBComboDlgGOODSUNITCustomDlg(); }); });
    // Leaving the goods cell gives a line without store the item's own.
    connect(wwDBLookupCombo1, &QAbstractItemDelegate::closeEditor, this, [this] {
        // closeEditor can arrive when the line is no longer being edited, and then nothing may be
        // written to it; hence the state check before the store is filled in.
        runGuarded([this] {
            if (qryDetail->isEditing() && DmData)
                DmData->FillGoodsStore(qryDetail);
        });
    });
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) {
        if (Global)
            Global->Dialog.ShowError(message);
    });

    // --- footer panel ---
    m_footerPanel = new QWidget(this);
    m_footerPanel->setObjectName(QStringLiteral("Panel3"));
    auto *footer = new QHBoxLayout(m_footerPanel);
    fieldEdit(m_footerPanel, footer, QStringLiteral("备注："), "wwDBEdit2", dsMaster, QStringLiteral("MEMO"));
    fieldEdit(m_footerPanel, footer, QStringLiteral("制单："), "wwDBEdit3", dsMaster, QStringLiteral("MAKEMAN"), true);
    wwDBComboDlg3 = fieldEdit(m_footerPanel, footer, QStringLiteral("经手人："), "wwDBComboDlg3", dsMaster,
                              QStringLiteral("EMPNAME"), true);
    QAction *employ = BillFormBuilder::pickerButton(wwDBComboDlg3, [this] { runGuarded([this] { wwDBComboDlg3CustomDlg(); }); });
    // Registered so that the button works only while the bill is edited; editingChanged switches
    // it from then on.
    addMasterPicker(employ);
    fieldEdit(m_footerPanel, footer, QStringLiteral("记帐："), "wwDBEdit5", dsMaster, QStringLiteral("POSTMAN"), true);
    button(m_footerPanel, footer, "ButtonXian", QStringLiteral("显示/隐藏单据列表"), [this] { ButtonXianClick(); });
    root->addWidget(m_footerPanel);

    // --- bill list ---
    PanelBILLM = buildBillListPanel(this, m_bill.listColumns, DetailGrid);
    // Stretch 1 against the grid's 3 gives the bill list about a quarter of the spare height, and
    // the grid takes that over when ButtonXianClick hides the panel.
    root->addWidget(PanelBILLM, 1);
}

void TFormDoubleTableROOT::addBrowseTools()
{
    // The engine enables it by name, but these bills have no export.
    tool("ToolButtonDataTo", "ActionDataTo", QStringLiteral("导出"), {}, [] {});
    hideTool("ToolButtonDataTo");
    tool("ToolButtonSearch", "ActionSearch", QStringLiteral("查找"), {}, [this] { ToolButtonSearchClick(); })
        ->setToolTip(QStringLiteral("单据查找"));
    tool("ToolButton10", "ActionRefresh", QStringLiteral("刷新"), {}, [this] { ToolButton10Click(); });
}

QPushButton *TFormDoubleTableROOT::addLineButton(const char *name, const QString &caption,
                                                 std::function<void()> command)
{
    // The cast is unchecked, so LineButtons must keep a box layout such as the QHBoxLayout from
    // buildWindow. The button is also entered under its name in m_lineButtons.
    auto *layout = static_cast<QBoxLayout *>(LineButtons->layout());
    QPushButton *b = button(LineButtons, layout, name, caption, std::move(command));
    m_lineButtons.insert(QByteArray(name), b);
    return b;
}

void TFormDoubleTableROOT::openQueries()
{
    // The declaration's own query comes first, then everyPeriod, and otherwise the bills are
    // limited to those from the period YYYYMM on. A given masterSql therefore makes everyPeriod
    // ineffective and has to hold any period condition and order itself.
    const QString master = !m_bill.masterSql.isEmpty() ? m_bill.masterSql
                           : m_bill.everyPeriod ? QStringLiteral("SELECT * FROM %1 ORDER BY CODE").arg(m_bill.masterTable)
                           : QStringLiteral("SELECT * FROM %1 WHERE YYYYMM >= :YYYYMM ORDER BY CODE").arg(m_bill.masterTable);
    const QString detail = m_bill.detailSql.isEmpty()
        ? linesSql(m_bill.detailTable) : m_bill.detailSql;
    openBill({{qryMaster, master}, {qryDetail, detail}});
}

void TFormDoubleTableROOT::FormShow()
{
    // These two shared lists are opened when the first form that needs them is shown. A list
    // already open is left alone, so showing another form does not read it again.
    if (DmData)
        for (DataSet *list : {DmData->AQryChanDi, DmData->AQryCaiZhi})
            if (list && !list->isActive())
                DBOperation1->OpenDataSet(list);
    BillFrame::FormShow();
}

// --- row handlers ---

void TFormDoubleTableROOT::masterCalcFields(DataSet &master)
{
    setIfPresent(master, QStringLiteral("FLAGPOSTNAME"),
                 master.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                   : QStringLiteral("      "));
    if (DmData) {
        // Each row pairs an id column with the name field it fills and the TDmData method that
        // finds the name. An id the master table lacks is skipped, so bills without, say, a
        // department share this code. Another name needs a row here and a calculated field to
        // receive it.
        const struct
        {
            const char *id;
            const char *name;
            QString (TDmData::*lookup)(const QString &);
        } names[] = {{"VENDORID", "VENDORName", &TDmData::GetVendorName},
                     {"CLIENTID", "CLIENTNAME", &TDmData::GetClientName},
                     {"BUMENID", "BUMENNAME", &TDmData::GetBumenName},
                     {"EMPID", "EMPNAME", &TDmData::GetEmployName}};
        for (const auto &n : names)
            if (const Field *id = master.findField(QLatin1String(n.id)))
                setIfPresent(master, QLatin1String(n.name), (DmData->*n.lookup)(id->asString()));
    }
    // Runs last, so the declaration's calculation can use the names filled above or replace them.
    if (m_bill.masterCalc)
        m_bill.masterCalc(master);
}

void TFormDoubleTableROOT::detailCalcFields(DataSet &lines)
{
    // A price type other than 0 and 1 clears the name through an empty QVariant; a null or missing
    // one leaves the name field unwritten.
    const Field *priceType = lines.findField(QStringLiteral("PRICETYPE"));
    if (priceType && !priceType->isNull())
        setIfPresent(lines, QStringLiteral("PRICETYPENAME"),
                     priceType->asInteger() == 1   ? QVariant(QStringLiteral("重量"))
                     : priceType->asInteger() == 0 ? QVariant(QStringLiteral("数量"))
                                                   : QVariant());
    if (DmData) {
        fillGoodsFields(lines);
        setIfPresent(lines, QStringLiteral("STORENAME"),
                     DmData->GetStoreName(lines.fieldByName(QStringLiteral("STOREID"))->asString()));
    }
    // The theoretical weight: kilograms a piece × pieces, in tonnes, exact.
    if (Field *weight = lines.findField(QStringLiteral("LLZhongLiang")); weight && lines.findField(QLatin1String(Pieces.name)))
        SetFieldExact(weight, tonnesPerPiece(lines) * Pieces(lines));
    // Comes after the theoretical weight and the goods fields, so the declaration's calculation
    // can build on both.
    if (m_bill.lineCalc)
        m_bill.lineCalc(lines);
}

void TFormDoubleTableROOT::fillGoodsFields(DataSet &lines)
{
    DmData->FillGoodsFieldsById(&lines);
}

void TFormDoubleTableROOT::lineFieldChanged(Field &field)
{
    // Writing the pieces below changes UNITQTY, which is itself watched, so this method would be
    // entered again from within; the flag ends that inner call at once. Changes made while header
    // or lines are not being edited are ignored too.
    if (m_fillingPieces || !qryMaster->isEditing() || !qryDetail->isEditing())
        return;
    m_fillingPieces = true;
    try {
        // The name is compared in capitals because the columns are spelled in mixed case, as in
        // JianShu. Three bundles of 50 pieces and 7 loose ones give 3 × 50 + 7 = 157 pieces. A
        // change of UNITQTY itself skips this step and keeps the count typed.
        const QString name = field.fieldName().toUpper();
        if (name == QLatin1String("JIANSHU") || name == QLatin1String("LINGTOU"))
            SetFieldExact(fieldOf(*qryDetail, Pieces),
                          Bundles(*qryDetail) * PiecesPerBundle(*qryDetail) + LoosePieces(*qryDetail));
        if (qryDetail->findField(QStringLiteral("FuZhuQTY")))
            TDmData::FillFuZhuQty(qryDetail);
        // The line goes into the bill at once and is edited on, so that
        // the totals follow the quantity typed.
        if (!fillingNewLine()) {
            // Posting leads to linePosted and so to new footers; edit then reopens the same line
            // for further typing. A line still being filled with its first values is left out,
            // since it would be posted half complete.
            qryDetail->post();
            qryDetail->edit();
        }
    } catch (...) {
        // Without this reset, one failed post would leave the flag set and every later quantity
        // change in this form would be ignored.
        m_fillingPieces = false;
        throw;
    }
    m_fillingPieces = false;
}

void TFormDoubleTableROOT::editingChanged(bool editing)
{
    DBOperation1->SetComboDlgState();
    for (QAction *pick : m_masterPickers)
        pick->setEnabled(editing);
}

void TFormDoubleTableROOT::addMasterPicker(QAction *pick)
{
    m_masterPickers << pick;
    // The button starts in the state the bill is in now, because editingChanged reports only later
    // changes.
    pick->setEnabled(qryMaster->isEditing());
}

// --- footers ---

void TFormDoubleTableROOT::UpdateFooters()
{
    if (!wwDBGrid1)
        return;
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("GOODSNAME"), TotalCaption);
    const struct
    {
        const char *field;
        int decimals;
    } sums[] = {{"AMT", 2}, {"UNITQTY", 2}, {"TAXJIN", 2}, {"TAXAMT", 2}, {"QUANTITY", 3}};
    // A column the open lines do not have gets no footer, which lets bills without tax fields
    // share the table. While the lines are closed the check is passed over and all footers are
    // set. QUANTITY has three decimals because it is in tonnes, the others two.
    for (const auto &s : sums)
        if (qryDetail->findField(QLatin1String(s.field)) || !qryDetail->isActive())
            wwDBGrid1->setFooter(QLatin1String(s.field),
                                 Money::footerText(SumFieldAsTyped(qryDetail, QLatin1String(s.field)), s.decimals));
    // This sum is rounded before it is formatted, because it adds exact products that may carry
    // more decimals than the three shown: 7 pieces of 12.345 kilograms are 0.086415 tonnes.
    if (qryDetail->findField(QStringLiteral("LLZhongLiang")) || !qryDetail->isActive())
        wwDBGrid1->setFooter(QStringLiteral("LLZhongLiang"),
                             Money::footerText(Money::roundLedger(SumFieldAsTyped(qryDetail, QStringLiteral("LLZhongLiang"))), 3));
}

QString TFormDoubleTableROOT::footerText(const char *field) const
{
    // Returns the text the grid shows, not a fresh sum, so UpdateFooters has to run first wherever
    // the value must be current, as SetPrintVariables does.
    return wwDBGrid1->footer(QLatin1String(field));
}

// --- commands ---

void TFormDoubleTableROOT::commitTyping()
{
    // What is still being typed belongs to the bill.
    wwDBGrid1->commitEditor();
    wwDBEdit1->setFocus();
}

void TFormDoubleTableROOT::checkPosting()
{
    // Posting goes on when this returns; a refusal by the user leaves checkStock as a SilentAbort.
    checkStock();
}

QString TFormDoubleTableROOT::shortStockName(DataSet &lines)
{
    return currentValue<QString>(&lines, "GOODSNAME");
}

// Lines that would take more out of a store than it holds ask before the
// posting; a stock that cannot be read counts as none.
void TFormDoubleTableROOT::checkStock()
{
    if (!DmData)
        return;
    // The parameter selects the measure: 1 compares pieces, 0 compares weight, and any other
    // value, also an empty one, turns the question off.
    const QString option = GetStockCheckByQty().trimmed();
    const bool byPieces = option == QLatin1String("1");
    if (!byPieces && option != QLatin1String("0"))
        return;
    // The kind is taken from the bill's own BILLTYPE, not from the declaration. Bills with an
    // inOutFlag of 1 and kinds without a stock question are passed over; a bill type without a
    // kind is still checked.
    const BillKind *kind = BillKinds::byCode(currentValue<int>(qryMaster, "BILLTYPE"));
    if (m_bill.inOutFlag == 1 || (kind && !kind->stockQuestion))
        return;
    const bool storeInHeader = kind && kind->storeInHeader;
    const QString period = SystemInfo.CurYYYYMM;
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        // Kinds that keep the store in the header have it in CLIENTID, and it then applies to all
        // lines; otherwise each line names its own.
        const QString store = storeInHeader ? currentValue<QString>(qryMaster, "CLIENTID") : currentValue<QString>(qryDetail, "STOREID");
        // This stands until a stock is really read. A failed call or an empty answer leaves it,
        // and since it lies below any normal quantity, even a line of 0 then asks.
        Decimal stock = -99999999;
        try {
            const auto &call = byPieces ? StockCall::PeriodPieces : StockCall::PeriodWeight;
            const StockCall::PeriodStockOut answer =
                call.call(*DBOperation1->AConnection, {store, currentValue<QString>(qryDetail, "GOODSID"), period});
            if (answer.stock)
                stock = *answer.stock;
        } catch (const std::exception &) {
        }
        const Decimal wanted = currentValue<Decimal>(qryDetail, byPieces ? "UNITQTY" : "QUANTITY");
        // Taking out exactly what is held passes: 5 wanted of 5 asks nothing, 5.001 does. Yes
        // moves on to the next line, so every short line asks for itself; No stops the posting
        // without a further message.
        if (wanted > stock
            && !Global->Dialog.AskYesNo(QStringLiteral("货品:") + shortStockName(*qryDetail)
                                            + QStringLiteral("不够出库的！是否继续记帐?"),
                                        ApplicationTitle()))
            throw SilentAbort();
    }
}

void TFormDoubleTableROOT::ToolButton10Click()
{
    DBOperation1->ReopenBillDouble();
}

void TFormDoubleTableROOT::ToolButtonSearchClick()
{
    // When FindBill returns false the bills on show are kept.
    if (!DBOperation1->FindBill())
        return;
    DBOperation1->OpenFoundBills();
}

void TFormDoubleTableROOT::SetPrintVariables(Report &report, bool preview)
{
    // The line totals are read back from the footers as text, so these are renewed first. The hook
    // for a bill's own variables runs after the common totals and before the amounts in words.
    UpdateFooters();
    setLineTotalVariables(report, preview, [this](const char *field) { return footerText(field); });
    addPrintVariables(report, preview);
    setAmountsInWords(report);
}

void TFormDoubleTableROOT::addPrintVariables(Report &, bool) {}

void TFormDoubleTableROOT::ButtonFINDClick()
{
    // The focus goes back to the grid whether or not something was picked, and before the warning,
    // so that typing continues in the lines once the message is closed.
    const bool picked = SelectStoreGoods(qryDetail);
    wwDBGrid1->view()->setFocus();
    if (picked)
        warnStoreWithoutStock();
}

// The picker puts the line into a store the item is on hand in; when none
// holds it, into the item's own store. A bill that takes stock out or
// counts it tells the user, who would expect the store the stock is in.
void TFormDoubleTableROOT::warnStoreWithoutStock()
{
    const BillKind *kind = BillKinds::byCode(m_bill.billType);
    // The question makes sense only where the line's own store is used: inOutFlag must be -1 and
    // the store must not be in the header. A current line is needed as well, since its fields are
    // read next.
    if (!DmData || m_bill.inOutFlag != -1 || (kind && kind->storeInHeader) || !qryDetail->isActive()
        || qryDetail->recNo() < 0)
        return;
    const QString goods = currentValue<QString>(qryDetail, "GOODSID");
    const QString store = currentValue<QString>(qryDetail, "STOREID");
    // Without goods or store there is nothing to compare, and a store that holds the item needs no
    // message. The warning only informs; the line keeps the store it has.
    if (goods.isEmpty() || store.isEmpty() || DmData->HoldsStock(goods, store))
        return;
    Global->Dialog.ShowWarning(QStringLiteral("货品:") + currentValue<QString>(qryDetail, "GOODSNAME") + QStringLiteral("在仓库“")
                               + DmData->GetStoreName(store) + QStringLiteral("”没有库存，请核对仓库！"));
}

void TFormDoubleTableROOT::ButtonPRICEClick()
{
    ShowGoodsPriceInfo(qryDetail);
}

bool TFormDoubleTableROOT::prepareConversion(const QString &factorField, const QString &warning)
{
    // Returns true only with a current line that is open for editing, so the conversions may write
    // right after it. A missing factor is reported before the editing state is looked at, and so
    // also while the bill is only browsed.
    if (!qryDetail->isActive() || qryDetail->recNo() < 0)
        return false;
    // This check keeps ButtonLLJLClick from dividing by zero, as the weight of a piece comes from
    // the same factor.
    if (qryDetail->fieldByName(factorField)->asDecimal().isZero())
        AbortWithWarning(warning);
    // The line is opened only inside a bill being edited. While browsing it stays closed, the
    // method returns false and the conversion does nothing.
    if (qryMaster->isEditing() && !qryDetail->isEditing())
        qryDetail->edit();
    return qryDetail->isEditing();
}

// Weight from pieces: 40 pieces of 12.5 kilograms are 40 × 0.0125 = 0.5 tonnes, written to
// QUANTITY. The pieces stay as they are.
void TFormDoubleTableROOT::ButtonLLJZClick()
{
    if (!prepareConversion(QLatin1String(KilogramsPerPiece), QStringLiteral("钢材:【") + currentValue<QString>(qryDetail, "GOODSNAME")
                                                         + QStringLiteral("】没有定义理算系数，不可以进行从数量→重量的换算")))
        return;
    // Kilograms a piece × pieces, in tonnes, exact.
    SetFieldExact(fieldOf(*qryDetail, Tonnes), tonnesPerPiece(*qryDetail) * Pieces(*qryDetail));
}

void TFormDoubleTableROOT::ButtonLLJLClick()
{
    if (!prepareConversion(QLatin1String(KilogramsPerPiece), QStringLiteral("钢材:【") + currentValue<QString>(qryDetail, "GOODSNAME")
                                                         + QStringLiteral("】没有定义理算系数，不可以进行从重量→数量的换算")))
        return;
    // The reverse of ButtonLLJZClick: 0.5 tonnes at 0.0125 a piece give 40 pieces. The quotient is
    // not brought to a whole number here, so 0.51 tonnes give 40.8. UNITQTY is a watched field, so
    // lineFieldChanged also applies to this write.
    SetFieldExact(fieldOf(*qryDetail, Pieces), WideDecimal(Tonnes(*qryDetail)) / tonnesPerPiece(*qryDetail));
}

void TFormDoubleTableROOT::ButtonXianClick()
{
    // isHidden looks at the panel's own setting, not at whether the window is on screen, so the
    // toggle is right in either case.
    PanelBILLM->setVisible(PanelBILLM->isHidden());
}

void TFormDoubleTableROOT::wwDBComboDlg3CustomDlg()
{
    // The pickers write into the bill: while browsing there is none to write.
    if (!qryMaster->isEditing())
        return;
    // Only the id is written; the name shown in the footer panel is calculated from it in
    // masterCalcFields.
    SelectEmploy(qryMaster, QStringLiteral("EMPID"));
}

void TFormDoubleTableROOT::wwDBComboDlgGOODSUNITCustomDlg()
{
    // The header must be in editing and a line must be current; the line itself need not be open,
    // as it is put into editing below.
    if (!qryMaster->isEditing() || qryDetail->recNo() < 0)
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    // A price type of 1 becomes 0, and anything else, such as 0, becomes 1. The name shown in the
    // cell follows through detailCalcFields.
    const bool byWeight = qryDetail->fieldByName(QStringLiteral("PRICETYPE"))->asInteger() == 1;
    qryDetail->setFieldValue(QStringLiteral("PRICETYPE"), byWeight ? 0 : 1);
}

// --- the template of most stock bills ---

TFormDoubleTable::TFormDoubleTable(const BillDeclaration &bill, QWidget *parent)
    : TFormDoubleTableROOT(bill, parent)
{
    // The root's constructor leaves this call to the derived class, because virtual calls made
    // during it would not reach overrides. A class derived straight from the root must make the
    // call in its own constructor.
    FormCreate();
}
