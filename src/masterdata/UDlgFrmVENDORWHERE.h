#pragma once

#include "UDlgFrmPickList.h"

// The vendors that supplied one steel item. A double-click is its only way
// out, also on an empty list.
class TDlgFrmVENDORWHERE : public TDlgFrmPickList
{
    Q_OBJECT
public:
    explicit TDlgFrmVENDORWHERE(QWidget *parent = nullptr);
};
