#pragma once

#include "UFormGoodsType.h"

// Sales areas; the client and vendor lists show the partners of an area with its sub-areas through its closure table.
class TFormAREA : public TFormGoodsType
{
    Q_OBJECT
public:
    explicit TFormAREA(QWidget *parent = nullptr);
};
