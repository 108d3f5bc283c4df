#pragma once

#include "GoodsPriceForm.h"

class StoredProc;

// 钢材产品定价-按采购批次: sales prices per purchase batch still in stock,
// in the table the database brings up to date before each query.
class TFormGoodsPriceBATCH : public TFormGoodsPriceBase
{
    Q_OBJECT
public:
    explicit TFormGoodsPriceBATCH(QWidget *parent = nullptr);

    StoredProc *CGRKGoodsPrice_Update = nullptr;

    void ToolButton5Click() override;

protected:
    void fieldChanged(Field &field) override;
    void adjustRow(DataSet &row) override;
};
