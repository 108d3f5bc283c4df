/*
 * Gives SettlementBillForm a customer receipt variant, described by its own declaration().
 */
#pragma once

#include "SettlementBillForm.h"

// 销售收款.
class TFormXSSKBILL : public SettlementBillForm
{
    Q_OBJECT
public:
    explicit TFormXSSKBILL(QWidget *parent = nullptr);

    static SettlementDeclaration declaration();
};
