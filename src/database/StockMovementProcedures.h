#pragma once

#include "ProcedureContract.h"

#include <functional>

class ProcedureRegistry;

// The stock movement reports: each ledger row of a date range with the
// running balance (STOREINOUTMXBREP) and per item the opening, receipts,
// issues and closing of the range (STOREYYYYMMDD); the stock of each item
// per store (GOODS_STOREMXB).
void registerStockMovementProcedures(ProcedureRegistry &registry);

namespace StockMovementCall {

// The items' conditions: a text not set is "GGGG"; costing method 0 is
// every method.
struct MovementIn
{
    QString store;
    QString begin;          // yyyy-MM-dd
    QString end;
    QString period;         // the summary's current period
    short withTransfers = 0;
    QString category;       // @LCODE
    QString code;
    QString name;
    short costing = 0;
    QString model;
};
inline const ProcedureContract<MovementIn> Detail{
    "STOREINOUTMXBREP",
    {in("@STOREID", &MovementIn::store, 10), in("@Begin_Date", &MovementIn::begin, 12),
     in("@End_date", &MovementIn::end, 12), in("@LCODE", &MovementIn::category, 10),
     in("@GOODSCODE", &MovementIn::code, 20), in("@GOODSNAME", &MovementIn::name, 20),
     in("@INF_COSTINGTYPEID", &MovementIn::costing), in("@modelNAME", &MovementIn::model, 20)}};
inline const ProcedureContract<MovementIn> Summary{
    "STOREYYYYMMDD",
    {in("@STOREID", &MovementIn::store, 20), in("@Begin_Date", &MovementIn::begin, 10),
     in("@End_date", &MovementIn::end, 10), in("@YYYYMM", &MovementIn::period, 10),
     in("@DBFLAG", &MovementIn::withTransfers), in("@LCODE", &MovementIn::category, 10),
     in("@GOODSCODE", &MovementIn::code, 30), in("@GOODSNAME", &MovementIn::name, 30),
     in("@INF_COSTINGTYPEID", &MovementIn::costing), in("@modelNAME", &MovementIn::model, 20)}};

// The goods of a WHERE text over GOODS per store, by pieces ("1") or
// weight ("2"), the reserved stores with them or not.
struct ByStoreIn
{
    QString where;
    QString show;
    short reserved = 0;
};
inline const ProcedureContract<ByStoreIn> GoodsByStore{
    "GOODS_STOREMXB",
    {in("@WHERESTING", &ByStoreIn::where, 300), in("@ShowFLAG", &ByStoreIn::show, 10),
     in("@LiuHuoShowFLAG", &ByStoreIn::reserved)}};

// Run by the detail and the summary once they hold their view of the books
// and have read the carried balances, before they read the ledger: tests
// let another workstation post there. None by default.
inline std::function<void()> betweenReads;

} // namespace StockMovementCall
