#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class ProcedureContext;
class SqlConnection;

// What the finance procedures share: the accounting period, money in whole
// cents and the balances of docs/finance-ledger.md.
namespace FinanceBooks {

// accoptions.CW_YYYYMM, trimmed.
QString currentPeriod(SqlConnection &conn);
// ACCINFO.CW_STARTYYYYMM, trimmed.
QString startPeriod(SqlConnection &conn);
// ACCINFO.CW_STATUS = 1.
bool isStarted(SqlConnection &conn);
// A YYYYMM period moved by months (negative: back); empty for a text that
// is not a period.
QString shiftPeriod(const QString &period, int months);
// True for six digits with a month 01 to 12.
bool isPeriod(const QString &period);

// A stored amount in whole cents, exactly (through the decimal type,
// rounded to cents by the one rounding rule); null is 0.
qint64 cents(const QVariant &amount);
// The value to bind for an amount of cents.
QVariant amount(qint64 cents);

// Debit-positive balances of the detail accounts at the end of a period:
// opening balance plus the posted lines from the start period through it.
QHash<QString, qint64> balances(SqlConnection &conn, const QString &throughPeriod);

// Rebuilds the cached posted movements of one period (CW_KeMuQiJianHZ)
// from its posted lines. Whatever posts, un-posts or deletes posted
// vouchers of a period keeps them in the same transaction: this, or
// addToPeriodTotals below for vouchers that become posted.
void refreshPeriodTotals(SqlConnection &conn, const QString &period);
// Adds to the kept movements of a period the lines of its vouchers that
// `vouchers` selects (a condition on their heads, m), as the refresh counts
// them once posted: posting a day's vouchers reads their lines, not every
// line of the period. Called before they are marked posted, or for a
// voucher written posted.
void addToPeriodTotals(SqlConnection &conn, const QString &period, const QString &vouchers,
                       const QVariantList &values = {});
// Takes from them the lines of the posted vouchers `vouchers` selects,
// before those go: an account left without a posted line loses its row.
void takeFromPeriodTotals(SqlConnection &conn, const QString &period, const QString &vouchers,
                          const QVariantList &values = {});

// Takes the numbering lock of a period: voucher saves, the carry-forward
// and the period close of that period queue here.
void lockPeriod(const ProcedureContext &c, const QString &period);

} // namespace FinanceBooks
