#pragma once

#include "platform/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

class SqlConnection;

// Sales and purchase orders: their posting, the execution of their lines
// by deliveries and receipts, and their termination.
namespace Orders {

enum class Side { Sales, Purchase };

// BILLTYPE of a side's orders.
int billType(Side side);

// The order tables of a side.
QString masterTable(Side side);
QString detailTable(Side side);

// What one bill line draws on an order line (the line's RECODE and
// REITEMNO).
struct Execution
{
    QString orderCode;
    QString orderItemNo;
    Decimal unitQty;
    Decimal quantity;
    Decimal taxAmount;
};

// Raises (sign 1) or lowers (sign -1) the executed quantity, weight and
// amount of the order lines drawn on. Raising refuses, with the reason,
// when an order line is gone; lowering skips such a line. Runs inside the
// caller's transaction.
std::optional<QString> execute(SqlConnection &connection, Side side, const QList<Execution> &executions, int sign);

// Marks the order terminated and records each line's unexecuted remainder
// as terminated, both or neither. False when the order is not there or
// already terminated.
bool terminate(SqlConnection &connection, Side side, const QString &billId);

} // namespace Orders

// STORE_Tally handlers of the two order kinds.
void installOrderPosting();
