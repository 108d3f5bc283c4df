#include "ReportProcedures.h"

#include "GoodsTypeProcedures.h"
#include "HeldRows.h"
#include "ItemBalances.h"
#include "ItemKeys.h"
#include "QueryTotals.h"
#include "ReportConditions.h"
#include "StockFigures.h"

#include "ProcedureRegistry.h"
#include "platform/DataSetCells.h"
#include "platform/Money.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"
#include "stock/StockCalls.h"
#include "stock/StockCommon.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

using namespace ReportConditions;

RowSet resultSet(const QStringList &columns)
{
    RowSet rows;
    rows.columns = columns;
    rows.types.append(QMetaType::QString);
    while (rows.types.size() < columns.size())
        rows.types.append(QMetaType::Double);
    return rows;
}

// A figure as read: the engine's number, at six decimals; text that is no
// number reads as 0, as it did through the driver.
Decimal numberAt(const SqlBulk::RowStream &rows, int column)
{
    try {
        return rows.decimal(column);
    } catch (const std::exception &) {
        return {};
    }
}

// An amount summed by the engine: the ledger keeps four decimals, and a
// SQLite sum of its REALs is read back to them.
Decimal amountAt(const SqlBulk::RowStream &rows, int column)
{
    return Money::roundLedger(numberAt(rows, column));
}

// The balances of the period by item: one store, or all stores with or
// without the reserved-goods and pre-sale stores.
ItemBalances::Shared balances(const ProcedureContext &c, const QString &store, bool excludeReserved)
{
    if (!store.isEmpty())
        return ItemBalances::readShared(c.connection(), period(c), QStringLiteral(" AND STOREID = ?"), {store});
    if (excludeReserved)
        return ItemBalances::readShared(c.connection(), period(c),
                                        QStringLiteral(" AND STOREID NOT IN (SELECT STOREID FROM STORE "
                                                       "WHERE COALESCE(LIUHFlag, 0) = 1 OR COALESCE(YuShouFlag, 0) = 1)"));
    return ItemBalances::readShared(c.connection(), period(c));
}

// The items in code order: the key, `columns`, then the conditions' columns.
std::unique_ptr<SqlBulk::RowStream> goodsInOrder(const ProcedureContext &c, const QString &columns,
                                                 const GoodsConditions &goods)
{
    QStringList select{QStringLiteral("g.GOODSID"), columns};
    select += goods.columns();
    return std::make_unique<SqlBulk::RowStream>(
        c.connection(),
        QStringLiteral("SELECT %1 FROM GOODS g ORDER BY g.CODE, g.GOODSID").arg(select.join(QStringLiteral(", "))));
}

// The cost prices of the valued current stock's rows, as the form asks
// for them: the list of the items on hand, and each other item's price by
// itself; a price that cannot be had is 0.
class CostPrices
{
public:
    CostPrices(SqlConnection &conn, const QString &store) : m_conn(conn), m_store(store)
    {
        QStringList items;
        try {
            StockCall::readCostPriceList(conn, store, items, m_prices);
        } catch (const std::exception &) {
            items.clear();
            m_prices.clear();
        }
        // An item listed twice is priced by its first row, as the form
        // finds it.
        for (qsizetype i = 0; i < items.size(); ++i)
            if (m_items.add(items[i].toUtf8()) == int(m_rows.size()))
                m_rows.push_back(std::size_t(i));
    }

    Decimal of(QByteArrayView key, const QString &item) const
    {
        if (const int at = m_items.find(key); at >= 0)
            return m_prices[m_rows[std::size_t(at)]];
        try {
            return StockCall::CostPrice.call(m_conn, {item, m_store}).price;
        } catch (const std::exception &) {
            return {};
        }
    }

private:
    SqlConnection &m_conn;
    QString m_store;
    ItemKeys m_items;
    std::vector<std::size_t> m_rows;    // the list's row of each item
    std::vector<Decimal> m_prices;
};

// STORELEDGER: the stock of every item that matches, per store or over
// all stores, with its sales quotations. Nothing is in transit in these
// books. @ZEROFLAG 1 also lists the items without stock; 0 leaves out
// every item whose quantity and weight are both nil. Whoever collects the
// totals (QueryTotals) gets those of the stock columns and, when asked,
// of the theoretical weight and the value at the cost price that the
// forms work out on each row.
void storeLedger(ProcedureContext &c)
{
    const QString store = storeCondition(c);
    const bool excludeReserved = c.integer(QStringLiteral("@StoreIDFlag")) == 1;
    const bool showZero = c.integer(QStringLiteral("@ZEROFLAG")) == 1;
    const GoodsConditions goods(c, "@modelNAME", "@SpecName", "@MAKEAREA");
    const ItemBalances::Shared held = balances(c, store, excludeReserved);
    const ItemBalances &stock = *held;
    const auto items = goodsInOrder(c, QStringLiteral("g.DSPRICE, g.DSPRICETax, g.MQTYSPRICE, g.RATE"), goods);
    SqlBulk::RowStream &q = *items;
    RowSet rows = resultSet({QStringLiteral("GOODSID"), QStringLiteral("STOREID"), QStringLiteral("UNITQTY"),
                             QStringLiteral("EQTY"), QStringLiteral("ZaiTuUNITQTY"), QStringLiteral("ZaiTuQuanTity"),
                             QStringLiteral("DSPRICE"), QStringLiteral("DSPRICETax"), QStringLiteral("MQTYSPRICE")});
    rows.types[1] = QMetaType::QString;
    QueryTotals *totals = QueryTotals::collecting(c.connection());
    const QString theoretical = QStringLiteral("LLZhongLiang"), value = QStringLiteral("EAMOUNT");
    const bool sumTheoretical = totals && totals->wants(theoretical);
    // The valued form's price of a row, asked for as the form asks.
    std::optional<CostPrices> prices;
    if (totals && totals->wants(value))
        prices.emplace(c.connection(), c.text(QStringLiteral("@STOREID")));
    struct Row
    {
        QString id;
        Decimal figures[5];     // UNITQTY, EQTY and the three quotations
    };
    std::vector<Row> shown;
    shown.reserve(std::size_t(stock.items.size()));
    Decimal sums[4];            // UNITQTY, EQTY, theoretical weight, value
    const ItemBalances::Figures none;
    while (q.next()) {
        const ItemBalances::Item *found = stock.find(q.bytes(0).trimmed());
        const ItemBalances::Figures &b = found ? found->closing : none;
        if ((!showZero && (!found || (b.mqty.isZero() && b.qty.isZero()))) || !goods.matches(q, 5))
            continue;
        if (totals) {
            sums[0] += b.mqty;
            sums[1] += b.qty;
            // RATE is the forms' LSRATE, kilograms a unit.
            if (sumTheoretical)
                sums[2] += StockFigures::theoreticalWeight(numberAt(q, 4), b.mqty);
            if (prices)
                sums[3] += StockFigures::value(b.qty, b.mqty, prices->of(q.bytes(0).trimmed(), q.text(0)));
        }
        shown.push_back({q.text(0), {b.mqty, b.qty, numberAt(q, 1), numberAt(q, 2), numberAt(q, 3)}});
    }
    if (totals) {
        totals->set(QStringLiteral("UNITQTY"), sums[0]);
        totals->set(QStringLiteral("EQTY"), sums[1]);
        if (sumTheoretical)
            totals->set(theoretical, sums[2]);
        if (prices)
            totals->set(value, sums[3]);
        totals->rows = int(shown.size());
    }
    const std::size_t count = shown.size();
    handOverRows(rows, c.firstRows(), count,
                 [shown = std::make_shared<const std::vector<Row>>(std::move(shown)),
                  storeShown = store.isEmpty() ? QStringLiteral("0000") : store](DataSetCells::RowWriter &out,
                                                                                 std::size_t at) {
                     const Row &r = (*shown)[at];
                     out.text(r.id);
                     out.text(storeShown);
                     for (const Decimal &figure : {r.figures[0], r.figures[1], Decimal(), Decimal(), r.figures[2],
                                                   r.figures[3], r.figures[4]})
                         out.number(figure);
                     out.endRow();
                 });
    c.setResult(std::move(rows));
}

// Value per unit on hand, a price to six decimals by the amounts' rule; 0
// when nothing is on hand.
Decimal costPrice(const Decimal &amount, const Decimal &onHand)
{
    if (onHand.isZero())
        return {};
    return Money::round(WideDecimal(amount) / WideDecimal(onHand), Decimal::Scale);
}

// A receipt (or layer) that stock may still be made of.
struct Lot
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
};

using Lots = QHash<QString, QList<Lot>>;

Lots lots(SqlConnection &conn, const QString &sql, const QVariantList &values)
{
    Lots result;
    SqlBulk::RowStream q(conn, sql, values);
    // The rows come by item: the item's list is looked up once per item.
    QString item;
    QList<Lot> *lotsOfItem = nullptr;
    while (q.next()) {
        QString id = q.text(0);
        if (!lotsOfItem || id != item) {
            lotsOfItem = &result[id];
            item = std::move(id);
        }
        lotsOfItem->append({numberAt(q, 1), numberAt(q, 2), amountAt(q, 3)});
    }
    return result;
}

// The period's receipts of an item by one measure, over the rows that
// the measure counts (those of more than nothing), kept beside the balance.
Decimal receivedSize(const ItemBalances::Received &r, bool byWeight)
{
    return byWeight ? r.qty : r.mqty;
}

QList<Lot> receivedAsLot(const ItemBalances::Received &r, bool byWeight)
{
    if (receivedSize(r, byWeight) <= Decimal())
        return {};
    return {byWeight ? Lot{{}, r.qty, r.qtyAmount} : Lot{r.mqty, {}, r.mqtyAmount}};
}

// What the first-in-first-out valuation knows of the items in the period:
// their opening and closing balances and their receipts, one store or all.
ItemBalances fifoBalances(const ProcedureContext &c, const QString &store)
{
    return store.isEmpty() ? ItemBalances::read(c.connection(), period(c), {}, {}, ItemBalances::Opening::Read)
                           : ItemBalances::read(c.connection(), period(c), QStringLiteral(" AND STOREID = ?"), {store},
                                                ItemBalances::Opening::Read);
}

// The items whose stock is less than what the period received: only their
// newest receipts make it up, so those are read one by one.
QStringList itemsBeyondTheirStock(const ItemBalances &items)
{
    QStringList result;
    for (std::size_t at = 0; at < items.of.size(); ++at) {
        const ItemBalances::Figures &stock = items.of[at].closing;
        const bool byWeight = !stock.qty.isZero();
        const Decimal onHand = byWeight ? stock.qty : stock.mqty;
        if (onHand > Decimal() && onHand <= receivedSize(items.of[at].received, byWeight))
            result << QString::fromUtf8(items.items.key(int(at)));
    }
    return result;
}

// The receipts of `items`, newest first; all receipts when they are a good
// part of the `itemCount`.
Lots receiptsOf(SqlConnection &conn, const QStringList &items, qsizetype itemCount, const QString &where,
                const QVariantList &values)
{
    const QString head = QStringLiteral("SELECT GOODSID, MQTY, QTY, AMOUNT FROM DETAILBILLFLOW") + where;
    const QString order = QStringLiteral(" ORDER BY GOODSID, BILLDATE DESC, DETAILBILLFLOWID DESC");
    constexpr qsizetype Chunk = 400;
    if (items.isEmpty())
        return {};
    if (items.size() > std::max(Chunk, itemCount / 4))
        return lots(conn, head + order, values);
    Lots result;
    for (qsizetype at = 0; at < items.size(); at += Chunk) {
        const QStringList part = items.mid(at, Chunk);
        QVariantList bound = values;
        for (const QString &item : part)
            bound << item;
        QStringList marks(part.size(), QStringLiteral("?"));
        result.insert(lots(conn, head + QStringLiteral(" AND GOODSID IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')') + order,
                           bound));
    }
    return result;
}

// First in, first out, what is on hand is what came in last: the value of
// `onHand` taken from the newest lots back (the period's, then the older
// ones). Beyond the lots the stock is valued at `fallback`: `amount` for
// each `size` (the opening balance, or a price per one unit). Each part
// taken of a lot is its exact share, rounded once to cents at the end.
struct Rate
{
    Decimal amount;
    Decimal size = 1;
};

Decimal fifoValue(const Decimal &onHand, bool byWeight, std::initializer_list<const QList<Lot> *> newestFirst,
                  const Rate &fallback)
{
    Decimal left = onHand;
    Decimal whole;
    WideDecimal parts;
    for (const QList<Lot> *lots : newestFirst) {
        for (const Lot &lot : *lots) {
            if (left <= Decimal())
                break;
            const Decimal size = byWeight ? lot.qty : lot.mqty;
            if (size <= Decimal())
                continue;
            if (left >= size) {
                whole += lot.amount;
                left -= size;
            } else {
                parts = parts + WideDecimal(lot.amount) * WideDecimal(left) / WideDecimal(size);
                left = {};
            }
        }
    }
    if (left > Decimal())
        parts = parts + WideDecimal(fallback.amount) * WideDecimal(left) / WideDecimal(fallback.size);
    return Money::roundCents(WideDecimal(whole) + parts);
}

// STORELEDGER_XIAN: the stock of every item that matches, valued first in,
// first out from the period's receipts, then the layers the period opened
// with, then the opening balance at its average.
void storeLedgerFifo(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString store = storeCondition(c);
    const QString p = period(c);
    const GoodsConditions goods(c, "@ModelName", "@SpecName", nullptr);

    QString receiptsWhere = QStringLiteral(" WHERE YYYYMM = ? AND INOUTFLAG = 1");
    QVariantList receiptValues{p};
    if (!store.isEmpty()) {
        receiptsWhere += QStringLiteral(" AND STOREID = ?");
        receiptValues << store;
    }
    // The layers are kept per costing key; they serve when that key is the
    // one asked for.
    const bool perStore = Stock::costsPerStore(conn);
    Lots layers;
    if (perStore != store.isEmpty())
        layers = lots(conn,
                      QStringLiteral("SELECT GOODSID, MQTY, QTY, AMOUNT FROM STOCKLAYER WHERE YYYYMM = ? AND STOREID = ? "
                                     "ORDER BY GOODSID, SEQ DESC"),
                      {Stock::previousPeriod(p), store});

    const ItemBalances known = fifoBalances(c, store);
    const Lots receipts = receiptsOf(conn, itemsBeyondTheirStock(known), known.items.size(), receiptsWhere, receiptValues);
    const auto items = goodsInOrder(c, QStringLiteral("g.APRICE"), goods);
    SqlBulk::RowStream &q = *items;
    RowSet rows = resultSet({QStringLiteral("GOODSID"), QStringLiteral("MEQTY"), QStringLiteral("EQTY"),
                             QStringLiteral("EPRICE"), QStringLiteral("EAMOUNT")});
    // The rows are worked out whole, their totals with them, and handed
    // over as the caller wants them.
    struct Row
    {
        QString id;
        Decimal figures[4];
    };
    std::vector<Row> shown;
    shown.reserve(std::size_t(known.items.size()));
    const QList<Lot> noLots;
    while (q.next()) {
        // An item without a balance has no stock: it is not listed.
        const int at = known.items.find(q.bytes(0).trimmed());
        if (at < 0)
            continue;
        const ItemBalances::Item &item = known.of[std::size_t(at)];
        const Decimal &mqty = item.closing.mqty;
        const Decimal &qty = item.closing.qty;
        if ((mqty.isZero() && qty.isZero()) || !goods.matches(q, 2))
            continue;
        QString id = q.text(0);
        const bool byWeight = !qty.isZero();
        const Decimal onHand = byWeight ? qty : mqty;
        Decimal amount = item.closing.amount;     // stock below nil keeps its book value
        if (onHand > Decimal()) {
            // The period's receipts one by one where the stock ends among
            // them, else all of them as one lot.
            const auto own = receipts.constFind(id);
            const QList<Lot> total = own != receipts.constEnd() ? QList<Lot>() : receivedAsLot(item.received, byWeight);
            const auto older = layers.constFind(id);
            const ItemBalances::Figures &start = item.opening;
            const Decimal startSize = byWeight ? start.qty : start.mqty;
            const Rate fallback = startSize > Decimal() ? Rate{start.amount, startSize} : Rate{numberAt(q, 1)};
            amount = fifoValue(onHand, byWeight,
                               {own != receipts.constEnd() ? &*own : &total, older != layers.constEnd() ? &*older : &noLots},
                               fallback);
        }
        shown.push_back({std::move(id), {mqty, qty, costPrice(amount, onHand), amount}});
    }
    if (QueryTotals *totals = QueryTotals::collecting(conn)) {
        Decimal sums[4];
        for (const Row &r : shown)
            for (int k : {0, 1, 3})
                sums[k] += r.figures[k];
        for (int k : {0, 1, 3})
            totals->set(rows.columns[1 + k], sums[k]);
        totals->rows = int(shown.size());
    }
    const std::size_t count = shown.size();
    handOverRows(rows, c.firstRows(), count,
                 [shown = std::make_shared<const std::vector<Row>>(std::move(shown))](DataSetCells::RowWriter &out,
                                                                                     std::size_t at) {
                     const Row &r = (*shown)[at];
                     out.text(r.id);
                     for (const Decimal &figure : r.figures)
                         out.number(figure);
                     out.endRow();
                 });
    c.setResult(std::move(rows));
}

} // namespace

void registerReportProcedures(ProcedureRegistry &registry)
{
    registry.add(StockReportCall::CurrentStock.report(storeLedger));
    registry.add(StockReportCall::CurrentStockFifo.report(storeLedgerFifo));
    registerSalesReportProcedures(registry);
    registerPurchaseReportProcedures(registry);
    registerCashReportProcedures(registry);
}
