#include "database/StockFigures.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

Decimal d(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// Expected prices worked out apart from this code with exact decimal
// arithmetic: the quotient × 10^6, its integer part plus one when the
// fraction is at least one half (a negative quotient cut toward zero),
// times 10^-6.
TEST(StockFigures, UnitPriceRoundsTheExactQuotient)
{
    const struct { const char *amount, *size, *price; } cases[] = {
        {"1000", "3", "333.333333"},
        {"2000", "3", "666.666667"},
        {"-2000", "3", "-666.666666"},
        {"2000", "-3", "-666.666666"},
        {"-2000", "-3", "666.666667"},
        // Exactly half a millionth: up when positive, cut when negative.
        {"0.000001", "2", "0.000001"},
        {"-0.000001", "2", "0"},
        {"0.000003", "2", "0.000002"},
        {"-0.000003", "2", "-0.000001"},
        {"12345.6789", "2.5", "4938.27156"},
        {"1", "0.000003", "333333.333333"},
        {"100", "7", "14.285714"},
        {"4412.3456", "2.047", "2155.518124"},
        {"-4412.3456", "2.047", "-2155.518124"},
        {"987654321.1234", "0.123457", "7999986401.122658"},
        {"0", "5", "0"},
    };
    for (const auto &c : cases) {
        const std::optional<Decimal> price = StockFigures::unitPrice(d(c.amount), d(c.size));
        ASSERT_TRUE(price.has_value()) << c.amount << " / " << c.size;
        EXPECT_EQ(*price, d(c.price)) << c.amount << " / " << c.size;
    }
}

TEST(StockFigures, UnitPriceOfNoSizeOrPastTheRange)
{
    EXPECT_FALSE(StockFigures::unitPrice(d("100"), Decimal()).has_value());
    // 9 000 000 000 000 a millionth is 9e18, past what a Decimal holds.
    EXPECT_THROW(StockFigures::unitPrice(d("9000000000000"), d("0.000001")), Exception);
}
