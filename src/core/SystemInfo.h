#pragma once

#include <QDateTime>
#include <QString>

// The session values, set once after login and read everywhere. The two
// periods are written again by the period operations.
class TSystemInfo
{
public:
    QString LoginUserID;        // "0001" is the administrator
    QString LoginUserName;
    QDateTime LoginDate;        // the business date chosen at login
    QString CurYYYYMM;          // current stock period
    QString CurCWYYYYMM;        // current accounting period

    bool isAdministrator() const { return LoginUserID == QLatin1String("0001"); }
    void clear() { *this = TSystemInfo(); }
};

extern TSystemInfo SystemInfo;
