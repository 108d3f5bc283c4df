#pragma once

#include "Decimal.h"

#include <QString>

#include <optional>

// The one writer of number text: every amount, price, quantity and weight a
// form, grid, footer, print, export or statement shows is written here
// (Money::footerText and the fields' display formats call it). The value is
// rounded by the amounts' rule (Money.h) to the decimals the text shows, on
// the exact value: 1.005 is "1.01", -1.005 is "-1.00".
namespace Money {

// `mask` is a display format: "0" a digit always written, "#" a digit
// written when it is not a leading or trailing zero, "," thousands
// separators, "." the decimal point, literal text before and after
// ("0.00%"). It may have three sections, "positive;negative;zero": the
// negative section brings its own sign, an empty section falls back to the
// first, and a zero section without a "0" leaves the text empty
// ("##,###.00;-##,###.00;#" blanks zero).
QString text(const WideDecimal &value, const QString &mask);
// `decimals` decimals with thousands separators: 1234.005 -> "1,234.01",
// -0.015 -> "-0.01", 0 -> "0.00".
QString text(const WideDecimal &value, int decimals);

// The number a text spells, every digit kept: "0.012345678", " 12 ",
// "125e-1" (12.5). Nothing when the text is no number (a sign, "inf",
// "1,000").
std::optional<WideDecimal> parse(QStringView text);

} // namespace Money
