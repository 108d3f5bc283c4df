/*
 * Lets the logged-in user change the password in a small modal-style dialog. Showing it opens a
 * database connection of its own, OK checks the old password against the copy held by the security
 * object, then the new one for length, blanks and confirmation, and only then writes it to the
 * Users table. After a successful write the held copy is updated too, so both stay in step. The
 * connection lasts until the dialog finishes, whatever the result.
 */
#include "UFrmPassword.h"

#include "ZembricADOSecurity.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Inclusive: 20 characters pass and 21 are refused.
constexpr int MaxPasswordLength = 20;

QLineEdit *passwordEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// Keeps a reference to the security object, which must outlive the dialog because its connection
// string, user ID and password copy are read later.
TFrmPassword::TFrmPassword(TZembricADOSecurity &security, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_security(security)
{
    setObjectName(QStringLiteral("FrmPassword"));
    setWindowTitle(QStringLiteral("更改密码"));
    edtOld = passwordEdit("edtOld", this);
    edtNew = passwordEdit("edtNew", this);
    edtConfirm = passwordEdit("edtConfirm", this);
    auto *form = new QFormLayout;
    const auto addRow = [&](const QString &caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, this);
        // The buddy makes the shortcut in the caption work: Alt+O moves to the old password field.
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    addRow(QStringLiteral("旧密码(&O)"), edtOld);
    addRow(QStringLiteral("新密码(&N)"), edtNew);
    addRow(QStringLiteral("确认新密码(&F)"), edtConfirm);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("更改用户的的登录密码"), this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPassword::~TFrmPassword() = default;

void TFrmPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. They must not start the session again and open a new connection.
    if (!event->spontaneous())
        FormShow();
}

void TFrmPassword::FormShow()
{
    m_attempts = 3;
    edtOld->setFocus();
    m_connection = std::make_unique<SqlConnection>(ConnectionParams::fromLinkString(m_security.LinkStr));
    try {
        m_connection->open();
    } catch (const std::exception &) {
        // A busy server often answers the second time.
    }
    // This second try stands outside the try block, so its failure reaches the caller.
    if (!m_connection->isOpen())
        m_connection->open();
}

// Both accept and reject end here, so this one place releases the connection for each way out.
void TFrmPassword::done(int result)
{
    m_connection.reset();
    QDialog::done(result);
}

bool TFrmPassword::oldPasswordFits(const QString &old) const
{
    const TPassWordOption &option = m_security.PassWordOption;
    // Either match is enough: the typed text equals the held password, or both give the same
    // encrypted form.
    return old == option.DecryptPassWord() || option.EncryptPassWordEx(old) == option.EncryptPassWord();
}

void TFrmPassword::store(const QString &newPassword)
{
    if (!m_connection || !m_connection->isOpen())
        throw DatabaseError(QStringLiteral("The account set is not connected."));
    const int rows = m_connection->execCommand(QStringLiteral("UPDATE Users SET PSWord = ? WHERE UserID = ?"),
                                               {TZembricADOSecurity::StoredPassword(newPassword), m_security.UserID});
    // Exactly one row must change; zero means that no user has this ID.
    if (rows != 1)
        throw DatabaseError(QStringLiteral("用户%1不存在。").arg(m_security.UserID));
}

void TFrmPassword::btnOKClick()
{
    --m_attempts;
    if (!oldPasswordFits(edtOld->text())) {
        ShowInfoBox(QStringLiteral("旧密码输错了.请重新输入."));
        edtOld->setFocus();
        return;
    }
    const QString newPassword = edtNew->text();
    // Each failed check puts the focus back and leaves the dialog open, with nothing written yet.
    if (newPassword.size() > MaxPasswordLength) {
        ShowInfoBox(QStringLiteral("你笨不笨？设这么长密码，记得住吗？（密码设置不能多于20个字符，请重新设置。）"));
        edtNew->setFocus();
        return;
    }
    // Blanks alone would be kept as no password at all.
    if (!newPassword.isEmpty() && newPassword.trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("密码不能只由空格组成，请重新输入！（不要密码时请留空。）"));
        edtNew->setFocus();
        return;
    }
    if (newPassword != edtConfirm->text()) {
        ShowInfoBox(QStringLiteral("新密码与确认密码不一样.请重新输入."));
        edtNew->setFocus();
        return;
    }
    try {
        store(newPassword);
    } catch (const Exception &e) {
        // A failed save must not pass for a changed password.
        ShowErrorBox(e.message());
        if (m_attempts <= 0) {
            ShowWarningBox(QStringLiteral("非法用户;系统将停止设置密码!"));
            reject();
        }
        return;
    }
    // A cleared password clears the copy the next change checks against.
    m_security.PassWordOption.setDecryptPassWord(newPassword.trimmed().isEmpty() ? QString() : newPassword);
    ShowInfoBox(QStringLiteral("密码更改成功."));
    accept();
}
