/*
 * Checks the exact decimal arithmetic behind money amounts with tables of literal inputs and
 * expected results. Text, doubles and variants are first turned into Decimal, a 64-bit count of
 * millionths. Arithmetic that needs more digits moves to WideDecimal, and the Money functions
 * round the result back to a Decimal or write it as text. The rounding rule running through the
 * Money tests is uneven by design: positive halves go up, while negatives are cut toward zero.
 * Results outside the range must throw Exception instead of wrapping. The tests share no state,
 * only the two parsing helpers, so they can run in any order.
 */
#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/MoneyText.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// Turns an unreadable literal into an Exception, so a mistyped table entry fails its test instead
// of being compared as some default value. Tests that expect refusal rely on this too: d() throws
// both when parse returns nothing and when parse itself throws.
Decimal d(const char *text)
{
    const auto v = Decimal::parse(QString::fromLatin1(text));
    if (!v)
        throw Exception(QStringLiteral("bad test value"));
    return *v;
}

// The text passes through Decimal first, so the result starts with at most six decimals: a seventh
// has already been rounded by parse. Values that need more digits have to come from a product, a
// quotient or fromScaled.
WideDecimal w(const char *text) { return d(text); }

} // namespace

TEST(Decimal, ReadsAndWritesTextExactly)
{
    const struct { const char *in; const char *out; } cases[] = {
        {"136463.555", "136463.555"}, {"-0.01", "-0.01"}, {"+12", "12"}, {" 100.000 ", "100"},
        {"0.0000005", "0.000001"},      // the seventh decimal rounds half up
        {"-0.0000005", "0"},            // ... and a negative one is cut toward zero
        {"1.5e3", "1500"}, {"25E-3", "0.025"}, {".5", "0.5"}, {"9200000000000", "9200000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
    // Unreadable text gives an empty result, not an Exception. Parsing must use up the whole text:
    // "12abc" is not read as 12, an exponent needs digits, and thousands separators are not
    // accepted.
    for (const char *bad : {"", "-", "1.2.3", "12abc", "1e", "--1", "1,000"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
    // 9300000000000 is 9.3e18 millionths, above the 64-bit maximum of about 9.22e18. The
    // 9200000000000 in the table above still fits.
    EXPECT_THROW(d("9300000000000"), Exception);
}

TEST(Decimal, TakesADoubleAsTheDecimalItShows)
{
    EXPECT_EQ(Decimal::fromDouble(136463.555), d("136463.555"));
    // The double sum is 0.30000000000000004; at six decimals the stray digits vanish.
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2), d("0.3"));
    EXPECT_EQ(Decimal::fromDouble(1.005), d("1.005"));
    EXPECT_EQ(Decimal::fromDouble(-8106.1491), d("-8106.1491"));
    EXPECT_EQ(Decimal::fromDouble(1e-7), Decimal());
    // A total SQLite kept by adding doubles drifts a little past the
    // nearest millionth; it reads as that millionth on either side of zero.
    EXPECT_EQ(Decimal::fromDouble(-2879.1799999999985), d("-2879.18"));
    EXPECT_EQ(Decimal::fromDouble(2879.1799999999985), d("2879.18"));
    // Doubles round to the nearest millionth for both signs, so this half moves away from zero.
    // That differs from parse, which cuts the text "-0.0000005" to 0, and from Money's rounding of
    // negatives.
    EXPECT_EQ(Decimal::fromDouble(-0.0000015), d("-0.000002"));
    EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()), Exception);
    // An empty variant counts as zero, whereas text that is not a number is refused below. Callers
    // can therefore pass a missing value straight in, but not a malformed one.
    EXPECT_EQ(Decimal::fromVariant(QVariant()), Decimal());
    EXPECT_EQ(Decimal::fromVariant(QStringLiteral("3987.6500")), d("3987.65"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(42))), Decimal(42));
    EXPECT_THROW(Decimal::fromVariant(QStringLiteral("abc")), Exception);
    // A value read back from a double carrier is the value written.
    // Past four billion a double no longer tells millionths apart: such a
    // value is the decimal of its shortest text, up to 15 digits.
    for (const char *text : {"136463.56", "0.000001", "-987654321.123456", "2468.13579", "80701550211.1927",
                             "-68060993293.8641", "4294967296.123456", "999999999999.999", "1234567890123.45"})
        EXPECT_EQ(Decimal::fromDouble(d(text).toDouble()), d(text)) << text;
}

// Only an int becomes a Decimal unasked: a double (2.75 would be 2) or a
// wider integer (2^32 + 1 would be 1) must be converted by name.
static_assert(std::is_convertible_v<int, Decimal>);
// Both traits are needed: is_convertible covers silent conversion, and is_constructible also rules
// out the explicit Decimal(2.75).
static_assert(!std::is_convertible_v<double, Decimal> && !std::is_constructible_v<Decimal, double>);
static_assert(!std::is_convertible_v<float, Decimal> && !std::is_constructible_v<Decimal, float>);
static_assert(!std::is_convertible_v<qint64, Decimal> && !std::is_constructible_v<Decimal, qint64>);
static_assert(!std::is_convertible_v<double, WideDecimal> && !std::is_constructible_v<WideDecimal, double>);
static_assert(!std::is_convertible_v<long double, WideDecimal>);

TEST(Decimal, ConvertsWideNumbersOnlyByName)
{
    EXPECT_EQ(Decimal::fromDouble(2.75), d("2.75"));
    EXPECT_EQ(Decimal::fromWhole((qint64(1) << 32) + 1), d("4294967297"));
    EXPECT_EQ(Decimal(3).toVariant().value<Decimal>(), d("3"));
}

TEST(Decimal, SumsAreExactAndOverflowIsRefused)
{
    Decimal sum;
    // Ten additions of 0.1 in doubles end at 0.9999999999999999; counted in millionths they give
    // exactly 1.
    for (int i = 0; i < 10; ++i)
        sum += d("0.1");
    EXPECT_EQ(sum, Decimal(1));
    EXPECT_EQ(d("0.3") - d("0.1") - d("0.2"), Decimal());
    EXPECT_LT(d("-0.01"), Decimal());
    EXPECT_EQ(d("-5.5").abs(), d("5.5"));
    // One millionth past the largest value must throw, since a wrapped sum would turn into a huge
    // negative amount.
    EXPECT_THROW(Decimal::fromUnits(std::numeric_limits<qint64>::max()) + d("0.000001"), Exception);
    // 10^13 whole units would need 10^19 millionths, so the scaling step itself has to be checked
    // for overflow.
    EXPECT_THROW(Decimal::fromWhole(10000000000000), Exception);
}

TEST(WideDecimal, ProductsKeepEveryDigitAndQuotientsEighteen)
{
    EXPECT_EQ((d("6469") * d("21.095")).toString(), QStringLiteral("136463.555"));
    // The widest line a bill can have: 24 decimals, still exact.
    EXPECT_EQ((d("99.123456") * d("123456.123456") * d("9999.123456") * d("113.123456")).toString(),
              QStringLiteral("13842153681662.211222610435090830852096"));
    EXPECT_EQ((w("1") / w("3")).toString(), QStringLiteral("0.333333333333333333"));
    // Quotients are cut after eighteen decimals, not rounded: rounding would end this one in 7.
    // Later rounding to cents works from these cut digits.
    EXPECT_EQ((w("-2") / w("3")).toString(), QStringLiteral("-0.666666666666666666"));
    EXPECT_EQ((w("8106.15") / w("2.345")).toString(), QStringLiteral("3456.780383795309168443"));
    // shifted(2) moves the decimal point two places to the right, so 0.01 becomes 1.
    EXPECT_EQ(w("0.01").shifted(2), WideDecimal(1));
    EXPECT_EQ(w("1.50"), w("1.5"));
    EXPECT_LT(w("-1") / w("3"), WideDecimal());
    EXPECT_THROW(w("1") / WideDecimal(), Exception);
}

TEST(Money, RoundsHalfUpAndCutsNegativesTowardZero)
{
    // The two signs need separate rows because the rule is neither plain truncation nor rounding
    // to nearest: 2.5 gives 3, but -2.5 and even -2.7 give -2. Likewise -8106.1491 to cents is
    // -8106.14, not -8106.15.
    const struct { const char *value; int decimals; const char *expected; } cases[] = {
        {"2.5", 0, "3"}, {"2.4999", 0, "2"}, {"-2.5", 0, "-2"}, {"-2.7", 0, "-2"},
        {"10.125", 2, "10.13"}, {"-10.125", 2, "-10.12"}, {"136463.555", 2, "136463.56"},
        {"-8106.1491", 2, "-8106.14"}, {"0.00005", 4, "0.0001"}, {"4936.27158", 4, "4936.2716"},
        {"-0.015", 2, "-0.01"}, {"0.004999", 2, "0"}, {"1.0000005", 6, "1.000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::round(w(c.value), c.decimals), d(c.expected)) << c.value << " to " << c.decimals;
    EXPECT_EQ(Money::roundHalfUp(w("123456789012.5")), 123456789013);
    EXPECT_EQ(Money::roundCents(w("2") / w("3")), d("0.67"));
    EXPECT_EQ(Money::roundCents(w("-2") / w("3")), d("-0.66"));
    // 1e19 lies beyond the signed 64-bit range, so it must be refused rather than returned as a
    // wrapped integer.
    EXPECT_THROW(Money::roundHalfUp(WideDecimal::fromDouble(1e19)), Exception);
}

// A line's amount from the factors' units: every figure worked out by hand
// (positive halves up, negatives toward zero), on both sides of the 64-bit
// product, and a result past a Decimal refused.
TEST(Money, ProductsRoundedFromTheFactorsUnits)
{
    // Multiplying two counts of millionths gives a count of 10^-12. For 12.345 x 35.5 that is
    // 12345000 x 35500000 = 438247500000000, or 438.2475, which rounds to 438.25. Such a count
    // fits in 64 bits only up to about 9223372.036854, so rows above and below that size are both
    // needed.
    const struct { const char *a, *b; int decimals; const char *expected; } cases[] = {
        {"12.345", "35.5", 2, "438.25"},            // 438.2475
        {"-12.345", "35.5", 2, "-438.24"},
        {"0.5", "0.01", 2, "0.01"},                 // 0.005, half-way
        {"0.499999", "0.01", 2, "0"},               // 0.00499999
        {"-0.5", "0.01", 2, "0"},                   // -0.005
        {"-1.5", "1.8", 0, "-2"},                   // -2.7
        {"2.5", "1", 0, "3"},
        {"6469", "21.095", 2, "136463.56"},         // 136463.555
        {"1.234567", "2", 4, "2.4691"},             // 2.469134
        {"1.234567", "2", 6, "2.469134"},
        {"0.000001", "0.5", 6, "0.000001"},         // 0.0000005
        {"-0.000001", "0.5", 6, "0"},
        {"0", "-35.5", 2, "0"},
        // Products past 64 bits of 10^-12.
        {"9000000", "1000000", 2, "9000000000000"},
        {"3000000", "3000000.123456", 6, "9000000370368"},
        {"2000000.001", "2000000.005", 5, "4000000012000.00001"},   // ...12000.000005
        {"-2000000.001", "2000000.005", 5, "-4000000012000"},
        {"123456.789", "98765.4321", 3, "12193263111.264"},         // 12193263111.2635269
        {"123456.789", "-98765.4321", 2, "-12193263111.26"},
        {"-3000000.5", "3000000.123457", 4, "-9000001870371.0617"},  // ...0617285
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Money::roundProduct(d(c.a), d(c.b), c.decimals), d(c.expected))
            << c.a << " x " << c.b << " to " << c.decimals;
        // Swapping the factors must not change the result, whichever of them is large or negative.
        EXPECT_EQ(Money::roundProduct(d(c.b), d(c.a), c.decimals), d(c.expected)) << c.b << " x " << c.a;
    }
    EXPECT_EQ(Money::roundProductCents(d("12.345"), d("35.5")), d("438.25"));

    const Decimal largest = Decimal::fromUnits(std::numeric_limits<qint64>::max());
    const Decimal smallest = Decimal::fromUnits(std::numeric_limits<qint64>::min());
    // Each exact product lies outside Decimal's range of about ±9223372036854.775807. The last
    // pair exceeds it by only about 9.2 million, so a check that catches just gross overflow would
    // miss it.
    const struct { Decimal a, b; } refused[] = {
        {d("9000000"), d("2000000")}, {d("-9000000"), d("2000000")}, {largest, largest},
        {smallest, smallest}, {smallest, largest}, {largest, d("1.000001")},
    };
    // Asking for fewer decimals must not bring an out-of-range product back in, so refusal is
    // expected at every scale.
    for (const auto &c : refused)
        for (int decimals = 0; decimals <= Decimal::Scale; ++decimals)
            EXPECT_THROW(Money::roundProduct(c.a, c.b, decimals), Exception) << c.a.toString().toStdString() << " x " << c.b.toString().toStdString();
    // The range applies to the rounded result, not to the intermediate product: here that is about
    // 9.2e24 units of 10^-12, far past 64 bits, yet the answer fits. The smallest value needs its
    // own check because its magnitude is one unit greater than the largest.
    EXPECT_EQ(Money::roundProduct(largest, d("1"), 6), largest);
    EXPECT_EQ(Money::roundProduct(smallest, d("1"), 6), smallest);
    EXPECT_EQ(Money::roundProduct(largest, Decimal(), 2), Decimal());
}

// The same as rounding the wide product for every pair of awkward factors
// and every scale: equal, or both refused.
TEST(Money, ProductsOfUnitsAgreeWithTheWideProduct)
{
    // The factors crowd the edge of a 64-bit product: 3037.000499 squared is about 9223372.0309
    // and still fits in units of 10^-12, while 3037.0005 squared is about 9223372.0370 and does
    // not. Adding each negative as well covers all sign combinations.
    std::vector<Decimal> factors;
    for (const char *text : {"0", "0.000001", "0.000005", "0.005", "0.499999", "0.5", "1", "12.345", "35.5",
                             "3037.000499", "3037.0005", "999999.999999", "3000000.5", "9000000", "9223372.036854"})
        factors.push_back(d(text)), factors.push_back(-d(text));
    // Added directly because it is no negation of a Decimal: its positive counterpart would be one
    // unit too large.
    factors.push_back(Decimal::fromUnits(std::numeric_limits<qint64>::min()));
    for (const Decimal &a : factors)
        for (const Decimal &b : factors)
            for (int decimals = 0; decimals <= Decimal::Scale; ++decimals) {
                // An empty optional stands for a refusal. Both start empty for every combination,
                // and each calculation has its own try block, so a throw from the first does not
                // keep the second from running.
                std::optional<Decimal> wide, units;
                try {
                    wide = Money::round(WideDecimal(a) * WideDecimal(b), decimals);
                } catch (const Exception &) {
                }
                try {
                    units = Money::roundProduct(a, b, decimals);
                } catch (const Exception &) {
                }
                // Two empty optionals compare equal, so both sides refusing passes, while one
                // throwing and the other returning a value fails.
                EXPECT_EQ(units, wide) << a.toString().toStdString() << " x " << b.toString().toStdString() << " to " << decimals;
            }
}

TEST(Money, FooterTextHasThousandsAndTheColumnsDecimals)
{
    // Footers round twice, and the order shows. 246813579.126 is first reduced to ten significant
    // digits, 246813579.1, and only then written with two decimals as 246,813,579.10. A negative
    // that ends up as zero loses its sign: -0.004 gives 0.00.
    const struct { const char *value; int decimals; const char *text; } cases[] = {
        {"1234567.8", 2, "1,234,567.80"}, {"-1234.5", 2, "-1,234.50"}, {"0", 3, "0.000"},
        {"999.9995", 3, "1,000.000"}, {"-0.015", 2, "-0.01"}, {"-0.004", 2, "0.00"},
        {"123", 0, "123"}, {"100000", 2, "100,000.00"}, {"21.0954", 3, "21.095"},
        // ten significant digits first
        {"246813579.126", 2, "246,813,579.10"}, {"999999999.96", 2, "1,000,000,000.00"},
        {"12345678901.5", 2, "12,345,678,900.00"}, {"-246813579.126", 2, "-246,813,579.10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::footerText(d(c.value), c.decimals), QString::fromLatin1(c.text)) << c.value;
}

// Every money text of the system comes from Money::text: an amount of half
// a cent rounds up (1.005 is 1.01, where a double's rounding gives 1.00),
// a negative one is cut toward zero, and the mask's sections decide the
// sign and the zero.
TEST(Money, TextRoundsByTheAmountsRuleInEveryMask)
{
    // Mask sections stand for positive, negative and zero, and the rounded value picks the
    // section: 0.004 becomes 0 and takes "#", which writes nothing. A negative section supplies
    // its own sign, as in (3.25), while an empty one falls back to the first section with a minus.
    // Optional # decimals drop trailing zeros and the point, and % is a plain character, so 100
    // stays 100%.
    const struct { const char *value; const char *mask; const char *text; } masked[] = {
        {"1.005", "#,##0.00", "1.01"}, {"1234.005", "##,###.00;-##,###.00;#;#", "1,234.01"},
        {"-1234.005", "##,###.00;-##,###.00;#;#", "-1,234.00"}, {"-1234.0099", "#,##0.00", "-1,234.00"},
        {"136463.555", "0.00", "136463.56"}, {"0.004", "##,###.00;-##,###.00;#;#", ""},
        {"0", "#,##0.00;-#,##0.00", "0.00"}, {"-3.25", "0.00;(0.00)", "(3.25)"},
        {"0", "0.00;;零", "零"}, {"-1.5", "0.00;;", "-1.50"}, {"2.5", "0.##", "2.5"},
        {"2.005", "0.##", "2.01"}, {"3", "0.##", "3"}, {"100", "##.####%", "100%"},
        {"1234567.0005", "#,##0.000", "1,234,567.001"}, {"0.5", "#,##0", "1"},
        {"-0.5", "#,##0", "0"}, {"9200000000000", "#,##0.00", "9,200,000,000,000.00"},
    };
    for (const auto &c : masked)
        EXPECT_EQ(Money::text(w(c.value), QString::fromUtf8(c.mask)), QString::fromUtf8(c.text))
            << c.value << " " << c.mask;

    const struct { const char *value; int decimals; const char *text; } plain[] = {
        {"1.005", 2, "1.01"}, {"-1.005", 2, "-1.00"}, {"-1.0099", 2, "-1.00"}, {"1234567.895", 2, "1,234,567.90"},
        {"0", 2, "0.00"}, {"-0.004", 2, "0.00"}, {"999.9995", 3, "1,000.000"}, {"12345", 0, "12,345"},
    };
    for (const auto &c : plain)
        EXPECT_EQ(Money::text(w(c.value), c.decimals), QString::fromLatin1(c.text)) << c.value;

    // Built as 10000005 x 10^-7 because w() would round the seventh decimal away. The mask asks
    // for seven decimals and must show them all, so text is not limited to Decimal's six.
    EXPECT_EQ(Money::text(WideDecimal::fromScaled(10000005, 7), QStringLiteral("0.0000000")), QStringLiteral("1.0000005"));
    // A product is written from all its digits: 6469 x 21.095 = 136463.555.
    EXPECT_EQ(Money::text(w("6469") * w("21.095"), 2), QStringLiteral("136,463.56"));
    // Footers, statements and the figures of forms go through it.
    EXPECT_EQ(Money::footerText(d("1.005"), 2), QStringLiteral("1.01"));
}

TEST(Money, CapitalsOfExactAmounts)
{
    // Amounts are rounded to cents before being spelled out, so 1.005 reads as 1.01, with 零
    // holding the place of the missing 角. 整 closes an amount without cents. The sign follows the
    // value before rounding: -0.001 keeps 负 in front of zero, whereas Money::text drops the minus
    // from -0.004.
    const struct { const char *value; const char16_t *text; } cases[] = {
        {"1.005", u"壹圆零壹分"}, {"136463.555", u"壹拾叁万陆仟肆佰陆拾叁圆伍角陆分"},
        {"-1.005", u"负壹圆零壹分"}, {"0.004", u"零圆整"}, {"-0.001", u"负零圆整"},
        {"9200000000000", u"玖万贰仟亿圆整"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::inCapitals(w(c.value)), QString::fromUtf16(c.text)) << c.value;
    // The product, 10^17, is too large for a Decimal, so it has to be formed from two factors that
    // fit. Spelling it out must throw instead of giving the words for some other amount.
    EXPECT_THROW(Money::inCapitals(w("10000000000") * w("10000000")), Exception);
}
