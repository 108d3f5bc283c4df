#pragma once

// The amounts of a trade line, shared by the bill forms and the posting
// procedures so that both always compute the same cents.
namespace TradeAmounts {

// The whole part, plus one when the fraction is at least one half; a
// negative value is cut toward zero. Works on extended-precision products:
// rounding them as double could turn x.4999... into x.5.
long double roundHalfUp(long double x);
// Rounded to cents that way.
double roundCents(long double amount);

struct Amounts
{
    double amt = 0;             // goods amount without tax
    double taxAmt = 0;          // amount with tax
    double taxJin = 0;          // tax
};

// discount (percent) × price × priced quantity, each amount rounded on its
// own (TAXAMT may differ from AMT + TAXJIN by a cent). The operand order
// decides how a half cent rounds.
Amounts amounts(long double discount, long double price, long double quantity, long double taxRate);

} // namespace TradeAmounts
