/*
 * Builds the server settings dialog in code, tries out the connection its fields describe and
 * saves them to the system ini. After construction, prefill can load the login window's values and
 * remember them in m_shownServer and m_stored. settings() later weighs the fields against those
 * two members, so an untouched field gives back its stored value. The test and confirm buttons
 * both go through settings(), so what is tested is what would be written. Confirming does not
 * require a test first.
 */
#include "UFrmServerName.h"

#include "ZembricADOSecurity.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Tells by trying whether the settings lead anywhere; a failure of any standard exception type
// counts as unreachable and is not passed on.
bool canReach(const ServerSettings &settings)
{
    const ConnectionParams server = settings.serverParams();
    // For SQLite the folder decides, not the database file: with a database of /data/main.db, an
    // existing /data is enough. Nothing is opened, so the test creates no file.
    if (server.engine == SqlEngine::SQLite)
        return QFileInfo(server.database).dir().exists();
    // The timeout goes on a copy and stays out of the settings. The leading space parts it from
    // options already in the text. Without a limit, a host that never answers could hold the
    // blocked dialog much longer than ten seconds.
    ConnectionParams probe = server;
    probe.pgOptions += QStringLiteral(" connect_timeout=10");
    try {
        SqlConnection connection(probe);
        connection.open();
        return connection.isOpen();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TFrmServerName::TFrmServerName(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmServerName"));
    setWindowTitle(QStringLiteral("Zembric软件服务器设置"));

    auto *box = new QGroupBox(this);
    edtServer = new QLineEdit(box);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtUser = new QLineEdit(QStringLiteral("Sa"), box);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPassword = new QLineEdit(box);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    auto *fields = new QFormLayout(box);
    fields->addRow(QStringLiteral("服务器名"), edtServer);
    rbIntegrated = new QRadioButton(QStringLiteral("使用Window NT 集成安全设置"), box);
    rbIntegrated->setObjectName(QStringLiteral("rbIntegrated"));
    rbSqlLogin = new QRadioButton(QStringLiteral("使用SQL Server超级用户Sa和它的密码"), box);
    rbSqlLogin->setObjectName(QStringLiteral("rbSqlLogin"));
    fields->addRow(rbIntegrated);
    fields->addRow(rbSqlLogin);
    fields->addRow(QStringLiteral("用 户 名"), edtUser);
    fields->addRow(QStringLiteral("密    码"), edtPassword);

    // Radio buttons with the same parent exclude one another. The second group box keeps the
    // edition pair apart from the sign-in pair, so each pair has its own choice.
    auto *edition = new QGroupBox(this);
    rbStandAlone = new QRadioButton(QStringLiteral("单机版"), edition);
    rbStandAlone->setObjectName(QStringLiteral("rbStandAlone"));
    rbNetwork = new QRadioButton(QStringLiteral("网络版"), edition);
    rbNetwork->setObjectName(QStringLiteral("rbNetwork"));
    auto *editionRow = new QHBoxLayout(edition);
    editionRow->addWidget(rbStandAlone);
    editionRow->addWidget(rbNetwork);
    rbStandAlone->setChecked(true);

    auto *note = new QLabel(QStringLiteral("特别说明：当您的计算机安装的SQL Server版本为SQL Server2005或\n"
                                           "者是SQL Server2008，必须选择“使用SQL Server超级用户Sa和它的密码”\n"
                                           "选项，并正确输入密码，然后点“测试连接”按钮。"),
                            this);

    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnTest = new QPushButton(QStringLiteral("测试连接"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnHelp = new QPushButton(QStringLiteral("设置连接帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // Created without a parent; addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnOK, btnCancel, btnTest, btnHelp})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(edition);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(rbSqlLogin, &QRadioButton::clicked, this, &TFrmServerName::rbSqlLoginClick);
    connect(rbIntegrated, &QRadioButton::clicked, this, &TFrmServerName::rbIntegratedClick);
    connect(btnTest, &QPushButton::clicked, this, &TFrmServerName::btnTestClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrmServerName::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmServerName::btnHelpClick);

    // setChecked does not emit clicked, so the slot connected above does not run and the login
    // fields must be disabled by hand.
    rbIntegrated->setChecked(true);
    enableLogin(false);
}

void TFrmServerName::prefill(const QString &serverText, const ServerSettings &stored)
{
    // settings() compares with this text later, so it must be kept as shown, even if the user then
    // edits the field.
    m_shownServer = serverText;
    m_stored = stored;
    edtServer->setText(serverText);
    edtUser->setText(stored.sqlUserId);
    edtPassword->clear();
    rbSqlLogin->setChecked(true);
    // Called directly because setChecked emits no clicked signal; it enables the fields and puts
    // in the suggested user when the stored one is blank.
    rbSqlLoginClick();
    rbStandAlone->setChecked(true);
}

void TFrmServerName::enableLogin(bool enabled)
{
    edtUser->setEnabled(enabled);
    edtPassword->setEnabled(enabled);
}

void TFrmServerName::rbSqlLoginClick()
{
    enableLogin(true);
    // Our servers' roles are named; "Sa" is only the suggestion for none.
    if (edtUser->text().trimmed().isEmpty())
        edtUser->setText(QStringLiteral("Sa"));
}

void TFrmServerName::rbIntegratedClick()
{
    enableLogin(false);
}

ServerSettings TFrmServerName::settings() const
{
    ServerSettings s;
    const QString server = edtServer->text().trimmed();
    // The shown text may differ from the stored name. If "Main" is shown for a stored db1:5433,
    // leaving "Main" gives db1:5433, while typing db2 gives db2. Without a prefill the shown text
    // is empty and the typed one counts.
    s.serverName = !m_shownServer.isEmpty() && server == m_shownServer ? m_stored.serverName : server;
    s.companyCode = m_stored.companyCode;
    // With integrated sign-in, user and password keep the defaults of a new ServerSettings; the
    // stored login is not carried over.
    if (rbSqlLogin->isChecked()) {
        s.sqlUserId = edtUser->text().trimmed();
        // prefill clears the password field, so empty means unchanged here, not a blank password.
        s.sqlPassword = edtPassword->text().isEmpty() ? m_stored.sqlPassword : edtPassword->text();
    }
    return s;
}

void TFrmServerName::btnTestClick()
{
    if (canReach(settings()))
        ShowInfoBox(QStringLiteral("服务器连接成功"));
    else
        ShowWarningBox(QStringLiteral("服务器连接失败，请重新设置！"));
}

void TFrmServerName::btnOKClick()
{
    try {
        SystemIni::write(settings());
    } catch (const Exception &e) {
        ShowErrorBox(e.message());
        // The dialog stays open with its fields intact, so the user can correct them or cancel.
        return;
    }
    accept();
}

void TFrmServerName::btnHelpClick()
{
    OpenHelpFile(QStringLiteral("TESTLINKHELP.chm"));
}

void OpenHelpFile(const QString &fileName)
{
    // Built from the program's folder, as the working directory can be another one.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath()).filePath(fileName)));
}
