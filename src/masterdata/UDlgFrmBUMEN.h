#pragma once

#include "UDlgFrmPickList.h"

// The pick list of departments.
class TDlgFrmBUMEN : public TDlgFrmPickList
{
    Q_OBJECT
public:
    explicit TDlgFrmBUMEN(QWidget *parent = nullptr);
};
