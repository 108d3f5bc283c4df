#include "CostingRun.h"

#include "Costing.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace Stock {
namespace {

constexpr double AmountTolerance = 0.00005;

// A costing key: the item, and the store when costs are kept per store.
struct Key
{
    QString goods;
    QString store;
    QString text() const { return costingKey(goods, store); }
};

// What a ledger row needs besides its movement, to write the result back.
struct RowInfo
{
    int billType = 0;
    QString itemNo;
    double amount = 0;
    qint64 batch = 0;
};


// A key valued after the stream.
struct Deferred
{
    Key key;
    QList<Costing::Movement> rows;
    QList<RowInfo> infos;
};

struct PendingRow
{
    qint64 id;
    double amount;
    double price;
    QVariant batch;
};

struct PendingLine
{
    QString table;
    QString itemNo;
    double price;
};

class CostingRun
{
public:
    CostingRun(SqlConnection &connection, const QString &period)
        : m_conn(connection), m_period(period), m_perStore(costsPerStore(connection))
    {
    }

    void run()
    {
        loadGoods();
        loadOpenings();
        loadLayers();
        valueMovements();
        // Keys with nothing on hand at the start need the last cost they had,
        // which takes a query: no query may run while the movements stream.
        for (Deferred &d : m_deferred)
            valueKey(d.key, std::move(d.rows), d.infos, false);
        for (auto it = m_openings.cbegin(); it != m_openings.cend(); ++it)
            if (!m_done.contains(it.key()))
                valueKey(m_keys.value(it.key()), {}, {}, false);
        writeLedger();
        writeBalances();
        writeLayers();
        writeGoodsPrices();
    }

private:
    // Keys over all stores are stored with the store '' (not null).
    Key keyOf(const QString &goods, const QString &store) const { return {goods, m_perStore ? store : QStringLiteral("")}; }

    void loadGoods()
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT GOODSID, INF_COSTINGTYPEID FROM GOODS"));
        while (q.next())
            m_methods.insert(text(q.value(0)), q.value(1).toInt());
    }

    void loadOpenings()
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT GOODSID, STOREID, BMQTY, BQTY, BAMOUNT FROM GOODSINIT WHERE YYYYMM = ?"),
                                  {m_period});
        while (q.next()) {
            const Key key = keyOf(text(q.value(0)), text(q.value(1)));
            Costing::Position &p = m_openings[key.text()];
            m_keys.insert(key.text(), key);
            p.mqty += number(q.value(2));
            p.qty += number(q.value(3));
            p.amount += number(q.value(4));
        }
    }

    // The layers the last period ended with; in the period the books start,
    // the opening stock rows.
    void loadLayers()
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT GOODSID, STOREID, DETAILBILLFLOWID, MQTY, QTY, AMOUNT FROM STOCKLAYER "
                                                 "WHERE YYYYMM = ? ORDER BY GOODSID, STOREID, SEQ"),
                                  {previousPeriod(m_period)});
        while (q.next())
            addLayer(text(q.value(0)), text(q.value(1)), q);
        QSqlQuery opening = m_conn.exec(QStringLiteral("SELECT GOODSID, STOREID, DETAILBILLFLOWID, MQTY, QTY, AMOUNT FROM "
                                                       "DETAILBILLFLOW WHERE YYYYMM = ? AND BILLTYPE = ? "
                                                       "ORDER BY DETAILBILLFLOWID"),
                                        {m_period, OpeningBillType});
        QSet<QString> carried;
        for (auto it = m_openings.cbegin(); it != m_openings.cend(); ++it)
            if (!it.value().layers.isEmpty())
                carried.insert(it.key());
        while (opening.next()) {
            const Key key = keyOf(text(opening.value(0)), text(opening.value(1)));
            if (!carried.contains(key.text()))
                addLayer(key.goods, key.store, opening);
        }
    }

    void addLayer(const QString &goods, const QString &store, const QSqlQuery &q)
    {
        const QString key = Key{goods, store}.text();
        if (!m_openings.contains(key))
            return;                     // layers of another costing mode
        m_openings[key].layers.append(
            {q.value(2).toLongLong(), number(q.value(3)), number(q.value(4)), number(q.value(5))});
    }

    void valueMovements()
    {
        QSqlQuery q = m_conn.prepare(
            QStringLiteral("SELECT d.DETAILBILLFLOWID, d.GOODSID, d.STOREID, d.INOUTFLAG, d.COSTFIXED, d.MQTY, d.QTY, "
                           "d.AMOUNT, d.BILLTYPE, d.ITEMNO, d.REDETAILBILLFLOWID, b.AMOUNT, b.MQTY, b.QTY "
                           "FROM DETAILBILLFLOW d LEFT JOIN DETAILBILLFLOW b ON b.DETAILBILLFLOWID = d.REDETAILBILLFLOWID "
                           "WHERE d.YYYYMM = ? AND d.BILLTYPE <> ? ORDER BY d.GOODSID, %1d.BILLDATE, d.DETAILBILLFLOWID")
                .arg(m_perStore ? QStringLiteral("d.STOREID, ") : QString()));
        q.setForwardOnly(true);
        q.bindValue(0, m_period);
        q.bindValue(1, OpeningBillType);
        m_conn.execPrepared(q);

        std::optional<Key> current;
        QList<Costing::Movement> rows;
        QList<RowInfo> infos;
        while (q.next()) {
            const Key key = keyOf(text(q.value(1)), text(q.value(2)));
            if (current && current->text() != key.text()) {
                valueKey(*current, rows, infos, true);
                rows.clear();
                infos.clear();
            }
            current = key;
            Costing::Movement m;
            m.id = q.value(0).toLongLong();
            m.in = q.value(3).toInt() > 0;
            m.fixed = q.value(4).toInt() == 1;
            m.mqty = number(q.value(5));
            m.qty = number(q.value(6));
            m.amount = number(q.value(7));
            if (!q.value(11).isNull())
                m.batchPrice = std::abs(m.qty) > Epsilon ? unitCost(number(q.value(11)), 0, number(q.value(13)))
                                                         : unitCost(number(q.value(11)), number(q.value(12)), 0);
            rows.append(m);
            infos.append({q.value(8).toInt(), text(q.value(9)), m.amount, q.value(10).toLongLong()});
        }
        if (current)
            valueKey(*current, rows, infos, true);
    }

    void valueKey(const Key &key, QList<Costing::Movement> rows, const QList<RowInfo> &infos, bool streaming)
    {
        m_done.insert(key.text());
        const Costing::Position opening = m_openings.value(key.text());
        const Costing::Method method = Costing::methodOf(m_methods.value(key.goods, 1));
        bool byWeight = std::abs(opening.qty) > Epsilon;
        for (const Costing::Movement &m : rows)
            byWeight = byWeight || std::abs(m.qty) > Epsilon;
        const double onHand = byWeight ? opening.qty : opening.mqty;
        if (onHand <= Epsilon && streaming) {
            m_deferred.append({key, std::move(rows), infos});
            return;
        }
        const double last = onHand > Epsilon ? 0 : Ledger::lastCost(m_conn, key.goods, key.store, byWeight);
        const Costing::Result result = Costing::value(method, byWeight, opening, last, rows);

        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Costing::Movement &m = rows[i];
            const RowInfo &info = infos[i];
            const qint64 batch = method == Costing::FirstInFirstOut ? m.layer : info.batch;
            if (std::abs(m.amount - info.amount) < AmountTolerance && batch == info.batch)
                continue;
            const double price = unitCost(m.amount, m.mqty, m.qty);
            m_rows.append({m.id, m.amount, price, batch ? QVariant(batch) : QVariant()});
            const QString table = lineTable(info.billType);
            if (!table.isEmpty() && !info.itemNo.isEmpty())
                m_lines.append({table, info.itemNo, price});
        }
        if (method == Costing::FirstInFirstOut)
            m_layers.insert(key.text(), result.closing.layers);
        auto &[amount, qty] = m_goodsValue[key.goods];
        amount += result.closing.amount;
        qty += byWeight ? result.closing.qty : result.closing.mqty;
        m_lastPrice.insert(key.goods, result.price);
        m_keys.insert(key.text(), key);
    }

    void writeLedger()
    {
        QList<QVariantList> rows;
        rows.reserve(m_rows.size());
        for (const PendingRow &r : std::as_const(m_rows))
            rows.append({r.id, amountToScale(r.amount), weightToScale(r.price), r.batch.isValid() ? r.batch : QVariant(QMetaType(QMetaType::LongLong))});
        updateByKey(m_conn, QStringLiteral("DETAILBILLFLOW"), QStringLiteral("DETAILBILLFLOWID"),
                    {{QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC(18,4)")},
                     {QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")},
                     {QStringLiteral("REDETAILBILLFLOWID"), QStringLiteral("INTEGER")}},
                    rows);
        QHash<QString, QList<QVariantList>> byTable;
        for (const PendingLine &l : std::as_const(m_lines))
            byTable[l.table].append({l.itemNo, weightToScale(l.price)});
        for (auto it = byTable.cbegin(); it != byTable.cend(); ++it)
            updateByKey(m_conn, it.key(), QStringLiteral("ITEMNO"), {{QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")}},
                        it.value());
    }

    void writeBalances()
    {
        const QString sum = QStringLiteral("(SELECT ROUND(COALESCE(SUM(d.AMOUNT), 0), 4) FROM DETAILBILLFLOW d "
                                           "WHERE d.YYYYMM = GOODSINIT.YYYYMM AND d.GOODSID = GOODSINIT.GOODSID "
                                           "AND d.STOREID = GOODSINIT.STOREID AND d.INOUTFLAG = %1 AND d.BILLTYPE <> %2)");
        m_conn.execCommand(QStringLiteral("UPDATE GOODSINIT SET INAMOUNT = %1, OUTAMOUNT = %2 WHERE YYYYMM = ?")
                               .arg(sum.arg(1).arg(OpeningBillType), sum.arg(-1).arg(OpeningBillType)),
                           {m_period});
        m_conn.execCommand(QStringLiteral("UPDATE GOODSINIT SET EAMOUNT = ROUND(BAMOUNT + INAMOUNT - OUTAMOUNT, 4) "
                                          "WHERE YYYYMM = ?"),
                           {m_period});
    }

    void writeLayers()
    {
        m_conn.execCommand(QStringLiteral("DELETE FROM STOCKLAYER WHERE YYYYMM = ?"), {m_period});
        QList<QVariantList> rows;
        for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it) {
            const Key key = m_keys.value(it.key());
            int seq = 0;
            for (const Costing::Layer &l : it.value())
                rows.append({m_period, key.goods, key.store, ++seq, l.source, l.mqty, l.qty, roundCents(l.amount)});
        }
        insertRows(m_conn, QStringLiteral("STOCKLAYER"),
                   {QStringLiteral("YYYYMM"), QStringLiteral("GOODSID"), QStringLiteral("STOREID"), QStringLiteral("SEQ"),
                    QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("MQTY"), QStringLiteral("QTY"), QStringLiteral("AMOUNT")},
                   rows);
    }

    void writeGoodsPrices()
    {
        QSqlQuery update = m_conn.prepare(QStringLiteral("UPDATE GOODS SET APRICE = ? WHERE GOODSID = ?"));
        for (auto it = m_goodsValue.cbegin(); it != m_goodsValue.cend(); ++it) {
            const auto &[amount, qty] = it.value();
            const double price = qty > Epsilon ? amount / qty : m_lastPrice.value(it.key());
            update.bindValue(0, price);
            update.bindValue(1, it.key());
            m_conn.execPrepared(update);
        }
    }

    SqlConnection &m_conn;
    QString m_period;
    bool m_perStore;
    QHash<QString, int> m_methods;
    QList<Deferred> m_deferred;
    QHash<QString, Key> m_keys;
    QHash<QString, Costing::Position> m_openings;
    QSet<QString> m_done;
    QList<PendingRow> m_rows;
    QList<PendingLine> m_lines;
    QHash<QString, QList<Costing::Layer>> m_layers;
    QHash<QString, std::pair<double, double>> m_goodsValue;
    QHash<QString, double> m_lastPrice;
};

// STORE_Calculate_Aprice: 2 when the period was re-costed; 0 when the
// books are not started or the caller's period is not the current one.
void calculateAprice(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString period = lockPeriod(conn, PeriodLock::Exclusive);
    const bool current = c.text(QStringLiteral("@Curr_YYYYMM")).trimmed() == period;
    if (!booksStarted(conn) || !current) {
        c.setOutput(QStringLiteral("@flagreturn"), 0);
        return;
    }
    recalculateCosts(conn, period);
    c.setOutput(QStringLiteral("@flagreturn"), 2);
}

} // namespace

void recalculateCosts(SqlConnection &connection, const QString &period)
{
    CostingRun(connection, period).run();
}

} // namespace Stock

void registerCostingProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("STORE_Calculate_Aprice"),
                  {{QStringLiteral("@Curr_YYYYMM"), ParamDirection::Input, QMetaType::QString, 20},
                   {QStringLiteral("@flagreturn"), ParamDirection::Output, QMetaType::Int, 0}},
                  true,
                  Stock::calculateAprice});
}
