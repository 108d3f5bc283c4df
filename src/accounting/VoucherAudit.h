#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The one audit rule of vouchers, for the voucher form and the lists:
// auditing writes only a voucher that is neither audited nor posted, so the
// auditor of record is never replaced; taking an audit back leaves a posted
// voucher alone. The stored row decides, not a list read earlier.
namespace VoucherAudit {

// True when the voucher was audited by user now.
bool audit(const QString &billId, const QString &user);
// True when the voucher's audit was taken back now.
bool unaudit(const QString &billId);
// Audits each voucher listed (in one transaction); the number written.
int auditAll(const QStringList &billIds, const QString &user);
// Takes back the audit of the unposted vouchers of a period dated on or
// after from with a serial in [fromSerial, toSerial]; the number written.
int unauditRange(const QString &period, const QDate &from, int fromSerial, int toSerial);

// "YYYYMM" of a year and a month, the month with its leading zero.
QString periodText(int year, int month);

} // namespace VoucherAudit
