#pragma once

#include "platform/DataSet.h"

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
    double unitPrice = 0;       // per tonne or per unit, without tax, before discount
    double disc = 100;          // percent, 100 = no discount
    double taxRate = 0;         // percent
    double unitQty = 0;         // quantity in the item's unit
    double quantity = 0;        // tonnes
    double lsRate = 0;          // theoretical kilograms per unit
};

struct Amounts
{
    bool priced = false;        // false for an unknown price type
    double amt = 0;             // goods amount without tax
    double taxAmt = 0;          // amount with tax
    double taxJin = 0;          // tax
};

// Each amount is rounded on its own, so TAXAMT may differ from AMT + TAXJIN
// by a cent.
Amounts amounts(const Line &line);
double theoreticalWeight(const Line &line);
// Price per tonne with tax after discount. A line priced per unit converts
// through the item's theoretical weight, or its own weight when the item
// has none; nothing when neither is known.
std::optional<double> tonnePriceWithTax(const Line &line);
QString priceTypeName(int priceType);   // "重量", "数量", empty

// --- on a line dataset ---

// The calculated fields the amounts are written into.
QList<QPair<QString, FieldType>> calculatedFields(bool withTonnePrice);
Line readLine(const DataSet &lines);
// Writes AMT, TAXAMT, TAXJIN (and DunPrice) of the current line.
void calculate(DataSet &lines, bool withTonnePrice);
// DISC 100, one unit and the given tax rate.
void applyNewLineDefaults(DataSet &lines, double taxRate);

} // namespace TradeLineMath
