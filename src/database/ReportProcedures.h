#pragma once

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
