// Stock and price look-ups of the bills, pickers and reports.
#include "StockCalls.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/ItemBalances.h"
#include "database/ProcedureRegistry.h"
#include "platform/DataSetCells.h"
#include "platform/Money.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <cmath>
#include <optional>

namespace Stock {
namespace {

QString param(const ProcedureContext &c, const char *name)
{
    return c.text(QString::fromLatin1(name)).trimmed();
}

// "0000" and an empty store stand for all stores.
QString storeFilter(const QString &store)
{
    return store == QLatin1String("0000") ? QString() : store;
}

// The balance of an item in a store (all stores when empty) for a period;
// empty when the item was never booked there.
std::optional<OnHand> balance(SqlConnection &conn, const QString &period, const QString &goods, const QString &store)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ?");
    QVariantList values{period, goods};
    if (!store.isEmpty()) {
        sql += QStringLiteral(" AND STOREID = ?");
        values << store;
    }
    if (conn.scalar(sql, values).toInt() == 0)
        return std::nullopt;
    return Ledger::onHand(conn, period, goods, store);
}

QVariant orNull(const std::optional<OnHand> &h, Decimal OnHand::*field)
{
    return h ? QVariant::fromValue((*h).*field) : QVariant(QMetaType::fromType<Decimal>());
}

// The cost price of what is on hand, a price to six decimals rounded by
// the amounts' rule; none when nothing is on hand, and the price is then
// the last receipt's.
std::optional<Decimal> onHandPrice(const OnHand &h, bool *byWeight)
{
    *byWeight = !h.qty.isZero() || h.mqty.isZero();
    const Decimal onHand = *byWeight ? h.qty : h.mqty;
    if (onHand <= Decimal())
        return std::nullopt;
    // A sum SQLite adds up in binary is taken at the ledger's scale first.
    return ::Money::round(WideDecimal(::Money::roundLedger(h.amount)) / WideDecimal(onHand), Decimal::Scale);
}

// GET_EPRICE: the item's cost price now, per store when costs are kept so.
void costPrice(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString goods = param(c, "@GOODSID");
    const QString store = costsPerStore(conn) ? storeFilter(param(c, "@STOREID")) : QString();
    const OnHand h = Ledger::onHand(conn, currentPeriod(conn), goods, store);
    bool byWeight = true;
    const std::optional<Decimal> price = onHandPrice(h, &byWeight);
    const Decimal shown = price ? *price : ::Money::round(Ledger::lastCost(conn, goods, store, byWeight), Decimal::Scale);
    c.setOutput(QStringLiteral("@EPRICE"), QVariant::fromValue(shown));
}

// GET_EPRICE_LIST: GOODSID and EPRICE, the cost price GET_EPRICE gives, of
// every item with stock on hand, in one query for a whole report; read
// past the per-cell QVariant, prices as Decimals.
void costPriceList(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString store = costsPerStore(conn) ? storeFilter(param(c, "@STOREID")) : QString();
    const ItemBalances::Shared held =
        store.isEmpty() ? ItemBalances::readShared(conn, currentPeriod(conn))
                        : ItemBalances::readShared(conn, currentPeriod(conn), QStringLiteral(" AND STOREID = ?"), {store});
    const ItemBalances &stock = *held;
    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("EPRICE")};
    rows.types = {QMetaType::QString, QMetaType::Type(qMetaTypeId<Decimal>())};
    // Straight into cells: a row a priced item, no list of variants.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(2);
    rows.cells->reserve(stock.items.size());
    DataSetCells::RowWriter out(*rows.cells);
    bool byWeight = true;
    for (int at = 0; at < stock.items.size(); ++at) {
        const ItemBalances::Figures &h = stock.of[std::size_t(at)].closing;
        if (const auto price = onHandPrice({h.mqty, h.qty, h.amount}, &byWeight)) {
            out.text(QString::fromUtf8(stock.items.key(at)));
            out.number(*price);
            out.endRow();
        }
    }
    c.setResult(std::move(rows));
}

// GETXSPrice: the item's sales quotation per tonne and per unit.
void salesPrice(ProcedureContext &c)
{
    QSqlQuery q = c.connection().exec(
        QStringLiteral("SELECT COALESCE(DSPRICE, 0), COALESCE(MQTYSPRICE, 0) FROM GOODS WHERE GOODSID = ?"),
        {param(c, "@GoodsID")});
    const ExactNumbers exact(c.connection(), q);
    const bool found = q.next();
    c.setOutput(QStringLiteral("@DXSPrice"), QVariant::fromValue(found ? decimal(q.value(0)) : Decimal()));
    c.setOutput(QStringLiteral("@MXSPrice"), QVariant::fromValue(found ? decimal(q.value(1)) : Decimal()));
}

// Highest, lowest and quantity-weighted average price of the item on the
// posted lines of one bill kind, priced per tonne (1) or per unit (0).
void priceStatistics(ProcedureContext &c, const BillKind &kind, int priceType, const QStringList &outputs)
{
    const QString &master = kind.master;
    const QString &detail = kind.detail;
    const QString quantity = priceType == 1 ? QStringLiteral("d.QUANTITY") : QStringLiteral("d.UNITQTY");
    QSqlQuery q = c.connection().exec(
        QStringLiteral("SELECT MAX(d.UNITPRICE), MIN(d.UNITPRICE), SUM(d.UNITPRICE * %3), SUM(%3) FROM %2 d "
                       "JOIN %1 m ON m.BILLID = d.BILLID WHERE m.FLAGPOST = 1 AND d.GOODSID = ? AND d.PRICETYPE = ?")
            .arg(master, detail, quantity),
        {param(c, "@GOODSID"), priceType});
    const ExactNumbers exact(c.connection(), q);
    q.next();
    // The average price is the exact quotient rounded half up to the
    // prices' six decimals, on either engine.
    const Decimal weight = decimal(q.value(3));
    c.setOutput(outputs[0], QVariant::fromValue(decimal(q.value(0))));
    c.setOutput(outputs[1], QVariant::fromValue(decimal(q.value(1))));
    c.setOutput(outputs[2], QVariant::fromValue(weight.isZero() ? Decimal()
                                                                : ::Money::round(WideDecimal(decimal(q.value(2)))
                                                                                     / WideDecimal(weight),
                                                                                 Decimal::Scale)));
}

// The outputs of GETALLPRICE, in their declared order.
QStringList allPriceOutputs()
{
    QStringList names;
    for (const ProcedureParam &p : StockCall::AllPrices.params())
        if (p.direction == ParamDirection::Output)
            names.append(p.name);
    return names;
}

// GETALLPRICE: the price statistics of sales and purchases and the stock.
void allPrices(ProcedureContext &c)
{
    const QStringList o = allPriceOutputs();
    const BillKind &sales = BillKinds::byPosting(BillKind::Posting::Trade, BillKind::Side::Sales);
    const BillKind &purchases = BillKinds::byPosting(BillKind::Posting::Trade, BillKind::Side::Purchase);
    priceStatistics(c, sales, 1, o.mid(0, 3));
    priceStatistics(c, sales, 0, o.mid(3, 3));
    priceStatistics(c, purchases, 1, o.mid(6, 3));
    priceStatistics(c, purchases, 0, o.mid(9, 3));
    SqlConnection &conn = c.connection();
    const OnHand h = Ledger::onHand(conn, currentPeriod(conn), param(c, "@GOODSID"), {});
    c.setOutput(o[12], QVariant::fromValue(h.mqty));
    c.setOutput(o[13], QVariant::fromValue(h.qty));
}

// GET_MQTY_EQTY_2011: stock of an item in a store now; null when the item
// never was in it.
void stockNow(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const auto h = balance(conn, currentPeriod(conn), param(c, "@GOODSID"), storeFilter(param(c, "@STOREID")));
    c.setOutput(QStringLiteral("@MEQTY"), orNull(h, &OnHand::mqty));
    c.setOutput(QStringLiteral("@EQTY"), orNull(h, &OnHand::qty));
}

// GETGOODSIDEQTY / GETGOODSIDMEQTY: stock of an item in a store at a
// period (the current one when empty); 0 when never booked.
Procedure periodStock(const ProcedureContract<StockCall::PeriodStockIn, StockCall::PeriodStockOut> &contract,
                      Decimal OnHand::*field)
{
    const QString outputName = contract.params().last().name;
    return contract.procedure([outputName, field](ProcedureContext &c) {
                SqlConnection &conn = c.connection();
                const QString asked = param(c, "@YYYYMM");
                const QString period = isPeriod(asked) ? asked : currentPeriod(conn);
                const auto h = balance(conn, period, param(c, "@GOODSID"), storeFilter(param(c, "@STOREID")));
                c.setOutput(outputName, QVariant::fromValue(h ? (*h).*field : Decimal()));
            });
}

// Store_Yue_JiSuan: refreshes the current stock of every item.
void refreshStockTotals(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    conn.execCommand(QStringLiteral("DELETE FROM Store_GoodsID_YUE"));
    conn.exec(QStringLiteral("INSERT INTO Store_GoodsID_YUE (GOODSID, MQTY, EQTY, EAMOUNT) "
                             "SELECT GOODSID, ROUND(SUM(EMQTY), 6), ROUND(SUM(EQTY), 6), ROUND(SUM(EAMOUNT), 4) "
                             "FROM GOODSINIT WHERE YYYYMM = ? GROUP BY GOODSID"),
              {currentPeriod(conn)});
}

} // namespace
} // namespace Stock

void StockCall::readCostPriceList(SqlConnection &conn, const QString &store, QStringList &items,
                                  std::vector<Decimal> &prices)
{
    items.clear();
    prices.clear();
    // The list is only read here: its rows go straight into the columns,
    // without a data set's fields.
    const RowSet list = CostPriceList.rows(conn, {store});
    const qsizetype goods = list.columns.indexOf(QStringLiteral("GOODSID"));
    const qsizetype price = list.columns.indexOf(QStringLiteral("EPRICE"));
    if (goods < 0 || price < 0)
        return;
    if (list.cells && list.rows.isEmpty()) {
        const DataSetCells &cells = *list.cells;
        items.reserve(cells.rowCount());
        prices.reserve(size_t(cells.rowCount()));
        for (int r = 0; r < cells.rowCount(); ++r) {
            const QString *id = cells.text(r, int(goods));
            qint64 units = 0;
            items.append(id ? *id : cells.value(r, int(goods)).toString());
            prices.push_back(cells.number(r, int(price), &units) ? Decimal::fromUnits(units)
                                                                  : Decimal::fromVariant(cells.value(r, int(price))));
        }
        return;
    }
    items.reserve(list.rows.size());
    prices.reserve(size_t(list.rows.size()));
    for (const QVariantList &row : std::as_const(list.rows)) {
        items.append(row.value(goods).toString());
        prices.push_back(Decimal::fromVariant(row.value(price)));
    }
}

void registerStockQueries(ProcedureRegistry &registry)
{
    using namespace Stock;
    registry.add(StockCall::CostPrice.procedure(costPrice));
    registry.add(StockCall::CostPriceList.procedure(costPriceList));
    registry.add(StockCall::SalesPrice.procedure(salesPrice));
    registry.add(StockCall::AllPrices.procedure(allPrices));
    registry.add(StockCall::StockNow.procedure(stockNow));
    registry.add(periodStock(StockCall::PeriodWeight, &OnHand::qty));
    registry.add(periodStock(StockCall::PeriodPieces, &OnHand::mqty));
    registry.add(StockCall::RefreshStockTotals.procedure(refreshStockTotals, true));
}
