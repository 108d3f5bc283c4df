#pragma once

#include <QStringList>

struct BillKind;
class SqlConnection;

// The tables of a bill kind made from its catalogue row: a kind added after
// the schema scripts names the column groups of its master and lines, and
// every account set gets its tables when it is opened.
namespace BillTables {

// Its tables and their indexes; nothing for a kind that names no groups.
QStringList statements(const BillKind &kind);

// Makes the missing tables of the kinds that name their groups, and offers
// them in the find-bill dialog the items every kind has. Returns how many
// kinds got tables.
int create(SqlConnection &connection);

} // namespace BillTables
