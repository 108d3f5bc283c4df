#pragma once

#include "platform/SqlConnection.h"

#include <QDateTime>
#include <QFlags>
#include <QString>

#include <memory>
#include <optional>

class QObject;

// The password as typed and the form kept for it, with the two scramblers
// older account sets stored passwords in.
class TPassWordOption
{
public:
    const QString &DecryptPassWord() const { return m_decrypt; }
    const QString &EncryptPassWord() const { return m_encrypt; }
    bool UseEncrypt = false;

    // A blank value sets both texts; otherwise the other text becomes its
    // simple scramble while UseEncrypt is on and stays as it was when off.
    void setDecryptPassWord(const QString &value);
    void setEncryptPassWord(const QString &value);

    // XOR of every byte with the high byte of StartKey; its own inverse.
    QString Encrypt(const QString &text) const;
    QString Decrypt(const QString &text) const { return Encrypt(text); }
    // XOR with a key that evolves with every output byte.
    QString EncryptPassWordEx(const QString &text) const;

    quint16 StartKey = 0xD95B;
    quint16 MultKey = 0x9FD3;
    quint16 AddKey = 0xC7E5;

private:
    void assign(QString &target, QString &other, const QString &value) const;

    QString m_decrypt;
    QString m_encrypt;
};

enum class SecurityOption { ControlVisible = 0x1, ControlEnabled = 0x2 };
Q_DECLARE_FLAGS(TSecurityOptions, SecurityOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSecurityOptions)

// The login values of the running session: who logged in, to which account
// set and on which business date; the login itself, the rights and the
// password change.
class TZembricADOSecurity
{
public:
    TZembricADOSecurity();
    ~TZembricADOSecurity();

    SqlConnection *DatabaseConnection = nullptr;

    QString LoginDeptID;    // never set
    QString UserID;
    QString UserName;
    QString DbName;         // the account set's database
    QString FullName;       // the account set's display name
    QString LinkStr;        // the account set's connection text (ConnectionParams::toLinkString)
    QDateTime SYSDATE;      // the business date chosen at login
    QString ProgName;       // edition flag: selects the rights rows
    // The catalogue query that lists the account sets of this program.
    QString SoftFlagStr;
    TPassWordOption PassWordOption;
    TSecurityOptions SecurityOptions = SecurityOption::ControlVisible;
    // Where the catalogue is, instead of ini/System.ini (command-line
    // overrides and tests).
    std::optional<ConnectionParams> ServerOverride;
    // The catalogue at another place than the server's `zivadevav` (tests).
    std::optional<ConnectionParams> CatalogueOverride;

    // Forgets the logged-in user and account set; the program settings stay.
    void clearLogin();

    // Shows the login window modally; true when the user logged in.
    bool Login();
    // Hides (or disables) the controls, actions and menu items of `owner`
    // that the user's rights forbid. Raises when the rights cannot be read.
    void ApplySecurity(QObject *owner);
    // Shows the password dialog modally.
    void ChangePassWord();

    // Whether a typed password fits a stored PSWord: a hash of ours, or the
    // plain or scrambled forms older rows hold.
    bool PasswordMatches(const QString &typed, const QString &stored) const;
    // What PSWord gets for a new password: empty for a blank one, else a
    // salted hash.
    static QString StoredPassword(const QString &typed);

    // Marks an object whose children belong to it rather than to the window
    // it sits in (an embedded form); ApplySecurity does not look inside.
    static void MarkAsOwner(QObject *object);
    // Whether ApplySecurity on `owner` reaches `object`: no other window or
    // marked owner stands between them.
    static bool IsOwnedBy(const QObject *object, const QObject *owner);

private:
    std::unique_ptr<SqlConnection> m_rightsConnection;
};

// The user of the last successful login on this computer ("" when none).
QString LoadLastLoginUser();
void SaveLastLoginUser(const QString &userId);

// Message boxes of the login, password and server dialogs, captioned with
// the application title.
void ShowErrorBox(const QString &text);
void ShowInfoBox(const QString &text);
void ShowWarningBox(const QString &text);
