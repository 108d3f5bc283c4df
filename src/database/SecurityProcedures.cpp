#include "SecurityProcedures.h"

#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

namespace {

void insertToSecurity(ProcedureContext &c)
{
    const QString userId = c.text(QStringLiteral("@USERID")).trimmed();
    if (!userId.isEmpty()) {
        // New rows allow, as a missing row does: granting the catalogue to a
        // user changes nothing the user may do until the rights are edited.
        c.connection().execCommand(
            QStringLiteral("INSERT INTO Security (UserID, Function_Id, CanAccess, Parent_Function_Id, CONTROL_TYPE) "
                           "SELECT ?, fm.Function_Id, 1, fm.Parent_Function_Id, fm.Control_Type FROM FunctionM fm "
                           "WHERE NOT EXISTS (SELECT 1 FROM Security s WHERE s.UserID = ? "
                           "AND s.Function_Id = fm.Function_Id)"),
            {userId, userId});
    }
    c.setOutput(QStringLiteral("@IsSuccess"), userId.isEmpty() ? 0 : 1);
}

} // namespace

void registerSecurityProcedures(ProcedureRegistry &registry)
{
    registry.add(SecurityCall::GrantAll.procedure(insertToSecurity, true));
}
