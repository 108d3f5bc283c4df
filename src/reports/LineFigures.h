#pragma once

#include "platform/Decimal.h"

#include <QString>

#include <optional>

class DataSet;

// The figures of a sales or purchase line from its own: priced by its
// pieces (price type 0) or its weight (1), the amount is discount % ×
// price × that quantity; the amount with tax and the tax are the amount
// times (100 + rate) % and rate %. Each is rounded to cents on its own from
// the unrounded product, a negative one cut toward zero: the amount with
// tax may differ from amount + tax by a cent. A line of another price type
// has none of the three.
namespace LineFigures {

struct Line
{
    int priceType = 0;
    Decimal pieces;     // UNITQTY
    Decimal weight;     // QUANTITY
    Decimal price;
    Decimal discount;   // percent
    Decimal rate;       // percent
};

struct Amounts
{
    Decimal amount;     // AMT
    Decimal withTax;    // TAXAMT
    Decimal tax;        // TAXJIN
};

std::optional<Amounts> amounts(const Line &line);
// The price with tax, to cents: price × (100 + rate) %.
Decimal priceWithTax(const Decimal &price, const Decimal &rate);
// "重量", "数量", or nothing for another price type.
QString priceTypeName(int priceType);

// PRICETYPENAME, AMT, TAXAMT, TAXJIN and, `withTaxPrice`, taxprice from
// PRICETYPE, UNITQTY, QUANTITY, UNITPRICE, DISC and TAXRATE: of the row
// being calculated (onCalcFields), or of every row the column pass covers,
// each source column read once and each figure's column written at once.
void fillRow(DataSet &row, bool withTaxPrice);
void fillColumns(DataSet &rows, bool withTaxPrice);

} // namespace LineFigures
