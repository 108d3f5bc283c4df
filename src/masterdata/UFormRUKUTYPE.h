/*
 * Declares the stock-in variant of the shared dictionary window.
 */
#pragma once

#include "UFormDictionary.h"

// Stock-in types.
class TFormRUKUTYPE : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormRUKUTYPE(QWidget *parent = nullptr);
};
