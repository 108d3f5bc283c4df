#pragma once

#include "UFrmSTORE_Calculate_Aprice.h"

// The undo of the month-end close: reopens the previous period when the
// database allows it, else shows the database's reason.
class TFrmYueJieDel : public StockPeriodWindow
{
    Q_OBJECT
public:
    explicit TFrmYueJieDel(QWidget *parent = nullptr);

protected:
    void run() override;
};
