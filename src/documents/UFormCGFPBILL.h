/*
 * Declares the purchase invoice form, a settlement form with its own declaration.
 */
#pragma once

#include "SettlementBillForm.h"

// 采购发票登记.
class TFormCGFPBILL : public SettlementBillForm
{
    Q_OBJECT
public:
    explicit TFormCGFPBILL(QWidget *parent = nullptr);

    static SettlementDeclaration declaration();
};
