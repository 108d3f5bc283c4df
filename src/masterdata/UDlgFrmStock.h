#pragma once

#include "UDlgFrmPickList.h"

// The pick list of warehouses.
class TDlgFrmStock : public TDlgFrmPickList
{
    Q_OBJECT
public:
    explicit TDlgFrmStock(QWidget *parent = nullptr);
};
