#include "Procedures.h"

#include "FinanceProcedures.h"
#include "KeyProcedures.h"
#include "PostingSequence.h"
#include "ProcedureRegistry.h"
#include "SecurityProcedures.h"
#include "TallyProcedures.h"
#include "TreeProcedures.h"

void registerAllProcedures(ProcedureRegistry &registry)
{
    registerSystemProcedures(registry);
    registerKeyProcedures(registry);
    registerTallyProcedures(registry);
    registerSecurityProcedures(registry);
    registerTreeProcedures(registry);
    registerPostingSequenceProcedures(registry);
    registerFinanceProcedures(registry);
}

ProcedureRegistry &installProcedures()
{
    static ProcedureRegistry registry;
    static const bool filled = [] {
        registerAllProcedures(registry);
        return true;
    }();
    Q_UNUSED(filled);
    ProcedureHost::setDefaultHost(&registry);
    return registry;
}
