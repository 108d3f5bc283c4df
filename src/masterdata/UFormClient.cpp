/*
 * Edits trading partners in one window, with an area tree beside the partner list and pages of
 * fields for the current record. TFormPartner holds the behaviour and takes table, captions and
 * rules from a PartnerSpec; TFormClient fills that in for customers. The constructor makes the
 * datasets, builds pages and list, and then attaches the data sources. From there
 * dsSingleStateChange decides which editors are open, a double-click on an area narrows the list,
 * and ActionPostExecute checks a record before the base class saves it and the lookups are
 * reopened.
 */
#include "UFormClient.h"

#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/CodePattern.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Cuts padding, so a field that holds nothing but blanks counts as empty in the checks before a
// post.
QString trimmed(const DataSet *ds, const QString &field)
{
    return ds->fieldByName(field)->asString().trimmed();
}

// The cast is unchecked: the editor must sit directly on a page whose layout is a QFormLayout. An
// editor without a label is left as it is.
void relabel(QWidget *editor, const QString &text)
{
    auto *form = static_cast<QFormLayout *>(editor->parentWidget()->layout());
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(editor)))
        label->setText(text);
}

} // namespace

// The order matters: the combos built by buildPages need the area, grade and department datasets,
// and the data sources are attached when the editors that their signals update exist.
TFormPartner::TFormPartner(const PartnerSpec &spec, QWidget *parent)
    : TFormClientGongGoods(parent), m_partner(spec)
{
    setObjectName(spec.formName);
    SetFormCaption(this, spec.caption);
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    AQryPartner = new DataSet(connection, QStringLiteral("select * from %1  ORDER BY CODE").arg(spec.table), this);
    AQryPartner->setWriteMode(WriteMode::Immediate);
    AQryPartner->setUpdateTable(spec.table, {spec.keyField});
    // These two fields are not columns of the table. CalcFields fills them from EMPID and AREAID
    // for display.
    AQryPartner->addCalculatedField(QStringLiteral("EMPNAME"), FieldType::String, 20);
    AQryPartner->addCalculatedField(QStringLiteral("AREAName"), FieldType::String, 8);
    AQryPartner->afterInsert = [this](DataSet &ds) { AfterInsert(ds); };
    AQryPartner->onCalcFields = [this](DataSet &ds) { CalcFields(ds); };
    AQryArea = new DataSet(connection, QStringLiteral("select * from Area"), this);
    ADOQueryLEV = new DataSet(connection, QStringLiteral("select * from LEV"), this);
    ADOQueryBUMEN = new DataSet(connection, QStringLiteral("select * from bumen"), this);
    // Guarded, so the window still comes up when the grades or departments cannot be read.
    runGuarded([this] {
        ADOQueryLEV->open();
        ADOQueryBUMEN->open();
    });

    for (QToolButton *b : {ToolButton2, ToolButton3, ToolButton4})
        b->hide();
    buildPages();
    buildList();
    dsSingle->setDataSet(AQryPartner);
    DSTREE->setDataSet(AQryArea);
    setListSpec({spec.table, spec.caption, spec.formName, spec.reportDataName, spec.filter, {}});
}

void TFormPartner::buildPages()
{
    const PartnerSpec &spec = m_partner;
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("基本联系信息"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("其他联系信息"));
    TabSheet4 = new QWidget(PageControl1);
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    new QFormLayout(TabSheet4);
    // The opening page takes the place of TabSheet5 and moves it one to the right, for example
    // from 2 to 3, so the index is asked for again on the next line.
    PageControl1->insertTab(PageControl1->indexOf(TabSheet5), TabSheet4, spec.openingPage);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet5), QStringLiteral("区域资料"));

    wwDBEdit1->setDataField(QStringLiteral("CODE"));
    wwDBEdit8->setDataField(QStringLiteral("NAME"));
    relabel(wwDBEdit1, spec.codeLabel);
    relabel(wwDBEdit8, spec.nameLabel);
    auto combo = [this](const QString &label, const QString &field, DataSet *list, const char *key,
                        const char *display) {
        auto *c = new DBLookupCombo(TabSheet1);
        c->setDataSource(dsSingle, field);
        c->setLookup(list, QString::fromLatin1(key), QString::fromLatin1(display));
        addField(TabSheet1, label, c);
        return c;
    };
    areaCombo = combo(QStringLiteral("所属区域"), QStringLiteral("AREAID"), AQryArea, "LCODE", "NAME");
    // The area rows are not opened in this constructor, so the combo reloads its list each time
    // they are read.
    connect(AQryArea, &DataSet::rowsReset, areaCombo, &DBLookupCombo::reload);
    // Null for partners without grade and credit; code that uses gradeCombo has to test it.
    gradeCombo = spec.hasGradeAndCredit
                     ? combo(QStringLiteral("客户等级"), QStringLiteral("LEV"), ADOQueryLEV, "LEV", "LEVNAME")
                     : nullptr;
    bumenCombo = combo(QStringLiteral("跟踪部门"), QStringLiteral("bumenid"), ADOQueryBUMEN, "BUMENID", "BUMENNAME");

    auto *employ = new QWidget(TabSheet1);
    auto *employLayout = new QHBoxLayout(employ);
    employLayout->setContentsMargins(0, 0, 0, 0);
    // The name is calculated: it is shown, never typed.
    wwDBComboDlg3 = new QLineEdit(employ);
    wwDBComboDlg3->setObjectName(QStringLiteral("wwDBComboDlg3"));
    wwDBComboDlg3->setReadOnly(true);
    connect(dsSingle, &DataSource::dataChanged, this, [this] { showEmployName(); });
    connect(dsSingle, &DataSource::rowsReset, this, [this] { showEmployName(); });
    // The name is read-only, so the filter turns a click on it into a call of the picker, as the
    // button does.
    wwDBComboDlg3->installEventFilter(this);
    employButton = new QToolButton(employ);
    employButton->setText(QStringLiteral("…"));
    connect(employButton, &QToolButton::clicked, this, [this] { runGuarded([this] { wwDBComboDlg3Click(); }); });
    employLayout->addWidget(wwDBComboDlg3, 1);
    employLayout->addWidget(employButton);
    addField(TabSheet1, QStringLiteral("业务员"), employ);

    // The controls that dsSingleStateChange opens and closes with the edit state. The container of
    // the name and its button is listed once, as disabling a parent widget disables its children.
    m_editControls = {areaCombo, bumenCombo, employ, wwDBEdit1, wwDBEdit8};
    if (gradeCombo)
        m_editControls << gradeCombo;
    // The last argument tells whether the editor joins m_editControls. With false,
    // dsSingleStateChange here does not touch it.
    auto edit = [this](QWidget *page, const char *label, const char *field, bool managed) {
        DBEdit *e = addEdit(page, QString::fromUtf8(label), QString::fromLatin1(field));
        if (managed)
            m_editControls << e;
        return e;
    };
    edit(TabSheet1, "联系人", "CONTATOR", true);
    edit(TabSheet1, "手机号码", "MOBILEPHONE", true);
    edit(TabSheet1, "联系电话", "PHONE", true);
    edit(TabSheet1, "法人代表", "legalrep", false);
    edit(TabSheet1, "备用电话", "tel2", false);
    edit(TabSheet1, "传真", "FAX", true);
    edit(TabSheet1, "邮政编码", "ZIP", true);
    edit(TabSheet1, "地址", "ADDRESS", true);
    DBCheckBox1 = new DBCheckBox(spec.flagCaption, TabSheet1);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    // Ticked is stored as 1 and cleared as 0; flagLocked tests for that 1.
    DBCheckBox1->bind(dsSingle, QStringLiteral("HeSuanFlag"), 1, 0);
    addField(TabSheet1, QString(), DBCheckBox1);
    m_editControls << DBCheckBox1;
    edit(TabSheet2, "E-mail", "EMAIL", true);
    edit(TabSheet2, "网址", "URL", true);
    edit(TabSheet2, "开户银行", "BANK", true);
    edit(TabSheet2, "银行帐号", "BANKID", true);
    edit(TabSheet2, "纳税号", "TAXID", true);
    if (spec.hasGradeAndCredit) {
        edit(TabSheet2, "信誉额度", "CREDIT", false);
        edit(TabSheet2, "欠款提醒天数", "QiXianDays", false);
    }
    edit(TabSheet2, "运输方式", "shiptype", false);
    edit(TabSheet2, "送货地点", "shipto", false);
    edit(TabSheet2, "备注", "MEMO", false);
    // Kept out of m_editControls because it has a stricter rule: it also depends on whether the
    // books are started.
    beginAmountEdit = addEdit(TabSheet4, spec.openingLabel, QStringLiteral("BEGINAMOUNT"));
}

void TFormPartner::buildList()
{
    cxDBTreeList->setDataSet(AQryArea);
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("LCODE"), QStringLiteral("PREVNO"));
    cxDBTreeList->treeModel()->setColumns(
        {{QStringLiteral("LCODE"), QStringLiteral("区域编码")}, {QStringLiteral("NAME"), QStringLiteral("区域名称")}});
    cxDBTreeList2013->setDataSet(AQryPartner);
    // Key and parent are the same column, so no row names another as its parent and the partners
    // form a flat list.
    cxDBTreeList2013->treeModel()->setKeyFields(m_partner.keyField, m_partner.keyField);
    auto col = [](const char *field, const char *caption) {
        return DBTreeModel::Column{QString::fromLatin1(field), QString::fromUtf8(caption)};
    };
    QList<DBTreeModel::Column> columns{
        col("CODE", "编码"), col("NAME", "名称"), col("AREAName", "区域"), {QStringLiteral("HeSuanFlag"), m_partner.flagCaption, true},
        col("CONTATOR", "联系人"), col("PHONE", "联系电话"), col("MOBILEPHONE", "手机"), col("FAX", "传真"),
        col("ZIP", "邮政编码"), col("ADDRESS", "地址"), col("EMAIL", "EMAIL"), col("URL", "网址"),
        col("BANK", "开户银行"), col("BANKID", "银行账号"), col("TAXID", "纳税号"),
        {QStringLiteral("BEGINAMOUNT"), m_partner.openingColumn}, col("EMPNAME", "业务员"), col("tel2", "备用电话"),
        col("MEMO", "备注")};
    if (m_partner.hasGradeAndCredit)
        columns << col("CREDIT", "信誉额度") << col("QiXianDays", "欠款提醒天数");
    cxDBTreeList2013->treeModel()->setColumns(columns);
}

// Called when data changes and when rows are reset. Clears the text when the dataset is closed or
// empty, so the name of an earlier record does not stay on screen.
void TFormPartner::showEmployName()
{
    const bool hasRow = AQryPartner->isActive() && !AQryPartner->isEmpty();
    wwDBComboDlg3->setText(hasRow ? AQryPartner->fieldValue(QStringLiteral("EMPNAME")).toString() : QString());
}

// The tree is expanded after the base class has done its part, and the edit state is applied last
// to the finished window.
void TFormPartner::FormShow()
{
    TFormClientGongGoods::FormShow();
    cxDBTreeList->expandAll();
    PageControl1->setCurrentWidget(TabSheet1);
    dsSingleStateChange();
}

// Gives a new record its key, its next code and the area that is current in the tree. With no area
// rows the area stays unset, and ActionPostExecute refuses the record until one is chosen.
void TFormPartner::AfterInsert(DataSet &ds)
{
    const QString key = DmData->GetKeyValue(m_partner.table);
    ds.fieldByName(m_partner.keyField)->setAsString(key);
    // The code goes on from the codes already given (C0012 -> C0013).
    ds.fieldByName(QStringLiteral("CODE"))->setAsString(NextCodeInPattern(m_partner.table, QStringLiteral("CODE"), key));
    if (AQryArea->isActive() && !AQryArea->isEmpty())
        ds.fieldByName(QStringLiteral("AREAID"))->setValue(AQryArea->fieldValue(QStringLiteral("LCODE")));
}

void TFormPartner::CalcFields(DataSet &ds)
{
    ds.fieldByName(QStringLiteral("EMPNAME"))->setAsString(DmData->GetEmployName(trimmed(&ds, QStringLiteral("EMPID"))));
    ds.fieldByName(QStringLiteral("AREAName"))->setAsString(DmData->GetAreaName(trimmed(&ds, QStringLiteral("AREAID"))));
}

// True when the stored flag may no longer be changed: an existing record is in edit, its flag is
// 1, and a bill of the locking side already names this partner with the bill's own flag at 1. A
// customer ticked as vendor and used so in a purchase bill is locked; one with flag 0, or without
// such a bill, is not. The database is asked last, after the cheap tests.
bool TFormPartner::flagLocked() const
{
    const BillKind &bills = BillKinds::tradeOf(m_partner.lockingSide);
    return AQryPartner->state() == DataSetState::Edit
           && AQryPartner->fieldByName(QStringLiteral("HeSuanFlag"))->asInteger() == 1
           && RecordExists(bills.master, bills.partyColumn, trimmed(AQryPartner, m_partner.keyField),
                           QStringLiteral(" AND %1=1").arg(bills.partyFlagColumn));
}

void TFormPartner::dsSingleStateChange()
{
    TFormClientGongGoods::dsSingleStateChange();
    const bool editing = isEditing();
    for (QWidget *w : std::as_const(m_editControls))
        w->setEnabled(editing);
    // The opening balance is part of the books once they are started.
    beginAmountEdit->setEnabled(editing && IsAccountStarted() == 0);
    // Must follow the loop above, which has just enabled the check box along with the other
    // controls.
    if (editing && flagLocked())
        DBCheckBox1->setEnabled(false);
}

// Reacts to the release of the mouse button and still passes the event on, so the line edit
// handles the click as usual.
bool TFormPartner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBComboDlg3 && event->type() == QEvent::MouseButtonRelease && wwDBComboDlg3->isEnabled())
        runGuarded([this] { wwDBComboDlg3Click(); });
    return TFormClientGongGoods::eventFilter(watched, event);
}

void TFormPartner::wwDBComboDlg3Click()
{
    // Confirming without a row writes nothing and keeps the other edits.
    if (isEditing())
        SelectEmploy(AQryPartner, QStringLiteral("EMPID"));
}

// Narrows the partner list to the chosen area and the areas below it. Areatree pairs an area
// (self_no) with those it belongs to (indirect_no): with pairs 01/01 and 01/0101, a double-click
// on 01 lists the partners of both. Ignored during an edit, because the partner dataset is closed
// and read anew.
void TFormPartner::cxDBTreeListDblClick()
{
    if (!AQryArea->isActive() || AQryArea->isEmpty() || isEditing())
        return;
    const QVariant area = AQryArea->fieldValue(QStringLiteral("LCODE"));
    // Has to be matched by enableControls. The guard around the steps between them keeps a failed
    // query from skipping it.
    AQryPartner->disableControls();
    runGuarded([&] {
        AQryPartner->close();
        // The table name comes from the spec and is put into the text, as SQL takes no parameter
        // there; the area goes in as a parameter.
        AQryPartner->setSql(QStringLiteral(" select G.* from Areatree T, %1 G where (T.indirect_no=:Area_no) and "
                                           "(T.self_no=G.AreaID) order by Code")
                                .arg(m_partner.table));
        AQryPartner->setParam(QStringLiteral("Area_no"), area);
        AQryPartner->open();
    });
    AQryPartner->enableControls();
}

// The spec holds pointers to members of TDmData, not datasets, so it can be built before the data
// module exists. They are resolved here against the current DmData, and without one nothing is
// reopened.
void TFormPartner::reopenLookups()
{
    if (!DmData)
        return;
    for (DataSet *TDmData::*lookup : std::as_const(m_partner.lookups))
        ReopenLookups({DmData->*lookup});
}

// Checks code, name and area in that order and stops at the first empty one with a warning; the
// record stays in edit, so the user can go on typing. The warning starts with the spec's noun, so
// for customers an empty code gives "客户编号不能为空". The lookups are reopened after the base class has
// posted, so that they read the new values.
void TFormPartner::ActionPostExecute()
{
    DataSet *ds = AQryPartner;
    if (!ds->isEditing())
        return;
    const QString &noun = m_partner.noun;
    if (trimmed(ds, QStringLiteral("CODE")).isEmpty()) {
        Global->Dialog.ShowWarning(noun + QStringLiteral("编号不能为空"));
        return;
    }
    if (trimmed(ds, QStringLiteral("NAME")).isEmpty()) {
        Global->Dialog.ShowWarning(noun + QStringLiteral("名称不能为空"));
        return;
    }
    if (trimmed(ds, QStringLiteral("AREAID")).isEmpty()) {
        Global->Dialog.ShowWarning(noun + QStringLiteral("所属区域不能为空"));
        return;
    }
    TFormClientGongGoods::ActionPostExecute();
    reopenLookups();
}

void TFormPartner::ActionRefreshExecute()
{
    TFormClientGongGoods::ActionRefreshExecute();
    reopenLookups();
}

// The values are matched to PartnerSpec by position, so their order must follow its fields. For
// customers, true adds the grade combo and the two credit fields, and the purchase side means that
// purchase bills lock the vendor flag. Both client lookups are listed, so a post or refresh
// reopens the two together.
TFormClient::TFormClient(QWidget *parent)
    : TFormPartner({QStringLiteral("FormClient"),
                    QStringLiteral("客户资料"),
                    QStringLiteral("CLIENT"),
                    QStringLiteral("CLIENTID"),
                    QStringLiteral("客户编码"),
                    QStringLiteral("客户名称"),
                    QStringLiteral("客户"),
                    true,
                    QStringLiteral("核算供应商"),
                    BillKind::Side::Purchase,
                    QStringLiteral("客户期初"),
                    QStringLiteral("应收帐款期初"),
                    QStringLiteral("应收账款期初"),
                    {&TDmData::Look_CLIENT, &TDmData::LOOK_VIEWCLIENT},
                    ClientFilterWhere,
                    QStringLiteral("FormClient"),
                    QStringLiteral("客户表")},
                   parent)
{
}
