#pragma once

#include "UDlgFrmPickList.h"

// The pick list of salesmen.
class TDlgFrmYewuyuan : public TDlgFrmPickList
{
    Q_OBJECT
public:
    explicit TDlgFrmYewuyuan(QWidget *parent = nullptr);
};
