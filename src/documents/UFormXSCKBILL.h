#pragma once

#include "TradeBillForm.h"

// 销售出库: goods leaving the warehouse for a client, with the client and
// invoice fields, cash sale, the freight panel, the order pick and two
// print formats.
class TFormXSCKBILL : public TradeBillForm
{
    Q_OBJECT
public:
    explicit TFormXSCKBILL(QWidget *parent = nullptr);

    static TradeBillDeclaration declaration();

protected:
    QString questionItem() const override;
};
