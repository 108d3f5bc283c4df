#include "TradeLineMath.h"

#include "platform/Money.h"

#include "database/TradeAmounts.h"

#include <cmath>

namespace TradeLineMath {

namespace {

double number(const DataSet &ds, const char *field)
{
    const Field *f = ds.findField(QLatin1String(field));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

void write(DataSet &ds, const char *field, const QVariant &value)
{
    if (Field *f = ds.findField(QLatin1String(field)))
        f->setValue(value);
}

} // namespace

Amounts amounts(const Line &line)
{
    Amounts result;
    double q = 0;
    if (line.priceType == PerTonne)
        q = line.quantity;
    else if (line.priceType == PerUnit)
        q = line.unitQty;
    else
        return result;
    const TradeAmounts::Amounts a =
        TradeAmounts::amounts(Decimal::fromDouble(line.disc), Decimal::fromDouble(line.unitPrice),
                              Decimal::fromDouble(q), Decimal::fromDouble(line.taxRate));
    result.priced = true;
    result.amt = a.amt.toDouble();
    result.taxAmt = a.taxAmt.toDouble();
    result.taxJin = a.taxJin.toDouble();
    return result;
}

double theoreticalWeight(const Line &line)
{
    // LSRATE kilograms × 0.001 × units, exact, kept to the weights' 6 decimals.
    return Money::round(WideDecimal(Decimal::fromDouble(line.lsRate)).shifted(-3) * Decimal::fromDouble(line.unitQty),
                        Money::WeightDecimals)
        .toDouble();
}

std::optional<double> tonnePriceWithTax(const Line &line)
{
    double perTonne = line.unitPrice;
    if (line.priceType == PerUnit) {
        if (line.lsRate != 0)
            perTonne = line.unitPrice / (line.lsRate * 0.001);
        else if (line.quantity != 0)
            perTonne = line.unitPrice * line.unitQty / line.quantity;
        else
            return std::nullopt;
    } else if (line.priceType != PerTonne) {
        return std::nullopt;
    }
    return line.disc * 0.01 * perTonne * (line.taxRate + 100) * 0.01;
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
    line.unitPrice = number(lines, "UNITPRICE");
    line.disc = number(lines, "DISC");
    line.taxRate = number(lines, "TAXRATE");
    line.unitQty = number(lines, "UNITQTY");
    line.quantity = number(lines, "QUANTITY");
    line.lsRate = number(lines, "LSRATE");
    return line;
}

void calculate(DataSet &lines, bool withTonnePrice)
{
    const Line line = readLine(lines);
    const Amounts a = amounts(line);
    write(lines, "AMT", a.priced ? QVariant(a.amt) : QVariant());
    write(lines, "TAXAMT", a.priced ? QVariant(a.taxAmt) : QVariant());
    write(lines, "TAXJIN", a.priced ? QVariant(a.taxJin) : QVariant());
    if (withTonnePrice) {
        const std::optional<double> price = tonnePriceWithTax(line);
        write(lines, "DunPrice", price ? QVariant(*price) : QVariant());
    }
}

void applyNewLineDefaults(DataSet &lines, double taxRate)
{
    write(lines, "DISC", 100);
    write(lines, "UNITQTY", 1);
    write(lines, "TAXRATE", taxRate);
}

} // namespace TradeLineMath
