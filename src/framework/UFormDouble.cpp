/*
 * Builds and runs the form for bills whose lines are amounts of money rather than goods. The
 * declaration is completed from the bill's kind, FormCreate then opens the lookup lists, adds the
 * calculated name fields, builds the widgets and opens the bill queries last, so that the first
 * rows find handlers and grid in place. The table's column names are reused: the header's VENDORID
 * holds a bank account, a line's STOREID a type code and its QUANTITY an amount. Reading, editing
 * and posting go through the frame and DBOperation1; this class supplies the row defaults, names,
 * totals and print variables.
 */
#include "UFormDouble.h"

#include "BillFormBuilder.h"
#include "DBOperation.h"
#include "UFormSingleTable.h"

#include "core/Pickers.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using namespace BillFormBuilder;

namespace {

// The type tree and the captions follow the way the money goes.
MoneyLinesDeclaration completed(MoneyLinesDeclaration d)
{
    // The bill part is filled first, then the captions. Only a kind with a cashDirection above
    // zero gets the receiving texts; an unknown bill type, a zero or a negative direction all get
    // the paying ones. A text the declaration already gives is kept.
    d.bill = completedFromKind(d.bill);
    const BillKind *kind = BillKinds::byCode(d.bill.billType);
    const bool received = kind && kind->cashDirection > 0;
    if (d.typeTable.isEmpty())
        d.typeTable = received ? QStringLiteral("INTYPE") : QStringLiteral("OUTTYPE");
    if (d.typeCaption.isEmpty())
        d.typeCaption = received ? QStringLiteral("收入类别") : QStringLiteral("费用类别");
    if (d.methodCaption.isEmpty())
        d.methodCaption = received ? QStringLiteral("收款方式：") : QStringLiteral("付款方式：");
    if (d.accountCaption.isEmpty())
        d.accountCaption = received ? QStringLiteral("收款去向：") : QStringLiteral("付款来源：");
    return d;
}

// The type cell shows the type's name; the editor offers the leaves.
class TypeDelegate : public LookupComboDelegate
{
public:
    using LookupComboDelegate::LookupComboDelegate;

    // The cell stores the type's code, so the name is searched row by row in the list on each
    // paint. Both sides are trimmed, which lets codes padded with blanks match.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString key = value.toString().trimmed();
        if (DataSet *types = list(); types && types->isActive() && !key.isEmpty())
            for (int row = 0; row < types->recordCount(); ++row)
                if (types->rowValue(row, types->fieldByName(QStringLiteral("LCODE"))->index()).toString().trimmed() == key)
                    return types->rowValue(row, types->fieldByName(QStringLiteral("NAME"))->index()).toString();
        // Reached when the list is not open, the cell is empty or no row matches. The last can
        // happen to an old line: the list holds only leaves, so a type that has since been given
        // children is no longer found in it.
        return LookupComboDelegate::displayText(value, locale);
    }
};

} // namespace

// The base class is constructed before m_bill exists, so the table names have to come from
// completed copies of the argument and cannot be read from the member.
TFormDoubleROOT::TFormDoubleROOT(const MoneyLinesDeclaration &bill, QWidget *parent)
    : BillFrame(completed(bill).bill.masterTable, completed(bill).bill.detailTable, parent),
      LookGoodsADQry(new DataSet(this)),
      LookStoreADQry(new DataSet(this)),
      LookLEIBIEADQry(new DataSet(this)),
      m_bill(completed(bill))
{
    setObjectName(m_bill.bill.formName);
    setWindowTitle(m_bill.bill.title);
}

TFormDoubleROOT::~TFormDoubleROOT() = default;

void TFormDoubleROOT::FormCreate()
{
    bindFrame();
    // Each list is read again when the form opens, so new entries show.
    const QList<std::pair<DataSet *, QString>> lists{
        {LookGoodsADQry, QStringLiteral("select *  from PAYTYPE order by code")},
        {LookStoreADQry, QStringLiteral("select *  from bank order by Code")},
        {LookLEIBIEADQry, QStringLiteral("select  *  from %1 WHERE LCODE NOT IN (SELECT PREVNO FROM %1 WHERE PREVNO IS NOT "
                                         "NULL) order by LCODE")
                              .arg(m_bill.typeTable)},
    };
    // The condition PREVNO IS NOT NULL in the type query is essential: in SQL a single null among
    // the values makes NOT IN true for no row, and the list of leaves would come out empty. With
    // types 1, 11 and 12, where 11 and 12 name 1 as PREVNO, the list offers 11 and 12.
    for (const auto &[list, sql] : lists) {
        list->setConnection(DBOperation1->AConnection);
        list->setSql(sql);
        DBOperation1->OpenDataSet(list);
    }
    buildDataSets();
    buildWindow();
    TDBOperation &e = *DBOperation1;
    e.StrFlagDH = m_bill.bill.prefix;
    e.INOUTFLAG = m_bill.bill.inOutFlag;
    e.GetMaxKeyVSql.clear();
    openQueries();
}

void TFormDoubleROOT::buildDataSets()
{
    for (const char *name : {"FLAGPOSTNAME", "VENDORName", "CLIENTNAME", "ClientCONTATOR", "ClientPHONE", "PAYTYPENAME",
                             "BUMENNAME", "EMPNAME"})
        qryMaster->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    // The line's STOREID is a type code in this form, so STORENAME receives the type's name in
    // lineCalcFields, not that of a store.
    qryDetail->addCalculatedField(QStringLiteral("STORENAME"), FieldType::String, 50);
    qryMaster->onCalcFields = [this](DataSet &ds) { masterCalcFields(ds); };
    qryDetail->onCalcFields = [this](DataSet &ds) { lineCalcFields(ds); };
}

void TFormDoubleROOT::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    std::tie(wwDBDateTimePicker1, wwDBEdit1) = buildPlainBillTop(root, m_bill.bill.title);
    addHeaderEditor(wwDBDateTimePicker1);
    addHeaderEditor(wwDBEdit1);

    auto *fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("Panel7"));
    auto *row = new QHBoxLayout(fields);
    // field is the column of the bill that is written, key the column of the list it is matched
    // with, and the two may differ. The lambda captures by reference and is used only inside this
    // method; it must not be stored for later.
    const auto combo = [&](const QString &caption, const char *name, DataSet *list, const QString &field,
                           const QString &key, const QString &display) {
        row->addWidget(new QLabel(caption, fields));
        auto *c = new DBLookupCombo(fields);
        c->setObjectName(QLatin1String(name));
        c->setLookup(list, key, display);
        c->setDataSource(dsMaster, field);
        c->setMinimumWidth(120);
        row->addWidget(c);
        addHeaderEditor(c);
        return c;
    };
    wwDBLookupCombo4 = combo(m_bill.methodCaption, "wwDBLookupCombo4", LookGoodsADQry, QStringLiteral("PAYTYPEID"),
                             QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
    // The chosen account's BANKID goes into the bill's VENDORID; masterCalcFields reads it back as
    // a bank when it looks up the name.
    wwDBLookupCombo5 = combo(m_bill.accountCaption, "wwDBLookupCombo5", LookStoreADQry, QStringLiteral("VENDORID"),
                             QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
    wwDBLookupCombo5->setToolTip(QStringLiteral("现金银行资料"));
    wwDBEditTicket = fieldEdit(fields, row, QStringLiteral("票   号："), "wwDBEdit4", dsMaster, QStringLiteral("OLDBILLCODE"));
    addHeaderEditor(wwDBEditTicket);
    wwDBLookupComboClient = combo(QStringLiteral("客   户："), "wwDBLookupCombo3",
                                  DmData ? DmData->LOOK_VIEWCLIENT : nullptr, QStringLiteral("CLIENTID"),
                                  QStringLiteral("CLIENTID"), QStringLiteral("NAME"));
    auto *clientPick = button(fields, row, "ButtonClient", QStringLiteral(":::"), [this] { ClientCustomDlg(); });
    clientPick->setMaximumWidth(30);
    addHeaderEditor(clientPick);
    row->addStretch();
    root->addWidget(fields);
    followClientFlag();

    auto *lineButtons = new QWidget(this);
    auto *lines = new QHBoxLayout(lineButtons);
    lines->setContentsMargins(0, 0, 0, 0);
    button(lineButtons, lines, "ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    button(lineButtons, lines, "ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    lines->addStretch();
    root->addWidget(lineButtons);

    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataSet(qryDetail);
    wwDBGrid1->setColumnList({QStringLiteral("STOREID\t20\t%1\tF").arg(m_bill.typeCaption),
                              QStringLiteral("MEMO\t40\t摘要\tF"), QStringLiteral("QUANTITY\t16\t金额\tF")});
    // With no triggers Qt opens no cell editor by itself on a click or key, so editing starts only
    // where code asks for it.
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBLookupComboType = new TypeDelegate(LookLEIBIEADQry, QStringLiteral("LCODE"),
                                           {QStringLiteral("LCODE"), QStringLiteral("NAME")}, this);
    wwDBLookupComboType->setObjectName(QStringLiteral("wwDBLookupCombo1"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("STOREID"), wwDBLookupComboType);
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) {
        if (Global)
            Global->Dialog.ShowError(message);
    });
    // The lines keep a few rows beside the bill list and take most of the height.
    wwDBGrid1->setMinimumRows(3);
    root->addWidget(wwDBGrid1, 3);

    auto *footerPanel = new QWidget(this);
    footerPanel->setObjectName(QStringLiteral("Panel5"));
    auto *footer = new QHBoxLayout(footerPanel);
    addHeaderEditor(fieldEdit(footerPanel, footer, QStringLiteral("备注："), "wwDBEdit2", dsMaster, QStringLiteral("MEMO")));
    addHeaderEditor(fieldEdit(footerPanel, footer, QStringLiteral("制单："), "wwDBEdit3", dsMaster, QStringLiteral("MAKEMAN")));
    wwDBComboDlg3 = fieldEdit(footerPanel, footer, QStringLiteral("经手人："), "wwDBComboDlg3", dsMaster,
                              QStringLiteral("EMPNAME"), true);
    // EMPNAME is a calculated field and cannot hold a choice. The picker writes EMPID instead, and
    // masterCalcFields derives the name from it.
    BillFormBuilder::pickerButton(wwDBComboDlg3, [this] { runGuarded([this] { wwDBComboDlg3CustomDlg(); }); });
    fieldEdit(footerPanel, footer, QStringLiteral("记帐："), "wwDBEdit5", dsMaster, QStringLiteral("POSTMAN"), true);
    button(footerPanel, footer, "ButtonXian", QStringLiteral("显示/隐藏单据列表"), [this] { ButtonXianClick(); });
    root->addWidget(footerPanel);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *list = new QVBoxLayout(Panel3);
    list->setContentsMargins(0, 0, 0, 0);
    DetailGrid = buildBillList(Panel3, m_bill.bill.listColumns);
    list->addWidget(DetailGrid);
    // Stretch 1 here against 3 for the lines shares the spare height one to three: of 400 spare
    // pixels the list gets about 100, as far as size limits allow. Hiding Panel3 gives its share
    // back to the lines.
    root->addWidget(Panel3, 1);
}

void TFormDoubleROOT::addBrowseTools()
{
    tool("ToolButtonDataTo", "ActionDataTo", QStringLiteral("导出"), {}, [] {});
    tool("ToolButtonPrintStyle", "ActionPrintStyle", QStringLiteral("打印格式"), {}, [this] { ToolButtonPrintStyleClick(); });
    tool("ToolButtonSearch", "ActionSearch", QStringLiteral("查找"), {}, [this] { ToolButton32Click(); });
    tool("ToolButton5", "ActionRefresh", QStringLiteral("刷新"), {}, [this] { ToolButton5Click(); });
}

void TFormDoubleROOT::openQueries()
{
    // The master comes before the lines because the lines belong to its current bill. The period
    // is a lower bound: with YYYYMM at 202403 the bills of that month and of later ones are read.
    openBill({{qryMaster, QStringLiteral("SELECT * FROM %1 WHERE YYYYMM >= :YYYYMM ORDER BY CODE").arg(m_bill.bill.masterTable)},
              {qryDetail, linesSql(m_bill.bill.detailTable)}});
}

// --- rows ---

void TFormDoubleROOT::newBill(DataSet &ds)
{
    fillNewBillHeader(ds, m_bill.bill.masterTable, m_bill.bill.prefix);
}

void TFormDoubleROOT::newLine(DataSet &ds)
{
    // Each line gets a key of its own from the detail table's counter, while BILLID is copied from
    // the header and ties the line to it. The header therefore needs its BILLID before a line is
    // added.
    setIfPresent(ds, QStringLiteral("ITEMNO"), DmData->GetKeyValue(m_bill.bill.detailTable));
    setIfPresent(ds, QStringLiteral("BILLID"), qryMaster->fieldValue(QStringLiteral("BILLID")));
}

void TFormDoubleROOT::masterCalcFields(DataSet &master)
{
    // The posting mark needs only the bill itself, so it is set before the check for DmData;
    // without DmData the names below stay unfilled.
    setIfPresent(master, QStringLiteral("FLAGPOSTNAME"),
                 master.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                   : QStringLiteral("      "));
    if (!DmData)
        return;
    setIfPresent(master, QStringLiteral("VENDORName"), DmData->GetBankName(fieldText(master, "VENDORID")));
    setIfPresent(master, QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(fieldText(master, "PAYTYPEID")));
    setIfPresent(master, QStringLiteral("BUMENNAME"), DmData->GetBumenName(fieldText(master, "BUMENID")));
    setIfPresent(master, QStringLiteral("EMPNAME"), DmData->GetEmployName(fieldText(master, "EMPID")));
    DmData->FillClientFields(&master);
}

void TFormDoubleROOT::lineCalcFields(DataSet &lines)
{
    if (!DmData)
        return;
    const QString type = fieldText(lines, "STOREID");
    // Only INTYPE, in any case of letters, is looked up among the income types. Every other table
    // name counts as an expense tree, so a declaration with a third tree would need a branch of
    // its own here.
    setIfPresent(lines, QStringLiteral("STORENAME"), m_bill.typeTable.compare(QLatin1String("INTYPE"), Qt::CaseInsensitive) == 0
                                                         ? DmData->GetInTypeName(type)
                                                         : DmData->GetOutTypeName(type));
}

// --- footers and states ---

void TFormDoubleROOT::UpdateFooters()
{
    if (!wwDBGrid1)
        return;
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("MEMO"), TotalCaption);
    // The total is rounded once, after adding, and not line by line: 10.004 and 10.004 give 20.008
    // and show as 20.01, where rounded lines would give 20.00.
    wwDBGrid1->setFooter(QStringLiteral("QUANTITY"),
                         Money::footerText(Money::roundCents(SumFieldAsTyped(qryDetail, QStringLiteral("QUANTITY"))), 2));
}

void TFormDoubleROOT::linesOpened()
{
    // During editing the total is left to lineFieldChanged and linePosted, which recompute it as
    // amounts change.
    if (!qryMaster->isEditing())
        UpdateFooters();
}

QStringList TFormDoubleROOT::watchedLineFields() const
{
    return {QStringLiteral("QUANTITY")};
}

void TFormDoubleROOT::lineFieldChanged(Field &)
{
    // The field can be ignored because QUANTITY is the only one watched.
    UpdateFooters();
}

void TFormDoubleROOT::linePosted()
{
    UpdateFooters();
}

void TFormDoubleROOT::editingChanged(bool)
{
    DBOperation1->SetComboDlgState();
}

// --- commands ---

void TFormDoubleROOT::commitTyping()
{
    // A cell editor still open holds its text outside the data set; committing it puts that text
    // into the line.
    wwDBGrid1->commitEditor();
}

void TFormDoubleROOT::saveBill()
{
    DBOperation1->SaveBillDoubleByStore();
}

void TFormDoubleROOT::ToolButton5Click()
{
    DBOperation1->ReopenBillDouble();
}

void TFormDoubleROOT::ToolButton32Click()
{
    // When FindBill returns false the bills on show stay as they are.
    if (DBOperation1->FindBill())
        DBOperation1->OpenFoundBills();
}

void TFormDoubleROOT::ButtonXianClick()
{
    // isHidden tells whether the panel itself was hidden, whereas isVisible is also false while
    // the window is not shown. The toggle therefore works in both situations.
    Panel3->setVisible(Panel3->isHidden());
}

void TFormDoubleROOT::wwDBComboDlg3CustomDlg()
{
    SelectEmploy(qryMaster, QStringLiteral("EMPID"));
}

void TFormDoubleROOT::ClientCustomDlg()
{
    pickClient();
}

void TFormDoubleROOT::printVariables(Report &report, bool)
{
    // The printed total is taken from the footer's text, so the footer has to be brought up to
    // date first. The amount in words is made from the number, with the same rounding, and so
    // agrees with the figure.
    UpdateFooters();
    report.setVariable(QStringLiteral("金额合计"), wwDBGrid1->footer(QStringLiteral("QUANTITY")));
    report.setVariable(QStringLiteral("金额大写"),
                       MoneyToChinese(Money::roundCents(SumFieldAsTyped(qryDetail, QStringLiteral("QUANTITY")))));
}

// --- the template ---

TFormDouble::TFormDouble(const MoneyLinesDeclaration &bill, QWidget *parent)
    : TFormDoubleROOT(bill, parent)
{
    // Run here because the root's constructor does not do it: during that constructor virtual
    // calls would stop at the root's own versions. Another class derived directly from the root
    // has to call FormCreate itself.
    FormCreate();
}
