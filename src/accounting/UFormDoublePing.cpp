/*
 * Builds and runs the entry form for double-entry vouchers: one master row per voucher, its lines
 * in a grid. The root class lays out the widgets; its descendant then binds data sets, toolbar and
 * cell editors to them and opens the queries last. Amounts typed in the grid pass through
 * lineFieldChanged, which keeps a line on one side, and then reach the footers. A save posts
 * pending input, prunes and checks the lines, compares both sides in cents and settles the numbers
 * before BillFrame stores anything. Edit, delete and audit depend on flags that another
 * workstation may have changed.
 */
#include "UFormDoublePing.h"

#include "FinanceServices.h"
#include "MoneyCells.h"
#include "VoucherAudit.h"
#include "core/FormRegistry.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/FinanceProcedures.h"
#include "database/BillKinds.h"
#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"
#include "platform/Money.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace BillFormBuilder;

namespace {

const QString TotalLabel = QStringLiteral("           合     计:");

// Thousands separators and two decimals, at most ten significant digits.
QString footerAmount(const Decimal &value)
{
    return Money::footerText(value, Money::Cents);
}

// The column's total over the lines, the one being typed included as it
// stands, rounded half up to cents. Reads the rows without moving or
// posting, so the footers can follow every amount typed.
Decimal linesTotal(const DataSet *lines, const QString &fieldName)
{
    // Rounding is applied to the sum, not to each line, the same way as in totalCents, so the
    // footer and the balance test at save follow one rule.
    return Money::roundCents(SumFieldAsTyped(lines, fieldName));
}

// The column's total in whole cents, rounded half up.
qint64 totalCents(DataSet *lines, const QString &field)
{
    // units() counts in steps of 1/Decimal::One, so Decimal::One / 100 is the number of units in a
    // cent and the division leaves no remainder after roundCents. A sum of 12.345 becomes 12.35
    // and returns 1235. Whole cents let the two sides be compared and subtracted exactly.
    return Money::roundCents(SumFieldDecimal(lines, field)).units() / (Decimal::One / 100);
}

// The account cell: the detail accounts as a drop-down, and a button at
// the left edge that picks from the whole chart.
class AccountComboDelegate : public LookupComboDelegate
{
public:
    AccountComboDelegate(std::function<void()> pick, QObject *parent)
        : LookupComboDelegate(DmData->LooK_ItemInfo_New, QStringLiteral("itembm"),
                              {QStringLiteral("itembm"), QStringLiteral("itemmc")}, parent),
          m_pick(std::move(pick))
    {
        setDropDownRows(13);
    }

    // Adds the pick button to the editor that the base class builds. An editor that is not a combo
    // box, or a combo without a line edit, is returned as it came, without the button.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = LookupComboDelegate::createEditor(parent, option, index);
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (combo && combo->lineEdit()) {
            QAction *pick = combo->lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
            pick->setText(QStringLiteral("..."));
            pick->setToolTip(QStringLiteral("会计科目"));
            // The callback is copied into the lambda, so the button does not reach back into the
            // delegate. With the combo as context object, the connection ends when the cell editor
            // is destroyed.
            QObject::connect(pick, &QAction::triggered, combo, [pick = m_pick] { runGuarded(pick); });
        }
        return editor;
    }

private:
    std::function<void()> m_pick;
};

const BillKind *voucherKind(const VoucherDeclaration &v)
{
    // The lookup can give null for a code without a kind, so callers test the result before they
    // use it. The root constructor then passes empty table names to BillFrame.
    return BillKinds::byCode(v.billType);
}

} // namespace

// --- TFormDoublePingROOT ---

TFormDoublePingROOT::TFormDoublePingROOT(const VoucherDeclaration &voucher, QWidget *parent)
    : BillFrame(voucherKind(voucher) ? voucherKind(voucher)->master : QString(),
                voucherKind(voucher) ? voucherKind(voucher)->detail : QString(), parent),
      ADOQuery1(new DataSet(this)),
      m_voucher(voucher)
{
    // The declaration is stored by value in m_voucher, so a caller may pass a temporary and
    // declaration() still stays valid for the life of the form.
    setWindowTitle(QStringLiteral("凭证根模板"));
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    QFont titleFont = Label3->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    root->addWidget(Label3);

    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("Panel4"));
    m_head = new QHBoxLayout(head);
    m_head->setContentsMargins(0, 0, 0, 0);
    root->addWidget(head);

    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setFooterVisible(true);
    wwDBGrid1->view()->setAlternatingRowColors(true);
    // The row height follows the grid's font: a font 20 pixels high gives 20 * 13 / 10 + 6 = 32
    // pixels. Multiplying before dividing keeps the fraction in integer arithmetic.
    wwDBGrid1->view()->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() * 13 / 10 + 6);
    root->addWidget(wwDBGrid1, 1);
    // One editor serves all the amount columns; bindDataSets attaches it to them by field name.
    sncDBCurrencyInplaceEdit = new MoneyCellDelegate(this);
    sncDBCurrencyInplaceEdit->setObjectName(QStringLiteral("sncDBCurrencyInplaceEdit"));

    auto *foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("Panel3"));
    m_foot = new QHBoxLayout(foot);
    m_foot->setContentsMargins(0, 0, 0, 0);
    root->addWidget(foot);
}

// --- TFormDoublePing ---

TFormDoublePing::TFormDoublePing(const VoucherDeclaration &voucher, QWidget *parent)
    : TFormDoublePingROOT(voucher, parent)
{
    if (kind())
        setObjectName(kind()->form);
    SetFormCaption(this, voucher.title);
    bindFrame();
    TDBOperation &e = *DBOperation1;
    e.PrintCount = 0;
    e.INOUTFLAG = 0;
    e.wwDBGridBill = wwDBGrid1->view();
    e.ADOCopyRight = ADOQuery1;
    ADOQuery1->setConnection(e.AConnection);
    // Virtual calls made while this constructor runs stop at this class. An override in a further
    // descendant is not reached from here, so such a class has to do its own setup in its own
    // constructor.
    buildToolBar();
    // The cast holds because the root constructor installed a QVBoxLayout. Index 0 puts the
    // toolbar above the title that is already in the layout.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, ToolBar1);
    bindDataSets();

    auto *lines = headLayout();
    // The stretch pushes the line buttons and the date to the right. The head fields are inserted
    // later at index 0, which places them left of this stretch.
    lines->addStretch();
    button(this, lines, "ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    button(this, lines, "ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    wwDBDateTimePicker1 = dateEdit(this, lines, QStringLiteral("编制日期"), "wwDBDateTimePicker1", dsMaster,
                                   QStringLiteral("BILLDATE"));
    fcLabel4 = fieldLabel(this, lines, "fcLabel4", dsMaster, QStringLiteral("FLAGPOSTNAME"));
    fcLabel4->setVisible(false);
    e.LoadColumnLayout();

    Label3->setText(voucher.title);
    e.GetMaxKeyVSql.clear();
    // The head's fields come before the line buttons.
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    addHeaderFields(this, head, voucher.head);
    headLayout()->insertLayout(0, head);
    addHeaderFields(this, footLayout(), voucher.foot);

    // --- lines ---
    wwDBGrid1->setColumnList(voucher.lineColumns);
    wwDBComboDlgBrief = new ComboDialogDelegate(this);
    wwDBComboDlgBrief->setObjectName(QStringLiteral("wwDBComboDlgBrief"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("brief"), wwDBComboDlgBrief);
    connect(wwDBComboDlgBrief, &ComboDialogDelegate::customDialog, this, [this] { runGuarded([this] { BriefCustomDlg(); }); });
    AABBDBLookupCombo1 = new AccountComboDelegate([this] { AccountPickClick(); }, this);
    AABBDBLookupCombo1->setObjectName(QStringLiteral("AABBDBLookupCombo1"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("ItemBM"), AABBDBLookupCombo1);
    // A single click only selects a cell. Editing starts by typing, by a double click or with the
    // platform's edit key, so moving through the lines does not open editors.
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                       | QAbstractItemView::EditKeyPressed);
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) { Global->Dialog.ShowError(message); });
    // Opening comes last because it needs the calculated fields, their handlers and the cell
    // editors in place before the first rows arrive.
    openQueries();
}

void TFormDoublePing::addPostingTools()
{
    tool("ToolButtonJieDai", "ActionJieDai", QStringLiteral("借贷"), {}, [this] { ToolButtonJieDaiClick(); });
    tool("ToolButtonZhaoPing", "ActionZhaoPing", QStringLiteral("找平"), {}, [this] { ToolButtonZhaoPingClick(); });
    ToolBar1->addSeparator();
    tool("ToolButton1", "ActionCheck", QStringLiteral("审核"), {}, [this] { ToolButton1Click(); });
    tool("ToolButton2", "ActionUnCheck", QStringLiteral("反审核"), {}, [this] { ToolButton2Click(); });
    // The two posting keys have no button.
    action(this, "ActionAccount", QStringLiteral("记帐"), QKeySequence(Qt::CTRL | Qt::Key_J),
           [this] { ActionAccountExecute(); });
    action(this, "ActionAccountCANCEL", QStringLiteral("取消记帐"), QKeySequence(Qt::CTRL | Qt::Key_Q),
           [this] { ToolButton2Click(); });
}

void TFormDoublePing::bindDataSets()
{
    ADOQuery1->setSql(QStringLiteral("SELECT * from SYSTEM"));
    // Cached writing keeps an appended row in memory. checkNumbering relies on this: it appends a
    // row here, reads the numbers from it and cancels it.
    ADOQuery1->setWriteMode(WriteMode::Cached);
    ADOQuery1->setUpdateTable(QStringLiteral("SYSTEM"), {QStringLiteral("CredTypeID")});
    qryMaster->addCalculatedField(QStringLiteral("FLAGPOSTNAME"), FieldType::String, 20);
    qryDetail->addCalculatedField(QStringLiteral("ItemMC"), FieldType::String, 200);
    qryDetail->addCalculatedField(QStringLiteral("JHD"), FieldType::Integer);

    qryMaster->addCalculatedField(QStringLiteral("CredTypeName"), FieldType::String, 20);
    // The handler reads only the row it is given and fills display fields from it: the posting
    // text from FLAGPOST and the name of the voucher word from its id. Any FLAGPOST other than 1
    // shows blanks.
    qryMaster->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("FLAGPOSTNAME"))
            ->setAsString(ds.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                       : QStringLiteral("      "));
        ds.fieldByName(QStringLiteral("CredTypeName"))
            ->setAsString(DmData->GetCredTypeName(ds.fieldByName(QStringLiteral("CredTypeID"))->asString()));
    };
    qryDetail->onCalcFields = [](DataSet &ds) { DmData->FillItemInfoFields(&ds); };
    wwDBGrid1->setDataSet(qryDetail);
    for (const char *money : {"debit", "credit", "AmountPaid"})
        wwDBGrid1->setFieldDelegate(QLatin1String(money), sncDBCurrencyInplaceEdit);
}

void TFormDoublePing::beforeNewBill()
{
    // The key is drawn before the row exists: a failed draw adds no voucher.
    m_drawnKey = GetVoucherBillID();
}

void TFormDoublePing::newBill(DataSet &ds)
{
    // beforeNewBill has to run first, as it fills m_drawnKey. The same key goes into BILLID and,
    // where the table has that field, into CODE.
    const QString key = m_drawnKey;
    ds.fieldByName(QStringLiteral("BILLID"))->setAsString(key);
    // The list's order; the save turns it into period, word and number.
    if (Field *code = ds.findField(QStringLiteral("CODE")))
        code->setAsString(key);
    // The period comes from the current finance period and the date from the login. Neither is
    // derived from the other, so they can lie in different months.
    ds.fieldByName(QStringLiteral("YYYYMM"))->setAsString(SystemInfo.CurCWYYYYMM);
    ds.fieldByName(QStringLiteral("BILLDATE"))->setAsDate(SystemInfo.LoginDate.date());
    ds.fieldByName(QStringLiteral("BillMaker"))->setAsString(SystemInfo.LoginUserName);
}

void TFormDoublePing::newLine(DataSet &ds)
{
    // Each line draws its own key under the detail table's name; BILLID is what ties it to the
    // current voucher. The master row must therefore already hold its key when a line is added.
    ds.fieldByName(QStringLiteral("ITEMNO"))->setAsString(DmData->GetKeyValue(DBOperation1->DetailTableName));
    ds.fieldByName(QStringLiteral("BILLID"))->setAsString(qryMaster->fieldByName(QStringLiteral("BILLID"))->asString());
}

void TFormDoublePing::linesOpened()
{
    // While a voucher is being edited the footers are left alone here, since lineFieldChanged and
    // linePosted keep them up to date.
    if (!qryMaster->isEditing())
        UpdateFooters();
}

void TFormDoublePing::FormShow()
{
    TFormRoot::FormShow();
    UpdateFooters();
    // Closing and opening again reads SYSTEM afresh each time the form is shown.
    ADOQuery1->close();
    ADOQuery1->open();
    // Clearing this stops the "." shortcut from bringing in a summary typed during an earlier
    // showing of the form.
    m_lastBrief.clear();
}

bool TFormDoublePing::canCloseWithoutLoss()
{
    // Unsaved edits go with the form, as the voucher family has no close
    // question.
    return true;
}

void TFormDoublePing::UpdateFooters()
{
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("brief"), TotalLabel);
    for (const char *side : {"debit", "credit"})
        wwDBGrid1->setFooter(QLatin1String(side), footerAmount(linesTotal(qryDetail, QLatin1String(side))));
}

void TFormDoublePing::saveBill()
{
    DBOperation1->SaveBillPlain();
}

void TFormDoublePing::printVariables(Report &report, bool)
{
    // The report takes its totals as text from the footers, so they are refreshed first and the
    // printed amounts match the ones on screen, with the same rounding and separators.
    UpdateFooters();
    report.setVariable(QStringLiteral("借方合计"), wwDBGrid1->footer(QStringLiteral("debit")));
    report.setVariable(QStringLiteral("贷方合计"), wwDBGrid1->footer(QStringLiteral("credit")));
}

void TFormDoublePing::openQueries()
{
    const QString handedMaster = Global ? Global->OpenMasterSQL.trimmed() : QString();
    // A blank text or the bare condition 1=1 counts as no query handed over. handed can be true
    // only when Global exists, which is why the uses of Global below need no test of their own.
    const bool handed = !handedMaster.isEmpty() && handedMaster != QLatin1String("1=1");
    const VoucherDeclaration &v = declaration();
    const QString master = v.masterSql.isEmpty()
        ? QStringLiteral("SELECT * FROM %1 WHERE YYYYMM >= :YYYYMM ORDER BY CODE").arg(DBOperation1->MasterTableName)
        : v.masterSql;
    const QString detail = v.detailSql.isEmpty() ? linesSql(DBOperation1->DetailTableName) : v.detailSql;
    // Master and detail switch together: either both queries come from Global or both come from
    // the declaration and its defaults. Mixing them could show lines that do not belong to the
    // vouchers listed.
    qryMaster->setSql(handed ? Global->OpenMasterSQL : master);
    qryDetail->setSql(handed ? Global->OpenDetailSQL : detail);
    // A query from outside or from the declaration need not contain this parameter, so it is set
    // only where the text names it, in whatever letter case.
    if (qryMaster->paramNames().contains(QStringLiteral("YYYYMM"), Qt::CaseInsensitive))
        qryMaster->setParam(QStringLiteral("YYYYMM"), SystemInfo.CurCWYYYYMM);
    DBOperation1->OpenDataSet(qryMaster);
    DBOperation1->OpenDataSet(qryDetail);
    DBOperation1->SetBillControls();
    showEditingState();
}

// --- line rules ---

QStringList TFormDoublePing::watchedLineFields() const
{
    return {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("brief"), QStringLiteral("ItemBM")};
}

void TFormDoublePing::lineFieldChanged(Field &field)
{
    // Three cases are ignored: changes this class makes itself while m_settingAmounts is set, a
    // voucher that is not being edited, and a line that is not being edited. Without the flag,
    // writing one side from here would enter this method again.
    if (m_settingAmounts || !qryMaster->isEditing() || !qryDetail->isEditing())
        return;
    // Lower case lets the comparisons below match however the field name is spelled, for example
    // ItemBM in the watched list and itembm here.
    const QString name = field.fieldName().toLower();
    m_settingAmounts = true;
    try {
        // A line holds an amount on one side only. Typing debit 100 on a line with credit 50 sets
        // the credit to 0. Typing 0 leaves the other side alone, so clearing a cell does not wipe
        // the amount opposite.
        if (name == QLatin1String("debit") && field.asDecimal() != Decimal())
            qryDetail->fieldByName(QStringLiteral("credit"))->setAsDecimal(Decimal());
        else if (name == QLatin1String("credit") && field.asDecimal() != Decimal())
            qryDetail->fieldByName(QStringLiteral("debit"))->setAsDecimal(Decimal());
        else if (name == QLatin1String("brief")) {
            // A single "." repeats the last summary typed: after "rent" on one line, "." on the
            // next also becomes "rent". Other text, even empty text, becomes the new summary to
            // repeat.
            if (field.asString() == QLatin1String("."))
                field.setAsString(m_lastBrief);
            else
                m_lastBrief = field.asString();
        } else if (name == QLatin1String("itembm") && !field.asString().trimmed().isEmpty()) {
            focusGrid();
        }
    } catch (...) {
        // The flag has to be reset on this path too; left set, it would switch off the line rules
        // for the rest of the form's life.
        m_settingAmounts = false;
        throw;
    }
    m_settingAmounts = false;
    // The totals follow every amount as it is typed.
    if (name == QLatin1String("debit") || name == QLatin1String("credit"))
        UpdateFooters();
}

void TFormDoublePing::focusGrid()
{
    wwDBGrid1->view()->setFocus();
}

void TFormDoublePing::CredTypeExit()
{
    // The numbers are written into the voucher itself here. checkNumbering makes the same call on
    // the scratch row to learn the limits without touching what the user entered.
    if (qryMaster->isEditing())
        GetCredCodeNo(qryMaster);
}

void TFormDoublePing::AccountPickClick()
{
    // A saved voucher is changed only through 修改.
    if (!qryMaster->isEditing())
        return;
    ShowChartOfAccounts(3);
    // The chart leaves its choice in PickedAccountCode, which is read straight after the call. An
    // empty code means nothing was picked, and the line stays unchanged.
    const QString code = PickedAccountCode;
    if (code.isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    qryDetail->fieldByName(QStringLiteral("ItemBM"))->setAsString(code);
    DBOperation1->NeedSaveFlag = true;
    // The code stays in the line even when it is not a detail account; the message only warns.
    // refuseNonDetailAccounts is what stops such a line at save.
    if (!IsMXKM(code))
        ShowInfoMsg(QStringLiteral("必须是明细科目   "));
}

void TFormDoublePing::BriefCustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    SelectZhaiYao(qryDetail, QStringLiteral("brief"));
}

// --- commands ---

bool TFormDoublePing::isAudited()
{
    if (!qryMaster->isActive() || qryMaster->isEmpty())
        return false;
    // A 1 in the loaded row settles the question without a query. Any other value may be out of
    // date, so the stored flag is then read by BILLID.
    if (qryMaster->fieldByName(QStringLiteral("FLAGCheck"))->asInteger() == 1)
        return true;
    // Another workstation may have audited it since the list was read.
    return DmData->cntRemote
               ->scalar(QStringLiteral("SELECT FLAGCheck FROM %1 WHERE BILLID = ?").arg(DBOperation1->MasterTableName),
                        {qryMaster->fieldByName(QStringLiteral("BILLID"))->asString()})
               .toInt()
           == 1;
}

void TFormDoublePing::ActionEditExecute()
{
    // The base action must not start on an audited voucher, which relies on AbortWithWarning not
    // returning. The delete action below follows the same pattern.
    if (isAudited())
        AbortWithWarning(QStringLiteral("此凭证已经审核，不能修改！"));
    BillFrame::ActionEditExecute();
}

void TFormDoublePing::ActionDeleteExecute()
{
    if (isAudited())
        AbortWithWarning(QStringLiteral("此凭证已经审核，不能删除！"));
    BillFrame::ActionDeleteExecute();
}

// Removes the lines whose account is empty or only blanks, amounts included. It runs before the
// totals are taken, so an amount on such a line no longer counts towards the balance.
void TFormDoublePing::dropLinesWithoutAccount()
{
    qryDetail->disableControls();
    try {
        qryDetail->first();
        while (!qryDetail->eof()) {
            // After a deletion the loop does not call next(), because it counts on the following
            // line having moved into the cursor's place. Advancing as well would skip that line
            // unchecked.
            if (qryDetail->fieldByName(QStringLiteral("ItemBM"))->asString().trimmed().isEmpty())
                qryDetail->deleteRecord();
            else
                qryDetail->next();
        }
    } catch (...) {
        qryDetail->enableControls();
        throw;
    }
    qryDetail->enableControls();
}

void TFormDoublePing::refuseNonDetailAccounts()
{
    // Runs after dropLinesWithoutAccount, so empty codes do not reach IsMXKM. An abort leaves the
    // cursor on the offending line.
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        const QString code = qryDetail->fieldByName(QStringLiteral("ItemBM"))->asString().trimmed();
        if (!IsMXKM(code))
            AbortWithWarning(QStringLiteral("科目 %1 不是明细科目，不能保存！").arg(code));
    }
}

// Fills in missing numbers, then refuses ones that leave a gap or are already taken. A refused
// number is first replaced by the allowed one, so the next save attempt starts from a usable
// value.
void TFormDoublePing::checkNumbering()
{
    Field *word = qryMaster->fieldByName(QStringLiteral("CredTypeID"));
    if (word->asInteger() <= 0)
        AbortWithWarning(QStringLiteral("请选择凭证字！"));

    // The allowed serial and number, through a scratch row that is never stored.
    if (!ADOQuery1->isActive())
        ADOQuery1->open();
    // The scratch row gets only the voucher word, so the numbers that come back do not depend on
    // what the user typed. Both are copied out before cancel() discards the row.
    ADOQuery1->append();
    ADOQuery1->fieldByName(QStringLiteral("CredTypeID"))->setAsInteger(word->asInteger());
    GetCredCodeNo(ADOQuery1);
    const int allowedSerial = ADOQuery1->fieldByName(QStringLiteral("CredNO"))->asInteger();
    const int allowedNumber = ADOQuery1->fieldByName(QStringLiteral("CredCode"))->asInteger();
    ADOQuery1->cancel();
    if (allowedSerial <= 0 || allowedNumber <= 0)
        AbortWithWarning(QStringLiteral("没有正常取得凭证号，不能保存！"));

    Field *serial = qryMaster->fieldByName(QStringLiteral("CredNO"));
    Field *number = qryMaster->fieldByName(QStringLiteral("CredCode"));
    // A voucher nobody numbered takes the next free serial and number.
    if (serial->asInteger() <= 0)
        serial->setAsInteger(allowedSerial);
    if (number->asInteger() <= 0)
        number->setAsInteger(allowedNumber);
    // The allowed value is the upper limit. With 8 allowed, a typed 10 is set to 8 and the save
    // stops so that the user sees the change. A 5 passes here and is left to the duplicate check
    // below.
    if (serial->asInteger() > allowedSerial) {
        serial->setAsInteger(allowedSerial);
        AbortWithWarning(QStringLiteral("为了凭证序号连续，最大凭证序号应为:") + QString::number(allowedSerial));
    }
    if (number->asInteger() > allowedNumber) {
        number->setAsInteger(allowedNumber);
        AbortWithWarning(QStringLiteral("为了凭证号连续，最大凭证号应为:") + QString::number(allowedNumber));
    }
    // The answer comes back in two fields of the voucher, CredNOCF and CredCodeCF, where 1 means
    // taken. Both are examined before aborting, so one message can name both conflicts.
    CheckCredCodeNo(qryMaster);
    QStringList taken;
    if (qryMaster->fieldByName(QStringLiteral("CredNOCF"))->asInteger() == 1) {
        taken << QStringLiteral("凭证序号已经存在");
        serial->setAsInteger(allowedSerial);
    }
    if (qryMaster->fieldByName(QStringLiteral("CredCodeCF"))->asInteger() == 1) {
        taken << QStringLiteral("凭证号已经存在");
        number->setAsInteger(allowedNumber);
    }
    if (!taken.isEmpty())
        AbortWithWarning(taken.join(QLatin1Char('\n')));
}

void TFormDoublePing::ActionPostExecute()
{
    if (!DBOperation1->NeedSaveFlag)
        return;
    // The open cell editor is committed first and the line posted after it; otherwise the value
    // still being typed would be missing from the checks below.
    wwDBGrid1->commitEditor();
    if (qryDetail->isEditing())
        qryDetail->post();
    // checkNumbering writes to the master row, so that row must be in edit mode even when only
    // lines were changed.
    if (!qryMaster->isEditing())
        qryMaster->edit();

    // The order matters: pruning comes before the account check and the totals, and numbering
    // comes last, so an unbalanced voucher is turned away before its numbers are touched.
    dropLinesWithoutAccount();
    refuseNonDetailAccounts();
    const qint64 debit = totalCents(qryDetail, QStringLiteral("debit"));
    const qint64 credit = totalCents(qryDetail, QStringLiteral("credit"));
    if (debit != credit)
        AbortWithWarning(QStringLiteral("借方与贷方金额不等，不能保存！"));
    checkNumbering();

    // Inside the save's transaction: a serial or number that another
    // workstation saved meanwhile moves on to the next free one.
    const QString billId = qryMaster->fieldByName(QStringLiteral("BILLID"))->asString();
    int renumbered = 0;
    // The hook refers to the local variable renumbered, so it must be gone before this method
    // ends. The guard removes it on normal return and on an exception alike, and later saves
    // through the same connection do not run it.
    const auto forget = qScopeGuard([this] { DBOperation1->accessDB().BeforeCommit = {}; });
    DBOperation1->accessDB().BeforeCommit = [billId, &renumbered](SqlConnection &connection) {
        // An absent result counts as not renumbered.
        renumbered = FinanceCall::FixNumber.call(connection, {billId}).changed.value_or(0);
    };
    BillFrame::ActionPostExecute();
    // The message appears only if the number changed and the save went through, which the cleared
    // NeedSaveFlag shows. locate() goes back to the voucher so that the numbers are read from the
    // right row.
    if (renumbered && !DBOperation1->NeedSaveFlag && qryMaster->locate(QStringLiteral("BILLID"), billId))
        ShowInfoMsg(QStringLiteral("凭证号已被其他用户使用，本凭证已改为：凭证序号 %1，凭证号 %2")
                        .arg(qryMaster->fieldByName(QStringLiteral("CredNO"))->asInteger())
                        .arg(qryMaster->fieldByName(QStringLiteral("CredCode"))->asInteger()));
}

void TFormDoublePing::ToolButtonJieDaiClick()
{
    if (qryMaster->isEditing() && !qryDetail->isEmpty()) {
        wwDBGrid1->commitEditor();
        if (!qryDetail->isEditing())
            qryDetail->edit();
        // Both amounts are read before either is written; otherwise the second write would copy
        // the value just stored.
        const Decimal debit = qryDetail->fieldByName(QStringLiteral("debit"))->asDecimal();
        const Decimal credit = qryDetail->fieldByName(QStringLiteral("credit"))->asDecimal();
        // With the flag set, lineFieldChanged neither clears the opposite side nor refreshes the
        // footers, so the footers are updated explicitly at the end.
        m_settingAmounts = true;
        qryDetail->fieldByName(QStringLiteral("debit"))->setAsDecimal(credit);
        qryDetail->fieldByName(QStringLiteral("credit"))->setAsDecimal(debit);
        m_settingAmounts = false;
        DBOperation1->NeedSaveFlag = true;
    }
    UpdateFooters();
    focusGrid();
}

void TFormDoublePing::ToolButtonZhaoPingClick()
{
    // Only the voucher being entered balances: a saved, audited or posted
    // one is never changed here.
    if (!qryMaster->isEditing() || qryDetail->isEmpty()) {
        UpdateFooters();
        focusGrid();
        return;
    }
    wwDBGrid1->commitEditor();
    Field *debit = qryDetail->fieldByName(QStringLiteral("debit"));
    Field *credit = qryDetail->fieldByName(QStringLiteral("credit"));
    m_settingAmounts = true;
    try {
        // The line's own amounts are cleared first, so that the difference covers the other lines
        // only. Otherwise the old amount would be counted into the new one.
        if (debit->asDecimal() != Decimal() || credit->asDecimal() != Decimal()) {
            if (!qryDetail->isEditing())
                qryDetail->edit();
            debit->setAsDecimal(Decimal());
            credit->setAsDecimal(Decimal());
        }
        const DataSet::Bookmark here = qryDetail->bookmark();
        // If the other lines hold debit 100.00 and credit 60.00, the difference is 10000 - 6000 =
        // 4000 cents and this line gets credit 40.00. With the sides reversed it is -4000, and the
        // line gets debit 40.00. At zero both sides stay 0.
        const qint64 difference = totalCents(qryDetail, QStringLiteral("debit"))
                                  - totalCents(qryDetail, QStringLiteral("credit"));
        // The bookmark brings the cursor back to the line being balanced after the totals, and
        // edit mode is checked again before the amount is written.
        qryDetail->gotoBookmark(here);
        if (!qryDetail->isEditing())
            qryDetail->edit();
        const Decimal rest = Decimal::fromUnits(difference * (Decimal::One / 100));
        if (difference > 0)
            credit->setAsDecimal(rest);
        else if (difference < 0)
            debit->setAsDecimal(-rest);
    } catch (...) {
        m_settingAmounts = false;
        throw;
    }
    m_settingAmounts = false;
    DBOperation1->NeedSaveFlag = true;
    UpdateFooters();
    focusGrid();
}

void TFormDoublePing::changeAudit(bool audited)
{
    const QString none = audited ? QStringLiteral("没有凭证可以审核") : QStringLiteral("没有凭证可以反审核");
    // Audited once is audited: the auditor is not replaced. Posted stays audited.
    const QString blocked = audited ? QStringLiteral("此凭证已经审核，不能重复审核") : QStringLiteral("此凭证已经登帐，不能反审核");
    const QString blockingFlag = audited ? QStringLiteral("FLAGCheck") : QStringLiteral("FLAGPOST");
    if (!qryMaster->isActive() || qryMaster->isEmpty())
        AbortWithWarning(none);
    // Unsaved changes are dealt with before the audit, as it works on the stored voucher. The
    // answer may leave the list empty, hence the second test.
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    if (qryMaster->isEmpty())
        AbortWithWarning(none);
    if (qryMaster->fieldByName(blockingFlag)->asInteger() == 1)
        AbortWithWarning(blocked);

    // The stored row decides, not the one read with the list: another
    // workstation may have audited or posted it since.
    const QString billId = qryMaster->fieldByName(QStringLiteral("BILLID"))->asString();
    // The result tells whether the stored row was changed; false is reported with the same text as
    // the check on the loaded flag.
    const bool written = audited ? VoucherAudit::audit(billId, SystemInfo.LoginUserName) : VoucherAudit::unaudit(billId);
    // The refresh runs before the result is tested, so even a refusal leaves the list showing the
    // current flags, with the cursor back on the same voucher.
    DBOperation1->RefreshBillDouble();
    qryMaster->locate(QStringLiteral("BILLID"), billId);
    if (!written)
        AbortWithWarning(blocked);
}

void TFormDoublePing::ToolButton1Click()
{
    changeAudit(true);
}

void TFormDoublePing::ToolButton2Click()
{
    changeAudit(false);
}
