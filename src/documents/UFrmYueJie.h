#pragma once

#include "UFrmSTORE_Calculate_Aprice.h"

class DataGrid;
class DataSet;
class DataSource;

// The month-end close: carries the period's balances forward and opens the
// next period. It lists the unposted bills of the period as shown and
// refuses while that list is not empty.
class TFrmYueJie : public StockPeriodWindow
{
    Q_OBJECT
public:
    explicit TFrmYueJie(QWidget *parent = nullptr);

    StoredProc *GET_CURR_YYYYMM_FlagPost = nullptr;
    DataSource *dsUnposted = nullptr;
    DataGrid *grdUnposted = nullptr;

    // The refusal's list of the unposted bills: kind, number and date of
    // the first few, one a line.
    static QString UnpostedBillsText(DataSet &bills);

protected:
    void showEvent(QShowEvent *event) override;
    void run() override;

private:
    void loadUnposted();
};
