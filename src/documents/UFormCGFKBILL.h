/*
 * Declares the vendor payment form, a settlement form with its own declaration.
 */
#pragma once

#include "SettlementBillForm.h"

// 采购付款.
class TFormCGFKBILL : public SettlementBillForm
{
    Q_OBJECT
public:
    explicit TFormCGFKBILL(QWidget *parent = nullptr);

    static SettlementDeclaration declaration();
};
