#pragma once

#include "framework/UFormSingleTable.h"

class DataSet;
class QLabel;
class StoredProc;

// The user list "用户资料": users are added with the next free four-digit
// code, get the catalogue's rights rows with every save, and the
// administrator "0001" cannot be deleted.
class TFormUSERS : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormUSERS(QWidget *parent = nullptr);

    DataSet *ADOQuery1;
    StoredProc *INSERTTOSecurity;
    DBCheckBox *DBCheckBoxCBPriceQX;
    QLabel *LabelNote;

    void ActionNewExecute() override;
    void ActionDeleteExecute() override;
    void ActionPostExecute() override;

protected:
    void dsSingleStateChange() override;

private:
    void grantCatalogue(const QString &userId);

    QString m_newCode;
    QString m_deletedUser;
};
