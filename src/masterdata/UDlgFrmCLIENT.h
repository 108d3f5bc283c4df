/*
 * Binds the partner dialog to the CLIENT table, with client labels and no reserved row filtered
 * out.
 */
#pragma once

#include "UDlgFrmPartner.h"

// The clients.
class TDlgFrmCLIENT : public TDlgFrmPartner
{
    Q_OBJECT
public:
    explicit TDlgFrmCLIENT(QWidget *parent = nullptr)
        : TDlgFrmPartner(QStringLiteral("请选择客户"), {"CLIENT", false}, parent)
    {
    }
};
