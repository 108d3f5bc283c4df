#pragma once

#include "WarehouseBillForm.h"

// 入库单: goods received outside purchasing, for a stock-in type.
class TFormQTRKBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormQTRKBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

protected:
    void newLine(DataSet &lines) override;
};
