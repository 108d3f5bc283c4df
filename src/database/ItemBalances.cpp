#include "ItemBalances.h"

#include "platform/Money.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

namespace {

// A figure as read; text that is no number reads as 0, as it did through
// the driver.
Decimal numberAt(const SqlBulk::RowStream &rows, int column)
{
    try {
        return rows.decimal(column);
    } catch (const std::exception &) {
        return {};
    }
}

// The innermost ReadOnce of this thread.
thread_local ItemBalances::ReadOnce *t_readOnce = nullptr;

} // namespace

ItemBalances::ReadOnce::ReadOnce(SqlConnection &conn) : m_conn(&conn), m_outer(t_readOnce)
{
    t_readOnce = this;
}

ItemBalances::ReadOnce::~ReadOnce()
{
    // Out of the chain wherever it stands in it.
    ReadOnce **link = &t_readOnce;
    while (*link && *link != this)
        link = &(*link)->m_outer;
    if (*link)
        *link = m_outer;
}

ItemBalances::Shared ItemBalances::readShared(SqlConnection &conn, const QString &period, const QString &storeCondition,
                                              const QVariantList &values, Opening opening)
{
    ReadOnce *scope = t_readOnce;
    while (scope && scope->m_conn != &conn)
        scope = scope->m_outer;
    if (!scope)
        return std::make_shared<const ItemBalances>(read(conn, period, storeCondition, values, opening));
    // What was asked names the read: the period, the stores' condition
    // with its values, and whether the opening came with it.
    QString key = period + QChar(0) + storeCondition + QChar(0) + QString::number(int(opening));
    for (const QVariant &v : values)
        key += QChar(0) + v.toString();
    Shared &held = scope->m_read[key];
    if (!held)
        held = std::make_shared<const ItemBalances>(read(conn, period, storeCondition, values, opening));
    return held;
}

ItemBalances ItemBalances::read(SqlConnection &conn, const QString &period, const QString &storeCondition,
                                const QVariantList &values, Opening opening)
{
    const bool withOpening = opening == Opening::Read;
    QString sql = QStringLiteral("SELECT GOODSID, EMQTY, EQTY, EAMOUNT");
    if (withOpening)
        sql += QStringLiteral(", BMQTY, BQTY, BAMOUNT, RCVQTY, RCVQTYAMOUNT, RCVMQTY, RCVMQTYAMOUNT");
    sql += QStringLiteral(" FROM GOODSINIT WHERE YYYYMM = ?") + storeCondition;
    SqlBulk::RowStream q(conn, sql, QVariantList{period} + values, SqlBulk::RowStream::Plan::AllRows);
    ItemBalances result;
    // Room for every item at once: growing the keys' table item by item
    // costs as much as reading the rows.
    const qsizetype goods = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toLongLong();
    result.items = ItemKeys(goods);
    result.of.reserve(std::size_t(goods));
    const auto add = [&q](Figures &to, int from) {
        to.mqty += numberAt(q, from);
        to.qty += numberAt(q, from + 1);
        to.amount += numberAt(q, from + 2);
    };
    while (q.next()) {
        const std::size_t at = std::size_t(result.items.add(q.bytes(0).trimmed()));
        if (at >= result.of.size())
            result.of.resize(at + 1);
        Item &item = result.of[at];
        add(item.closing, 1);
        if (withOpening) {
            add(item.opening, 4);
            Received &r = item.received;
            r.qty += numberAt(q, 7);
            r.qtyAmount += numberAt(q, 8);
            r.mqty += numberAt(q, 9);
            r.mqtyAmount += numberAt(q, 10);
        }
    }
    // Each row keeps four decimals of value; a SQLite REAL is read back to them.
    for (Item &item : result.of) {
        item.closing.amount = Money::roundLedger(item.closing.amount);
        if (!withOpening)
            continue;
        item.opening.amount = Money::roundLedger(item.opening.amount);
        item.received.qtyAmount = Money::roundLedger(item.received.qtyAmount);
        item.received.mqtyAmount = Money::roundLedger(item.received.mqtyAmount);
    }
    return result;
}

void ItemBalances::rebuildReceipts(SqlConnection &conn)
{
    conn.execCommand(QStringLiteral("UPDATE GOODSINIT SET RCVQTY = 0, RCVQTYAMOUNT = 0, RCVMQTY = 0, RCVMQTYAMOUNT = 0"));
    conn.execCommand(QStringLiteral(
        "UPDATE GOODSINIT SET RCVQTY = r.RCVQTY, RCVQTYAMOUNT = r.RCVQTYAMOUNT, RCVMQTY = r.RCVMQTY, "
        "RCVMQTYAMOUNT = r.RCVMQTYAMOUNT "
        "FROM (SELECT YYYYMM, GOODSID, STOREID, ROUND(SUM(CASE WHEN QTY > 0 THEN QTY ELSE 0 END), 6) AS RCVQTY, "
        "ROUND(SUM(CASE WHEN QTY > 0 THEN AMOUNT ELSE 0 END), 4) AS RCVQTYAMOUNT, "
        "ROUND(SUM(CASE WHEN MQTY > 0 THEN MQTY ELSE 0 END), 6) AS RCVMQTY, "
        "ROUND(SUM(CASE WHEN MQTY > 0 THEN AMOUNT ELSE 0 END), 4) AS RCVMQTYAMOUNT "
        "FROM DETAILBILLFLOW WHERE INOUTFLAG = 1 GROUP BY YYYYMM, GOODSID, STOREID) r "
        "WHERE r.YYYYMM = GOODSINIT.YYYYMM AND r.GOODSID = GOODSINIT.GOODSID AND r.STOREID = GOODSINIT.STOREID"));
}
