#pragma once

class ProcedureRegistry;

// INSERTTOSecurity: gives a user one Security row for every function of
// the catalogue FunctionM that the user has no row for yet, allowed.
void registerSecurityProcedures(ProcedureRegistry &registry);
