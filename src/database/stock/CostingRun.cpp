#include "CostingRun.h"

#include "Costing.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QHash>

#include <optional>
#include <tuple>

namespace Stock {
namespace {

constexpr int TransferBillType = 5;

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
    Decimal amount;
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
    Decimal amount;
    Decimal price;
    QVariant batch;
};

struct PendingLine
{
    QString table;
    QString itemNo;
    Decimal price;
};

// A cost adjustment row: what covering a shortfall carried in from a
// closed period cost beyond the value its issue was charged. It belongs
// to the covering receipt's bill (REDETAILBILLFLOWID names the receipt
// row), so cancelling the receipt takes it away.
struct Adjustment
{
    qint64 id = 0;
    Decimal amount;
};

Decimal decimal(const QVariant &v)
{
    return Decimal::fromVariant(v);
}

// Cost per tonne, or per unit when the row has no weight.
Decimal costPerUnit(const Decimal &amount, const Decimal &mqty, const Decimal &qty)
{
    const Decimal &b = !qty.isZero() ? qty : mqty;
    if (b.isZero())
        return {};
    return ::Money::round(WideDecimal(amount) / WideDecimal(b), ::Money::WeightDecimals);
}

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
        loadAdjustments();
        valueMovements();
        // Keys with nothing on hand at the start need the last cost they had,
        // which takes a query: no query may run while the movements stream.
        // Keys receiving transfers wait for the stores they come from; a
        // circle of transfers keeps the values they were posted with.
        while (!m_deferred.isEmpty()) {
            qsizetype next = 0;
            while (next < m_deferred.size() && !transfersKnown(m_deferred[next].rows, m_deferred[next].infos))
                ++next;
            Deferred d = m_deferred.takeAt(next < m_deferred.size() ? next : 0);
            valueKey(d.key, std::move(d.rows), d.infos, false);
        }
        for (auto it = m_openings.cbegin(); it != m_openings.cend(); ++it)
            if (!m_done.contains(it.key()))
                valueKey(m_keys.value(it.key()), {}, {}, false);
        writeLedger();
        writeAdjustments();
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
            p.mqty += decimal(q.value(2));
            p.qty += decimal(q.value(3));
            p.amount += decimal(q.value(4));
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
            {q.value(2).toLongLong(), decimal(q.value(3)), decimal(q.value(4)), decimal(q.value(5))});
    }

    void loadAdjustments()
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT DETAILBILLFLOWID, REDETAILBILLFLOWID, AMOUNT FROM DETAILBILLFLOW "
                                                 "WHERE YYYYMM = ? AND COSTFIXED = ?"),
                                  {m_period, CostAdjustmentFlag});
        while (q.next())
            m_adjustments.insert(q.value(1).toLongLong(), {q.value(0).toLongLong(), decimal(q.value(2))});
    }

    void valueMovements()
    {
        QSqlQuery q = m_conn.prepare(
            QStringLiteral("SELECT d.DETAILBILLFLOWID, d.GOODSID, d.STOREID, d.INOUTFLAG, d.COSTFIXED, d.MQTY, d.QTY, "
                           "d.AMOUNT, d.BILLTYPE, d.ITEMNO, d.REDETAILBILLFLOWID, b.AMOUNT, b.MQTY, b.QTY "
                           "FROM DETAILBILLFLOW d LEFT JOIN DETAILBILLFLOW b ON b.DETAILBILLFLOWID = d.REDETAILBILLFLOWID "
                           "WHERE d.YYYYMM = ? AND d.BILLTYPE <> ? AND COALESCE(d.COSTFIXED, 0) <> ? "
                           "ORDER BY d.GOODSID, %1d.BILLDATE, d.DETAILBILLFLOWID")
                .arg(m_perStore ? QStringLiteral("d.STOREID, ") : QString()));
        q.setForwardOnly(true);
        q.bindValue(0, m_period);
        q.bindValue(1, OpeningBillType);
        q.bindValue(2, CostAdjustmentFlag);
        m_conn.execPrepared(q);

        std::optional<Key> current;
        QList<Costing::Movement> rows;
        QList<RowInfo> infos;
        while (q.next()) {
            const QString goods = text(q.value(1));
            const QString store = m_perStore ? text(q.value(2)) : QStringLiteral("");
            if (!current || current->goods != goods || current->store != store) {
                if (current) {
                    valueKey(*current, rows, infos, true);
                    rows.clear();
                    infos.clear();
                }
                current = Key{goods, store};
            }
            Costing::Movement m;
            m.id = q.value(0).toLongLong();
            m.in = q.value(3).toInt() > 0;
            m.fixed = q.value(4).toInt() == 1;
            m.mqty = decimal(q.value(5));
            m.qty = decimal(q.value(6));
            m.amount = decimal(q.value(7));
            if (!q.value(11).isNull()) {
                const Decimal batchAmount = decimal(q.value(11));
                const Decimal batchBasis = !m.qty.isZero() ? decimal(q.value(13)) : decimal(q.value(12));
                if (!batchBasis.isZero())
                    m.batchPrice = WideDecimal(batchAmount) / WideDecimal(batchBasis);
            }
            rows.append(m);
            infos.append({q.value(8).toInt(), text(q.value(9)), m.amount, q.value(10).toLongLong()});
        }
        if (current)
            valueKey(*current, rows, infos, true);
    }

    // The cost while nothing is on hand: the latest receipt's, else the
    // item's cost price.
    WideDecimal lastCost(const Key &key, bool byWeight)
    {
        QString sql = QStringLiteral("SELECT AMOUNT, %1 FROM DETAILBILLFLOW WHERE GOODSID = ? AND INOUTFLAG = 1 AND %1 > 0")
                          .arg(byWeight ? QStringLiteral("QTY") : QStringLiteral("MQTY"));
        QVariantList values{key.goods};
        if (!key.store.isEmpty()) {
            sql += QStringLiteral(" AND STOREID = ?");
            values << key.store;
        }
        sql += QStringLiteral(" ORDER BY DETAILBILLFLOWID DESC LIMIT 1");
        QSqlQuery &q = m_conn.execCached(sql, values);
        if (q.next())
            return WideDecimal(decimal(q.value(0))) / WideDecimal(decimal(q.value(1)));
        return decimal(m_conn.scalar(QStringLiteral("SELECT APRICE FROM GOODS WHERE GOODSID = ?"), {key.goods}));
    }

    static bool isTransferIn(const Costing::Movement &m, const RowInfo &info)
    {
        return m.in && info.billType == TransferBillType && info.batch != 0;
    }

    bool transfersKnown(const QList<Costing::Movement> &rows, const QList<RowInfo> &infos) const
    {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (isTransferIn(rows[i], infos[i]) && !m_transferOut.contains(infos[i].batch))
                return false;
        return true;
    }

    void valueKey(const Key &key, QList<Costing::Movement> rows, const QList<RowInfo> &infos, bool streaming)
    {
        // A transfer-in takes the value its issue from the other store got.
        if (streaming && !transfersKnown(rows, infos)) {
            m_deferred.append({key, std::move(rows), infos});
            return;
        }
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (isTransferIn(rows[i], infos[i]) && m_transferOut.contains(infos[i].batch)) {
                rows[i].amount = m_transferOut.value(infos[i].batch);
                rows[i].fixed = true;
            }
        const QString keyText = key.text();
        m_done.insert(keyText);
        const Costing::Position opening = m_openings.value(keyText);
        const Costing::Method method = Costing::methodOf(m_methods.value(key.goods, 1));
        bool byWeight = !opening.qty.isZero();
        for (const Costing::Movement &m : rows)
            byWeight = byWeight || !m.qty.isZero();
        const Decimal onHand = byWeight ? opening.qty : opening.mqty;
        if (onHand <= Decimal() && streaming) {
            m_deferred.append({key, std::move(rows), infos});
            return;
        }
        const WideDecimal last = onHand > Decimal() ? WideDecimal() : lastCost(key, byWeight);
        const Costing::Result result = Costing::value(method, byWeight, opening, last, rows);

        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Costing::Movement &m = rows[i];
            const RowInfo &info = infos[i];
            if (!m.in && info.billType == TransferBillType)
                m_transferOut.insert(m.id, m.amount);
            if (m.in) {
                const Adjustment known = m_adjustments.take(m.id);
                if (known.amount != m.adjustment || (known.id == 0) != m.adjustment.isZero())
                    m_adjusted.append({m.id, known.id, m.adjustment});
            }
            const qint64 batch = method == Costing::FirstInFirstOut ? m.layer : info.batch;
            if (m.amount == info.amount && batch == info.batch)
                continue;
            const Decimal price = costPerUnit(m.amount, m.mqty, m.qty);
            m_rows.append({m.id, m.amount, price, batch ? QVariant(batch) : QVariant()});
            const QString table = lineTable(info.billType);
            if (!table.isEmpty() && !info.itemNo.isEmpty())
                m_lines.append({table, info.itemNo, price});
        }
        if (method == Costing::FirstInFirstOut)
            m_layers.insert(keyText, result.closing.layers);
        auto &[amount, qty] = m_goodsValue[key.goods];
        amount += result.closing.amount;
        qty += byWeight ? result.closing.qty : result.closing.mqty;
        m_lastPrice.insert(key.goods, result.price);
        m_keys.insert(keyText, key);
    }

    void writeLedger()
    {
        QList<QVariantList> rows;
        rows.reserve(m_rows.size());
        for (const PendingRow &r : std::as_const(m_rows))
            rows.append({r.id, r.amount.toVariant(), r.price.toVariant(),
                         r.batch.isValid() ? r.batch : QVariant(QMetaType(QMetaType::LongLong))});
        updateByKey(m_conn, QStringLiteral("DETAILBILLFLOW"), QStringLiteral("DETAILBILLFLOWID"),
                    {{QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC(18,4)")},
                     {QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")},
                     {QStringLiteral("REDETAILBILLFLOWID"), QStringLiteral("INTEGER")}},
                    rows);
        QHash<QString, QList<QVariantList>> byTable;
        for (const PendingLine &l : std::as_const(m_lines))
            byTable[l.table].append({l.itemNo, l.price.toVariant()});
        for (auto it = byTable.cbegin(); it != byTable.cend(); ++it)
            updateByKey(m_conn, it.key(), QStringLiteral("ITEMNO"), {{QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")}},
                        it.value());
    }

    // Adjustment rows follow the run: changed, made for receipts that now
    // cover a carried shortfall, removed where none is covered any more.
    void writeAdjustments()
    {
        for (auto it = m_adjustments.cbegin(); it != m_adjustments.cend(); ++it)
            m_adjusted.append({it.key(), it.value().id, Decimal()});
        QList<QVariantList> changed;
        for (const auto &[receipt, id, amount] : std::as_const(m_adjusted)) {
            if (id != 0 && amount.isZero()) {
                m_conn.execCommand(QStringLiteral("DELETE FROM DETAILBILLFLOW WHERE DETAILBILLFLOWID = ?"), {id});
            } else if (id != 0) {
                changed.append({id, amount.toVariant()});
            } else if (!amount.isZero()) {
                const qint64 row = reserveNumbers(m_conn, QStringLiteral("DETAILBILLFLOW"), 1);
                m_conn.execCommand(
                    QStringLiteral("INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, "
                                   "GOODSID, STOREID, PARTNERID, INOUTFLAG, MQTY, QTY, PRICETYPE, PRICE, SALEAMT, TAXAMT, "
                                   "AMOUNT, APRICE, COSTFIXED, REDETAILBILLFLOWID) "
                                   "SELECT ?, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, GOODSID, STOREID, PARTNERID, -1, "
                                   "0, 0, PRICETYPE, 0, 0, 0, ?, 0, ?, DETAILBILLFLOWID FROM DETAILBILLFLOW "
                                   "WHERE DETAILBILLFLOWID = ?"),
                    {row, amount.toVariant(), CostAdjustmentFlag, receipt});
            }
        }
        updateByKey(m_conn, QStringLiteral("DETAILBILLFLOW"), QStringLiteral("DETAILBILLFLOWID"),
                    {{QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC(18,4)")}}, changed);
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
                rows.append({m_period, key.goods, key.store, ++seq, l.source, l.mqty.toVariant(), l.qty.toVariant(),
                             l.amount.toVariant()});
        }
        insertRows(m_conn, QStringLiteral("STOCKLAYER"),
                   {QStringLiteral("YYYYMM"), QStringLiteral("GOODSID"), QStringLiteral("STOREID"), QStringLiteral("SEQ"),
                    QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("MQTY"), QStringLiteral("QTY"), QStringLiteral("AMOUNT")},
                   rows);
    }

    void writeGoodsPrices()
    {
        QList<QVariantList> rows;
        for (auto it = m_goodsValue.cbegin(); it != m_goodsValue.cend(); ++it) {
            const auto &[amount, qty] = it.value();
            const WideDecimal price = qty > Decimal() ? WideDecimal(amount) / WideDecimal(qty) : m_lastPrice.value(it.key());
            rows.append({it.key(), ::Money::round(price, ::Money::WeightDecimals).toVariant()});
        }
        updateByKey(m_conn, QStringLiteral("GOODS"), QStringLiteral("GOODSID"),
                    {{QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")}}, rows);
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
    QHash<qint64, Adjustment> m_adjustments;                    // by receipt row
    QList<std::tuple<qint64, qint64, Decimal>> m_adjusted;      // receipt row, adjustment row, amount
    QHash<QString, QList<Costing::Layer>> m_layers;
    QHash<QString, std::pair<Decimal, Decimal>> m_goodsValue;
    QHash<QString, WideDecimal> m_lastPrice;
    QHash<qint64, Decimal> m_transferOut;       // transfer issues valued: row -> amount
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
