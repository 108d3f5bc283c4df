#pragma once

#include "UDlgFrmPartner.h"

// The vendors with the clients that act as vendors (VendorFlag 1).
class TDlgFrmVENDOR_2011 : public TDlgFrmPartner
{
    Q_OBJECT
public:
    explicit TDlgFrmVENDOR_2011(QWidget *parent = nullptr)
        : TDlgFrmPartner(QStringLiteral("请选择供应商"), {"VIEWVENDOR", true}, parent)
    {
    }
};
