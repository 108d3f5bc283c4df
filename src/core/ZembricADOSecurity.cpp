/*
 * Carries the session's security work: scrambling and checking passwords, opening the login and
 * password dialogs, and taking away controls the user has no right to. ApplySecurity needs the
 * login values filled in first; it reads the forbidden control names, then walks the owner's
 * object tree twice, first by object name and then for buttons captioned like a forbidden command.
 * Both walks and IsOwnedBy stop at the same borders, drawn by ownsItsChildren. Restricted objects
 * carry a dynamic property, which IsWithdrawn and RefuseWithdrawn read later.
 */
#include "ZembricADOSecurity.h"

#include "FrmLoginP.h"
#include "RightsCatalogue.h"
#include "UFrmPassword.h"
#include "Withdrawn.h"
#include "b_Global.h"
#include "platform/PasswordHash.h"
#include "platform/TextCodec.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QToolBar>
#include <QSqlQuery>
#include <QWidget>

#include <algorithm>

namespace {

const char OwnerProperty[] = "securityOwner";
const QString LastLoginKey = QStringLiteral("ERP/Security/LastLoginUser/UserID");

// The scramblers work on bytes. A scrambled text keeps each byte as one
// character (Latin-1), so scrambling it again gives the bytes back; a typed
// text beyond Latin-1 is taken in the system's code page.
QByteArray bytesOf(const QString &text)
{
    // One character beyond Latin-1 sends the whole text through GBK: "é" alone becomes the byte
    // E9, but in a text that also holds "中" it is converted by toGbk like the rest.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    return latin1 ? text.toLatin1() : toGbk(text);
}

QString textOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

bool isForbidden(const QObject *object, const QStringList &names)
{
    // Unnamed objects are left out first, so an empty name in the list cannot match them all.
    return !object->objectName().isEmpty() && names.contains(object->objectName(), Qt::CaseInsensitive);
}

const char WithdrawnProperty[] = "rightWithdrawn";

// Applies the chosen options to one object. The mark is set whichever option is on; for a menu it
// goes on the menu action, not on the menu itself.
void restrict(QObject *object, TSecurityOptions options)
{
    const bool hide = options.testFlag(SecurityOption::ControlVisible);
    const bool disable = options.testFlag(SecurityOption::ControlEnabled);
    // A menu stands in its parent menu or bar through its menu action.
    if (auto *menu = qobject_cast<QMenu *>(object))
        object = menu->menuAction();
    // Marked, so that the command refuses whatever way it is reached and no
    // later enabling of the form's buttons brings it back.
    object->setProperty(WithdrawnProperty, true);
    if (auto *action = qobject_cast<QAction *>(object)) {
        if (hide)
            action->setVisible(false);
        if (disable)
            action->setEnabled(false);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        // A toolbar shows its widgets through its own actions.
        QAction *place = nullptr;
        // Finds the action that holds the widget's place in the toolbar. Hiding only the widget
        // would not last, since the toolbar sets its visibility from that action.
        if (auto *bar = qobject_cast<QToolBar *>(widget->parentWidget()))
            for (QAction *a : bar->actions())
                if (bar->widgetForAction(a) == widget)
                    place = a;
        if (hide) {
            widget->setVisible(false);
            if (place)
                place->setVisible(false);
        }
        if (disable)
            widget->setEnabled(false);
    }
}

// Another window, an MDI child or an embedded form marked as an owner
// keeps its own rights.
bool ownsItsChildren(const QObject *object)
{
    if (object->property(OwnerProperty).toBool() || qobject_cast<const QMdiSubWindow *>(object))
        return true;
    const auto *widget = qobject_cast<const QWidget *>(object);
    // A QMenu is a window to Qt as well; it is excepted so that the walk reaches the items inside
    // it.
    return widget && widget->isWindow() && !qobject_cast<const QMenu *>(object);
}

// Brings captions of actions and buttons to one form for comparison: "保 存(&S)" and "保存(S)" both
// become "保存(S)".
QString plainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption.remove(QLatin1Char(' '));
    return caption.trimmed();
}

// Visits what `owner` owns; forbidden actions leave their captions in `commands`.
void restrictOwned(QObject *owner, const QStringList &names, TSecurityOptions options, QSet<QString> &commands)
{
    for (QObject *child : owner->children()) {
        if (ownsItsChildren(child))
            continue;
        if (isForbidden(child, names)) {
            restrict(child, options);
            // Only commands have buttons standing for them; menu items do not.
            if (auto *action = qobject_cast<QAction *>(child); action && !RightsCatalogue::controlType(action->text()).isEmpty())
                commands << plainCaption(action->text());
        }
        // Goes on below a restricted child too, so forbidden names deeper down get their own mark.
        restrictOwned(child, names, options, commands);
    }
}

// The buttons that trigger a forbidden command carry its caption.
void restrictButtons(QObject *owner, const QSet<QString> &commands, TSecurityOptions options)
{
    // Runs as a second walk because a button can come before its action among the children; the
    // set of captions has to be complete first.
    for (QObject *child : owner->children()) {
        if (ownsItsChildren(child))
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(child); button && commands.contains(plainCaption(button->text())))
            restrict(button, options);
        restrictButtons(child, commands, options);
    }
}

} // namespace

// --- TPassWordOption ------------------------------------------------------

void TPassWordOption::assign(QString &target, QString &other, const QString &value) const
{
    // A blank text is kept unscrambled on both sides, whatever UseEncrypt says.
    if (value.trimmed().isEmpty()) {
        target = other = value;
        return;
    }
    target = value;
    if (UseEncrypt)
        other = Encrypt(value);     // its own inverse: serves both directions
}

void TPassWordOption::setDecryptPassWord(const QString &value)
{
    assign(m_decrypt, m_encrypt, value);
}

void TPassWordOption::setEncryptPassWord(const QString &value)
{
    assign(m_encrypt, m_decrypt, value);
}

QString TPassWordOption::Encrypt(const QString &text) const
{
    QByteArray bytes = bytesOf(text);
    // With the default StartKey D95B the high byte is D9: "A" (41) becomes 98, and 98 XOR D9 gives
    // 41 again.
    const char high = char(StartKey >> 8);
    for (char &b : bytes)
        b ^= high;
    return textOf(bytes);
}

// Starts from the same high byte as Encrypt, so the first byte comes out alike in both. After that
// the key depends on the output, so a second run is no way back as it is with Encrypt.
QString TPassWordOption::EncryptPassWordEx(const QString &text) const
{
    QByteArray bytes = bytesOf(text);
    quint16 k = StartKey;
    for (char &b : bytes) {
        const auto o = static_cast<quint8>(static_cast<quint8>(b) ^ quint8(k >> 8));
        b = char(o);
        k = quint16((k + o) * MultKey + AddKey);
    }
    return textOf(bytes);
}

// --- TZembricADOSecurity --------------------------------------------------

TZembricADOSecurity::TZembricADOSecurity() = default;
TZembricADOSecurity::~TZembricADOSecurity() = default;

void TZembricADOSecurity::clearLogin()
{
    UserID.clear();
    UserName.clear();
    DbName.clear();
    FullName.clear();
    LinkStr.clear();
    SYSDATE = {};
    // The blank value makes assign clear both texts, so the scrambled form goes as well, even with
    // UseEncrypt off.
    PassWordOption.setDecryptPassWord({});
    // Dropped with the login; the next ApplySecurity makes a new connection from the LinkStr of
    // that time.
    m_rightsConnection.reset();
}

bool TZembricADOSecurity::Login()
{
    TFrmLogin form(*this);
    return form.exec() == QDialog::Accepted;
}

void TZembricADOSecurity::ApplySecurity(QObject *owner)
{
    if (!owner || !DatabaseConnection || UserID.isEmpty() || ProgName.isEmpty() || LinkStr.isEmpty()
        || !SecurityOptions)
        return;
    QStringList forbidden;
    try {
        const ConnectionParams where = ConnectionParams::fromLinkString(LinkStr);
        // The connection is kept between calls and replaced when the account set changes. Both
        // sides go through toLinkString, so a mere difference in how LinkStr is written does not
        // force a new one.
        if (!m_rightsConnection || m_rightsConnection->params().toLinkString() != where.toLinkString())
            m_rightsConnection = std::make_unique<SqlConnection>(where);
        m_rightsConnection->open();
        // Only rows with CanAccess=0 forbid; a function without a Security row for this user stays
        // allowed. The values must follow the order of the question marks: window name, user,
        // program.
        QSqlQuery q = m_rightsConnection->exec(
            QStringLiteral("Select Control_Name from FunctionM where Control_Owner=? and Function_Id in "
                           "(Select s.Function_Id from Security s, FunctionM fm "
                           "where fm.Function_Id=s.Function_Id and s.UserID=? and s.CanAccess=0 "
                           "and fm.Program_Name=?)"),
            {owner->objectName(), UserID, ProgName});
        while (q.next())
            forbidden << q.value(0).toString().trimmed();
    } catch (const std::exception &) {
        // Any failure to read ends in this one message. No control has been touched yet, so the
        // window is never left half restricted by it.
        throw Exception(QStringLiteral("There are some error, pls contact Zembric！"));
    }
    if (forbidden.isEmpty())
        return;
    QSet<QString> commands;
    restrictOwned(owner, forbidden, SecurityOptions, commands);
    // An empty caption would match every button without text, such as one showing just an icon.
    commands.remove(QString());
    if (!commands.isEmpty())
        restrictButtons(owner, commands, SecurityOptions);
}

void TZembricADOSecurity::ChangePassWord()
{
    if (!DatabaseConnection || UserID.isEmpty()) {
        ShowInfoBox(QStringLiteral("请先给控件设置正确的属性"));
        return;
    }
    TFrmPassword dialog(*this);
    dialog.exec();
}

bool TZembricADOSecurity::PasswordMatches(const QString &typed, const QString &stored) const
{
    // Hashes are recognised by their form and go first, so UseEncrypt has no say in them.
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(typed, stored);
    // Both scrambles are tried, as a row may hold either. This branch returns at once, so with
    // UseEncrypt on a non-blank password is not compared with a plain stored text.
    if (!typed.trimmed().isEmpty() && PassWordOption.UseEncrypt)
        return stored == PassWordOption.EncryptPassWordEx(typed) || stored == PassWordOption.Encrypt(typed);
    return stored == typed;
}

QString TZembricADOSecurity::StoredPassword(const QString &typed)
{
    // An empty text, not NULL: the login compares it as typed.
    return typed.trimmed().isEmpty() ? QStringLiteral("") : PasswordHash::hash(typed);
}

bool IsWithdrawn(const QObject *control)
{
    // A null control and one that was never marked both count as not withdrawn.
    return control && control->property(WithdrawnProperty).toBool();
}

void RefuseWithdrawn(const QObject *control)
{
    if (IsWithdrawn(control))
        AbortWithWarning(QStringLiteral("您无此操作权限，请对本用户进行授权"));
}

bool TZembricADOSecurity::IsOwnedBy(const QObject *object, const QObject *owner)
{
    for (const QObject *p = object ? object->parent() : nullptr; p; p = p->parent()) {
        // Tested before ownsItsChildren, because the owner is often a window itself and would
        // otherwise end the walk with false. The walk starts at the parent, so an object does not
        // count as owned by itself.
        if (p == owner)
            return true;
        if (ownsItsChildren(p))
            return false;
    }
    return false;
}

void TZembricADOSecurity::MarkAsOwner(QObject *object)
{
    // Has to be set before ApplySecurity runs on the surrounding window, as the walk reads it
    // then.
    object->setProperty(OwnerProperty, true);
}

// --- last login user and message boxes ------------------------------------

QString LoadLastLoginUser()
{
    return QSettings().value(LastLoginKey).toString();
}

void SaveLastLoginUser(const QString &userId)
{
    QSettings settings;
    settings.setValue(LastLoginKey, userId);
    // Writes the value out now and does not leave it to a later moment.
    settings.sync();
}

void ShowErrorBox(const QString &text)
{
    TAccessDialog().ShowError(text);
}

void ShowInfoBox(const QString &text)
{
    TAccessDialog().ShowInformation(text);
}

void ShowWarningBox(const QString &text)
{
    TAccessDialog().ShowWarning(text);
}
