#include "AccountSetMaintenance.h"

#include "FormRegistry.h"
#include "StockBooksWindows.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "UFORMCGWSET.h"
#include "UFormUpgradeDB.h"
#include "UFrmMain.h"
#include "b_Global.h"
#include "database/DatabaseBackup.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kHint = QStringLiteral("提示");

DialogButton box(const QString &text, QList<DialogButton> buttons = {DialogButton::Ok},
                 DialogButton defaultButton = DialogButton::Ok)
{
    DialogRequest r;
    r.icon = DialogIcon::Information;
    r.caption = kHint;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return DialogService::instance().show(r);
}

// A failure's own words after the system's message.
QString withReason(const QString &text, const std::exception &e)
{
    const auto *own = dynamic_cast<const Exception *>(&e);
    const QString reason = own ? own->message() : QString::fromLocal8Bit(e.what());
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool askToContinue(const QString &text)
{
    return box(text, {DialogButton::Ok, DialogButton::Cancel}) == DialogButton::Ok;
}

// The data module back on the account set after the restore let go of it.
void reconnect()
{
    if (!DmData->cntRemote->isOpen())
        DmData->ConnectDatabase();
}

} // namespace

void BackupDatabase()
{
    if (!askToContinue(QStringLiteral("在备份数据库之前请关闭所有的子窗！是否继续？")))
        return;
    try {
        const ConnectionParams params = DmData->cntRemote->params();
        SaveFileRequest request;
        request.caption = QStringLiteral("备份数据库");
        request.filter = QStringLiteral("[*.ap]|*.ap");
        request.defaultSuffix = QStringLiteral("ap");
        request.fileName =
            DatabaseBackup::defaultFileName(DatabaseBackup::databaseName(params), QDateTime::currentDateTime());
        const QString file = DialogService::instance().saveFileName(request);
        if (file.isEmpty())
            return;
        // An older file stays until the new backup is complete.
        if (QFileInfo::exists(file)
            && box(file + QStringLiteral("已经存在") + QLatin1Char('\r') + QStringLiteral("确认要替换吗？"),
                   {DialogButton::Yes, DialogButton::No}, DialogButton::No)
                   != DialogButton::Yes)
            return;
        DatabaseBackup::backup(params, file);
        box(QStringLiteral("备份完成。"));
    } catch (const std::exception &e) {
        box(withReason(QStringLiteral("操作失败"), e));
    }
}

void RestoreDatabase()
{
    if (!askToContinue(QStringLiteral("在恢复数据库之前请关闭所有的子窗！是否继续？")))
        return;
    OpenFileRequest request;
    request.caption = QStringLiteral("恢复数据库");
    request.filter = QStringLiteral("*.ap|*.ap");
    request.defaultSuffix = QStringLiteral("ap");
    const QString file = DialogService::instance().openFileName(request);
    if (file.isEmpty())
        return;

    SqlConnection *c = DmData->cntRemote;
    const ConnectionParams params = c->params();
    try {
        int others = 0;
        if (c->isSQLite()) {
            // Our own connection would hold the file too.
            c->close();
            others = DatabaseBackup::otherSessions(params, nullptr);
        } else {
            others = DatabaseBackup::otherSessions(params, c);
        }
        // A file in use on SQLite has nobody to end; on a server one left-over
        // session is ended, two or more mean other users are still working.
        if (others >= 2 || (others > 0 && c->isSQLite())) {
            reconnect();
            box(QStringLiteral("数据库正在使用中，造成数据恢复失败。可能是由于其他用户没有退出，请确认推出然后重试！"));
            return;
        }
        DatabaseBackup::endOtherSessions(*c);
        DatabaseBackup::restore(params, file);
    } catch (const std::exception &e) {
        runGuarded(reconnect);
        box(withReason(QStringLiteral("恢复失败，数据正在使用中！"), e));
        return;
    }
    box(QStringLiteral("恢复完成。并退出！"));
    // Should the user stay after all, the program works on the restored set.
    runGuarded(reconnect);
    if (FrmMain)
        FrmMain->close();
}

void RebuildDatabase()
{
    if (!Global->Dialog.AskYesNo(QStringLiteral("确定要删除系统中所有的单据和帐目吗？"), ApplicationTitle()))
        return;
    // One transaction: a failure leaves every bill and ledger row in place.
    StoredProc clear(DmData->cntRemote, QStringLiteral("SM_Data_CLEAR"));
    clear.addParam(QStringLiteral("@IsSuccess"), ParamDirection::Output, QMetaType::Int);
    clear.execProc();
    ReloadStockPeriod();
    Global->Dialog.ShowInformation(QStringLiteral("系统数据重建完毕"));
}

void registerAccountSetMaintenance()
{
    FormRegistry::registerCommand(QStringLiteral("BackupDatabase"), [](const QStringList &) { BackupDatabase(); });
    FormRegistry::registerCommand(QStringLiteral("RestoreDatabase"), [](const QStringList &) { RestoreDatabase(); });
    FormRegistry::registerCommand(QStringLiteral("RebuildDatabase"), [](const QStringList &) { RebuildDatabase(); });
    registerAccountSetOptions();
    registerUpgradeForm();
}
