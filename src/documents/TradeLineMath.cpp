#include "TradeLineMath.h"

#include "platform/Money.h"

#include "database/TradeAmounts.h"
#include "platform/CurrentValue.h"

namespace TradeLineMath {

namespace {

void write(DataSet &ds, const char *field, const QVariant &value)
{
    if (Field *f = ds.findField(QLatin1String(field)))
        f->setValue(value);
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
    result.priced = true;
    result.amt = a.amt;
    result.taxAmt = a.taxAmt;
    result.taxJin = a.taxJin;
    return result;
}

Decimal theoreticalWeight(const Line &line)
{
    // LSRATE kilograms × 0.001 × units.
    return Money::round(line.lsRate.shifted(-3) * line.unitQty, Money::WeightDecimals);
}

std::optional<WideDecimal> tonnePriceWithTax(const Line &line)
{
    WideDecimal perTonne = line.unitPrice;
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

QList<QPair<QString, FieldType>> calculatedFields(bool withTonnePrice)
{
    QList<QPair<QString, FieldType>> fields{{QStringLiteral("AMT"), FieldType::Float},
                                            {QStringLiteral("TAXAMT"), FieldType::Float},
                                            {QStringLiteral("TAXJIN"), FieldType::Float}};
    if (withTonnePrice)
        fields.append({QStringLiteral("DunPrice"), FieldType::Float});
    return fields;
}

Line readLine(const DataSet &lines)
{
    Line line;
    const Field *type = lines.findField(QStringLiteral("PRICETYPE"));
    line.priceType = type && !type->isNull() ? type->asInteger() : -1;
    line.unitPrice = currentValue<Decimal>(lines, "UNITPRICE");
    line.disc = currentValue<Decimal>(lines, "DISC");
    line.taxRate = currentValue<Decimal>(lines, "TAXRATE");
    line.unitQty = currentValue<Decimal>(lines, "UNITQTY");
    line.quantity = currentValue<Decimal>(lines, "QUANTITY");
    // Nine decimals: more than a Decimal holds.
    const Field *rate = lines.findField(QStringLiteral("LSRATE"));
    line.lsRate = rate && !rate->isNull() ? WideDecimal::fromDouble(rate->asFloat()) : WideDecimal();
    return line;
}

void calculate(DataSet &lines, bool withTonnePrice)
{
    const Line line = readLine(lines);
    const Amounts a = amounts(line);
    write(lines, "AMT", a.priced ? QVariant::fromValue(a.amt) : QVariant());
    write(lines, "TAXAMT", a.priced ? QVariant::fromValue(a.taxAmt) : QVariant());
    write(lines, "TAXJIN", a.priced ? QVariant::fromValue(a.taxJin) : QVariant());
    if (withTonnePrice) {
        // Shown to the prices' six decimals; the minimum-price question
        // compares the exact value.
        const std::optional<WideDecimal> price = tonnePriceWithTax(line);
        write(lines, "DunPrice", price ? QVariant::fromValue(Money::round(*price, Decimal::Scale)) : QVariant());
    }
}

void applyNewLineDefaults(DataSet &lines, const Decimal &taxRate)
{
    write(lines, "DISC", 100);
    write(lines, "UNITQTY", 1);
    write(lines, "TAXRATE", QVariant::fromValue(taxRate));
}

} // namespace TradeLineMath
