// CGRKGoodsPrice_Update: the sales-price table per purchase batch, one row
// per line of a posted purchase receipt, with what is left of the batch.
#include "StockCalls.h"
#include "StockCommon.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/ProcedureRegistry.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/MoneyText.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace Stock {
namespace {

// The receipt line's values the table carries, in column order.
const QStringList CarriedColumns = {
    QStringLiteral("GOODSID"),  QStringLiteral("STOREID"),   QStringLiteral("CODE"),      QStringLiteral("BILLDate"),
    QStringLiteral("BILLID"),   QStringLiteral("ITEMNO"),    QStringLiteral("CGDSPRICE"), QStringLiteral("CGMSPRICE"),
    QStringLiteral("QUANTITY"), QStringLiteral("UNITQTY"),   QStringLiteral("DEQTY"),     QStringLiteral("MEQTY"),
    QStringLiteral("LSRATE"),   QStringLiteral("FuZhuQTY"),  QStringLiteral("CaiZhi"),    QStringLiteral("ChanDi"),
    QStringLiteral("MEMO"),     QStringLiteral("DISC"),      QStringLiteral("UNITPRICE"), QStringLiteral("TAXRATE"),
    QStringLiteral("PRICETYPE"), QStringLiteral("YunFeiFT"), QStringLiteral("JianShu"),   QStringLiteral("LingTou"),
    QStringLiteral("ZongLen"),
};

// Weights and quantities in millionths.
qint64 micro(const QVariant &v) { return Decimal::fromVariant(v).units(); }
// Prices are kept to 4 decimals.
QVariant price4(const WideDecimal &v) { return bound(Money::roundLedger(v)); }

struct Batch
{
    QString id;
    QVariantList carried;       // CarriedColumns
    qint64 weight = 0;          // received, millionths
    qint64 units = 0;
    qint64 flowId = 0;
    bool named = false;         // drawn on by name (specific identification)
    QString stockKey;
    Decimal dsPrice;            // the item's quote, for a new row
    Decimal dsPriceTax;
    WideDecimal lsRate;         // tonnes a unit
};

// A value as the table holds it, for telling whether a row changed: a
// number by every digit (LSRATE has nine decimals).
QString canonical(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()))
        return WideDecimal::fromDouble(v.toDouble()).toString();
    const QString text = v.toString();
    if (const auto number = Money::parse(text))
        return number->toString();
    return text.left(10).trimmed();
}

// A rate of nine decimals, more than a Decimal holds, bound as its exact
// text: the column takes it as the number it spells on either engine.
QVariant boundRate(const WideDecimal &rate) { return QVariant(rate.toString()); }

void updateBatchPrices(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    // Two workstations refreshing at once would both insert the new rows.
    c.nextCounter(QStringLiteral("CGRKGoodsPrice_Update"));
    const QString yyyymm = currentPeriod(conn);

    // Posted receipt lines, newest first per item and store.
    const BillKind &receipt = BillKinds::tradeOf(BillKind::Side::Purchase);
    QSqlQuery q = conn.exec(QStringLiteral(
        "SELECT D.ITEMNO, D.BILLID, M.CODE, M.BILLDATE, D.GOODSID, D.STOREID, D.QUANTITY, D.UNITQTY, D.UNITPRICE, "
        "D.DISC, D.TAXRATE, D.PRICETYPE, D.FuZhuQTY, D.CaiZhi, D.ChanDi, D.MEMO, D.YunFeiFT, D.JianShu, D.LingTou, "
        "D.ZongLen, D.DETAILBILLFLOWID, COALESCE(G.RATE, 0), COALESCE(G.INF_COSTINGTYPEID, 1), "
        "COALESCE(G.DSPRICE, 0), COALESCE(G.DSPRICETax, 0) "
        "FROM %1 D JOIN %2 M ON M.BILLID = D.BILLID JOIN GOODS G ON G.GOODSID = D.GOODSID "
        "WHERE M.FLAGPOST = 1 "
        "ORDER BY D.GOODSID, D.STOREID, M.BILLDATE DESC, D.DETAILBILLFLOWID DESC")
                                .arg(receipt.detail, receipt.master));
    QList<Batch> batches;
    while (q.next()) {
        Batch b;
        b.id = text(q.value(0));
        const Decimal quantity = Decimal::fromVariant(q.value(6));
        const Decimal units = Decimal::fromVariant(q.value(7));
        // The net price of the line's pricing unit: price × discount %.
        const WideDecimal net = (Decimal::fromVariant(q.value(8)) * Decimal::fromVariant(q.value(9))).shifted(-2);
        const bool perTonne = q.value(11).toInt() == 1;
        const QVariant cgd = perTonne ? price4(net) : price4(quantity.isZero() ? WideDecimal() : net * units / quantity);
        const QVariant cgm = !perTonne ? price4(net) : price4(units.isZero() ? WideDecimal() : net * quantity / units);
        // Kilograms per unit to tonnes per unit.
        b.lsRate = WideDecimal(Decimal::fromVariant(q.value(21))).shifted(-3);
        b.weight = micro(q.value(6));
        b.units = micro(q.value(7));
        b.flowId = q.value(20).toLongLong();
        b.named = q.value(22).toInt() == 2;
        b.stockKey = text(q.value(4)) + QLatin1Char('\x1f') + text(q.value(5));
        b.dsPrice = Decimal::fromVariant(q.value(23));
        b.dsPriceTax = Decimal::fromVariant(q.value(24));
        b.carried = {q.value(4), q.value(5), q.value(2), q.value(3), q.value(1), q.value(0), cgd, cgm,
                     q.value(6), q.value(7), bound(Decimal()), bound(Decimal()), boundRate(b.lsRate), q.value(12),
                     q.value(13), q.value(14),
                     q.value(15), q.value(9), q.value(8), q.value(10), q.value(11), q.value(16), q.value(17),
                     q.value(18), q.value(19)};
        batches.append(b);
    }

    // Stock now per item and store, and what issues took from named batches.
    QHash<QString, QPair<qint64, qint64>> onHand;
    QSqlQuery s = conn.exec(QStringLiteral("SELECT GOODSID, STOREID, EQTY, EMQTY FROM GOODSINIT WHERE YYYYMM = ?"), {yyyymm});
    while (s.next())
        onHand.insert(text(s.value(0)) + QLatin1Char('\x1f') + text(s.value(1)), {micro(s.value(2)), micro(s.value(3))});
    QHash<qint64, QPair<qint64, qint64>> drawn;
    QSqlQuery d = conn.exec(QStringLiteral("SELECT REDETAILBILLFLOWID, SUM(QTY), SUM(MQTY) FROM DETAILBILLFLOW "
                                           "WHERE INOUTFLAG = -1 AND REDETAILBILLFLOWID IS NOT NULL "
                                           "GROUP BY REDETAILBILLFLOWID"));
    while (d.next())
        drawn.insert(d.value(0).toLongLong(), {micro(d.value(1)), micro(d.value(2))});

    // What is left of a batch: for goods issued by name, the batch less
    // what was drawn on it; for the others the stock is taken to be the
    // newest receipts (first in, first out).
    const int deqty = int(CarriedColumns.indexOf(QStringLiteral("DEQTY")));
    for (Batch &b : batches) {
        qint64 leftWeight = 0;
        qint64 leftUnits = 0;
        if (b.named) {
            const auto taken = drawn.value(b.flowId);
            leftWeight = std::max<qint64>(0, b.weight - taken.first);
            leftUnits = std::max<qint64>(0, b.units - taken.second);
        } else {
            auto &stock = onHand[b.stockKey];
            leftWeight = std::clamp<qint64>(stock.first, 0, std::max<qint64>(0, b.weight));
            leftUnits = std::clamp<qint64>(stock.second, 0, std::max<qint64>(0, b.units));
            stock.first -= leftWeight;
            stock.second -= leftUnits;
        }
        b.carried[deqty] = bound(Decimal::fromUnits(leftWeight));
        b.carried[deqty + 1] = bound(Decimal::fromUnits(leftUnits));
    }

    // The table as it is.
    QHash<QString, QStringList> stored;
    QSqlQuery t = conn.exec(QStringLiteral("SELECT ID, ") + CarriedColumns.join(QStringLiteral(", "))
                            + QStringLiteral(" FROM CGRKGoodsPrice"));
    while (t.next()) {
        QStringList values;
        for (int i = 1; i <= CarriedColumns.size(); ++i)
            values << canonical(t.value(i));
        stored.insert(text(t.value(0)), values);
    }

    QStringList sets;
    for (const QString &column : CarriedColumns)
        sets << column + QStringLiteral(" = ?");
    QSqlQuery update = conn.prepare(QStringLiteral("UPDATE CGRKGoodsPrice SET ") + sets.join(QStringLiteral(", "))
                                    + QStringLiteral(" WHERE ID = ?"));
    QList<QVariantList> inserts;
    QSet<QString> seen;
    for (const Batch &b : std::as_const(batches)) {
        seen.insert(b.id);
        QVariantList values = b.carried;
        values[3] = conn.toDb(values[3]);
        const auto it = stored.constFind(b.id);
        if (it == stored.cend()) {
            // A new batch starts at the item's quote.
            inserts.append(QVariantList{b.id} + values
                           + QVariantList{bound(b.dsPrice), bound(b.dsPriceTax),
                                          price4(WideDecimal(b.dsPrice) * b.lsRate),
                                          price4(WideDecimal(b.dsPriceTax) * b.lsRate)});
            continue;
        }
        QStringList now;
        for (const QVariant &v : std::as_const(b.carried))
            now << canonical(v);
        if (now == *it)
            continue;
        for (int i = 0; i < values.size(); ++i)
            update.bindValue(i, values[i]);
        update.bindValue(int(values.size()), b.id);
        conn.execPrepared(update);
    }
    if (!inserts.isEmpty())
        insertRows(conn, QStringLiteral("CGRKGoodsPrice"),
                   QStringList{QStringLiteral("ID")} + CarriedColumns
                       + QStringList{QStringLiteral("DSPRICE"), QStringLiteral("DSPRICETax"), QStringLiteral("MSPRICE"),
                                     QStringLiteral("MSPRICETax")},
                   inserts);
    // Batches whose receipt is no longer posted.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!seen.contains(it.key()))
            conn.exec(QStringLiteral("DELETE FROM CGRKGoodsPrice WHERE ID = ?"), {it.key()});
}

} // namespace
} // namespace Stock

void registerBatchPriceProcedures(ProcedureRegistry &registry)
{
    registry.add(StockCall::UpdateBatchPrices.procedure(Stock::updateBatchPrices, true));
}
