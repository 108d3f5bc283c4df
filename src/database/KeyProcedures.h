#pragma once

#include "ProcedureContract.h"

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

// Sizes of the keys and numbers the procedures give.
inline constexpr int KeyLength = 20;            // row keys (GETKEYVALUE)
inline constexpr int DictionaryKeyLength = 10;  // dictionary keys (GETKEYVALUE00, GETKEYVALUE4)
inline constexpr int BillNoLength = 30;         // bill numbers (GET_BILL_NO)

namespace KeyCall {

struct Table
{
    QString table;
};
struct KeyOut
{
    QString key;
};

// GETKEYVALUE: the next row key of a table ("00000001").
inline const ProcedureContract<Table, KeyOut> RowKey{
    "GETKEYVALUE", {in("@TABLENAME", &Table::table), out("@R_KEYVALUE", &KeyOut::key, KeyLength)}};
// GETKEYVALUE00: the next two-digit dictionary key ("01").
inline const ProcedureContract<Table, KeyOut> DictionaryKey{
    "GETKEYVALUE00", {in("@TABLENAME", &Table::table, 30), out("@R_KEYVALUE", &KeyOut::key, DictionaryKeyLength)}};
// GETKEYVALUE4: the next four-digit dictionary key ("0001").
inline const ProcedureContract<Table, KeyOut> DictionaryKey4{
    "GETKEYVALUE4", {in("@TABLENAME", &Table::table, 50), out("@R_KeyValue", &KeyOut::key, DictionaryKeyLength)}};

// GETKEYCodeKEYVALUE: the code and the key of a new steel item of a
// category; both empty when the category does not exist.
struct ItemIn
{
    QString table;
    QString category;
};
struct ItemOut
{
    QString code;
    QString key;
};
inline const ProcedureContract<ItemIn, ItemOut> ItemCodeAndKey{
    "GETKEYCodeKEYVALUE",
    {in("@TABLENAME", &ItemIn::table, 50), in("@Lcode", &ItemIn::category, 50), out("@R_KEYCode", &ItemOut::code, 50),
     out("@R_KeyValue", &ItemOut::key, 50)}};

// GET_BILL_NO: the next number of a bill kind on a date.
struct BillNoIn
{
    QString table;
    QString date;       // yyyy-MM-dd
    QString prefix;     // the kind's number prefix
};
struct BillNoOut
{
    QString number;
};
inline const ProcedureContract<BillNoIn, BillNoOut> BillNumber{
    "GET_BILL_NO",
    {in("@Table", &BillNoIn::table, 30), in("@sysdate", &BillNoIn::date, 10), in("@INOUTFlag", &BillNoIn::prefix, 2),
     returned("@bill_no_selfd", &BillNoOut::number, BillNoLength)}};

// Check_BILL_NO: whether a bill number is taken.
struct BillCodeIn
{
    QString table;
    QString code;
};
struct TakenOut
{
    int taken = 0;
};
inline const ProcedureContract<BillCodeIn, TakenOut> BillNumberTaken{
    "Check_BILL_NO",
    {in("@Table", &BillCodeIn::table, 50), in("@BILLCODE", &BillCodeIn::code, 50), out("@FlagCun", &TakenOut::taken)}};

// GET_GoodsTypeNew_PrevNO: the parent code of a goods-category code.
struct CategoryIn
{
    QString category;
};
struct ParentOut
{
    QString parent;
    std::optional<int> flag;
};
inline const ProcedureContract<CategoryIn, ParentOut> CategoryParent{
    "GET_GoodsTypeNew_PrevNO",
    {in("@Lcode", &CategoryIn::category, 50), out("@PrevNO", &ParentOut::parent, 50),
     out("@ReturnFlag", &ParentOut::flag)}};

} // namespace KeyCall
