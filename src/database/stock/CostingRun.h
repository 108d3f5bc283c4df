#pragma once

#include <QString>

class SqlConnection;

namespace Stock {

// Re-values every issue of the period by its item's costing method, writes
// the costs into the ledger rows, the bill lines and the balances, keeps
// the FIFO layers left at the end of the period and the items' cost price.
// Runs inside the caller's transaction, which holds the period exclusive.
void recalculateCosts(SqlConnection &connection, const QString &period);

} // namespace Stock
