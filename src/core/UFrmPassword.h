#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class SqlConnection;
class TZembricADOSecurity;

// Changes the logged-in user's password. The old password is checked
// against the one typed at login; the new one is stored hashed.
class TFrmPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPassword(TZembricADOSecurity &security, QWidget *parent = nullptr);
    ~TFrmPassword() override;

    // Resets the attempts and connects to the account set.
    void FormShow();
    void btnOKClick();

    QLineEdit *edtOld;
    QLineEdit *edtNew;
    QLineEdit *edtConfirm;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    int attemptsLeft() const { return m_attempts; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool oldPasswordFits(const QString &old) const;
    // Writes the new password; raises when the row is missing or the
    // database refuses it.
    void store(const QString &newPassword);

    TZembricADOSecurity &m_security;
    std::unique_ptr<SqlConnection> m_connection;
    qint16 m_attempts = 3;
};
