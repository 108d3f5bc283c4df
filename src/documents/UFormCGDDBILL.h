#pragma once

#include "TradeBillForm.h"

// 采购订单: what was ordered from a vendor; posted orders are drawn on by
// purchase receipts until they are terminated.
class TFormCGDDBILL : public TradeBillForm
{
    Q_OBJECT
public:
    explicit TFormCGDDBILL(QWidget *parent = nullptr);

    static TradeBillDeclaration declaration();
};
