#include "documents/TradeLineMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TradeLineMath;

namespace {

TEST(TradeLineMath, AmountsRoundEachOnItsOwnInTheWrittenOrder)
{
    struct Case
    {
        const char *what;
        Line line;
        double amt, taxJin, taxAmt;
    };
    const Case cases[] = {
        // TAXAMT is not AMT + TAXJIN here.
        {"half a cent of tax", {PerTonne, 10.0049, 100, 13, 0, 1}, 10.00, 1.30, 11.31},
        {"fractional weight", {PerTonne, 3500.5, 100, 17, 0, 1.234}, 4319.62, 734.33, 5053.95},
        {"exact half cent up", {PerTonne, 10.125, 100, 0, 0, 1}, 10.13, 0, 10.13},
        {"negative half cent toward zero", {PerTonne, -10.125, 100, 0, 0, 1}, -10.12, 0, -10.12},
        {"discount", {PerTonne, 100, 90, 0, 0, 2}, 180.00, 0, 180.00},
        {"per tonne ignores pieces", {PerTonne, 100, 100, 0, 99, 2}, 200.00, 0, 200.00},
        {"per unit ignores weight", {PerUnit, 5, 100, 10, 3, 99}, 15.00, 1.50, 16.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Amounts a = amounts(c.line);
        EXPECT_TRUE(a.priced);
        EXPECT_NEAR(a.amt, c.amt, 1e-9);
        EXPECT_NEAR(a.taxJin, c.taxJin, 1e-9);
        EXPECT_NEAR(a.taxAmt, c.taxAmt, 1e-9);
    }
    EXPECT_FALSE(amounts({2, 100, 100, 13, 1, 1}).priced);
}

TEST(TradeLineMath, WeightsAndTonnePrices)
{
    EXPECT_DOUBLE_EQ(theoreticalWeight({PerTonne, 0, 100, 0, 10, 0, 25}), 0.25);
    struct Case
    {
        const char *what;
        Line line;
        std::optional<double> price;
    };
    const Case cases[] = {
        {"per tonne", {PerTonne, 100, 90, 13, 0, 0}, 101.7},
        {"per unit by theoretical weight", {PerUnit, 100, 100, 13, 1, 0, 25}, 4520.0},
        {"per unit by the line's weight", {PerUnit, 100, 100, 13, 10, 0.5, 0}, 2260.0},
        {"per unit without any weight", {PerUnit, 100, 100, 13, 10, 0, 0}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> price = tonnePriceWithTax(c.line);
        ASSERT_EQ(price.has_value(), c.price.has_value());
        if (price) {
            EXPECT_NEAR(*price, *c.price, 1e-9);
        }
    }
}

} // namespace
