#include "FinanceBooks.h"

#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

#include <cmath>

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
    if (amount.isNull())
        return 0;
    const int type = amount.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return std::llround(amount.toDouble() * 100.0);
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
        return amount.toLongLong() * 100;
    // Decimal text: sign, whole part, fraction rounded half up to cents.
    const QString text = amount.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool negative = false;
    int at = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++at;
    }
    const int point = text.indexOf(QLatin1Char('.'), at);
    const QString whole = text.mid(at, point < 0 ? -1 : point - at);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    bool ok = true;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong(&ok) * 100;
    if (!ok)
        return std::llround(amount.toDouble() * 100.0);   // an exponent form
    for (int i = 0; i < 2; ++i)
        value += (i < fraction.size() ? fraction[i].digitValue() : 0) * (i == 0 ? 10 : 1);
    if (fraction.size() > 2 && fraction[2].digitValue() >= 5)
        ++value;
    return negative ? -value : value;
}

QVariant amount(qint64 cents)
{
    // Two decimals survive the trip through a double exactly for every
    // amount a NUMERIC(18,2) column can hold below 2^53 cents.
    return QVariant(double(cents) / 100.0);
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

void lockPeriod(const ProcedureContext &c, const QString &period)
{
    c.nextCounter(QStringLiteral("CW_PINGZHENGM.NUMBERING:") + period);
}

} // namespace FinanceBooks
