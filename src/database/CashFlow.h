#pragma once

#include "ProcedureContract.h"

#include <QString>

class ProcedureRegistry;
class SqlConnection;

// Cash-flow allocation: each voucher that moves cash splits its cash
// movement over the cash-flow items (CW_Cash) into CW_CashItem. The rows a
// user edits live in CW_CashItemTMP, a temporary table of the connection,
// so every workstation allocates on rows of its own.
namespace CashFlow {

// The voucher key of the opening figures.
inline const QString OpeningBill = QStringLiteral("11111111");

// Creates this connection's work table when it has none yet.
void ensureWorkTable(SqlConnection &conn);

// Fills the work table with the allocation of one voucher (or of the
// opening figures): its stored rows on detail items, and every other detail
// item at 0 and 0. Rows of items that are no longer detail items are
// dropped from the stored allocation first. One transaction.
void prepareWorkRows(SqlConnection &conn, const QString &billId);

// The voucher's debit total minus its credit total on the cash accounts
// (Iteminfo.xjll = 1), in cents.
qint64 cashDifference(SqlConnection &conn, const QString &billId);

// DetailFlag of every item from the codes: an item is a detail item when no
// other item's code begins with its code.
void refreshDetailFlags(SqlConnection &conn);

// Replaces the stored opening figures by the work rows that carry an amount.
void storeOpening(SqlConnection &conn);

// After a voucher's lines were written: CashMustFlag tells whether a line
// sits on a cash account; an allocation that no longer matches the
// voucher's cash difference is no longer done (CashFlag 0), and a voucher
// that moves no cash keeps none.
void refreshVoucherMarks(SqlConnection &conn, const QString &billId);

} // namespace CashFlow

// CW_XianJinLLFP: stores the work rows of a voucher as its allocation.
void registerCashFlowProcedures(ProcedureRegistry &registry);

namespace CashFlowCall {

struct BillIn
{
    QString billId;
};
struct AllocateOut
{
    QString reason;
    std::optional<int> flag;    // 1 when stored
};
inline const ProcedureContract<BillIn, AllocateOut> Allocate{
    "CW_XianJinLLFP",
    {in("@BILLID", &BillIn::billId, 20), out("@RETURNSTRING", &AllocateOut::reason, 500),
     out("@flagreturn", &AllocateOut::flag)}};

} // namespace CashFlowCall
