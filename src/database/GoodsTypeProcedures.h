#pragma once

class ProcedureRegistry;

// Update_GoodsTypeNew_fullname_ALL: every steel category's FullName becomes
// the names of its path below the root "00", joined by '-' (the root keeps
// its own name).
void registerGoodsTypeProcedures(ProcedureRegistry &registry);
