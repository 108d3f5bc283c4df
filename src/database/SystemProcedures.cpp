#include "Procedures.h"
#include "ProcedureRegistry.h"
#include "SystemProcedures.h"

#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

namespace {

// The decimals of quantities and weights on bills; a text that is no whole
// number from 0 to 10 is refused.
int decimals(const ProcedureContext &c, const QString &name)
{
    bool ok = false;
    const int value = c.text(name).trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 10)
        throw DatabaseError(QStringLiteral("小数位数必须是0到10的整数：%1").arg(c.text(name)));
    return value;
}

} // namespace

void registerSystemProcedures(ProcedureRegistry &registry)
{
    // Run by the main window when it is shown: the hook for data repairs
    // after an upgrade. Nothing needs repairing in this schema.
    registry.add(SystemCall::UpdateData.procedure([](ProcedureContext &) {}));

    // DANJuXiaoShu_SET: the decimals of quantities and of weights on bills.
    registry.add(SystemCall::BillDecimals.procedure(
        [](ProcedureContext &c) {
            const int units = decimals(c, QStringLiteral("@UNITQTY_XS"));
            const int weights = decimals(c, QStringLiteral("@QUANTITY_XS"));
            c.connection().execCommand(
                QStringLiteral("UPDATE ACCINFO SET DanJuUNITQTY_XS = ?, DanJuQUANTITY_XS = ? WHERE GUID = '0001'"),
                {units, weights});
        },
        true));
}
