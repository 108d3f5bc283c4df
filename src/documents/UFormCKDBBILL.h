#pragma once

#include "WarehouseBillForm.h"

// 转仓单: goods moved from one store to another.
class TFormCKDBBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormCKDBBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

protected:
    void newLine(DataSet &lines) override;
};
