#pragma once

#include "ReturnBillForm.h"

// 销售退货: goods a client brings back, with a cash refund when ticked.
class TFormXSTHBILL : public ReturnBillForm
{
    Q_OBJECT
public:
    explicit TFormXSTHBILL(QWidget *parent = nullptr);

    static ReturnBillDeclaration declaration();
};
