/*
 * Keeps a number as the text of a line edit: a validator limits what can be typed, and reading
 * parses that text afresh, so no separate value can fall out of step.
 */
#include "DecimalEdit.h"

#include "Money.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

DecimalEdit::DecimalEdit(int decimals, QWidget *parent)
    : QLineEdit(parent), m_decimals(std::clamp(decimals, 0, int(Decimal::Scale)))
{
    // At 2 decimals "-12.34" and ".5" match, "1.234" does not.
    const QString pattern = m_decimals > 0 ? QStringLiteral("-?\\d{0,12}(\\.\\d{0,%1})?").arg(m_decimals)
                                         : QStringLiteral("-?\\d{0,12}");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight);
    setValue(Decimal());
}

Decimal DecimalEdit::value() const
{
    // The validator lets through only what parses, or a bare "-" or ".".
    return Decimal::parse(text()).value_or(Decimal());
}

void DecimalEdit::setValue(const Decimal &value)
{
    // setText() bypasses the validator, so rounding here is what holds the decimals to m_decimals;
    // toString() then drops trailing zeros, 1.50 showing as "1.5".
    setText(Money::round(value, m_decimals).toString());
}
