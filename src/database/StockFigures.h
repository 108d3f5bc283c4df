#pragma once

#include "platform/Decimal.h"
#include "platform/Money.h"

#include <optional>

// Figures the current stock forms show per row and their procedure totals
// for the footers: one rule for both.
namespace StockFigures {

// `count` units at `rate` kilograms a unit, in tonnes to six decimals.
inline Decimal theoreticalWeight(const Decimal &rate, const Decimal &count)
{
    return Money::round(WideDecimal(rate).shifted(-3) * count, Decimal::Scale);
}

// Stock valued at a cost price, to the ledger's four decimals: by weight,
// or by count for goods kept by count (no weight), whose price is a piece's.
inline Decimal value(const Decimal &weight, const Decimal &count, const Decimal &price)
{
    const Decimal &basis = !weight.isZero() ? weight : count;
    return Money::roundLedger(WideDecimal(basis) * price);
}

// amount / size to six decimals by the rounding rule, in integers: the
// movement detail prices a million rows three times each. None for a nil
// size.
inline std::optional<Decimal> unitPrice(const Decimal &amount, const Decimal &size)
{
    if (size.isZero())
        return std::nullopt;
    return Money::roundQuotient(amount, size);
}

} // namespace StockFigures
