#include "LineFigures.h"

#include "platform/DataSet.h"
#include "platform/Money.h"

#include <limits>
#include <utility>
#include <vector>

namespace LineFigures {

namespace {

const WideDecimal Hundredth(Decimal::fromUnits(Decimal::One / 100));

bool priced(int priceType)
{
    return priceType == 0 || priceType == 1;
}

Field *field(const DataSet &rows, const char *name)
{
    return rows.fieldByName(QLatin1String(name));
}

} // namespace

namespace {

// `value` × 10^-decimals to cents by the rule (a half up, a negative value
// cut toward zero), as Money rounds it; none beyond an amount's range.
std::optional<Decimal> cents(__int128 value, int decimals)
{
    __int128 unit = 1;
    for (int i = 0; i < decimals - Money::Cents; ++i)
        unit *= 10;
    const __int128 whole = value / unit, fraction = value % unit;
    const __int128 units = (fraction * 2 >= unit ? whole + 1 : whole) * (Decimal::One / 100);
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Decimal::fromUnits(qint64(units));
}

// The three figures from the factors' units in 128-bit integers: discount
// × price × quantity counts 10^-20 (the discount a percent), times a rate
// with 100 10^-28. A month is half a million lines, and the same figures
// through the wide decimal took a tenth of its fill. None when a product
// leaves 128 bits or a figure an amount's range.
std::optional<Amounts> integerAmounts(const Decimal &discount, const Decimal &price, const Decimal &q, const Decimal &rate)
{
    __int128 base, withTax, tax;
    if (__builtin_mul_overflow(__int128(discount.units()) * price.units(), __int128(q.units()), &base)
        || __builtin_mul_overflow(base, __int128(rate.units()) + 100 * Decimal::One, &withTax)
        || __builtin_mul_overflow(base, __int128(rate.units()), &tax))
        return std::nullopt;
    const auto a = cents(base, 20), w = cents(withTax, 28), t = cents(tax, 28);
    if (!a || !w || !t)
        return std::nullopt;
    return Amounts{*a, *w, *t};
}

} // namespace

std::optional<Amounts> amounts(const Line &line)
{
    if (!priced(line.priceType))
        return std::nullopt;
    const Decimal &q = line.priceType == 1 ? line.weight : line.pieces;
    if (const auto figures = integerAmounts(line.discount, line.price, q, line.rate))
        return figures;
    // Beyond 128 bits: the same figures the wide way, which raises where
    // one leaves an amount's range.
    const WideDecimal base = WideDecimal(line.discount) * Hundredth * WideDecimal(line.price) * WideDecimal(q);
    return Amounts{Money::roundCents(base), Money::roundCents(base * WideDecimal(line.rate + Decimal(100)) * Hundredth),
                   Money::roundCents(base * WideDecimal(line.rate) * Hundredth)};
}

Decimal priceWithTax(const Decimal &price, const Decimal &rate)
{
    return Money::roundCents(WideDecimal(rate + Decimal(100)) * WideDecimal(price) * Hundredth);
}

QString priceTypeName(int priceType)
{
    return priceType == 1 ? QStringLiteral("重量") : priceType == 0 ? QStringLiteral("数量") : QString();
}

void fillRow(DataSet &row, bool withTaxPrice)
{
    const int priceType = field(row, "PRICETYPE")->asInteger();
    field(row, "PRICETYPENAME")->setAsString(priceTypeName(priceType));
    const Decimal rate = field(row, "TAXRATE")->asDecimal();
    const Decimal price = field(row, "UNITPRICE")->asDecimal();
    if (withTaxPrice)
        field(row, "taxprice")->setAsDecimal(priceWithTax(price, rate));
    if (!priced(priceType))
        return;
    Line line{priceType, {}, {}, price, field(row, "DISC")->asDecimal(), rate};
    (priceType == 1 ? line.weight : line.pieces) = field(row, priceType == 1 ? "QUANTITY" : "UNITQTY")->asDecimal();
    const Amounts a = *amounts(line);
    field(row, "AMT")->setAsDecimal(a.amount);
    field(row, "TAXAMT")->setAsDecimal(a.withTax);
    field(row, "TAXJIN")->setAsDecimal(a.tax);
}

void fillColumns(DataSet &rows, bool withTaxPrice)
{
    const std::vector<int> types = rows.integerColumn(field(rows, "PRICETYPE"));
    const std::vector<Decimal> rates = rows.decimalColumn(field(rows, "TAXRATE"));
    const std::vector<Decimal> prices = rows.decimalColumn(field(rows, "UNITPRICE"));
    const std::vector<Decimal> discounts = rows.decimalColumn(field(rows, "DISC"));
    const std::vector<Decimal> weights = rows.decimalColumn(field(rows, "QUANTITY"));
    const std::vector<Decimal> pieces = rows.decimalColumn(field(rows, "UNITQTY"));
    const size_t count = types.size();
    const QString byWeight = priceTypeName(1);
    const QString byPieces = priceTypeName(0);
    std::vector<QString> names(count);
    std::vector<std::optional<Decimal>> amount(count), withTax(count), tax(count), taxPrice(withTaxPrice ? count : 0);
    // The lines of a bill often repeat a price and its rate.
    std::optional<std::pair<Decimal, Decimal>> lastPriced;
    Decimal lastTaxPrice;
    for (size_t i = 0; i < count; ++i) {
        names[i] = types[i] == 1 ? byWeight : types[i] == 0 ? byPieces : QString();
        if (withTaxPrice) {
            if (!lastPriced || lastPriced->first != prices[i] || lastPriced->second != rates[i]) {
                lastPriced.emplace(prices[i], rates[i]);
                lastTaxPrice = priceWithTax(prices[i], rates[i]);
            }
            taxPrice[i] = lastTaxPrice;
        }
        if (const auto a = amounts({types[i], pieces[i], weights[i], prices[i], discounts[i], rates[i]})) {
            amount[i] = a->amount;
            withTax[i] = a->withTax;
            tax[i] = a->tax;
        }
    }
    rows.setTextColumn(field(rows, "PRICETYPENAME"), names);
    if (withTaxPrice)
        rows.setDecimalColumn(field(rows, "taxprice"), taxPrice);
    rows.setDecimalColumn(field(rows, "AMT"), amount);
    rows.setDecimalColumn(field(rows, "TAXAMT"), withTax);
    rows.setDecimalColumn(field(rows, "TAXJIN"), tax);
}

} // namespace LineFigures
