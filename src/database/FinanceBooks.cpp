/*
 * Reads the ledger's periods and balances and keeps per-account movement totals for each period.
 * Periods are six-digit text and money is added as whole cents, so sums and tests for zero are
 * exact; amounts turn back into decimals only when written. The totals in CW_KeMuQiJianHZ can be
 * rebuilt from the posted voucher lines or adjusted by the lines of chosen vouchers. Both ways
 * build their sums with the same query, so an adjusted period can match a rebuilt one. No
 * transaction is opened here, so callers that need several steps to hold together must supply one.
 */
#include "FinanceBooks.h"

#include "ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

#include <algorithm>
#include <iterator>


namespace FinanceBooks {

// A null option value comes back as an empty string, which isPeriod() rejects.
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

// Only status 1 counts as started; a null status reads as 0.
bool isStarted(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT COALESCE(CW_STATUS, 0) FROM ACCINFO WHERE GUID = ?"),
                       {QStringLiteral("0001")})
               .toInt()
           == 1;
}

// Checks the form and the month, not the year: "201612" passes and "201613" does not.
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

// Returns an empty string when the period is malformed.
QString shiftPeriod(const QString &period, int months)
{
    if (!isPeriod(period))
        return {};
    // Counts months from year 0 with January as 0, so year ends need no special case: 201601
    // shifted by -1 gives 2016 * 12 + 0 - 1 = 24191, which splits into year 2015 and month 11 + 1,
    // "201512".
    const int index = period.left(4).toInt() * 12 + period.mid(4, 2).toInt() - 1 + months;
    return QStringLiteral("%1%2").arg(index / 12, 4, 10, QLatin1Char('0')).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
}

// Rounds before dividing, because the integer division would otherwise cut off a fraction of a
// cent: 12.339999 gives 1234, not 1233.
qint64 cents(const QVariant &amount)
{
    return Money::roundCents(Decimal::fromVariant(amount)).units() / (Decimal::One / 100);
}

QVariant amount(qint64 cents)
{
    return Decimal::fromUnits(cents * (Decimal::One / 100)).toVariant();
}

// Balances are signed, debit positive and credit negative. An account with neither an opening row
// nor posted lines has no entry.
QHash<QString, qint64> balances(SqlConnection &conn, const QString &throughPeriod)
{
    QHash<QString, qint64> result;
    QSqlQuery opening = conn.exec(QStringLiteral("SELECT b.itembm, b.balance, i.jhd FROM CW_initbala b "
                                                 "JOIN Iteminfo i ON i.itembm = b.itembm WHERE i.Detailflag = 1"));
    while (opening.next()) {
        // Opening balances are stored on the account's own side, so jhd -1 flips the sign: 500.00
        // becomes -50000, and a later posted credit of 20.00 makes it -52000.
        const qint64 own = cents(opening.value(1));
        result[opening.value(0).toString().trimmed()] += opening.value(2).toInt() == -1 ? -own : own;
    }
    // Comparing periods as text follows the calendar because they all have the same width.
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
    // Each line is rounded before it is summed, so 0.10 and 0.20 add as 10 + 20 and give 0.30.
    // COALESCE makes a null amount count as zero.
    return QStringLiteral("SUM(ROUND(COALESCE(%1, 0) * 100)) / 100").arg(QLatin1String(column));
}

// The posted lines of a period's vouchers summed per account as the kept
// movements count them; `vouchers` is a condition on the heads (m).
static QString periodSums(const QString &vouchers)
{
    // jzdebit and jzcredit: the share of the profit-and-loss carry-forward.
    return QStringLiteral("SELECT d.ItemBM, m.YYYYMM, %1, %2, %3, %4 "
                          "FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                          "WHERE m.YYYYMM = ? AND d.ItemBM IS NOT NULL AND (%5) GROUP BY d.ItemBM, m.YYYYMM")
        .arg(exactSum("d.debit"), exactSum("d.credit"), exactSum("CASE WHEN m.JieZhuanFlag = 1 THEN d.debit ELSE 0 END"),
             exactSum("CASE WHEN m.JieZhuanFlag = 1 THEN d.credit ELSE 0 END"), vouchers);
}

// Deleting first clears rows of accounts that no longer have posted lines, which the insert alone
// would leave behind.
void refreshPeriodTotals(SqlConnection &conn, const QString &period)
{
    conn.execCommand(QStringLiteral("DELETE FROM CW_KeMuQiJianHZ WHERE YYYYMM = ?"), {period});
    conn.execCommand(QStringLiteral("INSERT INTO CW_KeMuQiJianHZ (itembm, YYYYMM, debit, credit, jzdebit, jzcredit) ")
                         + periodSums(QStringLiteral("m.FLAGPOST = 1")),
                     {period});
}

// Adds (sign 1) or takes away (sign -1) the lines of the vouchers that
// `vouchers` selects to or from the period's kept movements.
static void moveInPeriodTotals(SqlConnection &conn, const QString &period, const QString &vouchers,
                               const QVariantList &values, int sign)
{
    struct Sums
    {
        // In cents, ordered debit, credit, jzdebit, jzcredit. Both queries and the written row
        // rely on this order.
        qint64 figure[4] = {};
    };
    QHash<QString, Sums> moved;
    // The period is bound first because its placeholder stands before the voucher condition in the
    // query.
    QSqlQuery q = conn.exec(periodSums(vouchers), QVariantList{period} + values);
    // Plain assignment is enough, since the grouping yields one row per account. The figures start
    // at column 2, after account and period.
    while (q.next())
        for (int i = 0; i < 4; ++i)
            moved[q.value(0).toString()].figure[i] = sign * cents(q.value(i + 2));
    if (moved.isEmpty())
        return;
    QSqlQuery kept = conn.exec(QStringLiteral("SELECT itembm, debit, credit, jzdebit, jzcredit FROM CW_KeMuQiJianHZ "
                                              "WHERE YYYYMM = ?"),
                               {period});
    QHash<QString, Sums> before;
    while (kept.next()) {
        const QString account = kept.value(0).toString();
        if (!moved.contains(account))
            continue;
        for (int i = 0; i < 4; ++i)
            before[account].figure[i] = cents(kept.value(i + 1));
    }
    // An account without a kept row starts from zero. With 100.00 kept and 30.00 taken away, 10000
    // - 3000 leaves 7000, written as 70.00.
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        const auto old = before.constFind(it.key());
        Sums after;
        for (int i = 0; i < 4; ++i)
            after.figure[i] = it->figure[i] + (old != before.cend() ? old->figure[i] : 0);
        // A period's row stands for an account with posted lines in it, as a
        // refresh makes it: one left with nothing goes once no line is left.
        if (sign < 0 && std::all_of(std::begin(after.figure), std::end(after.figure), [](qint64 f) { return f == 0; })
            && !conn.exec(QStringLiteral("SELECT 1 FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID "
                                         "WHERE d.ItemBM = ? AND m.YYYYMM = ? AND m.FLAGPOST = 1 AND NOT (%1)")
                              .arg(vouchers),
                          QVariantList{it.key(), period} + values)
                    .next()) {
            // Zero figures alone don't prove the account is idle, as lines of 50.00 and -50.00
            // also cancel out. The query leaves out the vouchers being taken away, so the answer
            // is the same whether or not they are still flagged as posted.
            conn.execCommand(QStringLiteral("DELETE FROM CW_KeMuQiJianHZ WHERE itembm = ? AND YYYYMM = ?"),
                             {it.key(), period});
            continue;
        }
        QVariantList row;
        for (int i = 0; i < 4; ++i)
            row << amount(after.figure[i]);
        // Account and period go last to suit the UPDATE's WHERE clause; the INSERT lists its
        // columns in the same order to share the row.
        row << it.key() << period;
        if (old != before.cend())
            conn.execCommand(QStringLiteral("UPDATE CW_KeMuQiJianHZ SET debit = ?, credit = ?, jzdebit = ?, jzcredit = ? "
                                            "WHERE itembm = ? AND YYYYMM = ?"),
                             row);
        else
            conn.execCommand(QStringLiteral("INSERT INTO CW_KeMuQiJianHZ (debit, credit, jzdebit, jzcredit, itembm, YYYYMM) "
                                            "VALUES (?, ?, ?, ?, ?, ?)"),
                             row);
    }
}

// The posted flag isn't checked, so `vouchers` alone decides what is counted, and a second call
// with the same vouchers adds them again.
void addToPeriodTotals(SqlConnection &conn, const QString &period, const QString &vouchers, const QVariantList &values)
{
    moveInPeriodTotals(conn, period, vouchers, values, 1);
}

// The amounts are read from the voucher lines, so call this while those lines still exist
// unchanged and their heads still carry this period.
void takeFromPeriodTotals(SqlConnection &conn, const QString &period, const QString &vouchers, const QVariantList &values)
{
    moveInPeriodTotals(conn, period, vouchers, values, -1);
}

// The number drawn is discarded. The period is part of the counter's name, so callers for the same
// period meet on one counter and other periods use their own.
void lockPeriod(const ProcedureContext &c, const QString &period)
{
    c.nextCounter(QStringLiteral("CW_PINGZHENGM.NUMBERING:") + period);
}

} // namespace FinanceBooks
