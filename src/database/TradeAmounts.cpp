#include "TradeAmounts.h"

#include <cmath>

namespace TradeAmounts {

long double roundHalfUp(long double x)
{
    const long double whole = std::trunc(x);
    return x - whole >= 0.5L ? whole + 1.0L : whole;
}

double roundCents(long double amount)
{
    return double(roundHalfUp(amount * 100.0L) / 100.0L);
}

Amounts amounts(long double discount, long double price, long double quantity, long double taxRate)
{
    const long double base = discount * 0.01L * price * quantity;
    Amounts result;
    result.amt = double(roundHalfUp(base * 100) * 0.01L);
    result.taxAmt = double(roundHalfUp(base * (taxRate + 100)) * 0.01L);
    result.taxJin = double(roundHalfUp(base * taxRate) * 0.01L);
    return result;
}

} // namespace TradeAmounts
