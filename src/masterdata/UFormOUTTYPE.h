/*
 * Declares the expense variant of TFormGoodsType, adding just a constructor.
 */
#pragma once

#include "UFormGoodsType.h"

// Expense categories.
class TFormOUTTYPE : public TFormGoodsType
{
    Q_OBJECT
public:
    explicit TFormOUTTYPE(QWidget *parent = nullptr);
};
