#pragma once

#include "UFormDictionary.h"

// Origins; documents see changes once the window closes.
class TFormChanDi : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormChanDi(QWidget *parent = nullptr);
};
