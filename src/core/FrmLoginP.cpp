/*
 * Takes the user through three pages, server, account set and user, and leaves the result in the
 * TZembricADOSecurity object it was given. The server page opens the catalogue and lists the
 * account sets; choosing one points the same connection at its books, brings their schema up to
 * date and loads the users. A check of an SQLite file can run beside this in m_look, and its
 * answer is awaited before an upgrade or before the login is accepted. Refused books lead back to
 * the account page, so another set can be chosen. The login data of the user is written only after
 * the password and that check have passed.
 */
#include "FrmLoginP.h"

#include "EnterAsTab.h"

#include "UFrmServerName.h"
#include "Udlgbox.h"
#include "ZembricADOSecurity.h"
#include "database/AccountSet.h"
#include "database/Catalogue.h"
#include "database/Schema.h"
#include "b_Global.h"
#include "platform/Exceptions.h"
#include "platform/PasswordHash.h"
#include "platform/SqlConnection.h"
#include "platform/SqlFileCheck.h"

#include <QComboBox>
#include <QFileInfo>
#include <QScopeGuard>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only this edition's account sets are listed.
const QString ListedSoftFlag = QStringLiteral("NORVIKXP");
// Written as yyyyMMdd, so that comparing the texts compares the dates: "20020630" sorts before
// "20020701".
const QString EarliestDate = QStringLiteral("20020701");

// Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
// whichever has the focus. With that off, the button each page sets as default is the one that
// answers.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The stretch comes first and pushes the buttons to the right. The row has no parent until the
// caller adds it to a layout.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// An SQLite file that is not there is a failure, not a new empty database.
void openExisting(SqlConnection &connection)
{
    // Tested before open() because SQLite creates a missing file on opening. Other engines go
    // straight to open() and report failures themselves.
    if (connection.isSQLite() && !SqlConnection::databaseExists(connection.params()))
        throw SqlError(QStringLiteral("The database %1 does not exist.").arg(connection.params().database));
    connection.open();
}

// Opens the connection, once more when the first attempt fails.
void openTwice(SqlConnection &connection)
{
    try {
        openExisting(connection);
    } catch (const std::exception &) {
        // A busy server often answers the second time.
    }
    // The first failure was swallowed, so the connection's state decides. An error from this
    // second attempt goes to the caller.
    if (!connection.isOpen())
        openExisting(connection);
}

// A page of fields above a row of buttons.
void layOutPage(QWidget *page, QLayout *fields, std::initializer_list<QPushButton *> buttons)
{
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttonRow(buttons));
}

} // namespace

// The security object is kept by reference and must outlive the dialog.
TFrmLogin::TFrmLogin(TZembricADOSecurity &security, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_security(security),
      m_enterAsTab(std::make_unique<EnterAsTab>())
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    // Held as a callable, so the way the settings dialog is run can be replaced without changing
    // showServerSettings().
    runServerDialog = [](TFrmServerName &dialog) { return dialog.exec(); };

    auto *layout = new QVBoxLayout(this);
    // Builds a large centred title, hidden at first; FormShow() shows the one that fits the
    // program name. The titles are added before the pages and so stand above them.
    const auto banner = [&](const char *name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPointSize(font.pointSize() + 6);
        font.setBold(true);
        label->setFont(font);
        label->hide();
        layout->addWidget(label);
        return label;
    };
    ImageNORVIKXP = banner("ImageNORVIKXP", QStringLiteral("ZembricNorvik2016 XP"));
    ImageNORVIKPRO = banner("ImageNORVIKPRO", QStringLiteral("ZembricNorvik2016 专业版"));
    ImageNORVIK = banner("ImageNORVIK", QStringLiteral("ZembricNorvik2016"));

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabServer = buildServerPage();
    TabAccount = buildAccountPage();
    TabUser = buildUserPage();
    PageControl1->addWidget(TabServer);
    PageControl1->addWidget(TabAccount);
    PageControl1->addWidget(TabUser);
    layout->addWidget(PageControl1);
    resize(460, 300);
    // Leaving the login does not wait for a look over books nobody opens.
    connect(this, &QDialog::finished, this, [this] { m_look.reset(); });
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// needs.
TFrmLogin::~TFrmLogin() = default;

QWidget *TFrmLogin::buildServerPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabServer"));
    auto *form = new QFormLayout;
    edtServerName = new QLineEdit(page);
    edtServerName->setObjectName(QStringLiteral("edtServerName"));
    // The field is for display only: FormShow() puts a fixed text in it, and connections use
    // m_server.
    edtServerName->setReadOnly(true);
    form->addRow(QStringLiteral("服务器名称："), edtServerName);
    btnServerOK = button("btnServerOK", QStringLiteral("确认"), page);
    btnServerCancel = button("btnServerCancel", QStringLiteral("取消"), page);
    btnServerSet = button("btnServerSet", QStringLiteral("设置"), page);
    btnServerHelp = button("btnServerHelp", QStringLiteral("帮助"), page);
    layOutPage(page, form, {btnServerOK, btnServerCancel, btnServerSet, btnServerHelp});
    connect(btnServerOK, &QPushButton::clicked, this, &TFrmLogin::btnServerOKClick);
    connect(btnServerCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnServerSet, &QPushButton::clicked, this, &TFrmLogin::btnServerSetClick);
    connect(btnServerHelp, &QPushButton::clicked, this, &TFrmLogin::btnServerHelpClick);
    return page;
}

QWidget *TFrmLogin::buildAccountPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabAccount"));
    gridAccount = new QTableWidget(0, 2, page);
    gridAccount->setObjectName(QStringLiteral("gridAccount"));
    gridAccount->setHorizontalHeaderLabels({QStringLiteral("帐套代码"), QStringLiteral("公司名称")});
    gridAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridAccount->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridAccount->setSelectionMode(QAbstractItemView::SingleSelection);
    gridAccount->verticalHeader()->hide();
    // Widths are counted in digits of the grid's own font, so they follow its size: with digits 8
    // pixels wide, 16 of them give 128 pixels.
    const int charWidth = gridAccount->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    gridAccount->setColumnWidth(0, 16 * charWidth);
    gridAccount->setColumnWidth(1, 35 * charWidth);
    btnSelect = button("btnSelect", QStringLiteral("选择帐套"), page);
    btnExit = button("btnExit", QStringLiteral("退出系统"), page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gridAccount);
    layout->addLayout(buttonRow({btnSelect, btnExit}));
    connect(btnSelect, &QPushButton::clicked, this, &TFrmLogin::btnSelectClick);
    // Enter or a double click on a row selects it, as the button does; after
    // the key has gone by, so that the user page's button does not take it.
    gridAccount->setProperty(EnterAsTab::OwnEnterProperty, true);
    // The button is asked when the queued call arrives, so an activation does nothing while the
    // list is empty and the button disabled.
    connect(gridAccount, &QTableWidget::activated, this, [this] {
        if (btnSelect->isEnabled())
            btnSelectClick();
    }, Qt::QueuedConnection);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget *TFrmLogin::buildUserPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabUser"));
    cmbUser = new QComboBox(page);
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    // A user code can be typed as well as picked; NoInsert keeps typed text out of the list.
    cmbUser->setEditable(true);
    cmbUser->setInsertPolicy(QComboBox::NoInsert);
    // A table as the drop-down shows code and name side by side, while the edit field takes the
    // code column alone.
    auto *userView = new QTableView(cmbUser);
    userView->setSelectionBehavior(QAbstractItemView::SelectRows);
    userView->verticalHeader()->hide();
    cmbUser->setView(userView);
    edtPassword = new QLineEdit(page);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    dtpLoginDate = new QDateEdit(page);
    dtpLoginDate->setObjectName(QStringLiteral("dtpLoginDate"));
    // The long Chinese form is fixed here and does not follow the regional settings of the
    // workstation.
    dtpLoginDate->setDisplayFormat(QLocale(QLocale::Chinese, QLocale::China).dateFormat(QLocale::LongFormat));
    // A date outside these limits is brought to the nearer one, the current date set by FormShow()
    // included.
    dtpLoginDate->setDateRange(QDate(2003, 7, 1), QDate(2050, 7, 1));
    dtpLoginDate->setCalendarPopup(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户代码："), cmbUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    form->addRow(QStringLiteral("请选择今天日期"), dtpLoginDate);
    btnUserOK = button("btnUserOK", QStringLiteral("确认"), page);
    btnUserCancel = button("btnUserCancel", QStringLiteral("取消"), page);
    btnUserHelp = button("btnUserHelp", QStringLiteral("帮助"), page);
    layOutPage(page, form, {btnUserOK, btnUserCancel, btnUserHelp});
    connect(btnUserOK, &QPushButton::clicked, this, &TFrmLogin::btnUserOKClick);
    connect(btnUserCancel, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// The start-up work runs once. Spontaneous events come from the window system, as when a minimised
// window is restored, and must not throw the user back to the server page.
void TFrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        CentreOnScreen(this);
        FormShow();
    }
}

// Runs at the first showing and again after each visit to the server settings, so everything read
// here is fresh and the login restarts at the server page.
void TFrmLogin::FormShow()
{
    dtpLoginDate->setDate(QDate::currentDate());
    // The comparison is exact, case included; a program name that matches none of the three shows
    // no title.
    ImageNORVIKXP->setVisible(m_security.ProgName == QLatin1String("NORVIKXP"));
    ImageNORVIKPRO->setVisible(m_security.ProgName == QLatin1String("NORVIKPRO"));
    ImageNORVIK->setVisible(m_security.ProgName == QLatin1String("NORVIK"));
    m_settingsError.clear();
    try {
        m_settings = SystemIni::read();
    } catch (const Exception &e) {
        // Never fall back on the embedded folder: it is another database.
        m_settings = {};
        m_settingsError = e.message();
        ShowErrorBox(m_settingsError);
    }
    // An override wins over the settings file. After a failed read the parameters come from empty
    // settings; btnServerOKClick() does not get as far as using them while m_settingsError is set
    // and there is no override.
    m_server = m_security.ServerOverride ? *m_security.ServerOverride : m_settings.serverParams();
    // The real server is never shown.
    edtServerName->setText(QStringLiteral("云服务器"));
    PageControl1->setCurrentWidget(TabServer);
    btnServerOK->setDefault(true);
    btnServerOK->setFocus();
}

// The inner block destroys the dialog before FormShow() reads the settings again. The dialog's
// result is not looked at: a cancelled one simply leads to the same settings being read.
void TFrmLogin::showServerSettings()
{
    {
        TFrmServerName dialog(this);
        dialog.prefill(edtServerName->text(), m_settings);
        runServerDialog(dialog);
    }
    FormShow();
}

// Goes from the server to the list of account sets. The numbers 11, 22 and 33 closing the messages
// tell which step failed: the trial connection, the one that is kept, or the query for the list.
void TFrmLogin::btnServerOKClick()
{
    // Unreadable settings stop the login only when they are needed; with a server override they
    // are not.
    if (!m_settingsError.isEmpty() && !m_security.ServerOverride) {
        ShowErrorBox(m_settingsError);
        showServerSettings();
        return;
    }
    const ConnectionParams catalogue =
        m_security.CatalogueOverride ? *m_security.CatalogueOverride : Catalogue::params(m_server);
    try {
        // A trial that is closed again when the block ends, before the lasting connection is made.
        SqlConnection test(catalogue);
        openExisting(test);
    } catch (const std::exception &) {
        ShowInfoBox(QStringLiteral("连接失败，请重新设置！11"));
        showServerSettings();
        return;
    }
    try {
        m_connection = std::make_unique<SqlConnection>(catalogue);
        openExisting(*m_connection);
    } catch (const std::exception &) {
        // A connection that failed to open is dropped, so that the null test in btnSelectClick()
        // holds.
        m_connection.reset();
        ShowInfoBox(QStringLiteral("连接失败，请重新设置！22"));
        showServerSettings();
        return;
    }
    if (!listAccountSets()) {
        ShowInfoBox(QStringLiteral("连接失败，请重新设置！33"));
        showServerSettings();
    }
    // An empty list disables the choice; otherwise the first row is selected, so that Enter works
    // at once.
    btnSelect->setEnabled(gridAccount->rowCount() > 0);
    if (gridAccount->rowCount() > 0)
        gridAccount->selectRow(0);
    PageControl1->setCurrentWidget(TabAccount);
    gridAccount->setFocus();
}

// False means that the query failed, with the grid left empty. A query without rows is a success
// and also leaves it empty.
bool TFrmLogin::listAccountSets()
{
    gridAccount->setRowCount(0);
    try {
        QSqlQuery q = m_connection->exec(
            QStringLiteral("SELECT dbname, fullname FROM Zembric WHERE SoftFlag = ? AND COALESCE(CompanyCode, '') = ? "
                           "ORDER BY dbname"),
            // An empty code, not NULL, so that it matches rows without one.
            {ListedSoftFlag, m_settings.companyCode.isNull() ? QStringLiteral("") : m_settings.companyCode});
        while (q.next()) {
            const int row = gridAccount->rowCount();
            gridAccount->insertRow(row);
            // Trimmed because btnSelectClick() reads the cell back as the database name, where
            // padding would matter.
            gridAccount->setItem(row, 0, new QTableWidgetItem(q.value(0).toString().trimmed()));
            gridAccount->setItem(row, 1, new QTableWidgetItem(q.value(1).toString().trimmed()));
        }
        return true;
    } catch (const std::exception &) {
        gridAccount->setRowCount(0);
        return false;
    }
}

void TFrmLogin::btnServerSetClick()
{
    showServerSettings();
}

void TFrmLogin::btnServerHelpClick()
{
    // The help file bears the program name: "NORVIKXP" opens "NORVIKXP.chm".
    OpenHelpFile(m_security.ProgName + QStringLiteral(".chm"));
}

// Turns from the catalogue to the chosen books. The order matters: open, start the look, settle
// the schema, and only then read users and publish the link text, so refused books never reach the
// user page.
void TFrmLogin::btnSelectClick()
{
    const int row = gridAccount->currentRow();
    if (row < 0 || !m_connection)
        return;
    // Set before the books are opened, because the messages of schemaFits() name the company.
    // After a refusal they stay until the next choice overwrites them.
    m_security.DbName = gridAccount->item(row, 0)->text();
    m_security.FullName = gridAccount->item(row, 1)->text();
    const ConnectionParams accountSet = AccountSet::params(m_server, m_security.DbName);
    // A look over books chosen before is called off: its answer is about them.
    m_look.reset();
    // The connection object is reused and must be closed before it gets other parameters. The
    // catalogue is not needed again: the grid holds the list, so a second choice works from there.
    m_connection->close();
    m_connection->setParams(accountSet);
    // The first look over a file reads all of it, tens of seconds on the
    // books of a few years: it runs while the user page is filled in, and
    // 确认 waits for what is left of it.
    const bool look = accountSet.engine == SqlEngine::SQLite && QFileInfo(accountSet.database).size() > 0
                      && SqlFileCheck::needsCheck(accountSet.database);
    // The check on opening is off only when a look will do it instead; otherwise the file would be
    // read twice and the user would wait here.
    m_connection->setCheckOnOpen(!look);
    {
        // The guard restores the check even when opening throws, or later openings of this
        // connection would go unchecked.
        const auto restore = qScopeGuard([this] { m_connection->setCheckOnOpen(true); });
        openTwice(*m_connection);
    }
    // Started only after the books have opened, so a failed opening leaves no look running.
    if (look)
        m_look = std::make_unique<SqlFileCheck::Look>(accountSet.database);
    if (!schemaFits())
        return;
    loadUsers();
    m_security.LinkStr = accountSet.toLinkString();

    // The combo box is the parent, and setModel() deletes a replaced model that belongs to the
    // box, so choosing several account sets in turn does not pile up lists.
    auto *model = new QStandardItemModel(0, 2, cmbUser);
    model->setHorizontalHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("用户名称")});
    for (const UserRow &user : std::as_const(m_users))
        model->appendRow({new QStandardItem(user.userId), new QStandardItem(user.userName)});
    cmbUser->setModel(model);
    cmbUser->setModelColumn(0);
    // The last user only when these books hold them.
    const QString last = LoadLastLoginUser();
    cmbUser->setEditText(findUser(last) ? last : QString());
    edtPassword->clear();
    // Each account set that reaches the user page starts with three attempts again.
    m_attempts = 3;
    PageControl1->setCurrentWidget(TabUser);
    btnUserOK->setDefault(true);
    cmbUser->setFocus();
}

// Reads all users at once, so checking a login needs no further query. Pointers from findUser()
// point into this list and become invalid when it is loaded again.
void TFrmLogin::loadUsers()
{
    m_users.clear();
    QSqlQuery q = m_connection->exec(QStringLiteral("SELECT UserID, User_Name, PSWord FROM Users ORDER BY UserID"));
    while (q.next())
        m_users.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
}

// The code must match exactly, case included. Null means that there is no such user.
const TFrmLogin::UserRow *TFrmLogin::findUser(const QString &userId) const
{
    for (const UserRow &user : m_users)
        if (user.userId == userId)
            return &user;
    return nullptr;
}

// The caller has already lowered the count. Starting from 3, the first failure warns with 2 left
// and the second with 1; the third finds 0 and ends the login.
void TFrmLogin::failAttempt(const QString &notice)
{
    if (m_attempts > 0) {
        ShowWarningBox(notice.arg(m_attempts));
        return;
    }
    ShowErrorBox(QStringLiteral("非法用户！系统将终止运行！"));
    reject();
}

// A password still kept plain or scrambled is replaced by its salted hash
// once the user has shown it; another workstation's change in between wins.
void TFrmLogin::rehashStoredPassword(const UserRow &user, const QString &typed)
{
    // A blank password is left as it is stored, and one already hashed needs no change.
    if (typed.trimmed().isEmpty() || PasswordHash::isHash(user.password) || !m_connection)
        return;
    try {
        m_connection->execCommand(QStringLiteral("UPDATE Users SET PSWord = ? WHERE UserID = ? AND PSWord = ?"),
                                  {TZembricADOSecurity::StoredPassword(typed), user.userId, user.password});
    } catch (const Exception &) {
        // The login stands; the hash follows at a later login.
    }
}

// Decides whether the program can work with the opened books, upgrading them if the user agrees.
// On every false return the connection is closed and the account page is shown, so the caller just
// stops.
bool TFrmLogin::schemaFits()
{
    const Schema::State state = Schema::state(*m_connection, AccountSet::component());
    // Always returns false, so that each refusal is a single return statement.
    const auto refuse = [this](const QString &text) {
        // The look over them has nothing more to tell.
        m_look.reset();
        m_connection->close();
        ShowErrorBox(text);
        PageControl1->setCurrentWidget(TabAccount);
        gridAccount->setFocus();
        return false;
    };
    // Asked before the pending steps, so books that hold steps unknown to this program are refused
    // even when others are pending, and are never upgraded.
    if (state.unknown > 0)
        return refuse(QStringLiteral("帐套“%1”已被较新版本的程序升级，本程序不能打开它。请使用新版本的程序登录。")
                          .arg(m_security.FullName));
    if (state.pending == 0)
        return true;
    if (!TAccessDialog().AskYesNo(QStringLiteral("帐套“%1”的数据库来自较旧版本的程序，需要升级后才能使用（共%2项）。\n"
                                                "升级后旧版本的程序不能再打开它。建议先备份帐套。是否现在升级？")
                                     .arg(m_security.FullName)
                                     .arg(state.pending),
                                 ApplicationTitle()))
        return refuse(QStringLiteral("帐套“%1”未升级，不能登录。").arg(m_security.FullName));
    // Damaged books are not written to: the look ends first.
    if (!lookedSound())
        return false;
    try {
        // A file can fill a table from every bill: minutes on large books.
        RunWithWaitBox(QStringLiteral("正在升级帐套数据库，请稍候......"),
                       [this] { AccountSet::upgrade(*m_connection); });
    } catch (const std::exception &e) {
        // The program's own exceptions carry a Unicode message; others give bytes in the local
        // encoding. Both texts go into one arg() call, so a percent sign in the first is not taken
        // for a placeholder of the second.
        const auto *own = dynamic_cast<const Exception *>(&e);
        return refuse(QStringLiteral("帐套“%1”升级失败，已完成的升级步骤保留：\n%2")
                          .arg(m_security.FullName, own ? own->message() : QString::fromLocal8Bit(e.what())));
    }
    return true;
}

// Waits for the look and uses up its answer. With no look there is nothing to wait for and the
// result is true; that is also why a login after an upgrade, which has already asked, passes
// straight through.
bool TFrmLogin::lookedSound()
{
    if (!m_look)
        return true;
    QString damage;
    RunWithWaitBox(QStringLiteral("正在检查帐套数据，请稍候......"), [this, &damage] { damage = m_look->damage(); });
    // Copied before the look is destroyed, since both outcomes below still need the file name.
    const QString file = m_look->file();
    m_look.reset();
    if (damage.isEmpty()) {
        // Reached only after a finished look without damage, so a damaged file is not remembered
        // as sound.
        SqlFileCheck::rememberSound(file);
        return true;
    }
    // The connection is closed but kept, so another account set can be chosen from the list.
    m_connection->close();
    ShowErrorBox(SqlConnection::damagedFileError(file, damage).message());
    PageControl1->setCurrentWidget(TabAccount);
    gridAccount->setFocus();
    return false;
}

// A missing code or an early date is turned back before the count is lowered and costs no attempt.
void TFrmLogin::btnUserOKClick()
{
    const QString userId = cmbUser->currentText().trimmed();
    if (userId.isEmpty()) {
        ShowWarningBox(QStringLiteral("请输入用户代码信息！"));
        return;
    }
    if (dtpLoginDate->date().toString(QStringLiteral("yyyyMMdd")) < EarliestDate) {
        ShowWarningBox(QStringLiteral("请重新输入日期！"));
        return;
    }
    // Lowered before the checks, so that failAttempt() can show what is left. An unknown user and
    // a wrong password draw on the same count.
    --m_attempts;
    const UserRow *user = findUser(userId);
    if (!user) {
        failAttempt(QStringLiteral("操作员名错,请重新输入!您还有%1次机会。"));
        return;
    }
    const QString typed = edtPassword->text();
    if (!m_security.PasswordMatches(typed, user->password)) {
        failAttempt(QStringLiteral("密码错,请重新输入!您还有%1次机会。"));
        return;
    }
    // Asked after the password, so a wrong one is answered without waiting, and before the hash is
    // stored, so damaged books are not written to.
    if (!lookedSound())
        return;
    rehashStoredPassword(*user, typed);
    // The database name, company name and link text were set when the account set was chosen; the
    // user's part follows only now that nothing can refuse the login.
    m_security.UserID = userId;
    m_security.UserName = user->userName;
    m_security.PassWordOption.setDecryptPassWord(typed);
    // Without a valid time the value stands at midnight of the chosen day, not at the hour of the
    // login.
    m_security.SYSDATE = QDateTime(dtpLoginDate->date(), QTime());
    SaveLastLoginUser(userId);
    // Comes last because it closes the dialog with success, and the caller may then rely on the
    // fields filled above.
    accept();
}
