#include "Procedures.h"
#include "ProcedureRegistry.h"

void registerSystemProcedures(ProcedureRegistry &registry)
{
    // Run by the main window when it is shown: the hook for data repairs
    // after an upgrade. Nothing needs repairing in this schema.
    registry.add(Procedure{QStringLiteral("UPDATE_DATA"), {}, false, [](ProcedureContext &) {}});
}
