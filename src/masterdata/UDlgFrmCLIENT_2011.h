#pragma once

#include "UDlgFrmPartner.h"

// The clients with the vendors that act as clients (CLIENTFlag 1).
class TDlgFrmCLIENT_2011 : public TDlgFrmPartner
{
    Q_OBJECT
public:
    explicit TDlgFrmCLIENT_2011(QWidget *parent = nullptr)
        : TDlgFrmPartner(QStringLiteral("请选择客户"), {"VIEWCLIENT", false}, parent)
    {
    }
};
