#pragma once

#include "platform/CurrentValue.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The arithmetic of the lines of the trade bills (sales and purchase
// deliveries, receipts, orders and returns): price per tonne or per unit,
// the three rounded amounts, theoretical weight and the defaults of a new
// line. The amounts are calculated on display and never stored.
namespace TradeLineMath {

enum PriceType { PerUnit = 0, PerTonne = 1 };

struct Line
{
    int priceType = PerTonne;
    Decimal unitPrice;          // per tonne or per unit, without tax, before discount
    Decimal disc = 100;         // percent, 100 = no discount
    Decimal taxRate;            // percent
    Decimal unitQty;            // quantity in the item's unit
    Decimal quantity;           // tonnes
    WideDecimal lsRate;         // theoretical kilograms per unit (the goods' RATE)
};

struct Amounts
{
    bool priced = false;        // false for an unknown price type
    Decimal amt;                // goods amount without tax
    Decimal taxAmt;             // amount with tax
    Decimal taxJin;             // tax
};

// Each amount is rounded on its own, so TAXAMT may differ from AMT + TAXJIN
// by a cent.
Amounts amounts(const Line &line);
// Kept to the weights' six decimals.
Decimal theoreticalWeight(const Line &line);
// Price per tonne with tax after discount, exact (a quotient to 18
// decimals). A line priced per unit converts through the item's
// theoretical weight, or its own weight when the item has none; nothing
// when neither is known.
std::optional<WideDecimal> tonnePriceWithTax(const Line &line);
QString priceTypeName(int priceType);   // "重量", "数量", empty

// --- on a line dataset ---

// The line's fields as the arithmetic and the sales checks read and write them.
inline constexpr TypedField<int> PriceTypeField{"PRICETYPE"};
inline constexpr TypedField<Decimal> UnitPrice{"UNITPRICE"}, Discount{"DISC"}, TaxRate{"TAXRATE"};
inline constexpr TypedField<Decimal> Units{"UNITQTY"}, Tonnes{"QUANTITY"};
inline constexpr TypedField<Decimal> MinimumPrice{"DMINSPRICE"}, MaxRate{"MaxRate"}, MinRate{"MinRate"};
inline constexpr TypedField<Decimal> TheoreticalRate{"LSRATE"};
inline constexpr TypedField<Decimal> Amount{"AMT"}, AmountWithTax{"TAXAMT"}, Tax{"TAXJIN"}, TonnePrice{"DunPrice"};
inline constexpr TypedField<QString> GoodsName{"GoodsName"};

// The calculated fields the amounts are written into.
QList<CalculatedField> calculatedFields(bool withTonnePrice);
Line readLine(const DataSet &lines);
// Writes AMT, TAXAMT, TAXJIN (and DunPrice) of the current line.
void calculate(DataSet &lines, bool withTonnePrice);
// DISC 100, one unit and the given tax rate.
void applyNewLineDefaults(DataSet &lines, const Decimal &taxRate);

} // namespace TradeLineMath
