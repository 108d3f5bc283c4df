#pragma once

#include "TradeBillForm.h"

// 销售订单: what a client ordered, with the client and invoice fields, the
// freight panel, the order's store and the termination of its execution.
class TFormXSDDBILL : public TradeBillForm
{
    Q_OBJECT
public:
    explicit TFormXSDDBILL(QWidget *parent = nullptr);

    static TradeBillDeclaration declaration();

    DataSet *qryStore = nullptr;        // the stores flagged for orders

protected:
    void newBill(DataSet &master) override;
};
