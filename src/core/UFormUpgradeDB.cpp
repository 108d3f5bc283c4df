/*
 * Compares the account set's version with the program's and, on request, runs the upgrade script
 * on the remote connection. The constructor shows both versions; upgrade() checks them again,
 * reads the script, splits it into batches and runs them. The new version is written only after
 * the whole script has succeeded, so a failed run can be started again.
 */
#include "UFormUpgradeDB.h"

#include "FormRegistry.h"
#include "SysParams.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "UErrorLog.h"
#include "b_Global.h"
#include "database/UpgradeScript.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormUpgradeDB::TFormUpgradeDB(QWidget *parent)
    : TFormRoot(parent)
{
    setWindowTitle(QStringLiteral("数据库帐套升级"));
    scriptPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ini/UpgradeDB.sql"));
    auto *layout = new QVBoxLayout(this);
    lblDbVersion = new QLabel(this);
    lblAppVersion = new QLabel(this);
    layout->addWidget(lblDbVersion);
    layout->addWidget(lblAppVersion);
    auto *buttons = new QHBoxLayout;
    btnUpgrade = new QPushButton(QStringLiteral("升级数据库帐套"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(btnUpgrade);
    buttons->addWidget(btnClose);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(btnUpgrade, &QPushButton::clicked, this, guarded([this](bool) { upgrade(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { closeForm(); });

    // Guarded, so that a version which cannot be read still leaves a usable window.
    runGuarded([this] {
        const QString dbVersion = GetDbVersion();
        lblDbVersion->setText(QStringLiteral("数据库帐套版本Ver: ") + dbVersion);
        lblAppVersion->setText(QStringLiteral("软件版本Ver:       ") + appVersionPrefix(dbVersion));
    });
}

// As many characters of the program's version as the account set's has.
QString TFormUpgradeDB::appVersionPrefix(const QString &dbVersion) const
{
    // A set at "3.2" compared with program "3.2.15" gives "3.2" and counts as current.
    return GetAppVersion().left(dbVersion.size());
}

void TFormUpgradeDB::upgrade()
{
    const QString dbVersion = GetDbVersion();
    // Equality is tested, not order. The call has to leave the function itself, as no return
    // follows it.
    if (dbVersion == appVersionPrefix(dbVersion))
        AbortWithWarning(QStringLiteral("此帐套是最新的，不能升级"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("找不到升级文件：") + QDir::toNativeSeparators(scriptPath));
    const QStringList batches = UpgradeScript::batches(QString::fromUtf8(file.readAll()));
    file.close();

    SqlConnection *c = DmData->cntRemote;
    const UpgradeScript::Outcome outcome = UpgradeScript::run(*c, batches);
    if (!outcome.succeeded()) {
        // The failed index counts from zero: index 2 is shown as batch 3. Error and batch text go
        // in through one arg call, so a "%1" inside the SQL is not taken for a placeholder.
        Global->Dialog.ShowError(QStringLiteral("帐套升级失败：第%1段语句执行出错，已执行的%2段保留。\n%3\n\n%4")
                                     .arg(outcome.failedBatch + 1)
                                     .arg(outcome.batchesRun)
                                     .arg(outcome.error, outcome.batchText.trimmed()));
        return;
    }
    // The full program version is stored, not the shortened one used for comparing; an empty one
    // leaves the record unchanged.
    const QString appVersion = GetAppVersion();
    if (!appVersion.isEmpty())
        c->execCommand(QStringLiteral("UPDATE ACCINFO SET VERSION = ? WHERE GUID = '0001'"), {appVersion});

    DialogRequest done;
    done.icon = DialogIcon::None;
    done.caption = QStringLiteral("Look");
    done.text = QStringLiteral("帐套升级完毕");
    DialogService::instance().show(done);
    closeForm();
}

void registerUpgradeForm()
{
    FormRegistry::registerForm(QStringLiteral("TFormUpgradeDB"), [] { return new TFormUpgradeDB; });
}
