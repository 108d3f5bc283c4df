#include "StockCalls.h"
#include "CostingRun.h"

#include "Costing.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/DayTotals.h"
#include "database/ProcedureRegistry.h"
#include "platform/JobProgress.h"
#include "platform/Money.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

#include <optional>
#include <tuple>

namespace Stock {
namespace {

const int TransferBillType = BillKinds::onlyOf(BillKind::Posting::Transfer).code;

// The kinds whose stock rows their bill values (the cutting bills), as an
// SQL list.
const QString &fixedCostTypes()
{
    static const QString codes = BillKinds::codeList([](const BillKind &k) { return k.fixedCost; });
    return codes;
}

bool isFixedCost(int billType)
{
    static const QSet<int> codes = [] {
        QSet<int> fixed;
        for (const BillKind &k : BillKinds::all())
            if (k.fixedCost)
                fixed.insert(k.code);
        return fixed;
    }();
    return codes.contains(billType);
}

// A cutting bill of the period: its pieces take what the run gives the
// materials they were cut from, plus what the bill added to them (the
// type-A fee), shared by weight as at posting.
struct Cut
{
    QList<qint64> materials;            // issue rows
    QList<qint64> pieces;               // receipt rows, in posting order
    QList<Decimal> shares;              // the pieces' weights (quantities when none weighs)
    Decimal added;                      // posted pieces less posted materials
};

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
    QString store;                      // of the balance row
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

// One balance row's values: its opening and what the run valued.
struct Balance
{
    Decimal opening;
    Decimal in;
    Decimal out;
};

// A ledger row of a cutting bill, as read.
struct CutRow
{
    qint64 id;
    QString cut;
    bool in;
    Decimal mqty;
    Decimal qty;
    Decimal amount;
};

struct PendingRow
{
    qint64 id;
    Decimal amount;
    Decimal price;
    qint64 batch;
    bool batchChanged;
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

// Maps keyed by the bytes a row carries, looked up without a copy.
struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template<typename T>
using BytesMap = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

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
        constexpr int Steps = 5;
        JobProgress::report(QStringLiteral("读取期初结存"), 1, Steps);
        loadGoods();
        loadOpenings();
        loadLayers();
        JobProgress::report(QStringLiteral("计算出入库成本"), 2, Steps);
        valueMovements();
        finishCuts();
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
        JobProgress::report(QStringLiteral("回填单据成本价"), 3, Steps);
        writeLedger();
        writeAdjustments();
        JobProgress::report(QStringLiteral("写入期末结存"), 4, Steps);
        writeBalances();
        writeLayers();
        JobProgress::report(QStringLiteral("更新货品成本价"), 5, Steps);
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
            m_balances[{text(q.value(0)), text(q.value(1))}].opening = decimal(q.value(4));
            const Key key = keyOf(text(q.value(0)), text(q.value(1)));
            Costing::Position &p = m_openings[key.text()];
            m_keys.insert(key.text(), key);
            p.mqty += decimal(q.value(2));
            p.qty += decimal(q.value(3));
            p.amount += decimal(q.value(4));
        }
    }

    // The layers the last period ended with; in the period the books start,
    // the opening stock rows (read with the movements).
    void loadLayers()
    {
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT GOODSID, STOREID, DETAILBILLFLOWID, MQTY, QTY, AMOUNT FROM STOCKLAYER "
                                                 "WHERE YYYYMM = ? ORDER BY GOODSID, STOREID, SEQ"),
                                  {previousPeriod(m_period)});
        while (q.next())
            addLayer(text(q.value(0)), text(q.value(1)),
                     {q.value(2).toLongLong(), decimal(q.value(3)), decimal(q.value(4)), decimal(q.value(5))});
        for (auto it = m_openings.cbegin(); it != m_openings.cend(); ++it)
            if (!it.value().layers.isEmpty())
                m_carried.insert(it.key());
    }

    // A layer from a row of STOCKLAYER, or from an opening row of the stream.
    void addLayer(const QString &goods, const QString &store, const Costing::Layer &layer)
    {
        const QString key = Key{goods, store}.text();
        if (!m_openings.contains(key))
            return;                     // layers of another costing mode
        m_openings[key].layers.append(layer);
    }

    // A row of a cutting bill, met in the stream: its material rows are
    // known as soon as they are read, its pieces' keys wait for the end.
    void addCutRow(qint64 id, const QString &cut, bool in, const Decimal &mqty, const Decimal &qty, const Decimal &amount)
    {
        m_cutOf.insert(id, cut);
        m_cutRows.append({id, cut, in, mqty, qty, amount});
    }

    // The cuts in posting order: the pieces share by weight as at posting.
    void finishCuts()
    {
        std::sort(m_cutRows.begin(), m_cutRows.end(),
                  [](const CutRow &a, const CutRow &b) { return a.id < b.id; });
        QHash<QString, std::pair<QList<Decimal>, QList<Decimal>>> basis;    // weights, quantities
        for (const CutRow &r : std::as_const(m_cutRows)) {
            Cut &c = m_cuts[r.cut];
            if (r.in) {
                c.pieces.append(r.id);
                c.added += r.amount;
                basis[r.cut].first.append(r.qty);
                basis[r.cut].second.append(r.mqty);
            } else {
                c.materials.append(r.id);
                c.added -= r.amount;
            }
        }
        m_cutRows.clear();
        for (auto it = m_cuts.begin(); it != m_cuts.end(); ++it) {
            const auto &[weights, quantities] = basis.value(it.key());
            bool weighed = false;
            for (const Decimal &w : weights)
                weighed = weighed || w > Decimal();
            it->shares = weighed ? weights : quantities;
        }
    }

    bool isPiece(const Costing::Movement &m) const { return m.in && m_cutOf.contains(m.id); }

    // While the stream runs a cut may still miss rows.
    bool hasPieces(const QList<Costing::Movement> &rows) const
    {
        if (m_cutOf.isEmpty())
            return false;
        return std::any_of(rows.cbegin(), rows.cend(), [this](const Costing::Movement &m) { return isPiece(m); });
    }

    bool cutKnown(qint64 piece) const
    {
        for (qint64 material : m_cuts.value(m_cutOf.value(piece)).materials)
            if (!m_cutIssued.contains(material))
                return false;
        return true;
    }

    // The piece's share of its materials' value as the run gave it, to the
    // cent; the last piece takes what rounding leaves.
    Decimal pieceValue(qint64 piece) const
    {
        const Cut c = m_cuts.value(m_cutOf.value(piece));
        Decimal total = c.added;
        for (qint64 material : c.materials)
            total += m_cutIssued.value(material);
        Decimal basis;
        qsizetype last = -1;
        for (qsizetype i = 0; i < c.shares.size(); ++i) {
            basis += c.shares[i];
            if (!c.shares[i].isZero())
                last = i;
        }
        Decimal given;
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            Decimal value;
            if (i == last)
                value = total - given;
            else if (!c.shares[i].isZero() && !basis.isZero())
                value = ::Money::roundCents(WideDecimal(total) * WideDecimal(c.shares[i]) / WideDecimal(basis));
            if (c.pieces[i] == piece)
                return value;
            given += value;
        }
        return {};
    }

    // A row of the stream, kept until its key is complete; small, for a
    // period of a million rows is held whole.
    struct StreamRow
    {
        qint64 id = 0;
        qint64 batch = 0;               // the row it names
        Decimal mqty;
        Decimal qty;
        Decimal amount;
        qint32 batchPrice = -1;         // in m_batchPrices, -1 none
        qint32 billType = 0;
        qint32 store = 0;               // in m_storeNames
        qint32 day = -1;                // the stored date's number, -1 none
        qint32 costFixed = 0;
        bool in = true;
    };

    // The rows of one key in date and posting order, as the ledger's index
    // keeps them; nulls sort as the engine sorts them.
    QList<qsizetype> orderByDate(const QList<StreamRow> &rows) const
    {
        const int none = m_conn.isSQLite() ? -1 : std::numeric_limits<int>::max();
        const auto place = [&](const StreamRow &r) { return std::pair(r.day < 0 ? none : m_dayPlace[r.day], r.id); };
        QList<qsizetype> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return place(rows[a]) < place(rows[b]); });
        return order;
    }

    void valueStreamed(const Key &key, QList<StreamRow> &group)
    {
        QList<Costing::Movement> rows;
        QList<RowInfo> infos;
        rows.reserve(group.size());
        infos.reserve(group.size());
        const bool carried = m_carried.contains(key.text());
        for (qsizetype at : orderByDate(group)) {
            const StreamRow &r = group[at];
            if (r.billType == OpeningBillType) {
                // The opening: layers of the start period, not a movement.
                if (!carried)
                    addLayer(key.goods, key.store, {r.id, r.mqty, r.qty, r.amount});
                continue;
            }
            if (r.costFixed == CostAdjustmentFlag) {
                // Made again from the receipts when their key is valued.
                m_adjustments.insert(r.batch, {r.id, r.amount});
                continue;
            }
            Costing::Movement &m = rows.emplace_back();
            m.id = r.id;
            m.in = r.in;
            m.fixed = r.costFixed == 1;
            m.mqty = r.mqty;
            m.qty = r.qty;
            m.amount = r.amount;
            if (r.batchPrice >= 0)
                m.batchPrice = m_batchPrices[r.batchPrice];
            infos.append({r.billType, m_storeNames[r.store], r.amount, r.batch});
        }
        group = QList<StreamRow>();
        valueKey(key, std::move(rows), infos, true);
    }

    // A key's rows as read, and where the key stands in the ledger index's
    // order (goods, then store, as stored).
    struct Group
    {
        Key key;
        QByteArray goods;
        QByteArray store;
        QList<StreamRow> rows;
        bool specific = false;          // costed by specific identification
    };

    // What a row stores, as a batch an issue names.
    struct Stored
    {
        Decimal amount;
        Decimal mqty;
        Decimal qty;
        bool priced = true;             // a null amount prices nothing
    };

    // An issue costed by specific identification that names a batch, by
    // where it waits in its group.
    struct Named
    {
        qsizetype group;
        qsizetype row;
    };

    // The prices of the batches the issues of specific identification name:
    // those of the period from the stream, the few of earlier periods read
    // by their numbers. The ledger is not joined to itself, which would
    // read every period the books hold.
    void priceBatches(QList<Group> &groups, const QList<Named> &named, QHash<qint64, Stored> &stored)
    {
        QList<qint64> missing;
        for (const Named &n : named) {
            const qint64 batch = groups[n.group].rows[n.row].batch;
            if (!stored.contains(batch)) {
                stored.insert(batch, {{}, {}, {}, false});  // until read: a batch that is no row prices nothing
                missing.append(batch);
            }
        }
        std::sort(missing.begin(), missing.end());
        constexpr qsizetype Chunk = 200;
        for (qsizetype from = 0; from < missing.size(); from += Chunk) {
            const qsizetype count = std::min(Chunk, missing.size() - from);
            QVariantList values;
            for (qsizetype i = from; i < from + count; ++i)
                values << missing[i];
            SqlBulk::RowStream q(m_conn,
                                 QStringLiteral("SELECT DETAILBILLFLOWID, AMOUNT, MQTY, QTY FROM DETAILBILLFLOW "
                                                "WHERE DETAILBILLFLOWID IN (%1)")
                                     .arg(QStringList(count, QStringLiteral("?")).join(QLatin1Char(','))),
                                 values);
            while (q.next())
                stored[q.integer(0)] = {q.decimal(1), q.decimal(2), q.decimal(3), !q.isNull(1)};
        }
        for (const Named &n : named) {
            StreamRow &r = groups[n.group].rows[n.row];
            const auto it = stored.constFind(r.batch);
            if (!it->priced)
                continue;
            const Decimal &basis = !r.qty.isZero() ? it->qty : it->mqty;
            if (!basis.isZero()) {
                r.batchPrice = qint32(m_batchPrices.size());
                m_batchPrices.append(WideDecimal(it->amount) / WideDecimal(basis));
            }
        }
    }

    // The period is read in the table's order and its rows gathered by key
    // here: a read in the keys' order would fetch each row through the
    // index, visiting every page again for every key, which a large period
    // does not keep in memory. Each key's rows are then put in date and
    // posting order and the keys valued in the index's order, as they were
    // read before.
    void valueMovements()
    {
        // PostgreSQL sends the date as its day number and the bill's number
        // only for cutting bills, the only ones that need it: formatting a
        // million dates and numbers as text costs the server more than the
        // rest of the row. SQLite hands over what is stored as it is.
        const bool dayNumbers = !m_conn.isSQLite();
        const QString columns = QStringLiteral(
            "SELECT d.DETAILBILLFLOWID, d.GOODSID, d.STOREID, d.INOUTFLAG, d.COSTFIXED, d.MQTY, d.QTY, "
            "d.AMOUNT, d.BILLTYPE, d.REDETAILBILLFLOWID, %1 FROM DETAILBILLFLOW d ")
            .arg(dayNumbers ? QStringLiteral("CASE WHEN d.BILLTYPE IN (%1) THEN d.BILLID END, d.BILLDATE - DATE '2000-01-01'")
                                .arg(fixedCostTypes())
                            : QStringLiteral("d.BILLID, d.BILLDATE"));
        // SQLite would take the period's rows through the index: its rows
        // are scanned from the period's first one instead (numbers grow
        // with posting, so the period's rows lie together), its own filter
        // kept off the index.
        SqlBulk::RowStream q(
            m_conn,
            m_conn.isSQLite()
                ? columns + QStringLiteral("WHERE d.DETAILBILLFLOWID >= (SELECT MIN(DETAILBILLFLOWID) FROM DETAILBILLFLOW "
                                           "WHERE YYYYMM = ?) AND +d.YYYYMM = ? ORDER BY d.DETAILBILLFLOWID")
                : columns + QStringLiteral("WHERE d.YYYYMM = ?"),
            m_conn.isSQLite() ? QVariantList{m_period, m_period} : QVariantList{m_period}, SqlBulk::RowStream::Plan::AllRows);

        QList<Group> groups;
        BytesMap<qsizetype> groupOf;        // goods, store as stored -> group
        QHash<QString, qsizetype> groupOfKey;
        BytesMap<qint32> stores;            // as stored -> in m_storeNames
        BytesMap<int> days;                 // stored date -> its number
        QList<QByteArray> dayTexts;
        QHash<qint64, Stored> stored;       // rows of items of specific identification
        QList<Named> named;
        std::string probe;
        while (q.next()) {
            const QByteArrayView goodsBytes = q.bytes(1);
            const QByteArrayView storeBytes = q.bytes(2);
            probe.assign(goodsBytes.data(), size_t(goodsBytes.size()));
            probe.push_back('\0');
            probe.append(storeBytes.data(), size_t(storeBytes.size()));
            auto at = groupOf.find(std::string_view(probe));
            if (at == groupOf.end()) {
                const Key key = keyOf(q.text(1), q.text(2));
                const QByteArray goods = goodsBytes.toByteArray();
                const QByteArray store = m_perStore ? storeBytes.toByteArray() : QByteArray();
                qsizetype g = groupOfKey.value(key.text(), -1);
                if (g < 0) {
                    g = groups.size();
                    groupOfKey.insert(key.text(), g);
                    const bool specific = Costing::methodOf(m_methods.value(key.goods, 1)) == Costing::SpecificIdentification;
                    groups.append({key, goods, store, {}, specific});
                } else if (std::tie(goods, store) < std::tie(groups[g].goods, groups[g].store)) {
                    groups[g].goods = goods;
                    groups[g].store = store;
                }
                at = groupOf.emplace(probe, g).first;
            }
            auto store = stores.find(std::string_view(storeBytes.data(), size_t(storeBytes.size())));
            if (store == stores.end()) {
                store = stores.emplace(std::string(storeBytes.data(), size_t(storeBytes.size())), qint32(m_storeNames.size())).first;
                m_storeNames.append(q.text(2));
            }

            StreamRow r;
            r.billType = int(q.integer(8));
            r.costFixed = int(q.integer(4));
            r.store = store->second;
            if (!q.isNull(11)) {
                const QByteArrayView date = q.bytes(11);
                auto day = days.find(std::string_view(date.data(), size_t(date.size())));
                if (day == days.end()) {
                    day = days.emplace(std::string(date.data(), size_t(date.size())), int(dayTexts.size())).first;
                    dayTexts.append(date.toByteArray());
                }
                r.day = day->second;
            }
            r.id = q.integer(0);
            r.in = q.integer(3) > 0;
            r.mqty = q.decimal(5);
            r.qty = q.decimal(6);
            r.amount = q.decimal(7);
            r.batch = q.integer(9);
            if (groups[at->second].specific) {
                // Any row of such an item may be the batch another names.
                stored.insert(r.id, {r.amount, r.mqty, r.qty, !q.isNull(7)});
                if (r.billType != OpeningBillType && r.costFixed != CostAdjustmentFlag && !q.isNull(9))
                    named.append({at->second, groups[at->second].rows.size()});
            }
            if (isFixedCost(r.billType) && r.costFixed != CostAdjustmentFlag)
                addCutRow(r.id, q.text(10) + QLatin1Char('/') + QString::number(r.billType), r.in, r.mqty, r.qty, r.amount);
            groups[at->second].rows.append(std::move(r));
        }
        priceBatches(groups, named, stored);
        stored.clear();
        // ISO dates as stored sort as the dates; day numbers by their value.
        QList<int> byText(dayTexts.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(), [&dayTexts, dayNumbers](int a, int b) {
            return dayNumbers ? dayTexts[a].toLongLong() < dayTexts[b].toLongLong() : dayTexts[a] < dayTexts[b];
        });
        m_dayPlace.resize(dayTexts.size());
        for (int place = 0; place < byText.size(); ++place)
            m_dayPlace[byText[place]] = place;
        QList<qsizetype> order(groups.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&groups](qsizetype a, qsizetype b) {
            return std::tie(groups[a].goods, groups[a].store) < std::tie(groups[b].goods, groups[b].store);
        });
        for (qsizetype g : std::as_const(order))
            valueStreamed(groups[g].key, groups[g].rows);
        m_batchPrices = QList<WideDecimal>();
    }

    // The cost while nothing is on hand: the latest receipt's of the key,
    // else of the item in any store, else the item's cost price. Only
    // receipts whose value the run does not set count (those of earlier
    // periods, and purchases and the like of this one), and the cost price
    // only for an item that has none: the run writes both, and a second
    // run must not start from what the first wrote.
    WideDecimal lastCost(const Key &key, bool byWeight)
    {
        const QString sql = QStringLiteral(
            "SELECT AMOUNT, %1 FROM DETAILBILLFLOW WHERE GOODSID = ? AND INOUTFLAG = 1 AND %1 > 0%2 "
            "AND (YYYYMM < ? OR COSTFIXED = 1 AND REDETAILBILLFLOWID IS NULL AND BILLTYPE NOT IN (%3)) "
            "ORDER BY DETAILBILLFLOWID DESC LIMIT 1")
            .arg(byWeight ? QStringLiteral("QTY") : QStringLiteral("MQTY"), QStringLiteral("%2"), fixedCostTypes());
        const auto latest = [&](const QString &query, const QVariantList &values) -> std::optional<WideDecimal> {
            QSqlQuery &q = m_conn.execCached(query, values);
            std::optional<WideDecimal> cost;
            if (q.next())
                cost = WideDecimal(decimal(q.value(0))) / WideDecimal(decimal(q.value(1)));
            SqlConnection::release(q);
            return cost;
        };
        if (!key.store.isEmpty())
            if (const auto cost = latest(sql.arg(QStringLiteral(" AND STOREID = ?")), {key.goods, key.store, m_period}))
                return *cost;
        if (const auto cost = latest(sql.arg(QString()), {key.goods, m_period}))
            return *cost;
        return decimal(m_conn.scalar(QStringLiteral("SELECT APRICE FROM GOODS WHERE GOODSID = ?"), {key.goods}));
    }

    static bool isTransferIn(const Costing::Movement &m, const RowInfo &info)
    {
        return m.in && info.billType == TransferBillType && info.batch != 0;
    }

    // Whether every transfer-in of the key can learn its issue's value: valued
    // already, or an issue of the key itself.
    bool transfersKnown(const QList<Costing::Movement> &rows, const QList<RowInfo> &infos) const
    {
        QSet<qint64> issues;
        for (const Costing::Movement &m : rows)
            if (!m.in)
                issues.insert(m.id);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (isTransferIn(rows[i], infos[i]) && !m_transferOut.contains(infos[i].batch)
                && !issues.contains(infos[i].batch))
                return false;
            if (isPiece(rows[i]) && !cutKnown(rows[i].id))
                return false;
        }
        return true;
    }

    // Transfers between stores of one key (costs over all stores) move
    // goods inside it: each receipt is paired with its issue before it.
    static void pairTransfers(QList<Costing::Movement> &rows, const QList<RowInfo> &infos)
    {
        QHash<qint64, qsizetype> issues;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (infos[i].billType != TransferBillType)
                continue;
            if (!rows[i].in) {
                issues.insert(rows[i].id, i);
            } else if (isTransferIn(rows[i], infos[i])) {
                const qsizetype issue = issues.value(infos[i].batch, -1);
                if (issue >= 0) {
                    rows[i].transfer = issue;
                    rows[issue].transfer = i;
                }
            }
        }
    }

    void valueKey(const Key &key, QList<Costing::Movement> rows, const QList<RowInfo> &infos, bool streaming)
    {
        // A transfer-in takes the value its issue from the other store got.
        if (streaming && (hasPieces(rows) || !transfersKnown(rows, infos))) {
            m_deferred.append({key, std::move(rows), infos});
            return;
        }
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (isTransferIn(rows[i], infos[i]) && m_transferOut.contains(infos[i].batch)) {
                rows[i].amount = m_transferOut.value(infos[i].batch);
                rows[i].fixed = true;
            } else if (isPiece(rows[i]) && cutKnown(rows[i].id)) {
                rows[i].amount = pieceValue(rows[i].id);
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
        pairTransfers(rows, infos);
        const Costing::Result result = Costing::value(method, byWeight, opening, last, rows);

        // A key's rows lie in one store, or a few: summed here, added to
        // the balance rows once.
        QList<std::pair<QString, Balance>> sums;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Costing::Movement &m = rows[i];
            const RowInfo &info = infos[i];
            if (!m.in && info.billType == TransferBillType)
                m_transferOut.insert(m.id, m.amount);
            if (!m.in && m_cutOf.contains(m.id))
                m_cutIssued.insert(m.id, m.amount);
            auto at = std::find_if(sums.begin(), sums.end(), [&](const auto &s) { return s.first == info.store; });
            if (at == sums.end())
                at = sums.insert(sums.end(), {info.store, Balance()});
            Balance &balance = at->second;
            (m.in ? balance.in : balance.out) += m.amount;
            balance.out += m.adjustment;
            if (m.in && m.amount != info.amount) {
                // The period's receipts kept beside the balance follow
                // the rows in that the run re-valued.
                auto &[byWeight, byCount] = m_receiptChanges[{key.goods, info.store}];
                if (m.qty > Decimal())
                    byWeight += m.amount - info.amount;
                if (m.mqty > Decimal())
                    byCount += m.amount - info.amount;
            }
            if (m.in) {
                const Adjustment known = m_adjustments.take(m.id);
                if (known.amount != m.adjustment || (known.id == 0) != m.adjustment.isZero())
                    m_adjusted.append({m.id, known.id, m.adjustment});
            }
            // A transfer-in keeps naming its issue.
            const qint64 batch = method == Costing::FirstInFirstOut && !isTransferIn(m, info) ? m.layer : info.batch;
            if (m.amount == info.amount && batch == info.batch)
                continue;
            const Decimal price = costPerUnit(m.amount, m.mqty, m.qty);
            m_rows.append({m.id, m.amount, price, batch, batch != info.batch});
            m_lineBillTypes.insert(info.billType);
        }
        for (const auto &[store, sum] : std::as_const(sums)) {
            Balance &balance = m_balances[{key.goods, store}];
            balance.in += sum.in;
            balance.out += sum.out;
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
        // In the table's order: each write lands next to the one before.
        std::sort(m_rows.begin(), m_rows.end(), [](const PendingRow &a, const PendingRow &b) { return a.id < b.id; });
        const QList<SqlBulk::Column> key{{QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("INTEGER")}};
        QList<SqlBulk::Column> columns{{QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC(18,4)")},
                                       {QStringLiteral("APRICE"), QStringLiteral("NUMERIC(18,6)")}};
        // Most rows keep the batch they had: they carry one value less.
        // Every row written is of the period: the update reads no other.
        const QString period = QStringLiteral("DETAILBILLFLOW.YYYYMM = ?");
        SqlBulk::RowWriter kept =
            SqlBulk::RowWriter::updating(m_conn, QStringLiteral("DETAILBILLFLOW"), key, columns, period, {m_period});
        for (const PendingRow &r : std::as_const(m_rows))
            if (!r.batchChanged) {
                kept.add(r.id).add(r.amount).add(r.price);
                kept.endRow();
            }
        kept.finish();
        columns.append({QStringLiteral("REDETAILBILLFLOWID"), QStringLiteral("INTEGER")});
        SqlBulk::RowWriter batched =
            SqlBulk::RowWriter::updating(m_conn, QStringLiteral("DETAILBILLFLOW"), key, columns, period, {m_period});
        for (const PendingRow &r : std::as_const(m_rows))
            if (r.batchChanged) {
                batched.add(r.id).add(r.amount).add(r.price);
                r.batch ? batched.add(r.batch) : batched.addNull();
                batched.endRow();
            }
        batched.finish();
        // The lines show their ledger row's cost (the gross-profit reports
        // read it): one statement per line table, for the changed ones.
        QSet<QString> tables;
        for (int billType : std::as_const(m_lineBillTypes))
            if (const QString table = lineTable(billType); !table.isEmpty()) {
                tables.insert(table);
                // The cutting bill's materials are its sub-lines.
                if (const BillKind *kind = BillKinds::byCode(billType); kind && !kind->subDetail.isEmpty())
                    tables.insert(kind->subDetail);
            }
        for (const QString &table : std::as_const(tables))
            writePeriodLineCosts(table);
    }

    // A line names its ledger row, and posting wrote that row with the
    // line's ITEMNO: the period's rows of the bill kinds that keep lines in
    // the table find their lines by the table's key, so the statement
    // reads the period, not every line the books ever held.
    void writePeriodLineCosts(const QString &table)
    {
        QStringList types;
        for (const BillKind &kind : BillKinds::all())
            if (kind.detail == table || kind.subDetail == table)
                types << QString::number(kind.code);
        // A table that holds no line at all has none of the period.
        if (types.isEmpty() || !m_conn.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).isValid())
            return;
        // On SQLite the period's rows are walked in the table's order (see
        // the read) and the ledger's key kept out of the join, so the join
        // goes from each row to its line, not from every line to its row.
        const QString period = m_conn.isSQLite()
            ? QStringLiteral("d.DETAILBILLFLOWID >= (SELECT MIN(DETAILBILLFLOWID) FROM DETAILBILLFLOW WHERE YYYYMM = ?) "
                             "AND +d.YYYYMM = ? AND +d.DETAILBILLFLOWID = %1.DETAILBILLFLOWID")
            : QStringLiteral("d.YYYYMM = ? AND d.DETAILBILLFLOWID = %1.DETAILBILLFLOWID");
        const QString changed = QStringLiteral("%2 AND d.BILLTYPE IN (%3) AND d.ITEMNO = %1.ITEMNO "
                                               "AND (%1.APRICE IS NULL OR %1.APRICE <> d.APRICE)")
                                    .arg(table, period.arg(table), types.join(QStringLiteral(", ")));
        const QVariantList values = m_conn.isSQLite() ? QVariantList{m_period, m_period} : QVariantList{m_period};
        DayTotals::noteCostChanges(m_conn, table, QStringLiteral("DETAILBILLFLOW d, ") + table, changed, values);
        m_conn.execCommand(QStringLiteral("UPDATE %1 SET APRICE = d.APRICE FROM DETAILBILLFLOW d WHERE %2").arg(table, changed),
                           values);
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

    // The period's values of every balance row, from what the run valued.
    void writeBalances()
    {
        QList<QVariantList> rows;
        rows.reserve(m_balances.size());
        for (auto it = m_balances.cbegin(); it != m_balances.cend(); ++it) {
            const Balance &b = it.value();
            rows.append({m_period, it.key().first, it.key().second, QVariant::fromValue(b.in), QVariant::fromValue(b.out),
                         QVariant::fromValue(b.opening + b.in - b.out)});
        }
        SqlBulk::updateRows(m_conn, QStringLiteral("GOODSINIT"),
                         {{QStringLiteral("YYYYMM"), QStringLiteral("VARCHAR(6)")},
                          {QStringLiteral("GOODSID"), QStringLiteral("VARCHAR(25)")},
                          {QStringLiteral("STOREID"), QStringLiteral("VARCHAR(10)")}},
                         {{QStringLiteral("INAMOUNT"), QStringLiteral("NUMERIC(18,4)")},
                          {QStringLiteral("OUTAMOUNT"), QStringLiteral("NUMERIC(18,4)")},
                          {QStringLiteral("EAMOUNT"), QStringLiteral("NUMERIC(18,4)")}},
                         rows);
        for (auto it = m_receiptChanges.cbegin(); it != m_receiptChanges.cend(); ++it) {
            const auto &[byWeight, byCount] = it.value();
            if (byWeight.isZero() && byCount.isZero())
                continue;
            m_conn.execCached(QStringLiteral("UPDATE GOODSINIT SET RCVQTYAMOUNT = ROUND(RCVQTYAMOUNT + ?, 4), "
                                             "RCVMQTYAMOUNT = ROUND(RCVMQTYAMOUNT + ?, 4) "
                                             "WHERE YYYYMM = ? AND GOODSID = ? AND STOREID = ?"),
                              {byWeight.toVariant(), byCount.toVariant(), m_period, it.key().first, it.key().second});
        }
    }

    static bool sameLayers(const QList<Costing::Layer> &a, const QList<Costing::Layer> &b)
    {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Costing::Layer &x, const Costing::Layer &y) {
            return x.source == y.source && x.mqty == y.mqty && x.qty == y.qty && x.amount == y.amount;
        });
    }

    // A run repeated within the month leaves most keys' layers as the last
    // run of the period wrote them: only the keys whose layers changed are
    // written again. When most changed, the period's layers are all.
    void writeLayers()
    {
        QHash<QString, QList<Costing::Layer>> stored;
        QHash<QString, Key> storedKeys;
        {
            SqlBulk::RowStream q(m_conn,
                                 QStringLiteral("SELECT GOODSID, STOREID, DETAILBILLFLOWID, MQTY, QTY, AMOUNT FROM STOCKLAYER "
                                                "WHERE YYYYMM = ? ORDER BY GOODSID, STOREID, SEQ"),
                                 {m_period});
            while (q.next()) {
                const Key key{q.text(0), q.text(1)};
                const QString text = key.text();
                stored[text].append({q.integer(2), q.decimal(3), q.decimal(4), q.decimal(5)});
                storedKeys.insert(text, key);
            }
        }
        QList<Key> keys;
        QList<Key> removed;
        for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it) {
            const auto old = stored.constFind(it.key());
            const bool had = old != stored.cend();
            if (had ? sameLayers(*old, it.value()) : it.value().isEmpty())
                continue;
            if (had)
                removed.append(storedKeys.value(it.key()));
            keys.append(m_keys.value(it.key()));
        }
        for (auto it = storedKeys.cbegin(); it != storedKeys.cend(); ++it)
            if (!m_layers.contains(it.key()))
                removed.append(it.value());
        // A statement per key beyond a few hundred costs more than writing all.
        if (removed.size() > 200 || removed.size() * 2 > storedKeys.size()) {
            m_conn.execCommand(QStringLiteral("DELETE FROM STOCKLAYER WHERE YYYYMM = ?"), {m_period});
            keys.clear();
            for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it)
                keys.append(m_keys.value(it.key()));
        } else {
            for (const Key &key : std::as_const(removed))
                m_conn.execCached(QStringLiteral("DELETE FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = ? AND STOREID = ?"),
                                  {m_period, key.goods, key.store});
        }
        // In the order of the table's key, so each row goes in next to the last.
        std::sort(keys.begin(), keys.end(),
                  [](const Key &a, const Key &b) { return std::tie(a.goods, a.store) < std::tie(b.goods, b.store); });
        SqlBulk::RowWriter rows = SqlBulk::RowWriter::inserting(
            m_conn, QStringLiteral("STOCKLAYER"),
            {{QStringLiteral("YYYYMM"), QStringLiteral("VARCHAR(6)")},
             {QStringLiteral("GOODSID"), QStringLiteral("VARCHAR(25)")},
             {QStringLiteral("STOREID"), QStringLiteral("VARCHAR(10)")},
             {QStringLiteral("SEQ"), QStringLiteral("INTEGER")},
             {QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("INTEGER")},
             {QStringLiteral("MQTY"), QStringLiteral("NUMERIC(18,6)")},
             {QStringLiteral("QTY"), QStringLiteral("NUMERIC(18,6)")},
             {QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC(18,4)")}});
        const QByteArray period = m_period.toUtf8();
        for (const Key &key : std::as_const(keys)) {
            qint64 seq = 0;
            const QList<Costing::Layer> layers = m_layers.value(key.text());
            const QByteArray goods = key.goods.toUtf8();
            const QByteArray store = key.store.toUtf8();
            for (const Costing::Layer &l : layers) {
                rows.addUtf8(period).addUtf8(goods).addUtf8(store).add(++seq).add(l.source);
                rows.add(l.mqty).add(l.qty).add(l.amount);
                rows.endRow();
            }
        }
        rows.finish();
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
    QSet<QString> m_carried;            // keys whose layers the period before left
    QList<PendingRow> m_rows;
    QHash<std::pair<QString, QString>, Balance> m_balances;   // by goods and store
    // What the run changed of the value of the receipts by weight and by
    // count, by goods and store.
    QHash<std::pair<QString, QString>, std::pair<Decimal, Decimal>> m_receiptChanges;
    QSet<int> m_lineBillTypes;         // of the changed rows
    QHash<qint64, Adjustment> m_adjustments;                    // by receipt row
    QList<std::tuple<qint64, qint64, Decimal>> m_adjusted;      // receipt row, adjustment row, amount
    QHash<QString, QList<Costing::Layer>> m_layers;
    QHash<QString, std::pair<Decimal, Decimal>> m_goodsValue;
    QHash<QString, WideDecimal> m_lastPrice;
    QHash<QString, Cut> m_cuts;                 // cutting bills: BILLID/BILLTYPE -> rows
    QHash<qint64, QString> m_cutOf;             // their rows -> cut
    QList<CutRow> m_cutRows;                    // read, until the stream ends
    QHash<qint64, Decimal> m_cutIssued;         // their material rows valued: row -> amount
    QHash<qint64, Decimal> m_transferOut;       // transfer issues valued: row -> amount
    QList<int> m_dayPlace;                      // a stored date's number -> its place among the period's
    QList<QString> m_storeNames;                // the stores the stream met
    QList<WideDecimal> m_batchPrices;           // of the stream's rows that name a batch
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

// A period of a million rows outgrows the connection's page cache: the
// stream walks the ledger item by item across the whole table. For the run
// the cache may grow to 512 MB as pages are read; it shrinks back after.
class RunPageCache
{
public:
    explicit RunPageCache(SqlConnection &connection) : m_conn(connection)
    {
        if (!m_conn.isSQLite())
            return;
        m_before = m_conn.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
        if (m_before >= 0 || m_before > -RunCacheKiB)
            m_conn.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(RunCacheKiB));
    }
    ~RunPageCache()
    {
        if (m_before)
            try {
                m_conn.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_before));
            } catch (const Exception &) {
                // the connection is gone: nothing to give back
            }
    }

private:
    static constexpr qint64 RunCacheKiB = 512 * 1024;
    SqlConnection &m_conn;
    qint64 m_before = 0;
};

} // namespace

void recalculateCosts(SqlConnection &connection, const QString &period)
{
    RunPageCache cache(connection);
    CostingRun(connection, period).run();
}

} // namespace Stock

void registerCostingProcedures(ProcedureRegistry &registry)
{
    registry.add(StockCall::CostingRun.procedure(Stock::calculateAprice, true));
}
