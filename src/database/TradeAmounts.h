#pragma once

#include "platform/Decimal.h"

// The amounts of a trade line, shared by the bill forms and the posting
// procedures so that both always compute the same cents.
namespace TradeAmounts {

struct Amounts
{
    Decimal amt;                // goods amount without tax
    Decimal taxAmt;             // amount with tax
    Decimal taxJin;             // tax
};

// discount (percent) × 0.01 × price × priced quantity, exact, then each
// amount rounded to cents on its own (TAXAMT may differ from AMT + TAXJIN
// by a cent).
Amounts amounts(const Decimal &discount, const Decimal &price, const Decimal &quantity, const Decimal &taxRate);

} // namespace TradeAmounts
