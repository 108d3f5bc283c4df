/*
 * Declares the department window, which adds no members beyond its constructor.
 */
#pragma once

#include "UFormDictionary.h"

// Departments.
class TFormBUMEN : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormBUMEN(QWidget *parent = nullptr);
};
