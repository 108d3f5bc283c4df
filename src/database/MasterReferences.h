#pragma once

#include <QString>
#include <QVariant>

class SqlConnection;

// Where master data is used: a steel item, warehouse, partner, employee or
// dictionary row that a bill, a ledger or other master data refers to must
// not be deleted. References are found by column name in every table of
// the account set, so bill kinds added later are covered without a list of
// their own.
namespace MasterReferences {

// The refusal shown for a row still in use.
QString inUseMessage();

// Whether `table` is master data whose rows are checked before a delete.
bool isMaster(const QString &table);

// The column of `table` that other tables refer to (its key, or its name
// for units, origins and materials, which goods and bill lines hold by
// name); empty for a table that is no master data.
QString referredColumn(const QString &table);

// Whether another row of the account set refers to `value` of `table`.
bool inUse(SqlConnection &connection, const QString &table, const QVariant &value);

} // namespace MasterReferences
