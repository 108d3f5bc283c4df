/*
 * Gathers the procedures of the separate register functions into one process-wide registry,
 * through which ProcedureHost's default host then finds and runs them by name.
 */
#include "Procedures.h"

#include "CashFlow.h"
#include "FinanceProcedures.h"
#include "GoodsTypeProcedures.h"
#include "KeyProcedures.h"
#include "PartyLedgerProcedures.h"
#include "OrderReportProcedures.h"
#include "PostingSequence.h"
#include "ProcedureRegistry.h"
#include "ReportProcedures.h"
#include "SecurityProcedures.h"
#include "StatementProcedures.h"
#include "StockMovementProcedures.h"
#include "TallyProcedures.h"
#include "TreeProcedures.h"
#include "stock/StockProcedures.h"

// The order matters only where two names share a key: add() replaces the earlier entry without an
// error, and "dbo.Foo;1" and "foo" both become "FOO".
void registerAllProcedures(ProcedureRegistry &registry)
{
    registerSystemProcedures(registry);
    registerKeyProcedures(registry);
    registerTallyProcedures(registry);
    registerStockProcedures(registry);
    registerSecurityProcedures(registry);
    registerPostingSequenceProcedures(registry);
    registerFinanceProcedures(registry);
    registerFinanceBooksProcedures(registry);
    registerLedgerProcedures(registry);
    registerTreeProcedures(registry);
    registerReportProcedures(registry);
    registerGoodsTypeProcedures(registry);
    registerStockMovementProcedures(registry);
    registerPartyLedgerProcedures(registry);
    registerStatementProcedures(registry);
    registerCashFlowProcedures(registry);
    registerOrderReportProcedures(registry);
}

ProcedureRegistry &installProcedures()
{
    static ProcedureRegistry registry;
    // Runs on the first call only, while concurrent callers wait. If a registration throws, the
    // next call repeats the whole list, replacing the entries already added.
    static const bool filled = [] {
        registerAllProcedures(registry);
        return true;
    }();
    Q_UNUSED(filled);
    // Set on every call, after the fill, so the default host is never this registry while it is
    // still half filled by a first call.
    ProcedureHost::setDefaultHost(&registry);
    return registry;
}
