#include "ZembricADOSecurity.h"

void TZembricADOSecurity::clearLogin()
{
    UserID.clear();
    UserName.clear();
    DbName.clear();
    FullName.clear();
    LinkStr.clear();
    SYSDATE = {};
}

void TZembricADOSecurity::ApplySecurity(QObject *owner)
{
    Q_UNUSED(owner);
}
