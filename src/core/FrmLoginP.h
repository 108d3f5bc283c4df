#pragma once

#include "SystemIni.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

namespace SqlFileCheck {
class Look;
}

class EnterAsTab;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class SqlConnection;
class TFrmServerName;
class TZembricADOSecurity;

// The login window: server page, account-set page and user page. Closes
// with Accepted when the user logged in, with Rejected when the user gave up
// or failed three times.
class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmLogin(TZembricADOSecurity &security, QWidget *parent = nullptr);
    ~TFrmLogin() override;

    // How the server settings dialog is run; tests replace it so that
    // nothing blocks. Returns the dialog's result.
    std::function<int(TFrmServerName &)> runServerDialog;

    // Shown each time the window is shown and after the server settings
    // dialog: today's date, the banner, the settings, the server page.
    void FormShow();

    // Server page.
    void btnServerOKClick();
    void btnServerSetClick();
    void btnServerHelpClick();
    // Account-set page.
    void btnSelectClick();
    // User page.
    void btnUserOKClick();

    QStackedWidget *PageControl1;
    QWidget *TabServer;
    QWidget *TabAccount;
    QWidget *TabUser;
    QLabel *ImageNORVIKXP;
    QLabel *ImageNORVIKPRO;
    QLabel *ImageNORVIK;
    QLineEdit *edtServerName;
    QPushButton *btnServerOK;
    QPushButton *btnServerCancel;
    QPushButton *btnServerSet;
    QPushButton *btnServerHelp;
    QTableWidget *gridAccount;
    QPushButton *btnSelect;
    QPushButton *btnExit;
    QComboBox *cmbUser;
    QLineEdit *edtPassword;
    QDateEdit *dtpLoginDate;
    QPushButton *btnUserOK;
    QPushButton *btnUserCancel;
    QPushButton *btnUserHelp;

    int attemptsLeft() const { return m_attempts; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct UserRow
    {
        QString userId;
        QString userName;
        QString password;
    };

    QWidget *buildServerPage();
    QWidget *buildAccountPage();
    QWidget *buildUserPage();
    void showServerSettings();
    bool listAccountSets();
    void loadUsers();
    const UserRow *findUser(const QString &userId) const;
    void rehashStoredPassword(const UserRow &user, const QString &typed);
    // Counts a failed attempt; closes the window after the last one.
    void failAttempt(const QString &notice);
    // Waits for the look over the chosen books; damaged books go back to
    // the list of account sets.
    bool lookedSound();
    // Books of an older program are brought up to this one's, when the user
    // agrees; books a newer program wrote are not opened. False: back to
    // the list of account sets.
    bool schemaFits();

    TZembricADOSecurity &m_security;
    // The main window does not exist yet: Enter moves on here too.
    std::unique_ptr<EnterAsTab> m_enterAsTab;
    ServerSettings m_settings;
    QString m_settingsError;        // the settings file is there but of no use
    ConnectionParams m_server;
    std::unique_ptr<SqlConnection> m_connection;
    QList<UserRow> m_users;
    // The look over the chosen SQLite file, run while the user page is filled in.
    std::unique_ptr<SqlFileCheck::Look> m_look;
    qint16 m_attempts = 3;
    bool m_shown = false;
};
