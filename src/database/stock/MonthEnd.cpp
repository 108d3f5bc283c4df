// The stock month-end: the unposted bills of the period, the close that
// carries the balances into the next period, and its undo. The server
// checks the period and the unposted bills itself: the workstation's own
// period and list may be stale.
#include "StockCalls.h"
#include "CostingRun.h"
#include "StockCommon.h"
#include "StockProcedures.h"

#include "database/PostingRefusals.h"
#include "database/ProcedureRegistry.h"
#include "platform/JobProgress.h"
#include "platform/SqlConnection.h"

#include <QDateTime>

namespace Stock {
namespace {

const QString UnpostedSql = QStringLiteral("SELECT CODE, BILLDATE, TABLENAME FROM VIEWBILL WHERE YYYYMM = ? AND FLAGPOST <> 1 "
                                           "ORDER BY BILLDATE, CODE");

bool hasUnpostedBills(SqlConnection &conn, const QString &period)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM VIEWBILL WHERE YYYYMM = ? AND FLAGPOST <> 1 LIMIT 1"), {period}).isValid();
}

// GET_CURR_YYYYMM_FlagPost: the bills of the current period not posted yet.
void unpostedBills(ProcedureContext &c)
{
    c.setResult(c.query(UnpostedSql, {currentPeriod(c.connection())}));
}

// SM_DataToNext: re-costs the period, carries every balance that is not
// zero into the next period and opens it. @IsSuccess 1 when done.
void closePeriod(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString period = lockPeriod(conn, PeriodLock::Exclusive);
    c.setOutput(QStringLiteral("@IsSuccess"), 0);
    if (c.text(QStringLiteral("@Current_YYYYMM")).trimmed() != period || !isPeriod(period) || !booksStarted(conn)
        || hasUnpostedBills(conn, period))
        return;
    recalculateCosts(conn, period);
    JobProgress::report(QStringLiteral("结转下期结存"));
    const QString next = nextPeriod(period);
    conn.exec(QStringLiteral("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT) "
                             "SELECT ?, GOODSID, STOREID, EMQTY, EQTY, EAMOUNT, EMQTY, EQTY, EAMOUNT FROM GOODSINIT "
                             "WHERE YYYYMM = ? AND (EMQTY <> 0 OR EQTY <> 0 OR EAMOUNT <> 0)"),
              {next, period});
    conn.exec(QStringLiteral("INSERT INTO STOCKCLOSE (YYYYMM, NEXTYYYYMM, CLOSEDATE) VALUES (?, ?, ?)"),
              {period, next, conn.toDb(QDateTime::currentDateTime())});
    setCurrentPeriod(conn, next);
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

// SM_DataToNextDel: reopens the previous period while the current one has
// nothing posted. @IsSuccess '1' when done, else the reason.
void reopenPeriod(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString period = lockPeriod(conn, PeriodLock::Exclusive);
    const auto refuse = [&c](PostingRefusals::Reopen reason) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), PostingRefusals::reopen().text(reason));
        c.setOutput(QStringLiteral("@IsSuccess"), QStringLiteral("0"));
    };
    if (c.text(QStringLiteral("@Current_YYYYMM")).trimmed() != period || !isPeriod(period))
        return refuse(PostingRefusals::PeriodChanged);
    const QString previous = previousPeriod(period);
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM STOCKCLOSE WHERE YYYYMM = ?"), {previous}).isValid())
        return refuse(PostingRefusals::AtStartPeriod);
    const bool posted =
        conn.scalar(QStringLiteral("SELECT 1 FROM VIEWBILL WHERE YYYYMM = ? AND FLAGPOST = 1 LIMIT 1"), {period}).isValid()
        || conn.scalar(QStringLiteral("SELECT 1 FROM DETAILBILLFLOW WHERE YYYYMM = ? LIMIT 1"), {period}).isValid();
    if (posted)
        return refuse(PostingRefusals::PostedInPeriod);
    conn.execCommand(QStringLiteral("DELETE FROM GOODSINIT WHERE YYYYMM = ?"), {period});
    conn.execCommand(QStringLiteral("DELETE FROM STOCKLAYER WHERE YYYYMM = ?"), {period});
    conn.execCommand(QStringLiteral("DELETE FROM STOCKCLOSE WHERE YYYYMM = ?"), {previous});
    setCurrentPeriod(conn, previous);
    c.setOutput(QStringLiteral("@RETURNSTRING"), QString());
    c.setOutput(QStringLiteral("@IsSuccess"), QStringLiteral("1"));
}

} // namespace
} // namespace Stock

void registerMonthEndProcedures(ProcedureRegistry &registry)
{
    using namespace Stock;
    registry.add(StockCall::UnpostedBills.procedure(unpostedBills));
    registry.add(StockCall::ClosePeriod.procedure(closePeriod, true));
    registry.add(StockCall::ReopenPeriod.procedure(reopenPeriod, true));
}
