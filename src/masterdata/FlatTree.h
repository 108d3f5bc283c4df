#pragma once

#include "database/TreeProcedures.h"

#include <QString>

class DataSet;
class SqlConnection;
class TDBOperation;

// One of the flat four-digit-code trees: its node table and the procedure
// that rebuilds a node's closure rows.
struct FlatTree
{
    QString table;
    const ProcedureContract<TreeCall::NodeIn> &closureProcedure;
};

const FlatTree &GoodsTypeTree();
const FlatTree &AreaTree();
const FlatTree &IncomeTypeTree();
const FlatTree &ExpenseTypeTree();

// The code after the largest four-digit code of table.field, "0001" for
// none. Codes that are not four digits are passed over. Empty when "9999"
// is taken: four digits hold no further code.
QString NextFourDigitCode(SqlConnection &connection, const QString &table, const QString &field);

// The codes from the top down to `code`, written one after the other; a
// parent missing from the table is the first part. Cut at the 50
// characters the path column holds; empty on a database error.
QString FlatTreeAncestorPath(SqlConnection &connection, const FlatTree &tree, const QString &code);

// Whether `parent` may become the parent of node `code`: not the node
// itself and not one of its descendants, so no parent cycle is ever made.
bool FlatTreeParentAllowed(SqlConnection &connection, const FlatTree &tree, const QString &code,
                           const QString &parent);

// The maintenance command: top nodes for rows that are their own parent,
// then for each row of `nodes` (a query over the node table) its closure
// rows and its path. Stops at the first failure, which the engine shows;
// false then.
bool RebuildFlatTree(const FlatTree &tree, DataSet *nodes, TDBOperation &engine);
