/*
 * Checks the arithmetic of a trade line against exact decimals: its amounts, its theoretical
 * weight and its taxed price per tonne. Tables of lines run through amounts and tonnePriceWithTax,
 * and each row is named in the failure trace. Several rows sit on a half cent or on a product that
 * binary floating point would miss, so a change to double arithmetic or to the rounding order
 * shows up here.
 */
#include "documents/TradeLineMath.h"
#include "platform/Money.h"

#include <gtest/gtest.h>

#include <optional>

using namespace TradeLineMath;

namespace {

// Builds the constant from text so that it never passes through a double. The text must parse, as
// value() is taken unchecked.
Decimal D(const char *text)
{
    return Decimal::parse(QString::fromLatin1(text)).value();
}

TEST(TradeLineMath, AmountsRoundEachOnItsOwnInTheWrittenOrder)
{
    struct Case
    {
        const char *what;
        Line line;
        const char *amt, *taxJin, *taxAmt;
    };
    // A line reads as basis, price, discount percent, tax percent, pieces, tonnes and kilograms
    // per piece. In the first row 10.0049 gives 10.00, its tax 1.300637 gives 1.30, and 11.305537
    // gives 11.31, although the rounded parts add up to 11.30.
    const Case cases[] = {
        // TAXAMT is not AMT + TAXJIN here.
        {"half a cent of tax", {PerTonne, D("10.0049"), 100, 13, 0, 1, 0}, "10.00", "1.30", "11.31"},
        {"fractional weight", {PerTonne, D("3500.5"), 100, 17, 0, D("1.234"), 0}, "4319.62", "734.33", "5053.95"},
        {"exact half cent up", {PerTonne, D("10.125"), 100, 0, 0, 1, 0}, "10.13", "0", "10.13"},
        {"negative half cent toward zero", {PerTonne, D("-10.125"), 100, 0, 0, 1, 0}, "-10.12", "0", "-10.12"},
        {"discount", {PerTonne, 100, 90, 0, 0, 2, 0}, "180.00", "0", "180.00"},
        {"per tonne ignores pieces", {PerTonne, 100, 100, 0, 99, 2, 0}, "200.00", "0", "200.00"},
        {"per unit ignores weight", {PerUnit, 5, 100, 10, 3, 99, 0}, "15.00", "1.50", "16.50"},
        // 6469 × 1.095 = 7083.555 exactly, .554999… in binary.
        {"binary half cent", {PerTonne, 6469, 100, 0, 0, D("1.095"), 0}, "7083.56", "0", "7083.56"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Amounts a = amounts(c.line);
        EXPECT_TRUE(a.priced);
        EXPECT_EQ(a.amt, D(c.amt));
        EXPECT_EQ(a.taxJin, D(c.taxJin));
        EXPECT_EQ(a.taxAmt, D(c.taxAmt));
    }
    // A basis of 2 is neither PerTonne nor PerUnit, so the line counts as not priced.
    EXPECT_FALSE(amounts({2, 100, 100, 13, 1, 1, 0}).priced);
}

TEST(TradeLineMath, WeightsAndTonnePrices)
{
    // 10 pieces of 25 kg are 250 kg, or 0.25 t.
    EXPECT_EQ(theoreticalWeight({PerTonne, 0, 100, 0, 10, 0, 25}), D("0.25"));
    EXPECT_EQ(theoreticalWeight({PerTonne, 0, 100, 0, 10, 0, WideDecimal::fromDouble(0.888)}), D("0.00888"));
    struct Case
    {
        const char *what;
        Line line;
        std::optional<const char *> price;      // to six decimals
    };
    // By theoretical weight, one piece at 100 plus 13% is 113, and 113 / 0.025 t is 4520. By the
    // line's weight, 10 pieces come to 1130, and 1130 / 0.5 t is 2260.
    const Case cases[] = {
        {"per tonne", {PerTonne, 100, 90, 13, 0, 0, 0}, "101.7"},
        // 0.985 × 3980 × 1.13 is 4429.939 exactly, 4429.938999… in binary.
        {"per tonne, discounted", {PerTonne, 3980, D("98.5"), 13, 0, 0, 0}, "4429.939"},
        {"per unit by theoretical weight", {PerUnit, 100, 100, 13, 1, 0, 25}, "4520"},
        {"per unit by a fractional weight", {PerUnit, D("3.7"), 100, 13, 1, 0, WideDecimal::fromDouble(0.888)},
         "4708.333333"},
        {"per unit by the line's weight", {PerUnit, 100, 100, 13, 10, D("0.5"), 0}, "2260"},
        {"per unit without any weight", {PerUnit, 100, 100, 13, 10, 0, 0}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<WideDecimal> price = tonnePriceWithTax(c.line);
        // Stops before *c.price could be read from an empty optional.
        ASSERT_EQ(price.has_value(), c.price.has_value());
        if (price) {
            EXPECT_EQ(Money::round(*price, Decimal::Scale), D(*c.price));
        }
    }
    // Not rounded: the discounted price per tonne is exactly the minimum.
    EXPECT_EQ(*tonnePriceWithTax({PerTonne, 3980, D("98.5"), 13, 0, 0, 0}), WideDecimal(D("4429.939")));
}

} // namespace
