#pragma once

#include "TradeBillForm.h"

// 采购入库: steel received from a vendor, with the vendor and invoice
// fields, cash purchase, the freight panel and the purchase-order pick.
class TFormStoreDouble : public TradeBillForm
{
    Q_OBJECT
public:
    explicit TFormStoreDouble(QWidget *parent = nullptr);

    static TradeBillDeclaration declaration();
};
