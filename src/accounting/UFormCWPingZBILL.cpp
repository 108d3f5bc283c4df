#include "UFormCWPingZBILL.h"

#include "FinanceServices.h"
#include "VoucherAudit.h"
#include "core/FormRegistry.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"
#include "core/syspublic.h"
#include "platform/Money.h"
#include "platform/StoredProc.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include <cmath>
#include <functional>

using namespace BillFormBuilder;

namespace {

const QString MasterTable = QStringLiteral("CW_PingZhengM");
const QString DetailTable = QStringLiteral("CW_PingZhengD");
const QString DefaultMasterSql = QStringLiteral("SELECT * FROM CW_PingZhengM WHERE YYYYMM >= :YYYYMM ORDER BY CODE");
const QString DefaultDetailSql = QStringLiteral(" select * from CW_PingZhengD where BILLID=:BILLID ORDER BY ITEMNO");

const QStringList LineColumns = {
    QStringLiteral("brief\t36\t摘要\tF"),        QStringLiteral("ItemBM\t18\t科目代码\tF"),
    QStringLiteral("ItemMC\t36\t科目名称\tT"),   QStringLiteral("debit\t20\t借方金额\tF"),
    QStringLiteral("credit\t20\t贷方金额\tF"),
};

// The column's total in whole cents, rounded half up.
qint64 totalCents(DataSet *lines, const QString &field)
{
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

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = LookupComboDelegate::createEditor(parent, option, index);
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (combo && combo->lineEdit()) {
            QAction *pick = combo->lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
            pick->setText(QStringLiteral("..."));
            pick->setToolTip(QStringLiteral("会计科目"));
            QObject::connect(pick, &QAction::triggered, combo, [pick = m_pick] { runGuarded(pick); });
        }
        return editor;
    }

private:
    std::function<void()> m_pick;
};

} // namespace

TFormCWPingZBILL::TFormCWPingZBILL(QWidget *parent) : TFormDoublePing(MasterTable, DetailTable, parent)
{
    setObjectName(QStringLiteral("FormCWPingZBILL"));
    SetFormCaption(this, QStringLiteral("记 账 凭 证"));
    Label3->setText(QStringLiteral("记 账 凭 证"));
    DBOperation1->GetMaxKeyVSql.clear();
    qryMaster->addCalculatedField(QStringLiteral("CredTypeName"), FieldType::String, 20);
    const auto templateCalc = qryMaster->onCalcFields;
    qryMaster->onCalcFields = [templateCalc](DataSet &ds) {
        templateCalc(ds);
        ds.fieldByName(QStringLiteral("CredTypeName"))
            ->setAsString(DmData->GetCredTypeName(ds.fieldByName(QStringLiteral("CredTypeID"))->asString()));
    };

    // --- head, in layout order before the line buttons ---
    QBoxLayout *head = headLayout();
    int at = 0;
    const auto caption = [this, head, &at](const QString &text) { head->insertWidget(at++, new QLabel(text, this)); };
    caption(QStringLiteral("凭证字"));
    wwDBLookupComboCredType = new QComboBox(this);
    wwDBLookupComboCredType->setObjectName(QStringLiteral("wwDBLookupComboCredType"));
    DataSet *words = DmData->LOOK_Credtype;
    if (words->isActive())
        for (words->first(); !words->eof(); words->next())
            wwDBLookupComboCredType->addItem(words->fieldByName(QStringLiteral("NAME"))->asString(),
                                             words->fieldByName(QStringLiteral("CredTypeID"))->asInteger());
    head->insertWidget(at++, wwDBLookupComboCredType);
    const auto showWord = [this] {
        const Field *word = qryMaster->isActive() && qryMaster->recNo() >= 0
                                ? qryMaster->findField(QStringLiteral("CredTypeID"))
                                : nullptr;
        wwDBLookupComboCredType->setCurrentIndex(word ? wwDBLookupComboCredType->findData(word->asInteger()) : -1);
    };
    connect(dsMaster, &DataSource::dataChanged, this, showWord);
    connect(dsMaster, &DataSource::rowsReset, this, showWord);
    connect(wwDBLookupComboCredType, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            if (!qryMaster->isEditing())
                return;
            qryMaster->fieldByName(QStringLiteral("CredTypeID"))
                ->setAsInteger(wwDBLookupComboCredType->itemData(index).toInt());
            CredTypeExit();
        });
    });

    auto *numbers = new QHBoxLayout;
    numbers->setContentsMargins(0, 0, 0, 0);
    wwDBSpinEditCredNO = fieldEdit(this, numbers, QStringLiteral("凭证序号"), "wwDBSpinEditCredNO", dsMaster,
                                   QStringLiteral("CredNO"));
    wwDBSpinEditCredCode = fieldEdit(this, numbers, QStringLiteral("凭证号"), "wwDBSpinEditCredCode", dsMaster,
                                     QStringLiteral("CredCode"));
    wwDBSpinEditBillNumber = fieldEdit(this, numbers, QStringLiteral("附件张数"), "wwDBSpinEditBillNumber", dsMaster,
                                       QStringLiteral("BillNumber"));
    head->insertLayout(at++, numbers);

    // --- foot ---
    QBoxLayout *foot = footLayout();
    fieldEdit(this, foot, QStringLiteral("制单："), "wwDBEditBillMaker", dsMaster, QStringLiteral("BillMaker"), true);
    fieldEdit(this, foot, QStringLiteral("审核："), "wwDBEditBillCheck", dsMaster, QStringLiteral("BillCheck"), true);
    fieldEdit(this, foot, QStringLiteral("登帐："), "wwDBEditBillPost", dsMaster, QStringLiteral("BillPost"), true);

    // --- lines ---
    wwDBGrid1->setColumnList(LineColumns);
    wwDBComboDlgBrief = new ComboDialogDelegate(this);
    wwDBComboDlgBrief->setObjectName(QStringLiteral("wwDBComboDlgBrief"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("brief"), wwDBComboDlgBrief);
    connect(wwDBComboDlgBrief, &ComboDialogDelegate::customDialog, this, [this] { runGuarded([this] { BriefCustomDlg(); }); });
    AABBDBLookupCombo1 = new AccountComboDelegate([this] { AccountPickClick(); }, this);
    AABBDBLookupCombo1->setObjectName(QStringLiteral("AABBDBLookupCombo1"));
    wwDBGrid1->setFieldDelegate(QStringLiteral("ItemBM"), AABBDBLookupCombo1);
    wwDBGrid1->view()->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                       | QAbstractItemView::EditKeyPressed);
    connect(wwDBGrid1, &DataGrid::editFailed, this, [](const QString &message) { Global->Dialog.ShowError(message); });

    openQueries();
}

void TFormCWPingZBILL::openQueries()
{
    const QString handedMaster = Global ? Global->OpenMasterSQL.trimmed() : QString();
    const bool handed = !handedMaster.isEmpty() && handedMaster != QLatin1String("1=1");
    qryMaster->setSql(handed ? Global->OpenMasterSQL : DefaultMasterSql);
    qryDetail->setSql(handed ? Global->OpenDetailSQL : DefaultDetailSql);
    if (qryMaster->paramNames().contains(QStringLiteral("YYYYMM"), Qt::CaseInsensitive))
        qryMaster->setParam(QStringLiteral("YYYYMM"), SystemInfo.CurCWYYYYMM);
    DBOperation1->OpenDataSet(qryMaster);
    DBOperation1->OpenDataSet(qryDetail);
    DBOperation1->SetBillControls();
    showEditingState();
}

void TFormCWPingZBILL::FormShow()
{
    TFormDoublePing::FormShow();
    ADOQuery1->close();
    ADOQuery1->open();
    m_lastBrief.clear();
}

// --- line rules ---

QStringList TFormCWPingZBILL::watchedLineFields() const
{
    return {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("brief"), QStringLiteral("ItemBM")};
}

void TFormCWPingZBILL::lineFieldChanged(Field &field)
{
    if (m_settingAmounts || !qryMaster->isEditing() || !qryDetail->isEditing())
        return;
    const QString name = field.fieldName().toLower();
    m_settingAmounts = true;
    try {
        if (name == QLatin1String("debit") && field.asFloat() != 0)
            qryDetail->fieldByName(QStringLiteral("credit"))->setAsFloat(0);
        else if (name == QLatin1String("credit") && field.asFloat() != 0)
            qryDetail->fieldByName(QStringLiteral("debit"))->setAsFloat(0);
        else if (name == QLatin1String("brief")) {
            if (field.asString() == QLatin1String("."))
                field.setAsString(m_lastBrief);
            else
                m_lastBrief = field.asString();
        } else if (name == QLatin1String("itembm") && !field.asString().trimmed().isEmpty()) {
            focusGrid();
        }
    } catch (...) {
        m_settingAmounts = false;
        throw;
    }
    m_settingAmounts = false;
    // The totals follow every amount as it is typed.
    if (name == QLatin1String("debit") || name == QLatin1String("credit"))
        UpdateFooters();
}

void TFormCWPingZBILL::focusGrid()
{
    wwDBGrid1->view()->setFocus();
}

void TFormCWPingZBILL::CredTypeExit()
{
    if (qryMaster->isEditing())
        GetCredCodeNo(qryMaster);
}

void TFormCWPingZBILL::AccountPickClick()
{
    // A saved voucher is changed only through 修改.
    if (!qryMaster->isEditing())
        return;
    ShowChartOfAccounts(3);
    const QString code = PickedAccountCode;
    if (code.isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    qryDetail->fieldByName(QStringLiteral("ItemBM"))->setAsString(code);
    DBOperation1->NeedSaveFlag = true;
    if (!IsMXKM(code))
        ShowInfoMsg(QStringLiteral("必须是明细科目   "));
}

void TFormCWPingZBILL::BriefCustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    SelectZhaiYao(qryDetail, QStringLiteral("brief"));
}

// --- commands ---

bool TFormCWPingZBILL::isAudited()
{
    if (!qryMaster->isActive() || qryMaster->isEmpty())
        return false;
    if (qryMaster->fieldByName(QStringLiteral("FLAGCheck"))->asInteger() == 1)
        return true;
    // Another workstation may have audited it since the list was read.
    return DmData->cntRemote
               ->scalar(QStringLiteral("SELECT FLAGCheck FROM CW_PingZhengM WHERE BILLID = ?"),
                        {qryMaster->fieldByName(QStringLiteral("BILLID"))->asString()})
               .toInt()
           == 1;
}

void TFormCWPingZBILL::ActionEditExecute()
{
    if (isAudited())
        AbortWithWarning(QStringLiteral("此凭证已经审核，不能修改！"));
    TFormDoublePing::ActionEditExecute();
}

void TFormCWPingZBILL::ActionDeleteExecute()
{
    if (isAudited())
        AbortWithWarning(QStringLiteral("此凭证已经审核，不能删除！"));
    TFormDoublePing::ActionDeleteExecute();
}

void TFormCWPingZBILL::dropLinesWithoutAccount()
{
    qryDetail->disableControls();
    try {
        qryDetail->first();
        while (!qryDetail->eof()) {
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

void TFormCWPingZBILL::refuseNonDetailAccounts()
{
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        const QString code = qryDetail->fieldByName(QStringLiteral("ItemBM"))->asString().trimmed();
        if (!IsMXKM(code))
            AbortWithWarning(QStringLiteral("科目 %1 不是明细科目，不能保存！").arg(code));
    }
}

void TFormCWPingZBILL::checkNumbering()
{
    Field *word = qryMaster->fieldByName(QStringLiteral("CredTypeID"));
    if (word->asInteger() <= 0)
        AbortWithWarning(QStringLiteral("请选择凭证字！"));

    // The allowed serial and number, through a scratch row that is never stored.
    if (!ADOQuery1->isActive())
        ADOQuery1->open();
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
    if (serial->asInteger() > allowedSerial) {
        serial->setAsInteger(allowedSerial);
        AbortWithWarning(QStringLiteral("为了凭证序号连续，最大凭证序号应为:") + QString::number(allowedSerial));
    }
    if (number->asInteger() > allowedNumber) {
        number->setAsInteger(allowedNumber);
        AbortWithWarning(QStringLiteral("为了凭证号连续，最大凭证号应为:") + QString::number(allowedNumber));
    }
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

void TFormCWPingZBILL::ActionPostExecute()
{
    if (!DBOperation1->NeedSaveFlag)
        return;
    wwDBGrid1->commitEditor();
    if (qryDetail->isEditing())
        qryDetail->post();
    if (!qryMaster->isEditing())
        qryMaster->edit();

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
    const auto forget = qScopeGuard([this] { DBOperation1->accessDB().BeforeCommit = {}; });
    DBOperation1->accessDB().BeforeCommit = [billId, &renumbered](SqlConnection &connection) {
        StoredProc fix(&connection, QStringLiteral("CW_PingZheng_Fix_Cred_Code_NO"));
        fix.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20, billId);
        fix.addParam(QStringLiteral("@CredNo"), ParamDirection::Output, QMetaType::Int);
        fix.addParam(QStringLiteral("@CredCode"), ParamDirection::Output, QMetaType::Int);
        fix.addParam(QStringLiteral("@Changed"), ParamDirection::Output, QMetaType::Int);
        fix.execProc();
        renumbered = fix.paramByName(QStringLiteral("@Changed"))->value.toInt();
    };
    TFormDoublePing::ActionPostExecute();
    if (renumbered && !DBOperation1->NeedSaveFlag && qryMaster->locate(QStringLiteral("BILLID"), billId))
        ShowInfoMsg(QStringLiteral("凭证号已被其他用户使用，本凭证已改为：凭证序号 %1，凭证号 %2")
                        .arg(qryMaster->fieldByName(QStringLiteral("CredNO"))->asInteger())
                        .arg(qryMaster->fieldByName(QStringLiteral("CredCode"))->asInteger()));
}

void TFormCWPingZBILL::ToolButtonJieDaiClick()
{
    if (qryMaster->isEditing() && !qryDetail->isEmpty()) {
        wwDBGrid1->commitEditor();
        if (!qryDetail->isEditing())
            qryDetail->edit();
        const double debit = qryDetail->fieldByName(QStringLiteral("debit"))->asFloat();
        const double credit = qryDetail->fieldByName(QStringLiteral("credit"))->asFloat();
        m_settingAmounts = true;
        qryDetail->fieldByName(QStringLiteral("debit"))->setAsFloat(credit);
        qryDetail->fieldByName(QStringLiteral("credit"))->setAsFloat(debit);
        m_settingAmounts = false;
        DBOperation1->NeedSaveFlag = true;
    }
    UpdateFooters();
    focusGrid();
}

void TFormCWPingZBILL::ToolButtonZhaoPingClick()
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
        if (debit->asFloat() != 0 || credit->asFloat() != 0) {
            if (!qryDetail->isEditing())
                qryDetail->edit();
            debit->setAsFloat(0);
            credit->setAsFloat(0);
        }
        const DataSet::Bookmark here = qryDetail->bookmark();
        const qint64 difference = totalCents(qryDetail, QStringLiteral("debit"))
                                  - totalCents(qryDetail, QStringLiteral("credit"));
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

void TFormCWPingZBILL::changeAudit(bool audited)
{
    const QString none = audited ? QStringLiteral("没有凭证可以审核") : QStringLiteral("没有凭证可以反审核");
    // Audited once is audited: the auditor is not replaced. Posted stays audited.
    const QString blocked = audited ? QStringLiteral("此凭证已经审核，不能重复审核") : QStringLiteral("此凭证已经登帐，不能反审核");
    const QString blockingFlag = audited ? QStringLiteral("FLAGCheck") : QStringLiteral("FLAGPOST");
    if (!qryMaster->isActive() || qryMaster->isEmpty())
        AbortWithWarning(none);
    DBOperation1->AskSaveDouble(DBOperation1->NeedSaveFlag);
    if (qryMaster->isEmpty())
        AbortWithWarning(none);
    if (qryMaster->fieldByName(blockingFlag)->asInteger() == 1)
        AbortWithWarning(blocked);

    // The stored row decides, not the one read with the list: another
    // workstation may have audited or posted it since.
    const QString billId = qryMaster->fieldByName(QStringLiteral("BILLID"))->asString();
    const bool written = audited ? VoucherAudit::audit(billId, SystemInfo.LoginUserName) : VoucherAudit::unaudit(billId);
    DBOperation1->RefreshBillDouble();
    qryMaster->locate(QStringLiteral("BILLID"), billId);
    if (!written)
        AbortWithWarning(blocked);
}

void TFormCWPingZBILL::ToolButton1Click()
{
    changeAudit(true);
}

void TFormCWPingZBILL::ToolButton2Click()
{
    changeAudit(false);
}
