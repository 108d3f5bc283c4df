/*
 * Backs up, restores and clears the account set behind DmData->cntRemote, each command starting
 * with a confirmation. Backup and restore first close the child windows, and a scope guard then
 * reopens the desktop on each later way out. Restore reads the facts of the live books while the
 * connection is open, closes the program's own connections through a scoped object, looks for
 * other sessions, reads the file, asks its questions and commits. That object's destructor
 * reconnects however the attempt ended. Rebuild does without these steps and runs one stored call
 * on the open connection.
 */
#include "AccountSetMaintenance.h"
#include "database/stock/StockCalls.h"

#include "FormRegistry.h"
#include "StockBooksWindows.h"
#include "SysParams.h"
#include "SystemInfo.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "UFORMCGWSET.h"
#include "UFormRootP.h"
#include "UFormUpgradeDB.h"
#include "UFrmMain.h"
#include "Udlgbox.h"
#include "b_Global.h"
#include "database/AccountSet.h"
#include "database/DatabaseBackup.h"
#include "database/Schema.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/OpenConnections.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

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
    // An Exception brings its text in message(); other exceptions offer only what(), whose bytes
    // are read in the local encoding. An empty reason adds no line, so the message does not end in
    // a stray line break.
    const auto *own = dynamic_cast<const Exception *>(&e);
    const QString reason = own ? own->message() : QString::fromLocal8Bit(e.what());
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool askToContinue(const QString &text)
{
    // Any answer other than Ok, such as closing the box, counts as a refusal.
    return box(text, {DialogButton::Ok, DialogButton::Cancel}) == DialogButton::Ok;
}

// Closes every child window when the user agreed to: the MDI forms, each
// asking about its unsaved changes, and the stay-on-top windows (the
// maintenance and alarm windows). False when a form stayed open.
bool closeChildWindows()
{
    // A TFormRoot is closed through closeForm(), and one that is already closing is passed over
    // instead of being asked twice. Other widgets get a plain close() on their sub-window. The
    // first refusal ends the loop, and the windows closed before it stay closed.
    if (FrmMain && FrmMain->mdiArea()) {
        for (QMdiSubWindow *sub : FrmMain->mdiArea()->subWindowList()) {
            auto *form = qobject_cast<TFormRoot *>(sub->widget());
            if (form ? (!form->isClosing() && !form->closeForm()) : !sub->close())
                return false;
        }
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != FrmMain && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !w->isModal())
            w->close();
    // Their datasets go now, before their connection does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void reopenDesktop()
{
    // Runs from a scope guard, that is inside a destructor, where an escaping exception would end
    // the program; hence runGuarded.
    if (FrmMain)
        runGuarded([] { FrmMain->OpenDesktop(); });
}

// This program's connections to the account set, closed for as long as the
// object lives and opened again after, the data module's with its look-ups
// and the session values read from the books as they are then.
class OwnConnectionsClosed
{
public:
    explicit OwnConnectionsClosed(const ConnectionParams &params)
    {
        // Each connection is noted before it is closed, so the destructor knows which ones to open
        // again. Connections that were not open to these books are left out of the list.
        for (SqlConnection *c : OpenConnections::to(params)) {
            m_closed << c;
            c->close();
        }
    }
    ~OwnConnectionsClosed()
    {
        // The data module's connection is skipped here because ConnectDatabase() below brings it
        // back. The others are opened one by one, each in its own guard, as this too is a
        // destructor.
        for (const QPointer<SqlConnection> &c : std::as_const(m_closed))
            if (c && c != DmData->cntRemote)
                runGuarded([&] { c->open(); });
        // The order matters: the two periods can be read only after ConnectDatabase(), and the
        // main window shows them only once SetLoginGlobals() has stored them. User and login date
        // are carried over from SystemInfo, while the periods may differ after a restore.
        runGuarded([] {
            DmData->ConnectDatabase();
            DmData->SetLoginGlobals(SystemInfo.LoginUserID, SystemInfo.LoginUserName, SystemInfo.LoginDate,
                                    GetCurrentPeriod(), GetCurrentCWPeriod());
            if (FrmMain) {
                FrmMain->ShowStockPeriod();
                FrmMain->ShowFinancePeriod();
            }
        });
    }
    // A copy would open the connections at its own end, while the original still needs them
    // closed.
    OwnConnectionsClosed(const OwnConnectionsClosed &) = delete;
    OwnConnectionsClosed &operator=(const OwnConnectionsClosed &) = delete;

private:
    // A connection object deleted in the meantime turns its entry to null, and the destructor
    // passes over it.
    QList<QPointer<SqlConnection>> m_closed;
};

const QString kInUse = QStringLiteral("数据库正在使用中，造成数据恢复失败。可能是由于其他用户没有退出，请确认退出然后重试！");
const QString kUnchanged = QStringLiteral("帐套数据没有改变。");

bool sameAccountSet(const DatabaseBackup::Facts &a, const DatabaseBackup::Facts &b)
{
    // The ids decide as soon as one side has one: an empty id against "7" means different sets,
    // even under the same company name. Only when both ids are empty do the names count, and two
    // empty names then match.
    if (!a.setId.isEmpty() || !b.setId.isEmpty())
        return a.setId == b.setId;
    return a.company == b.company;
}

QString companyText(const QString &company)
{
    // An empty name gets a placeholder, so the question never shows a blank after its label.
    return company.isEmpty() ? QStringLiteral("（未填写）") : QStringLiteral("“") + company + QStringLiteral("”");
}

// The questions before a file replaces the books; false when it must not.
bool fileFits(DatabaseBackup::Restore &restore, const DatabaseBackup::Facts &live)
{
    // The checks run from final to negotiable: a file that is too new is refused outright, a
    // foreign one needs consent, and an older one needs consent and an upgrade. With 12 supported,
    // a file at 13 is refused, one at 12 passes without a version question, and one at 11 is
    // upgraded.
    const DatabaseBackup::Facts &file = restore.facts();
    const int supported = Schema::latestVersion(AccountSet::component());
    if (file.schemaVersion > supported) {
        box(QStringLiteral("备份文件来自较新版本的程序（数据库版本%1，本程序只到%2），不能恢复。\n")
                .arg(file.schemaVersion)
                .arg(supported)
            + kUnchanged);
        return false;
    }
    // The question comes up only when the sets differ; a match skips it through the short circuit.
    if (!sameAccountSet(file, live)
        && !Global->Dialog.AskYesNo(
            QStringLiteral("备份文件不是当前帐套的备份：\n备份文件的单位名称：%1\n当前帐套的单位名称：%2\n"
                           "恢复后当前帐套的全部数据将被备份文件中的数据替换。是否仍要恢复？")
                .arg(companyText(file.company), companyText(live.company)),
            ApplicationTitle()))
        return false;
    // The upgrade runs on the restore object before RestoreDatabase calls commit(). If it throws,
    // the exception passes through here to the handlers there and commit() is not reached.
    if (file.schemaVersion < supported) {
        if (!Global->Dialog.AskYesNo(QStringLiteral("备份文件的数据库版本（%1）比本程序的（%2）旧，恢复时将升级到本程序的版本。是否继续？")
                                         .arg(file.schemaVersion)
                                         .arg(supported),
                                     ApplicationTitle()))
            return false;
        // A file of the upgrade can fill a table from every bill: minutes on large books.
        RunWithWaitBox(QStringLiteral("正在升级备份文件的数据库，请稍候......"), [&restore] { restore.upgrade(); });
    }
    return true;
}

} // namespace

void BackupDatabase()
{
    if (!askToContinue(QStringLiteral("在备份数据库之前请关闭所有的子窗！是否继续？")))
        return;
    if (!closeChildWindows())
        return;
    // Set only once the windows are closed; from here on a cancelled dialog, a failure and a
    // success all bring the desktop back.
    const auto desktop = qScopeGuard(reopenDesktop);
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
        RunWithWaitBox(QStringLiteral("正在备份数据库，请稍候......"), [&] { DatabaseBackup::backup(params, file); });
        box(QStringLiteral("备份完成。"));
    } catch (const std::exception &e) {
        box(withReason(QStringLiteral("操作失败"), e));
    }
}

void RestoreDatabase()
{
    if (!askToContinue(QStringLiteral("在恢复数据库之前请关闭所有的子窗！是否继续？")))
        return;
    if (!closeChildWindows())
        return;
    // Declared before the block with the closed connections, so it fires after they are open again
    // and the desktop finds its data.
    auto desktop = qScopeGuard(reopenDesktop);
    OpenFileRequest request;
    request.caption = QStringLiteral("恢复数据库");
    request.filter = QStringLiteral("*.ap|*.ap");
    request.defaultSuffix = QStringLiteral("ap");
    const QString file = DialogService::instance().openFileName(request);
    if (file.isEmpty())
        return;

    const ConnectionParams params = DmData->cntRemote->params();
    DatabaseBackup::Facts live;
    try {
        // Has to come before the connections are closed below; fileFits later compares the file
        // against these values without touching the live books.
        live = DatabaseBackup::facts(*DmData->cntRemote);
    } catch (const std::exception &e) {
        box(withReason(QStringLiteral("恢复失败！"), e));
        return;
    }
    {
        // From here until the books are back, the program holds no
        // connection of its own to them.
        OwnConnectionsClosed closed(params);
        try {
            // Asked before the file is read, so a busy database costs the user no waiting.
            if (DatabaseBackup::otherSessions(params) > 0) {
                box(kInUse);
                return;
            }
            // Declared inside the scope of the closed connections, so the restore object is
            // destroyed before they are opened again, also on an early return.
            std::unique_ptr<DatabaseBackup::Restore> restore;
            // A DatabaseError while reading is reported as a problem of the chosen file. Other
            // exceptions go on to the outer handlers.
            try {
                RunWithWaitBox(QStringLiteral("正在读取备份文件，请稍候......"),
                               [&] { restore = std::make_unique<DatabaseBackup::Restore>(params, file); });
            } catch (const DatabaseError &e) {
                box(QStringLiteral("不能用此文件恢复：") + e.message() + QLatin1Char('\n') + kUnchanged);
                return;
            }
            if (!fileFits(*restore, live))
                return;
            // Reached only when fileFits had no objection and its questions were agreed to.
            // Another session may have started since the count above, which is why InUse is caught
            // separately and gives the same message as that count.
            restore->commit();
        } catch (const DatabaseBackup::InUse &) {
            box(kInUse);
            return;
        } catch (const std::exception &e) {
            // The messages in this block appear while the program's connections are still closed;
            // they reopen when the block is left.
            box(withReason(QStringLiteral("恢复失败，数据正在使用中！"), e) + QLatin1Char('\n') + kUnchanged);
            return;
        }
    }
    box(QStringLiteral("恢复完成。并退出！"));
    // Should the user stay after all, the program works on the restored books.
    if (FrmMain)
        FrmMain->close();
}

void RebuildDatabase()
{
    if (!Global->Dialog.AskYesNo(QStringLiteral("确定要删除系统中所有的单据和帐目吗？"), ApplicationTitle()))
        return;
    // One transaction: a failure leaves every bill and ledger row in place.
    StockCall::ClearData.call(*DmData->cntRemote);
    // The session still holds the period from before the clearing, so it is read again. An
    // exception from the call above leaves the function, skipping this step and the success
    // message.
    ReloadStockPeriod();
    Global->Dialog.ShowInformation(QStringLiteral("系统数据重建完毕"));
}

void registerAccountSetMaintenance()
{
    // Commands receive a list of arguments; these three take none and drop it.
    FormRegistry::registerCommand(QStringLiteral("BackupDatabase"), [](const QStringList &) { BackupDatabase(); });
    FormRegistry::registerCommand(QStringLiteral("RestoreDatabase"), [](const QStringList &) { RestoreDatabase(); });
    FormRegistry::registerCommand(QStringLiteral("RebuildDatabase"), [](const QStringList &) { RebuildDatabase(); });
    registerAccountSetOptions();
    registerUpgradeForm();
}
