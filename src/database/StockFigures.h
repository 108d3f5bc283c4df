#pragma once

#include "platform/Decimal.h"
#include "platform/Money.h"

#include <limits>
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

// amount / size to six decimals by the rounding rule (Money::round of the
// quotient), worked out in integers: the movement detail prices a million
// rows three times each. The quotient's digits past the sixth only decide
// whether a positive one goes up; a negative one is cut toward zero.
// None for a nil size.
inline std::optional<Decimal> unitPrice(const Decimal &amount, const Decimal &size)
{
    if (size.isZero())
        return std::nullopt;
    const __int128 numerator = __int128(amount.units()) * Decimal::One;
    const __int128 denominator = size.units();
    __int128 units = numerator / denominator;
    const __int128 rest = numerator % denominator;
    if (rest != 0 && (numerator < 0) == (denominator < 0)) {
        // A positive quotient: up when what is left is at least half.
        const __int128 twice = rest * 2;
        if ((twice < 0 ? -twice : twice) >= (denominator < 0 ? -denominator : denominator))
            ++units;
    }
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return Money::round(WideDecimal(amount) / WideDecimal(size), Decimal::Scale);    // throws as it does
    return Decimal::fromUnits(qint64(units));
}

} // namespace StockFigures
