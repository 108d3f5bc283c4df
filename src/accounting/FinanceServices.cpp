#include "FinanceServices.h"

#include "ChartOfAccountsDialogs.h"
#include "FinancePeriodDialogs.h"
#include "ModalDialogs.h"
#include "UFormZhaiYao.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/StoredProc.h"

QString PickedAccountCode;
QString PickedAccountName;

namespace {

// Runs one of the data module's procedures with its inputs in order; the
// outputs start out null.
void call(StoredProc *proc, const QVariantList &inputs)
{
    QList<ProcParam> &params = proc->params();
    for (int i = 0; i < params.size(); ++i)
        params[i].value = i < inputs.size() ? inputs[i] : QVariant();
    proc->execProc();
}

const QVariant &output(StoredProc *proc, const char *name)
{
    return proc->paramByName(QLatin1String(name))->value;
}

// One output of a call; null when the call fails or sets none.
QVariant outputOf(StoredProc *proc, const QVariantList &inputs, const char *name)
{
    try {
        call(proc, inputs);
        return output(proc, name);
    } catch (const std::exception &) {
        return {};
    }
}

// Copies a procedure output into a field; a null output leaves the field.
void writeOutput(DataSet *dataSet, const char *field, const QVariant &value)
{
    if (!value.isNull())
        dataSet->fieldByName(QLatin1String(field))->setAsInteger(value.toInt());
}

} // namespace

// A key or code that could not be drawn stops what needed it: a stand-in
// value would collide with the row that already holds it.
static QString drawn(StoredProc *proc, const QVariantList &inputs, const char *name, const QString &refusal)
{
    QString reason;
    try {
        call(proc, inputs);
        const QString value = output(proc, name).toString().trimmed();
        if (!value.isEmpty())
            return value;
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    throw Exception(reason.isEmpty() ? refusal : refusal + QLatin1Char('\n') + reason);
}

QString GetVoucherBillID()
{
    return drawn(DmData->GET_CWPZ_BILLID, {}, "@R_KeyValue", QStringLiteral("没有正常取得凭证编号，不能新增凭证！"));
}

void GetCredCodeNo(DataSet *dataSet)
{
    try {
        StoredProc *proc = DmData->GET_Cred_Code_NO;
        call(proc, {dataSet->fieldByName(QStringLiteral("CredTypeID"))->asInteger()});
        writeOutput(dataSet, "CredNo", output(proc, "@CredNo"));
        writeOutput(dataSet, "CredCode", output(proc, "@CredCode"));
    } catch (const std::exception &) {
    }
}

void CheckCredCodeNo(DataSet *dataSet)
{
    try {
        StoredProc *proc = DmData->Check_Cred_Code_NO;
        const auto integer = [dataSet](const char *f) { return dataSet->fieldByName(QLatin1String(f))->asInteger(); };
        call(proc, {dataSet->fieldByName(QStringLiteral("BILLID"))->asString(), integer("CredTypeID"),
                    integer("CredNo"), integer("CredCode")});
        writeOutput(dataSet, "CredNoCF", output(proc, "@CredNoCF"));
        writeOutput(dataSet, "CredCodeCF", output(proc, "@CredCodeCF"));
    } catch (const std::exception &) {
    }
}

QString GetNextItemBM(const QString &parent)
{
    return drawn(DmData->GET_ItemInfo_ItemBM, {parent}, "@bill_no_selfd", QStringLiteral("没有正常取得科目编码，不能新增科目！"));
}

int GetNextItemLen(const QString &parent)
{
    const QVariant length = outputOf(DmData->CW_GET_Next_Item_len, {parent}, "@NextItemBMLen");
    return length.isNull() ? 4 : length.toInt();
}

int GetCWStatus()
{
    DataSet *q = DmData->qryTemp;
    q->close();
    q->setSql(QStringLiteral("Select CW_STATUS  from  ACCINFO   where GUID =  '0001'"));
    q->open();
    const int status = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("CW_STATUS"))->asInteger();
    q->close();
    return status;
}

bool IsMXKM(const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    return DmData->cntRemote
        ->scalar(QStringLiteral("SELECT itembm FROM Iteminfo WHERE Detailflag = 1 AND itembm = ?"), {code})
        .isValid();
}

void ShowInfoMsg(const QString &text)
{
    DialogRequest r;
    r.icon = DialogIcon::Information;
    r.caption = QStringLiteral("提示信息");
    r.text = text;
    DialogService::instance().show(r);
}

void SelectZhaiYao(DataSet *dataSet, const QString &fieldName)
{
    TDlgFrmCW_ZhaiYao picker;
    picker.reopen();
    if (ModalDialogs::run(picker) != QDialog::Accepted)
        return;
    // A pick without a text (an empty list, a summary without a name) is no
    // pick: the line being typed stays as it is.
    const QString summary = picker.currentSummary();
    if (summary.isEmpty())
        return;
    dataSet->fieldByName(fieldName)->setAsString(summary);
}

void ShowChartOfAccounts(int mode)
{
    TDLGFormZw_km chart(mode);
    ModalDialogs::run(chart);
}

void ShowAccountEdit(int mode, int category)
{
    TDLGFormZw_kmEDIT edit(DmData->LooK_ItemInfo, mode, category);
    ModalDialogs::run(edit);
}

// A period dialog shown modally with its arguments, freed afterwards.
template<typename Dialog, typename... Args>
static void runPeriodDialog(const Args &...args)
{
    Dialog dialog(args...);
    ModalDialogs::run(dialog);
}

void ShowVoucherPosting(const QString &year, const QString &month, const QString &userName)
{
    runPeriodDialog<TDLGFormCW_DengZhang>(year, month, userName);
}

void ShowProfitLossTransfer()
{
    runPeriodDialog<TDLGFormCW_JieZhuanSY>(SystemInfo.LoginUserName);
}

void ShowPeriodClose(const QString &year, const QString &month)
{
    runPeriodDialog<TDLGFormCW_QiMoJieZhang>(year, month);
}

void ShowUnaudit(const QString &year, const QString &month)
{
    runPeriodDialog<TDLGFormCW_FanShenHe>(year, month);
}

void ShowUnpost(const QString &year, const QString &month)
{
    runPeriodDialog<TDLGFormCW_FanDengZhang>(year, month);
}

void ShowUnclose(const QString &year, const QString &month)
{
    runPeriodDialog<TDLGFormCW_FanQiMoJieZhang>(year, month);
}

QString StatementPeriodText(int year, bool wholeYear, int month)
{
    const QString y = QString::number(year);
    return wholeYear ? y : y + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString StatementProcedure(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("CW_LRBMB_CRAET_CW_LRB");
    case 2: return QStringLiteral("CW_ZCFZBMB_CRAET_CW_ZCFZB");
    case 3: return QStringLiteral("CW_XJLLBMB_CRAET_CW_XJLLB");
    default: return {};
    }
}

StatementCreation CreateStatement(DataSet *templateMaster, DataSet *, int kind, QString *reason)
{
    if (StatementProcedure(kind).isEmpty())
        return StatementCreation::Cancelled;
    TDLGFormCW_CreatBB dialog;
    if (ModalDialogs::run(dialog) != QDialog::Accepted)
        return StatementCreation::Cancelled;
    const QString error = RunStatementCreation(kind, templateMaster->fieldByName(QStringLiteral("BILLID"))->asString(),
                                               StatementPeriodText(dialog.year(), dialog.wholeYear(), dialog.month()));
    if (reason)
        *reason = error;
    return error.isEmpty() ? StatementCreation::Created : StatementCreation::Failed;
}

QString RunStatementCreation(int kind, const QString &templateBillId, const QString &periodText)
{
    const QString name = StatementProcedure(kind);
    if (name.isEmpty())
        return QStringLiteral("没有这种报表");
    try {
        StoredProc proc(DmData->cntRemote, name);
        proc.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20, templateBillId);
        proc.addParam(QStringLiteral("@YearMonth"), ParamDirection::Input, QMetaType::QString, 10, periodText);
        proc.addParam(QStringLiteral("@RETURNSTRING"), ParamDirection::Output, QMetaType::QString, 100);
        proc.execProc();
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
