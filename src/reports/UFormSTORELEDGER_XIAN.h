#pragma once

#include "StockLedgerReport.h"

// "当前库存表-先进先出法": the current stock valued first in, first out by
// the database.
class TFormSTORELEDGER_XIAN : public TFormStockLedgerBase
{
    Q_OBJECT
public:
    explicit TFormSTORELEDGER_XIAN(QWidget *parent = nullptr);

protected:
    void calcColumns(DataSet &rows) override;
};
