#pragma once

#include "UFormDictionary.h"

// Material grades; documents see changes once the window closes.
class TFormCaiZhi : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormCaiZhi(QWidget *parent = nullptr);
};
