/*
 * Gives SettlementBillForm a sales invoice variant, described by its own declaration().
 */
#pragma once

#include "SettlementBillForm.h"

// 销售发票登记.
class TFormXSFPBILL : public SettlementBillForm
{
    Q_OBJECT
public:
    explicit TFormXSFPBILL(QWidget *parent = nullptr);

    static SettlementDeclaration declaration();
};
