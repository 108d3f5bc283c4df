#pragma once

#include "StockLedgerReport.h"

#include "platform/Decimal.h"
#include "platform/TextKeyTable.h"

#include <vector>

// "当前库存表---（数量与金额样式）": the current stock with each item's cost
// price and stock value.
class TFormSTORELEDGER : public TFormStockLedgerBase
{
    Q_OBJECT
public:
    explicit TFormSTORELEDGER(QWidget *parent = nullptr);

protected:
    void prepareQuery() override;
    void calcColumns(DataSet &rows) override;

private:
    // The cost price, the value and what follows from them, of one row.
    void costRow(DataSet &row);
    // The cost prices of the items with stock, read once per query (each
    // item's position in m_prices); the others are asked for one by one.
    TextKeyTable m_priced;
    std::vector<Decimal> m_prices;
    // The row's fields of the costs, found once per field layout.
    struct CostFields
    {
        quint64 layout = 0;
        Field *goods, *weight, *count, *perMetre, *price, *amount, *length, *countPrice;
    };
    CostFields m_fields;
};
