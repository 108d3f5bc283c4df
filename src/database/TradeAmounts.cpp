/*
 * Computes a trade line's three amounts from one unrounded base.
 */
#include "TradeAmounts.h"

#include "platform/Money.h"

namespace TradeAmounts {

Amounts amounts(const Decimal &discount, const Decimal &price, const Decimal &quantity, const Decimal &taxRate)
{
    const WideDecimal base = WideDecimal(discount).shifted(-2) * price * quantity;
    Amounts result;
    result.amt = Money::roundCents(base);
    // With a tax rate of 13 the factor is 113, shifted two places to 1.13.
    result.taxAmt = Money::roundCents((base * (taxRate + 100)).shifted(-2));
    result.taxJin = Money::roundCents((base * taxRate).shifted(-2));
    return result;
}

} // namespace TradeAmounts
