#pragma once

#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QStringList>

// The balance model of docs/finance-ledger.md worked out straight from the
// tables, in whole cents, for the tests to hold the procedures against.
namespace FinanceBalances {

// Debit-positive balance of an account (a parent: its detail accounts) at
// the end of a period, counting posted lines from the start period on.
inline qint64 balance(SqlConnection &conn, const QString &account, const QString &start, const QString &through)
{
    const QString like = account + QLatin1Char('%');
    const qint64 opening =
        conn.scalar(QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(b.balance * 100 * i.jhd, 0) AS BIGINT)), 0) "
                                   "FROM CW_initbala b JOIN Iteminfo i ON i.itembm = b.itembm "
                                   "WHERE i.Detailflag = 1 AND b.itembm LIKE ?"),
                    {like})
            .toLongLong();
    const qint64 moved =
        conn.scalar(QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND((d.debit - d.credit) * 100, 0) AS BIGINT)), 0) "
                                   "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                   "WHERE m.FLAGPOST = 1 AND m.YYYYMM >= ? AND m.YYYYMM <= ? AND d.ItemBM LIKE ?"),
                    {start, through, like})
            .toLongLong();
    return opening + moved;
}

// The trial balance's check: the detail accounts' balances sum to 0.
inline qint64 trialDifference(SqlConnection &conn, const QString &start, const QString &through)
{
    QStringList accounts;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT itembm FROM Iteminfo WHERE Detailflag = 1"));
    while (q.next())
        accounts << q.value(0).toString();
    qint64 sum = 0;
    for (const QString &account : accounts)
        sum += balance(conn, account, start, through);
    return sum;
}

} // namespace FinanceBalances
