/*
 * Links the accounting forms to the finance procedures on the shared remote connection and to
 * their modal dialogs. Draws of a key or code throw when nothing usable comes back, the voucher
 * number lookups write into the caller's data set and swallow errors, and statement creation hands
 * the error back as text. The period openers only build a dialog and run it through ModalDialogs;
 * the dialog makes its own database call. CreateStatement joins both halves: it asks for a period,
 * formats it and passes it to RunStatementCreation.
 */
#include "FinanceServices.h"
#include "database/StatementProcedures.h"
#include "database/FinanceProcedures.h"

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

// Dereferences DmData and its connection untested, so the data module must exist before a routine
// here is called.
SqlConnection &books()
{
    return *DmData->cntRemote;
}

// Copies a procedure output into a field; a null output leaves the field.
void writeOutput(DataSet *dataSet, const char *field, const std::optional<int> &value)
{
    // Zero is a value like any other and is written; only a missing output is skipped.
    if (value)
        dataSet->fieldByName(QLatin1String(field))->setAsInteger(*value);
}

} // namespace

// A key or code that could not be drawn stops what needed it: a stand-in
// value would collide with the row that already holds it.
static QString drawn(const std::function<QString()> &draw, const QString &refusal)
{
    QString reason;
    try {
        const QString value = draw().trimmed();
        // A blank result counts as a failure too; it falls through to the throw below with no
        // reason attached.
        if (!value.isEmpty())
            return value;
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    // Thrown outside the try block, so the handler above cannot catch it. The refusal comes first
    // and the database's reason, if there is one, on a second line.
    throw Exception(reason.isEmpty() ? refusal : refusal + QLatin1Char('\n') + reason);
}

QString GetVoucherBillID()
{
    // Throws instead of returning a fallback key, so a caller must be ready for the exception
    // before it inserts a voucher.
    return drawn([] { return FinanceCall::VoucherKey.call(books()).key; },
                 QStringLiteral("没有正常取得凭证编号，不能新增凭证！"));
}

void GetCredCodeNo(DataSet *dataSet)
{
    try {
        // CredTypeID must already be set in the row, since the number is drawn for that voucher
        // word. The call finishes before either write, so a database error leaves both fields
        // untouched.
        const FinanceCall::NumberOut next =
            FinanceCall::NextNumber.call(books(), {dataSet->fieldByName(QStringLiteral("CredTypeID"))->asInteger()});
        writeOutput(dataSet, "CredNo", next.serial);
        writeOutput(dataSet, "CredCode", next.number);
    } catch (const std::exception &) {
    }
}

void CheckCredCodeNo(DataSet *dataSet)
{
    // Errors are dropped here, so after a failed call the flags still hold whatever an earlier
    // check wrote.
    try {
        const auto integer = [dataSet](const char *f) { return dataSet->fieldByName(QLatin1String(f))->asInteger(); };
        const FinanceCall::CheckOut taken = FinanceCall::NumberTaken.call(
            books(), {dataSet->fieldByName(QStringLiteral("BILLID"))->asString(), integer("CredTypeID"),
                      integer("CredNo"), integer("CredCode")});
        writeOutput(dataSet, "CredNoCF", taken.serialTaken);
        writeOutput(dataSet, "CredCodeCF", taken.numberTaken);
    } catch (const std::exception &) {
    }
}

QString GetNextItemBM(const QString &parent)
{
    return drawn([&parent] { return FinanceCall::NextAccountCode.call(books(), {parent}).code; },
                 QStringLiteral("没有正常取得科目编码，不能新增科目！"));
}

int GetNextItemLen(const QString &parent)
{
    try {
        // A null length and a thrown error both end as 4.
        return FinanceCall::NextAccountCodeLength.call(books(), {parent}).length.value_or(4);
    } catch (const std::exception &) {
        return 4;
    }
}

int GetCWStatus()
{
    // qryTemp is shared through the data module: a result another routine still has open in it is
    // lost here. The close() before setSql also clears a query left open when an earlier open()
    // threw.
    DataSet *q = DmData->qryTemp;
    q->close();
    q->setSql(QStringLiteral("Select CW_STATUS  from  ACCINFO   where GUID =  '0001'"));
    q->open();
    // A missing ACCINFO row reads as status 0.
    const int status = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("CW_STATUS"))->asInteger();
    q->close();
    return status;
}

bool IsMXKM(const QString &code)
{
    // A blank code is answered without asking the database.
    if (code.trimmed().isEmpty())
        return false;
    // The code is bound as a parameter, not spliced into the SQL. Only the presence of a value
    // matters; its content is not looked at.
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
    // The dialog lives on the stack for the length of the modal run. Its result code is dropped
    // because the dialog itself does the work and reports on it.
    Dialog dialog(args...);
    ModalDialogs::run(dialog);
}

void ShowVoucherPosting(const QString &year, const QString &month, const QString &userName)
{
    runPeriodDialog<TDLGFormCW_DengZhang>(year, month, userName);
}

void ShowProfitLossTransfer()
{
    // The user name comes from SystemInfo here, while ShowVoucherPosting takes it from its caller.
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
    // The month is padded to two digits: 2024 with month 3 gives "202403". For a whole year the
    // month is ignored and the text is "2024".
    return wholeYear ? y : y + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

const ProcedureContract<StatementCall::CreateIn, StatementCall::CreateOut> *StatementCreationProcedure(int kind)
{
    // The one place that maps a kind to its procedure; the name lookup and both creation routines
    // depend on it. The pointers refer to shared contract objects, so callers must not delete
    // them.
    switch (kind) {
    case 1: return &StatementCall::CreateProfit;
    case 2: return &StatementCall::CreateBalanceSheet;
    case 3: return &StatementCall::CreateCashFlow;
    default: return nullptr;
    }
}

QString StatementProcedure(int kind)
{
    const auto *creation = StatementCreationProcedure(kind);
    return creation ? creation->name() : QString();
}

StatementCreation CreateStatement(DataSet *templateMaster, DataSet *, int kind, QString *reason)
{
    // An unknown kind ends as Cancelled before a dialog appears, and *reason is not touched.
    if (StatementProcedure(kind).isEmpty())
        return StatementCreation::Cancelled;
    TDLGFormCW_CreatBB dialog;
    if (ModalDialogs::run(dialog) != QDialog::Accepted)
        return StatementCreation::Cancelled;
    const QString error = RunStatementCreation(kind, templateMaster->fieldByName(QStringLiteral("BILLID"))->asString(),
                                               StatementPeriodText(dialog.year(), dialog.wholeYear(), dialog.month()));
    // Also written on success, when it becomes empty; a cancelled dialog leaves it as it was.
    if (reason)
        *reason = error;
    return error.isEmpty() ? StatementCreation::Created : StatementCreation::Failed;
}

QString RunStatementCreation(int kind, const QString &templateBillId, const QString &periodText)
{
    const auto *creation = StatementCreationProcedure(kind);
    if (!creation)
        return QStringLiteral("没有这种报表");
    try {
        creation->call(books(), {templateBillId, periodText});
    } catch (const Exception &e) {
        // This clause must stay ahead of the std::exception one, so that message() is used for an
        // Exception.
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    // CreateStatement takes the empty text as success.
    return {};
}
