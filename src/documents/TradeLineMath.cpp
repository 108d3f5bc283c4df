/*
 * Works out the money and weight figures of a trade line. calculate() copies the fields into a
 * Line with readLine(), runs the arithmetic on that copy and writes the results back, so the
 * formulas themselves don't touch the data set. The price type picks the basis: tonnes, units, or
 * no amount. A figure that can't be worked out is written as empty, which keeps it apart from
 * zero.
 */
#include "TradeLineMath.h"

#include "database/TradeAmounts.h"
#include "platform/Money.h"

namespace TradeLineMath {

namespace {

// Writes the value, or empties the field when there is none.
template <class T>
void write(DataSet &ds, const TypedField<T> &field, const std::optional<T> &value)
{
    if (value)
        field.set(ds, *value);
    else
        field.clear(ds);
}

} // namespace

Amounts amounts(const Line &line)
{
    Amounts result;
    Decimal q;
    if (line.priceType == PerTonne)
        q = line.quantity;
    else if (line.priceType == PerUnit)
        q = line.unitQty;
    else
        return result;
    const TradeAmounts::Amounts a = TradeAmounts::amounts(line.disc, line.unitPrice, q, line.taxRate);
    // Tells a line with amounts from one without a usable price type, whose amount fields
    // calculate() empties.
    result.priced = true;
    result.amt = a.amt;
    result.taxAmt = a.taxAmt;
    result.taxJin = a.taxJin;
    return result;
}

// With 12.5 kilograms per unit, 40 units give 0.0125 × 40 = 0.5 tonnes; rounding comes after the
// product.
Decimal theoreticalWeight(const Line &line)
{
    // LSRATE kilograms × 0.001 × units.
    return Money::round(line.lsRate.shifted(-3) * line.unitQty, Money::WeightDecimals);
}

std::optional<WideDecimal> tonnePriceWithTax(const Line &line)
{
    WideDecimal perTonne = line.unitPrice;
    // A price of 50 per unit at 12.5 kilograms per unit is 50 / 0.0125 = 4000 per tonne. Without a
    // rate the actual weight serves: 40 units weighing 0.5 tonnes give 50 × 40 / 0.5 = 4000.
    if (line.priceType == PerUnit) {
        if (!line.lsRate.isZero())
            perTonne = WideDecimal(line.unitPrice) / line.lsRate.shifted(-3);
        else if (!line.quantity.isZero())
            perTonne = line.unitPrice * line.unitQty / WideDecimal(line.quantity);
        else
            return std::nullopt;
    } else if (line.priceType != PerTonne) {
        return std::nullopt;
    }
    // Discount and tax are percentages: 4000 at 95 and 13 gives 0.95 × 4000 × 1.13 = 4294.
    return WideDecimal(line.disc).shifted(-2) * perTonne * WideDecimal(line.taxRate + 100).shifted(-2);
}

QString priceTypeName(int priceType)
{
    if (priceType == PerTonne)
        return QStringLiteral("重量");
    if (priceType == PerUnit)
        return QStringLiteral("数量");
    return {};
}

QList<CalculatedField> calculatedFields(bool withTonnePrice)
{
    QList<CalculatedField> fields{{QStringLiteral("AMT"), FieldType::Float, 2},
                                  {QStringLiteral("TAXAMT"), FieldType::Float, 2},
                                  {QStringLiteral("TAXJIN"), FieldType::Float, 2}};
    if (withTonnePrice)
        fields.append({QStringLiteral("DunPrice"), FieldType::Float, 6});
    return fields;
}

Line readLine(const DataSet &lines)
{
    Line line;
    line.priceType = PriceTypeField.isNull(lines) ? -1 : PriceTypeField(lines);
    line.unitPrice = UnitPrice(lines);
    line.disc = Discount(lines);
    line.taxRate = TaxRate(lines);
    line.unitQty = Units(lines);
    line.quantity = Tonnes(lines);
    // A missing or empty rate becomes zero, which sends tonnePriceWithTax() to the actual weight.
    const Field *rate = currentField(&lines, TheoreticalRate.name);
    line.lsRate = rate && !rate->isNull() ? WideDecimal(rate->asDecimal()) : WideDecimal();
    return line;
}

void calculate(DataSet &lines, bool withTonnePrice)
{
    const Line line = readLine(lines);
    const Amounts a = amounts(line);
    const auto ifPriced = [&a](const Decimal &value) { return a.priced ? std::optional(value) : std::nullopt; };
    write(lines, Amount, ifPriced(a.amt));
    write(lines, AmountWithTax, ifPriced(a.taxAmt));
    write(lines, Tax, ifPriced(a.taxJin));
    // The flag must match the one given to calculatedFields(), which declares the extra price
    // field.
    if (withTonnePrice) {
        // Shown to the prices' six decimals; the minimum-price question
        // compares the exact value.
        const std::optional<WideDecimal> price = tonnePriceWithTax(line);
        write(lines, TonnePrice, price ? std::optional(Money::round(*price, Decimal::Scale)) : std::nullopt);
    }
}

void applyNewLineDefaults(DataSet &lines, const Decimal &taxRate)
{
    // 100 percent means no discount.
    Discount.set(lines, 100);
    Units.set(lines, 1);
    TaxRate.set(lines, taxRate);
}

} // namespace TradeLineMath
