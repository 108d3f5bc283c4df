#pragma once

#include "UFormDictionary.h"

// Units of measure; documents see changes once the window closes.
class TFormUNIT : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormUNIT(QWidget *parent = nullptr);
};
