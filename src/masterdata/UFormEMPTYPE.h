/*
 * A dictionary form that adds only a constructor to TFormDictionary.
 */
#pragma once

#include "UFormDictionary.h"

// Employee types.
class TFormEMPTYPE : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormEMPTYPE(QWidget *parent = nullptr);
};
