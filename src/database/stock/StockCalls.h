#pragma once

#include "database/ProcedureContract.h"

#include <QStringList>

#include <vector>

// The contracts of the stock procedures: look-ups of prices and stock, the
// costing run, the month-end, the start of the stock books, the alarms and
// the cutting material list. Each is the registry's declaration and the
// callers' typed call.
namespace StockCall {

struct Goods
{
    QString goods;
};

struct GoodsInStore
{
    QString goods;
    QString store;
};

struct Store
{
    QString store;
};

struct Period
{
    QString period;     // yyyyMM
};

// GET_EPRICE: the item's cost price now.
struct CostPriceOut
{
    Decimal price;
};
inline const ProcedureContract<GoodsInStore, CostPriceOut> CostPrice{
    "GET_EPRICE",
    {in("@GOODSID", &GoodsInStore::goods, 10), in("@STOREID", &GoodsInStore::store, 10),
     out("@EPRICE", &CostPriceOut::price)}};

// GET_EPRICE_LIST: GOODSID and EPRICE of every item with stock on hand.
inline const ProcedureContract<Store> CostPriceList{"GET_EPRICE_LIST", {in("@STOREID", &Store::store, 10)}};
// Its rows read into the items and their prices, in its order; a failure
// raises.
void readCostPriceList(SqlConnection &conn, const QString &store, QStringList &items, std::vector<Decimal> &prices);

// GETXSPrice: the item's sales quotation per tonne and per unit.
struct SalesPriceIn
{
    QString goods;
};
struct SalesPriceOut
{
    std::optional<Decimal> perTonne;
    std::optional<Decimal> perUnit;
};
inline const ProcedureContract<SalesPriceIn, SalesPriceOut> SalesPrice{
    "GETXSPrice",
    {in("@GoodsID", &SalesPriceIn::goods, 20), out("@DXSPrice", &SalesPriceOut::perTonne),
     out("@MXSPrice", &SalesPriceOut::perUnit)}};

// GETALLPRICE: highest, lowest and average prices of sales and purchases,
// per tonne (D) and per unit (M), and the stock on hand.
struct AllPricesOut
{
    using Price = std::optional<Decimal>;
    Price salesTonneTop, salesTonneLow, salesTonneAverage;
    Price salesUnitTop, salesUnitLow, salesUnitAverage;
    Price purchaseTonneTop, purchaseTonneLow, purchaseTonneAverage;
    Price purchaseUnitTop, purchaseUnitLow, purchaseUnitAverage;
    Price pieces, weight;
};
inline const ProcedureContract<Goods, AllPricesOut> AllPrices{
    "GETALLPRICE",
    {in("@GOODSID", &Goods::goods, 10),
     out("@DXSTOPPRICE", &AllPricesOut::salesTonneTop), out("@DXSDOWNPRICE", &AllPricesOut::salesTonneLow),
     out("@DXSAVGPRICE", &AllPricesOut::salesTonneAverage), out("@MXSTOPPRICE", &AllPricesOut::salesUnitTop),
     out("@MXSDOWNPRICE", &AllPricesOut::salesUnitLow), out("@MXSAVGPRICE", &AllPricesOut::salesUnitAverage),
     out("@DCGTOPPRICE", &AllPricesOut::purchaseTonneTop), out("@DCGDOWNPRICE", &AllPricesOut::purchaseTonneLow),
     out("@DCGAVGPRICE", &AllPricesOut::purchaseTonneAverage), out("@MCGTOPPRICE", &AllPricesOut::purchaseUnitTop),
     out("@MCGDOWNPRICE", &AllPricesOut::purchaseUnitLow), out("@MCGAVGPRICE", &AllPricesOut::purchaseUnitAverage),
     out("@MEQTY", &AllPricesOut::pieces), out("@EQTY", &AllPricesOut::weight)}};

// GET_MQTY_EQTY_2011: pieces and weight of an item in a store now; none
// when the item never was in it.
struct StockNowOut
{
    std::optional<Decimal> pieces;
    std::optional<Decimal> weight;
};
inline const ProcedureContract<GoodsInStore, StockNowOut> StockNow{
    "GET_MQTY_EQTY_2011",
    {in("@GOODSID", &GoodsInStore::goods, 20), in("@STOREID", &GoodsInStore::store, 20),
     out("@MEQTY", &StockNowOut::pieces), out("@EQTY", &StockNowOut::weight)}};

// GETGOODSIDEQTY / GETGOODSIDMEQTY: the weight / the pieces of an item in a
// store at a period (the current one when empty); 0 when never booked.
struct PeriodStockIn
{
    QString store;
    QString goods;
    QString period;
};
struct PeriodStockOut
{
    std::optional<Decimal> stock;
};
inline const ProcedureContract<PeriodStockIn, PeriodStockOut> PeriodWeight{
    "GETGOODSIDEQTY",
    {in("@STOREID", &PeriodStockIn::store, 10), in("@GOODSID", &PeriodStockIn::goods, 20),
     in("@YYYYMM", &PeriodStockIn::period, 10), out("@EQTY", &PeriodStockOut::stock)}};
inline const ProcedureContract<PeriodStockIn, PeriodStockOut> PeriodPieces{
    "GETGOODSIDMEQTY",
    {in("@STOREID", &PeriodStockIn::store, 10), in("@GOODSID", &PeriodStockIn::goods, 20),
     in("@YYYYMM", &PeriodStockIn::period, 10), out("@MEQTY", &PeriodStockOut::stock)}};

// Store_Yue_JiSuan: refreshes the current stock of every item.
inline const ProcedureContract<> RefreshStockTotals{"Store_Yue_JiSuan", {}};

// STORE_Calculate_Aprice: the costing run of a period; flag 2 when done.
struct FlagOut
{
    std::optional<int> flag;
};
inline const ProcedureContract<Period, FlagOut> CostingRun{
    "STORE_Calculate_Aprice",
    {in("@Curr_YYYYMM", &Period::period, 20), out("@flagreturn", &FlagOut::flag)}};

// GET_CURR_YYYYMM_FlagPost: the unposted bills of the current period.
inline const ProcedureContract<> UnpostedBills{"GET_CURR_YYYYMM_FlagPost", {}};

// SM_DataToNext: closes the period; @IsSuccess 1 when closed.
struct CloseOut
{
    std::optional<int> returned;
    std::optional<int> success;
};
struct CloseIn
{
    QString period;
    int success = 0;
};
inline const ProcedureContract<CloseIn, CloseOut> ClosePeriod{
    "SM_DataToNext",
    {returned("@RETURN_VALUE", &CloseOut::returned), in("@Current_YYYYMM", &CloseIn::period, 10),
     inOut("@IsSuccess", &CloseIn::success, &CloseOut::success)}};

// SM_DataToNextDel: reopens the period before; @IsSuccess "1" when done.
struct ReopenIn
{
    QString period;
    QString success;
};
struct ReopenOut
{
    QString reason;
    QString success;
};
inline const ProcedureContract<ReopenIn, ReopenOut> ReopenPeriod{
    "SM_DataToNextDel",
    {in("@Current_YYYYMM", &ReopenIn::period, 10), out("@RETURNSTRING", &ReopenOut::reason, 60),
     inOut("@IsSuccess", &ReopenIn::success, &ReopenOut::success, 1)}};

// SM_Data_START: starts the stock books at a period and date.
struct StartIn
{
    QString period;
    QDateTime date;
    int success = 0;
};
struct StartOut
{
    std::optional<int> success;
};
inline const ProcedureContract<StartIn, StartOut> StartBooks{
    "SM_Data_START",
    {in("@START_YYYYMM", &StartIn::period, 10), in("@START_YYYYMMDD", &StartIn::date),
     inOut("@IsSuccess", &StartIn::success, &StartOut::success)}};

// SM_Data_DEL: deletes the bills and books up to a period.
struct DeleteIn
{
    QString period;
    int what = 0;       // @DELFLAG
};
struct ReasonOut
{
    QString reason;
    std::optional<int> success;
};
inline const ProcedureContract<DeleteIn, ReasonOut> DeleteData{
    "SM_Data_DEL",
    {in("@END_YYYYMM", &DeleteIn::period, 10), in("@DELFLAG", &DeleteIn::what),
     out("@RETURNSTRING", &ReasonOut::reason, 60), out("@IsSuccess", &ReasonOut::success)}};

// SM_Data_CLEAR: deletes every bill and ledger row.
struct SuccessOut
{
    std::optional<int> success;
};
inline const ProcedureContract<NoParams, SuccessOut> ClearData{"SM_Data_CLEAR",
                                                               {out("@IsSuccess", &SuccessOut::success)}};

// STORELEDGER_BJ: the stock alarm's rows of a period (flag: which basis).
struct StockAlarmIn
{
    QString period;
    int flag = 0;
};
inline const ProcedureContract<StockAlarmIn> StockAlarm{
    "STORELEDGER_BJ", {in("@YYYYMM", &StockAlarmIn::period, 10), in("@Flag", &StockAlarmIn::flag)}};

// STORELEDGER_BJ_Creat_CGDD: purchase orders drafted from the stock alarm.
struct DraftOrdersIn
{
    QString period;
    QString date;       // yyyy-MM-dd
    QString maker;
};
struct DraftOrdersOut
{
    QString reason;
};
inline const ProcedureContract<DraftOrdersIn, DraftOrdersOut> DraftPurchaseOrders{
    "STORELEDGER_BJ_Creat_CGDD",
    {in("@YYYYMM", &DraftOrdersIn::period, 10), in("@sysdate", &DraftOrdersIn::date, 10),
     in("@MAKEMAN", &DraftOrdersIn::maker, 10), out("@RETURNSTRING", &DraftOrdersOut::reason, 60)}};

// CLIENTYYYYMMDD_BJ: the receivables alarm's rows.
struct ReceivablesAlarmIn
{
    QString begin;
    QString end;
    QString period;
};
inline const ProcedureContract<ReceivablesAlarmIn> ReceivablesAlarm{
    "CLIENTYYYYMMDD_BJ",
    {in("@Begin_Date", &ReceivablesAlarmIn::begin, 10), in("@End_date", &ReceivablesAlarmIn::end, 10),
     in("@YYYYMM", &ReceivablesAlarmIn::period, 10)}};

// MRP_MAKEBOMTREE: rebuilds the cutting structure.
inline const ProcedureContract<> MakeBomTree{"MRP_MAKEBOMTREE", {}};

// CREAT_QGD: the material list of a cutting bill.
struct BillIn
{
    QString billId;
};
struct ShortFlagOut
{
    std::optional<short> flag;
};
inline const ProcedureContract<BillIn, ShortFlagOut> CreateMaterialList{
    "CREAT_QGD", {in("@BILLID", &BillIn::billId, 20), out("@flagreturn", &ShortFlagOut::flag)}};

// GETGOODSSQL: the goods chooser's rows.
struct ChooserIn
{
    QString store;
    QString category;
    QString code;
    QString name;
    short costing = 0;
};
inline const ProcedureContract<ChooserIn> GoodsChooser{
    "GETGOODSSQL",
    {in("@STOREID", &ChooserIn::store, 10), in("@LCODE", &ChooserIn::category, 10),
     in("@GOODSCODE", &ChooserIn::code, 20), in("@GOODSNAME", &ChooserIn::name, 20),
     in("@INF_COSTINGTYPEID", &ChooserIn::costing)}};

// CGRKGoodsPrice_Update: sales prices per purchase batch.
inline const ProcedureContract<> UpdateBatchPrices{"CGRKGoodsPrice_Update", {}};

} // namespace StockCall
