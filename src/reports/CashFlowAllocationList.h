#pragma once

#include "ConditionPanel.h"
#include "UFormReportBase.h"

class DataGrid;
class DataSet;

// 现金流量金额分配: the lines of the vouchers that move cash, the
// allocation of the voucher last clicked, and 现金流量 to allocate it.
class TFormCW_XianJIN : public TFormReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_XianJIN(QWidget *parent = nullptr);

    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *handler() const { return m_handler; }
    DataSet *allocation() const { return m_allocation; }
    DataGrid *allocationGrid() const { return m_allocationGrid; }

    // The allocation of the current row's voucher into the lower grid.
    void showAllocation();
    // 现金流量: prepares this workstation's work rows of the current row's
    // voucher, opens the allocation dialog and lists again.
    void allocate();

private:
    DateRangeFilter *m_dates;
    PickedFilter *m_handler;
    DataSet *m_allocation;
    DataGrid *m_allocationGrid;
};
