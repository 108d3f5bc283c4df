#pragma once

#include "framework/UFormSingleBILL.h"

// 运费付款单: a carrier (VENDORID) paid out of an account (BANKID), with
// the payment method (CLIENTID) and an amount written off (SUMAMT).
class TFormYunFeiFKBILL : public TFormSingleBILL
{
    Q_OBJECT
public:
    explicit TFormYunFeiFKBILL(QWidget *parent = nullptr);

    static SingleBillDeclaration declaration();
};
