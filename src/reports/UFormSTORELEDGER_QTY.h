#pragma once

#include "StockLedgerReport.h"

// "当前库存表": the current stock in quantities only, for users who may not
// see cost prices.
class TFormSTORELEDGER_QTY : public TFormStockLedgerBase
{
    Q_OBJECT
public:
    explicit TFormSTORELEDGER_QTY(QWidget *parent = nullptr);

protected:
    void calcColumns(DataSet &rows) override;
};
