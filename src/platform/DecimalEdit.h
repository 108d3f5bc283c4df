#pragma once

#include "Decimal.h"

#include <QLineEdit>

// A box for a quantity, weight or amount: the text typed is read as the
// Decimal it spells, every digit of it (1.005 stays 1.005, 12345678.125
// keeps its thousandths), never through a double. It takes up to twelve
// whole digits, a sign and `decimals` decimals; a blank box is 0.
class DecimalEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DecimalEdit(int decimals, QWidget *parent = nullptr);

    Decimal value() const;
    // Written at the box's decimals (by the amounts' rule), without
    // separators, so it reads back as it shows.
    void setValue(const Decimal &value);

private:
    int m_decimals;
};
