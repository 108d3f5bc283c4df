/*
 * Sets up the shared partner dialog for vendors by passing VENDOR.
 */
#pragma once

#include "UDlgFrmPartner.h"

// The vendors.
class TDlgFrmVENDOR : public TDlgFrmPartner
{
    Q_OBJECT
public:
    explicit TDlgFrmVENDOR(QWidget *parent = nullptr)
        : TDlgFrmPartner(QStringLiteral("请选择供应商"), {"VENDOR", true}, parent)
    {
    }
};
