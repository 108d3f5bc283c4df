#include "FinanceBooks.h"

#include "ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>


namespace FinanceBooks {

QString currentPeriod(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                       {QStringLiteral("CW_YYYYMM")})
        .toString()
        .trimmed();
}

QString startPeriod(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT CW_STARTYYYYMM FROM ACCINFO WHERE GUID = ?"), {QStringLiteral("0001")})
        .toString()
        .trimmed();
}

bool isStarted(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT COALESCE(CW_STATUS, 0) FROM ACCINFO WHERE GUID = ?"),
                       {QStringLiteral("0001")})
               .toInt()
           == 1;
}

bool isPeriod(const QString &period)
{
    if (period.size() != 6)
        return false;
    for (QChar ch : period)
        if (!ch.isDigit())
            return false;
    const int month = period.mid(4, 2).toInt();
    return month >= 1 && month <= 12;
}

QString shiftPeriod(const QString &period, int months)
{
    if (!isPeriod(period))
        return {};
    const int index = period.left(4).toInt() * 12 + period.mid(4, 2).toInt() - 1 + months;
    return QStringLiteral("%1%2").arg(index / 12, 4, 10, QLatin1Char('0')).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
}

qint64 cents(const QVariant &amount)
{
    return Money::roundCents(Decimal::fromVariant(amount)).units() / (Decimal::One / 100);
}

QVariant amount(qint64 cents)
{
    return Decimal::fromUnits(cents * (Decimal::One / 100)).toVariant();
}

QHash<QString, qint64> balances(SqlConnection &conn, const QString &throughPeriod)
{
    QHash<QString, qint64> result;
    QSqlQuery opening = conn.exec(QStringLiteral("SELECT b.itembm, b.balance, i.jhd FROM CW_initbala b "
                                                 "JOIN Iteminfo i ON i.itembm = b.itembm WHERE i.Detailflag = 1"));
    while (opening.next()) {
        const qint64 own = cents(opening.value(1));
        result[opening.value(0).toString().trimmed()] += opening.value(2).toInt() == -1 ? -own : own;
    }
    QSqlQuery lines = conn.exec(QStringLiteral("SELECT d.ItemBM, d.debit, d.credit FROM CW_PingZhengD d "
                                               "JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                               "WHERE m.FLAGPOST = 1 AND m.YYYYMM >= ? AND m.YYYYMM <= ?"),
                                {startPeriod(conn), throughPeriod});
    while (lines.next())
        result[lines.value(0).toString().trimmed()] += cents(lines.value(1)) - cents(lines.value(2));
    return result;
}

// Whole cents add up exactly in a double; the amounts themselves do not on
// SQLite, whose NUMERIC is a REAL.
static QString exactSum(const char *column)
{
    return QStringLiteral("SUM(ROUND(COALESCE(%1, 0) * 100)) / 100").arg(QLatin1String(column));
}

void refreshPeriodTotals(SqlConnection &conn, const QString &period)
{
    conn.execCommand(QStringLiteral("DELETE FROM CW_KeMuQiJianHZ WHERE YYYYMM = ?"), {period});
    // jzdebit and jzcredit: the share of the profit-and-loss carry-forward.
    conn.execCommand(QStringLiteral("INSERT INTO CW_KeMuQiJianHZ (itembm, YYYYMM, debit, credit, jzdebit, jzcredit) "
                                    "SELECT d.ItemBM, m.YYYYMM, %1, %2, %3, %4 "
                                    "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                    "WHERE m.FLAGPOST = 1 AND m.YYYYMM = ? AND d.ItemBM IS NOT NULL "
                                    "GROUP BY d.ItemBM, m.YYYYMM")
                         .arg(exactSum("d.debit"), exactSum("d.credit"),
                              exactSum("CASE WHEN m.JieZhuanFlag = 1 THEN d.debit ELSE 0 END"),
                              exactSum("CASE WHEN m.JieZhuanFlag = 1 THEN d.credit ELSE 0 END")),
                     {period});
}

void lockPeriod(const ProcedureContext &c, const QString &period)
{
    c.nextCounter(QStringLiteral("CW_PINGZHENGM.NUMBERING:") + period);
}

} // namespace FinanceBooks
