#pragma once

#include "AlarmWindow.h"

// 库存报警: the goods whose stock lies below their lower or above their
// upper limit; the database drafts purchase orders for those below.
class TDLGFormSTORELEDGER_BJ : public AlarmWindow
{
    Q_OBJECT
public:
    enum Flag { Low = 1, High = 2, All = 3 };

    explicit TDLGFormSTORELEDGER_BJ(QWidget *parent = nullptr);

    StoredProc *CreatCGDD = nullptr;

    // The filter buttons: the list of that kind, closing when it is empty.
    void loadAlarm(Flag flag);
    // 生成采购订单.
    void createPurchaseOrders();
    // 导出数据.
    bool exportData();

protected:
    void loadOnShow() override { loadAlarm(All); }
};

// 库存报警查询: a fresh window, shown modally and freed when it returns.
void ShowStockAlarmDialog();
