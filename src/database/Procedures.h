#pragma once

class ProcedureRegistry;

// The account-set database's procedures. Registration is explicit: static
// libraries drop self-registering objects nobody refers to.
void registerAllProcedures(ProcedureRegistry &registry);

// Fills the program's registry once and makes it the default procedure host.
ProcedureRegistry &installProcedures();

// One function per procedure file.
void registerSystemProcedures(ProcedureRegistry &registry);
