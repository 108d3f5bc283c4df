#pragma once

#include "framework/UFormSingleBILL.h"

// 银行存取款单: an amount moved from one cash or bank account (VENDORID) to
// another (BUMENID).
class TFormMOVEBILL : public TFormSingleBILL
{
    Q_OBJECT
public:
    explicit TFormMOVEBILL(QWidget *parent = nullptr);

    static SingleBillDeclaration declaration();
};
