/*
 * Adds only a constructor; the inherited window does the work.
 */
#pragma once

#include "UFormGoodsType.h"

// Income categories.
class TFormINTYPE : public TFormGoodsType
{
    Q_OBJECT
public:
    explicit TFormINTYPE(QWidget *parent = nullptr);
};
