#pragma once

#include "WarehouseBillForm.h"

// 库存初始化: the stock each store holds when the books begin.
class TFormCSHBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormCSHBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

    void ActionNewExecute() override;
    void ActionAccountExecute() override;
    void ToolButton2Click() override;
    // 从货品资料导入单据: one line per item the chooser selects, in its store.
    void ImportGoods();
    void ButtonFINDClick() override { ImportGoods(); }

protected:
    void newBill(DataSet &master) override;
};
