#pragma once

#include "platform/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

// Valuation of one costing key (an item, or an item in a store) over one
// period: the engine of the costing run, free of SQL. Exact: amounts are
// cents, weights and quantities millionths, prices exact quotients.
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
    Decimal mqty;
    Decimal qty;
    Decimal amount;                     // in: the fixed amount; out: set by the run
    std::optional<WideDecimal> batchPrice; // specific identification, per basis unit of the row
    qint64 layer = 0;                   // FIFO: the receipt row the issue drew on first
    // Receipts: what covering stock issued short in a closed period cost
    // beyond what that issue was charged; booked as a cost adjustment.
    Decimal adjustment;
    // A transfer between stores inside the key (costs kept over all
    // stores): the index of the other side, the receipt after its issue.
    // The issue is valued as any issue would be, the receipt takes that
    // value, and the stock stays as it was: its value, its average, its
    // layers in their order.
    qsizetype transfer = -1;
};

// A FIFO layer: what is left of one receipt. A shortfall (stock issued
// beyond what was there) is a layer with negative amounts.
struct Layer
{
    qint64 source = 0;
    Decimal mqty;
    Decimal qty;
    Decimal amount;
};

struct Position
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
    QList<Layer> layers;                // FIFO only
};

struct Result
{
    Position closing;
    WideDecimal price;                  // cost per basis unit at the end
};

// Values the movements in place. `weightBasis`: costs are per tonne (else
// per unit, for goods kept by count); a row without weight of a key kept
// by weight is valued through its pieces. `lastPrice`: the cost to use
// while nothing has been on hand.
Result value(Method method, bool weightBasis, const Position &opening, const WideDecimal &lastPrice,
             QList<Movement> &movements);

} // namespace Costing
