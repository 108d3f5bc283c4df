#pragma once

#include <QDateTime>
#include <QString>

class QObject;
class SqlConnection;

// The login values of the running session: who logged in, to which account
// set and on which business date. The login itself and the rights build on
// this class.
class TZembricADOSecurity
{
public:
    SqlConnection *DatabaseConnection = nullptr;

    QString UserID;
    QString UserName;
    QString DbName;         // the account set's database
    QString FullName;       // the account set's display name
    QString LinkStr;        // the account set's connection text (ConnectionParams::toLinkString)
    QDateTime SYSDATE;      // the business date chosen at login
    QString ProgName;
    // The catalogue query that lists the account sets of this program.
    QString SoftFlagStr;

    // Forgets the logged-in user and account set; the program settings stay.
    void clearLogin();

    // Hides the controls, actions and menu items of `owner` that the user's
    // rights forbid.
    void ApplySecurity(QObject *owner);
};
