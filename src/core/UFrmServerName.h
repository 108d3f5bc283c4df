#pragma once

#include "SystemIni.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// Server settings: where the account sets are (a data folder or a
// PostgreSQL host[:port]) and how to sign in. Confirming writes
// ini/System.ini.
class TFrmServerName : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmServerName(QWidget *parent = nullptr);

    // Fills the fields from the login window: the server field gets the
    // text the login window shows, the login the stored one; the stored
    // password is never put into a field.
    void prefill(const QString &serverText, const ServerSettings &stored);
    // The settings the fields stand for. The server text the login window
    // shows and an empty password field keep the stored values.
    ServerSettings settings() const;

    void rbSqlLoginClick();
    void rbIntegratedClick();
    void btnTestClick();
    void btnOKClick();
    void btnHelpClick();

    QLineEdit *edtServer;
    QLineEdit *edtUser;
    QLineEdit *edtPassword;
    QRadioButton *rbIntegrated;
    QRadioButton *rbSqlLogin;
    QRadioButton *rbStandAlone;
    QRadioButton *rbNetwork;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnTest;
    QPushButton *btnHelp;

private:
    void enableLogin(bool enabled);

    QString m_shownServer;
    ServerSettings m_stored;
};

// Opens a help file of the program's folder with the desktop's viewer.
void OpenHelpFile(const QString &fileName);
