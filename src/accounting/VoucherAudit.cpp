/*
 * Sets and clears the audit mark of vouchers by guarded UPDATE statements on the shared remote
 * connection. Every statement tests the stored flags in its WHERE clause, so the affected-row
 * count tells the caller whether anything was written. Single and batch auditing share one
 * statement and so one rule.
 */
#include "VoucherAudit.h"

#include "core/UDmData.h"
#include "platform/SqlConnection.h"

namespace VoucherAudit {

namespace {

// A NULL flag counts as 0, so a voucher never audited passes the test. The placeholders take the
// user first, then the id.
const QString AuditOne = QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 1, BillCheck = ? "
                                        "WHERE BILLID = ? AND COALESCE(FLAGCheck, 0) = 0 AND COALESCE(FLAGPOST, 0) = 0");

SqlConnection &connection()
{
    return *DmData->cntRemote;
}

} // namespace

bool audit(const QString &billId, const QString &user)
{
    return connection().execCommand(AuditOne, {user, billId}) == 1;
}

bool unaudit(const QString &billId)
{
    return connection().execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 0, BillCheck = NULL "
                                                   "WHERE BILLID = ? AND COALESCE(FLAGPOST, 0) = 0"),
                                    {billId})
           == 1;
}

int auditAll(const QStringList &billIds, const QString &user)
{
    TransactionScope transaction(connection());
    int written = 0;
    // An id whose voucher is already audited or posted adds 0.
    for (const QString &id : billIds)
        written += connection().execCommand(AuditOne, {user, id});
    transaction.commit();
    return written;
}

int unauditRange(const QString &period, const QDate &from, int fromSerial, int toSerial)
{
    return connection().execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGCheck = 0, BillCheck = NULL "
                                                   "WHERE COALESCE(FLAGPOST, 0) = 0 AND BILLDATE >= ? AND YYYYMM = ? "
                                                   "AND CredNO >= ? AND CredNO <= ?"),
                                    {from, period, fromSerial, toSerial});
}

QString periodText(int year, int month)
{
    // 2024 and 3 give "202403".
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

} // namespace VoucherAudit
