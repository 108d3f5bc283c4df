/*
 * Declares the stock-out type window, adding nothing beyond its constructor.
 */
#pragma once

#include "UFormDictionary.h"

// Stock-out types.
class TFormCHUKUTYPE : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormCHUKUTYPE(QWidget *parent = nullptr);
};
