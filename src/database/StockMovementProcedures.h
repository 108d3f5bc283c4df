#pragma once

class ProcedureRegistry;

// The stock movement reports: each ledger row of a date range with the
// running balance (STOREINOUTMXBREP) and per item the opening, receipts,
// issues and closing of the range (STOREYYYYMMDD).
void registerStockMovementProcedures(ProcedureRegistry &registry);
