#pragma once

#include "UDlgFrmPickList.h"

// The pick list of carriers; the opener also reads the default car number.
class TDlgFrmYunShuDW : public TDlgFrmPickList
{
    Q_OBJECT
public:
    explicit TDlgFrmYunShuDW(QWidget *parent = nullptr);
};
