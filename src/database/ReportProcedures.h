#pragma once

#include "ProcedureContract.h"
#include "WhereReport.h"

class ProcedureRegistry;

// The procedures of the stock reports: the current stock of every item,
// with the sales quotations (STORELEDGER), and the current stock valued
// first in, first out (STORELEDGER_XIAN).
void registerReportProcedures(ProcedureRegistry &registry);

// The procedures of the sales reports: the sales lines by a WHERE text
// (GOODSXSCKMXB, CLIENTXSCKMXB).
void registerSalesReportProcedures(ProcedureRegistry &registry);

// The procedures of the purchase reports: the purchase lines by a WHERE
// text (GOODSCGRKMXB, VENDORCGRKMXB).
void registerPurchaseReportProcedures(ProcedureRegistry &registry);

// The income and expense summaries by category tree (QTSRBILLTREE,
// FYKZBILLTREE).
void registerCashReportProcedures(ProcedureRegistry &registry);

namespace SalesReportCall {
inline const WhereReport::Call GoodsLines = WhereReport::call("GOODSXSCKMXB", 300);
inline const WhereReport::Call ClientLines = WhereReport::call("CLIENTXSCKMXB", 500);
inline const WhereReport::Call GrossProfitLines = WhereReport::call("GOODSXSCKMLRMXB", 300);
} // namespace SalesReportCall

namespace PurchaseReportCall {
inline const WhereReport::Call GoodsLines = WhereReport::call("GOODSCGRKMXB", 500);
inline const WhereReport::Call VendorLines = WhereReport::call("VENDORCGRKMXB", 300);
} // namespace PurchaseReportCall

namespace StockReportCall {

// The current stock of the items of the conditions (a text not set is
// "GGGG"); the store "0000" is every store.
struct StockIn
{
    QString store;
    QString period;
    QString category;       // @LCODE
    QString code;
    QString name;
    short costing = 0;
    QString model;
    short withNil = 0;      // @ZEROFLAG
    QString spec;
    QString origin;         // @MAKEAREA
    short leaveOutReserved = 0;     // @StoreIDFlag
};
inline const ProcedureContract<StockIn> CurrentStock{
    "STORELEDGER",
    {in("@STOREID", &StockIn::store, 10), in("@YYYYMM", &StockIn::period, 10), in("@LCODE", &StockIn::category, 10),
     in("@GOODSCODE", &StockIn::code, 10), in("@GOODSNAME", &StockIn::name, 20),
     in("@INF_COSTINGTYPEID", &StockIn::costing), in("@modelNAME", &StockIn::model, 20),
     in("@ZEROFLAG", &StockIn::withNil), in("@SpecName", &StockIn::spec, 50), in("@MAKEAREA", &StockIn::origin, 20),
     in("@StoreIDFlag", &StockIn::leaveOutReserved)}};
inline const ProcedureContract<StockIn> CurrentStockFifo{
    "STORELEDGER_XIAN",
    {in("@STOREID", &StockIn::store, 20), in("@YYYYMM", &StockIn::period, 10), in("@LCODE", &StockIn::category, 20),
     in("@GOODSCODE", &StockIn::code, 20), in("@GOODSNAME", &StockIn::name, 20), in("@SpecName", &StockIn::spec, 20),
     in("@ModelName", &StockIn::model, 20)}};

} // namespace StockReportCall

namespace CashReportCall {

// The income or expense lines' categories with their sums; the conditions
// are clauses without a WHERE, added to the procedure's own.
struct TreeIn
{
    QString conditions;
};
inline const ProcedureContract<TreeIn> IncomeTree{"QTSRBILLTREE", {in("@INSQLSTRING", &TreeIn::conditions, 300)}};
inline const ProcedureContract<TreeIn> ExpenseTree{"FYKZBILLTREE", {in("@INSQLSTRING", &TreeIn::conditions, 300)}};

} // namespace CashReportCall
