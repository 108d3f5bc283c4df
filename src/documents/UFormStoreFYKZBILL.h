#pragma once

#include "framework/UFormDouble.h"

// 费用开支: money paid out of a cash or bank account, split over expense
// types.
class TFormStoreFYKZBILL : public TFormDouble
{
    Q_OBJECT
public:
    explicit TFormStoreFYKZBILL(QWidget *parent = nullptr);

    static MoneyLinesDeclaration declaration();
};
