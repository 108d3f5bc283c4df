/*
 * Keeps the cash-flow allocation of vouchers, with all sums held in whole cents so that they
 * compare exactly. prepareWorkRows() fills a temporary work table for one voucher, and allocate()
 * checks the edited rows against the voucher's cash movement and stores them in CW_CashItem.
 * refreshVoucherMarks() then brings the flags on the voucher header in line with its lines and the
 * stored rows. The opening figures take the same path through the work table but are stored by
 * storeOpening().
 */
#include "CashFlow.h"

#include "FinanceBooks.h"
#include "ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

using FinanceBooks::cents;

namespace {

// Turns cents into Decimal units, One / 100 of them to a cent, so 12345 cents stand for 123.45.
QString money(qint64 v)
{
    return Money::footerText(Decimal::fromUnits(v * (Decimal::One / 100)), 2);
}

struct WorkTotals
{
    int rows = 0;
    qint64 in = 0, out = 0;
    QString badItem;        // a row on an item that is not a detail item
};

WorkTotals workTotals(SqlConnection &conn, const QString &billId)
{
    WorkTotals t;
    // The left join keeps rows whose item is not in CW_Cash; their DetailFlag is null, reads as 0
    // and so counts as no detail item.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT w.CW_CashID, w.Debit, w.Credit, c.DetailFlag FROM CW_CashItemTMP w "
                                           "LEFT JOIN CW_Cash c ON c.CW_CashID = w.CW_CashID WHERE w.BILLID = ?"),
                            {billId});
    while (q.next()) {
        ++t.rows;
        const qint64 debit = cents(q.value(1)), credit = cents(q.value(2));
        t.in += debit;
        t.out += credit;
        // Rows without an amount do no harm on any item. Only the first offending item is kept,
        // for the message.
        if ((debit != 0 || credit != 0) && q.value(3).toInt() != 1 && t.badItem.isEmpty())
            t.badItem = q.value(0).toString().trimmed();
    }
    return t;
}

qint64 storedNet(SqlConnection &conn, const QString &billId)
{
    qint64 net = 0;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT Debit, Credit FROM CW_CashItem WHERE BILLID = ?"), {billId});
    while (q.next())
        net += cents(q.value(0)) - cents(q.value(1));
    return net;
}

// Only appends, so the stored rows of the bill must be deleted first. Rows with no amount stay
// behind in the work table.
const QString StoreWorkRows = QStringLiteral(
    "INSERT INTO CW_CashItem (CW_CashID, BILLID, Debit, Credit) "
    "SELECT CW_CashID, BILLID, Debit, Credit FROM CW_CashItemTMP "
    "WHERE BILLID = ? AND (COALESCE(Debit, 0) <> 0 OR COALESCE(Credit, 0) <> 0)");

// Refuses (@flagreturn 0, the reason in @RETURNSTRING) an allocation on
// anything but detail items, or one whose inflow minus outflow is not the
// voucher's cash difference: the cash-flow statement must show the cash
// accounts' movement.
void allocate(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString billId = c.text(QStringLiteral("@BILLID")).trimmed();
    const auto refuse = [&c](const QString &reason) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), reason);
        c.setOutput(QStringLiteral("@flagreturn"), 0);
    };
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM CW_PingZhengM WHERE BILLID = ?"), {billId}).isValid())
        return refuse(QStringLiteral("凭证不存在，不能分配现金流量！"));
    // Makes the query below valid even if no work rows were prepared on this connection; the table
    // is then empty and the call ends in a refusal.
    CashFlow::ensureWorkTable(conn);
    const WorkTotals work = workTotals(conn, billId);
    // Counts rows, not amounts: prepared work rows include a zero row for each unused detail item,
    // so none at all means nothing was prepared for this voucher.
    if (work.rows == 0)
        return refuse(QStringLiteral("没有此凭证的现金流量分配数据，请重新打开分配窗口！"));
    if (!work.badItem.isEmpty())
        return refuse(QStringLiteral("现金流量项目%1不是明细项目，不能分配金额！").arg(work.badItem));
    const qint64 difference = CashFlow::cashDifference(conn, billId);
    // An inflow of 500.00 and an outflow of 120.00 give 38000 cents, which must be exactly the
    // debit minus credit on the cash accounts.
    if (work.in - work.out != difference)
        return refuse(QStringLiteral("流入减流出为%1，与凭证中现金流量科目借方、贷方差额%2不符，请重新分配！")
                          .arg(money(work.in - work.out), money(difference)));
    conn.execCommand(QStringLiteral("DELETE FROM CW_CashItem WHERE BILLID = ?"), {billId});
    conn.execCommand(StoreWorkRows, {billId});
    conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CashFlag = 1 WHERE BILLID = ?"), {billId});
    c.setOutput(QStringLiteral("@RETURNSTRING"), QString());
    c.setOutput(QStringLiteral("@flagreturn"), 1);
}

} // namespace

namespace CashFlow {

void ensureWorkTable(SqlConnection &conn)
{
    // TEMP: private to this connection and gone with it, under the name the
    // allocation statements use.
    conn.execCommand(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS CW_CashItemTMP ("
                                    "CW_CashID VARCHAR(50), BILLID VARCHAR(20), "
                                    "Debit NUMERIC(18,2) DEFAULT 0, Credit NUMERIC(18,2) DEFAULT 0)"));
}

void prepareWorkRows(SqlConnection &conn, const QString &billId)
{
    ensureWorkTable(conn);
    TransactionScope transaction(conn);
    // Stored amounts on items that have since gained sub-items are removed, as allocate() would
    // refuse them.
    conn.execCommand(QStringLiteral("DELETE FROM CW_CashItem WHERE BILLID = ? AND CW_CashID NOT IN "
                                    "(SELECT CW_CashID FROM CW_Cash WHERE DetailFlag = 1)"),
                     {billId});
    // Clears the rows of all bills, so the work table holds one voucher at a time.
    conn.execCommand(QStringLiteral("DELETE FROM CW_CashItemTMP"));
    conn.execCommand(QStringLiteral("INSERT INTO CW_CashItemTMP (CW_CashID, BILLID, Debit, Credit) "
                                    "SELECT CW_CashID, BILLID, Debit, Credit FROM CW_CashItem WHERE BILLID = ?"),
                     {billId});
    // Adds the remaining detail items with zero amounts for the user to fill in. Items already
    // copied above are left out, or they would appear twice.
    conn.execCommand(QStringLiteral("INSERT INTO CW_CashItemTMP (CW_CashID, BILLID, Debit, Credit) "
                                    "SELECT CW_CashID, ?, 0, 0 FROM CW_Cash WHERE DetailFlag = 1 AND CW_CashID NOT IN "
                                    "(SELECT CW_CashID FROM CW_CashItem WHERE BILLID = ?)"),
                     {billId, billId});
    transaction.commit();
}

// Debit minus credit over the voucher lines on accounts marked xjll = 1, in cents. It is negative
// when cash goes out and 0 when no line touches such an account.
qint64 cashDifference(SqlConnection &conn, const QString &billId)
{
    qint64 difference = 0;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT debit, credit FROM CW_PingZhengD WHERE BILLID = ? AND ItemBM IN "
                                           "(SELECT itembm FROM Iteminfo WHERE xjll = 1)"),
                            {billId});
    while (q.next())
        difference += cents(q.value(0)) - cents(q.value(1));
    return difference;
}

void refreshDetailFlags(SqlConnection &conn)
{
    // An item is a detail item when no other code begins with its code. With 1, 101 and 102
    // present, 1 gets 0 and the other two get 1.
    conn.execCommand(QStringLiteral(
        "UPDATE CW_Cash SET DetailFlag = CASE WHEN EXISTS (SELECT 1 FROM CW_Cash s "
        "WHERE s.CW_CashID <> CW_Cash.CW_CashID "
        "AND SUBSTR(s.CW_CashID, 1, LENGTH(CW_Cash.CW_CashID)) = CW_Cash.CW_CashID) THEN 0 ELSE 1 END"));
}

void storeOpening(SqlConnection &conn)
{
    ensureWorkTable(conn);
    TransactionScope transaction(conn);
    conn.execCommand(QStringLiteral("DELETE FROM CW_CashItem WHERE BILLID = ?"), {OpeningBill});
    conn.execCommand(StoreWorkRows, {OpeningBill});
    transaction.commit();
}

void refreshVoucherMarks(SqlConnection &conn, const QString &billId)
{
    // Asks whether a cash account is named at all, not for the sum: a transfer between two cash
    // accounts has a difference of 0 but still needs an allocation.
    const bool movesCash = conn.scalar(QStringLiteral("SELECT 1 FROM CW_PingZhengD WHERE BILLID = ? AND ItemBM IN "
                                                      "(SELECT itembm FROM Iteminfo WHERE xjll = 1)"),
                                       {billId})
                               .isValid();
    if (!movesCash) {
        conn.execCommand(QStringLiteral("DELETE FROM CW_CashItem WHERE BILLID = ?"), {billId});
        conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CashMustFlag = 0, CashFlag = 0 WHERE BILLID = ?"),
                         {billId});
        return;
    }
    conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CashMustFlag = 1 WHERE BILLID = ?"), {billId});
    // Only ever clears the mark; setting it is left to allocate(). If a voucher allocated for
    // 100.00 now moves 120.00, 10000 and 12000 cents differ and the mark goes, while the stored
    // rows stay as a start for the next allocation.
    if (storedNet(conn, billId) != cashDifference(conn, billId))
        conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET CashFlag = 0 WHERE BILLID = ?"), {billId});
}

} // namespace CashFlow

void registerCashFlowProcedures(ProcedureRegistry &registry)
{
    registry.add(CashFlowCall::Allocate.procedure(allocate, true));
}
