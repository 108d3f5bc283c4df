#pragma once

#include "ProcedureContract.h"

class ProcedureRegistry;

// INSERTTOSecurity: gives a user one Security row for every function of
// the catalogue FunctionM that the user has no row for yet, allowed.
void registerSecurityProcedures(ProcedureRegistry &registry);

namespace SecurityCall {

struct UserIn
{
    QString user;
};
struct SuccessOut
{
    std::optional<int> success;
};
inline const ProcedureContract<UserIn, SuccessOut> GrantAll{
    "INSERTTOSecurity", {in("@USERID", &UserIn::user, 10), out("@IsSuccess", &SuccessOut::success)}};

} // namespace SecurityCall
