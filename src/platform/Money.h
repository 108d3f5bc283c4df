#pragma once

#include "Decimal.h"

#include <QString>

// The one place amounts are rounded and written. Every amount of the system
// follows the same rule: the integer part, plus one when the fraction is at
// least one half. The fraction of a negative value is negative, so a
// negative value is cut toward zero (-2.5 gives -2, -10.125 to cents gives
// -10.12). Bills round to cents, ledgers keep 4 decimals, weights,
// quantities and prices 6.
namespace Money {

inline constexpr int Cents = 2;
inline constexpr int LedgerDecimals = 4;
inline constexpr int WeightDecimals = 6;

// The rule on the value itself; Exception beyond 64 bits.
qint64 roundHalfUp(const WideDecimal &value);
// roundHalfUp(value × 10^decimals) / 10^decimals, for decimals 0 to 6.
Decimal round(const WideDecimal &value, int decimals);
inline Decimal roundCents(const WideDecimal &value) { return round(value, Cents); }
inline Decimal roundLedger(const WideDecimal &value) { return round(value, LedgerDecimals); }
// round(a × b, decimals) worked out on the factors' units alone: a line's
// amount a million times over without the wide type. The same value, and
// the same Exception where the result leaves a Decimal's range.
Decimal roundProduct(const Decimal &a, const Decimal &b, int decimals);
inline Decimal roundProductCents(const Decimal &a, const Decimal &b) { return roundProduct(a, b, Cents); }
// round(a / b, Decimal::Scale) worked out on the units alone; `b` is not
// zero. The same value, and the same Exception out of range.
Decimal roundQuotient(const Decimal &a, const Decimal &b);
// value × 10^-decimals (decimals 2 to 12) to cents as SQL's ROUND rounds,
// half away from zero (-0.005 gives -0.01): the rule of a report's figures
// worked out here in place of its query's. The same Exception out of range.
Decimal roundCentsAwayFromZero(__int128 value, int decimals);

// A total as grid footers and print variables show it: rounded by the rule
// to ten significant digits, then to `decimals`, thousands separated by
// commas (246813579.126 -> "246,813,579.10", -0.015 -> "-0.01").
QString footerText(const Decimal &value, int decimals);

// The amount in Chinese capital numerals, in yuan, jiao and fen, rounded to
// fen by the rule on its magnitude (1.005 -> 壹圆零壹分, 100.05 ->
// 壹佰圆零伍分, -100 -> 负壹佰圆整). Exception beyond 19 digits of fen.
QString inCapitals(const WideDecimal &amount);

} // namespace Money
