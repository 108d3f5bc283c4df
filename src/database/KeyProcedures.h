#pragma once

#include <QStringList>

class ProcedureRegistry;
class SqlConnection;

// Keys of rows, visible codes of new steel items, bill numbers and the
// parent of a goods-category code: GETKEYVALUE, GETKEYVALUE00, GETKEYVALUE4,
// GETKEYCodeKEYVALUE, GET_BILL_NO, Check_BILL_NO, GET_GoodsTypeNew_PrevNO.
void registerKeyProcedures(ProcedureRegistry &registry);

// `count` new row keys of `table` at once: the keys GETKEYVALUE would give
// one call after the other (the same counter, keys already stored passed
// over), for an import of many rows. Within the caller's transaction.
QStringList DrawKeys(SqlConnection &connection, const QString &table, int count);
