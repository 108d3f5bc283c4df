#pragma once

#include "GoodsPriceForm.h"

class DBTreeList;

// 钢材产品定价: the sales prices kept on each steel item, listed by the
// category tree or by the conditions.
class TFormGoodsPrice : public TFormGoodsPriceBase
{
    Q_OBJECT
public:
    explicit TFormGoodsPrice(QWidget *parent = nullptr);

    DBTreeList *cxDBTreeList = nullptr;

    void ToolButton5Click() override;
    // A click on a category: its items and those below it.
    void cxDBTreeListDblClick();

protected:
    void fieldChanged(Field &field) override;
};
