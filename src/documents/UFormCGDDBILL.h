#pragma once

#include "UFormStoreDouble.h"

// 采购订单: what was ordered from a vendor; posted orders are drawn on by
// purchase receipts until they are terminated.
class TFormCGDDBILL : public TFormStoreDouble
{
    Q_OBJECT
public:
    explicit TFormCGDDBILL(QWidget *parent = nullptr);

    static BillDeclaration bill();

    void ButtonzhongzClick() { TradeBill::terminateOrder(*this, Orders::Side::Purchase); }

private:
    QWidget *m_terminate = nullptr;
};
