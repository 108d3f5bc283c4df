#pragma once

#include "StockLedgerReport.h"

// "当前库存表---（数量与金额样式）": the current stock with each item's cost
// price and stock value.
class TFormSTORELEDGER : public TFormStockLedgerBase
{
    Q_OBJECT
public:
    explicit TFormSTORELEDGER(QWidget *parent = nullptr);

protected:
    void calcFields(DataSet &row) override;
};
