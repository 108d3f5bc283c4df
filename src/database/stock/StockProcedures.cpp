/*
 * Runs the stock units' set-up in one pass, handing the caller's registry to the register
 * functions, while the install functions take none.
 */
#include "StockProcedures.h"

void registerStockProcedures(ProcedureRegistry &registry)
{
    installStockPosting();
    installCashPosting();
    installSettlementPosting();
    // The two period look-ups added here share one builder and differ in the balance field read.
    registerStockQueries(registry);
    registerCostingProcedures(registry);
    registerMonthEndProcedures(registry);
    registerStockBooksProcedures(registry);
    registerAlarmProcedures(registry);
    registerBatchPriceProcedures(registry);
    installWarehousePosting();
    registerGoodsChooserQuery(registry);
    installProductionPosting();
    registerCuttingProcedures(registry);
}
