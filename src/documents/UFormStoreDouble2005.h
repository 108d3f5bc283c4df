#pragma once

#include "framework/UFormDouble.h"

// 其他收入: money received into a cash or bank account, split over income
// types.
class TFormStoreDouble2005 : public TFormDouble
{
    Q_OBJECT
public:
    explicit TFormStoreDouble2005(QWidget *parent = nullptr);

    static MoneyLinesDeclaration declaration();
};
