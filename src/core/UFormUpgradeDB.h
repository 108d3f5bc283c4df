#pragma once

#include "UFormRootP.h"

class QLabel;
class QPushButton;

// Runs the upgrade script ini/UpgradeDB.sql against the account set, batch
// by batch, when the account set's version differs from the program's. A
// failing batch stops the run and is shown with its text; the batches
// before it stay applied. After a complete run the account set records the
// program's version and the window closes.
class TFormUpgradeDB : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormUpgradeDB(QWidget *parent = nullptr);

    // 升级数据库帐套.
    void upgrade();

    // The script, ini/UpgradeDB.sql beside the program unless set.
    QString scriptPath;

    QLabel *lblDbVersion = nullptr;
    QLabel *lblAppVersion = nullptr;
    QPushButton *btnUpgrade = nullptr;
    QPushButton *btnClose = nullptr;

private:
    QString appVersionPrefix(const QString &dbVersion) const;
};

void registerUpgradeForm();
