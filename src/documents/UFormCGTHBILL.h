#pragma once

#include "ReturnBillForm.h"

// 采购退货: goods sent back to a vendor out of the warehouses, refunded in
// cash when ticked.
class TFormCGTHBILL : public ReturnBillForm
{
    Q_OBJECT
public:
    explicit TFormCGTHBILL(QWidget *parent = nullptr);

    static ReturnBillDeclaration declaration();
};
