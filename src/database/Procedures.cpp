#include "Procedures.h"

#include "KeyProcedures.h"
#include "ProcedureRegistry.h"
#include "SecurityProcedures.h"
#include "TallyProcedures.h"

void registerAllProcedures(ProcedureRegistry &registry)
{
    registerSystemProcedures(registry);
    registerKeyProcedures(registry);
    registerTallyProcedures(registry);
    registerSecurityProcedures(registry);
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
