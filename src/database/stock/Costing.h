#pragma once

#include <QList>
#include <QString>

#include <cmath>
#include <limits>

// Valuation of one costing key (an item, or an item in a store) over one
// period: the engine of the costing run, free of SQL.
namespace Costing {

enum Method {
    MovingAverage = 1,
    SpecificIdentification = 2,
    MonthlyAverage = 3,
    FirstInFirstOut = 6,
};
// Unknown methods are costed by moving average.
Method methodOf(int costingTypeId);

// One ledger row of the period, in the order the run values them.
struct Movement
{
    qint64 id = 0;
    bool in = true;
    bool fixed = false;                 // the bill fixed the amount (receipts)
    double mqty = 0;
    double qty = 0;
    double amount = 0;                  // in: the fixed amount; out: set by the run
    double batchPrice = std::numeric_limits<double>::quiet_NaN(); // specific identification
    qint64 layer = 0;                   // FIFO: the receipt row the issue drew on first
};

// A FIFO layer: what is left of one receipt. A shortfall (stock issued
// beyond what was there) is a layer with negative amounts.
struct Layer
{
    qint64 source = 0;
    double mqty = 0;
    double qty = 0;
    double amount = 0;
};

struct Position
{
    double mqty = 0;
    double qty = 0;
    double amount = 0;
    QList<Layer> layers;                // FIFO only
};

struct Result
{
    Position closing;
    double price = 0;                   // cost per basis unit at the end
};

// Values the movements in place. `weightBasis`: costs are per tonne (else
// per unit, for goods kept by count). `lastPrice`: the cost to use while
// nothing has been on hand.
Result value(Method method, bool weightBasis, const Position &opening, double lastPrice, QList<Movement> &movements);

} // namespace Costing
