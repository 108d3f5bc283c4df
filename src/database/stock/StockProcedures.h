#pragma once

class ProcedureRegistry;

// The stock side of the database: posting of the bills that move stock,
// the price and stock look-ups, the costing run, the month-end and the
// start of the stock books, the stock and receivables alarms and the
// sales prices per purchase batch.
void registerStockProcedures(ProcedureRegistry &registry);

// One function per unit.
void installStockPosting();                             // STORE_Tally handlers
void installCashPosting();                              // the cash and bank bills' handlers
void installSettlementPosting();                        // receipts, payments, invoice registrations
void registerStockQueries(ProcedureRegistry &registry);
void registerCostingProcedures(ProcedureRegistry &registry);
void registerMonthEndProcedures(ProcedureRegistry &registry);
void registerStockBooksProcedures(ProcedureRegistry &registry);
void registerAlarmProcedures(ProcedureRegistry &registry);        // the start-up alarms
void registerBatchPriceProcedures(ProcedureRegistry &registry);   // prices per purchase batch
void installWarehousePosting();                         // transfer, count, other in and out
void registerGoodsChooserQuery(ProcedureRegistry &registry);      // GETGOODSSQL
void installProductionPosting();                        // cutting, type-A cutting, processing
void registerCuttingProcedures(ProcedureRegistry &registry);      // CREAT_QGD, MRP_MAKEBOMTREE
