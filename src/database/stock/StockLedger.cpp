/*
 * Turns the entries of a bill into numbered rows of the goods ledger (DETAILBILLFLOW), sums them
 * per item and store into the period's balances (GOODSINIT), and books the bill's money beside
 * them. Posting values issues from what is on hand, writes the ledger rows and adds their sums;
 * cancelling reads those rows back, takes the same sums away and deletes them. The bill handlers'
 * helpers come last: they take the period lock, check that the bill may be posted or cancelled,
 * and reset its lines and flag. It all belongs in one transaction of the caller, since the locks
 * on the period, the counter and the balance rows have to last until commit.
 */
#include "StockLedger.h"

#include "StockCommon.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/ProcedureRegistry.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

#include <cmath>

namespace Stock {

// Cost per unit of weight when the row has a weight, else per piece: 100 for 8 pieces weighing 3
// gives 100 / 3 = 33.333333. With neither, the result is 0. It is a rounded figure for display and
// for the lines; multiplying it back (99.999999) does not restore the amount, so AMOUNT stays the
// value to calculate with.
Decimal unitCost(const Decimal &amount, const Decimal &mqty, const Decimal &qty)
{
    if (!qty.isZero())
        return ::Money::round(WideDecimal(amount) / WideDecimal(qty), WeightScale);
    if (!mqty.isZero())
        return ::Money::round(WideDecimal(amount) / WideDecimal(mqty), WeightScale);
    return {};
}

// The newline keeps the two parts apart: without it item "A1" in store "2" and item "A" in store
// "12" would share the key "A12". Where costs are kept over all stores, callers pass an empty
// store, so that an item has one key.
QString costingKey(const QString &goodsId, const QString &storeId)
{
    return goodsId + QLatin1Char('\n') + storeId;
}

// Empty for an unknown bill type and for a kind that does not touch the stock ledger, so test the
// result before putting it into a statement.
QString lineTable(int billType)
{
    const BillKind *kind = BillKinds::byCode(billType);
    return kind && kind->stockLedger ? kind->detail : QString();
}

namespace {

using BalanceKey = std::pair<QString, QString>;    // goods, store

// Just the direction of `sign` counts, not its size. It lets the same code book a delta and take
// it away again.
Decimal times(int sign, const Decimal &value)
{
    return sign < 0 ? -value : value;
}

// Sums of a bill's rows per balance row and column group; rows in also
// count as the period's receipts by each measure they have (RCV...).
struct BalanceDelta
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
    // Receipts are kept once per measure, each with its own amount. A receipt that has both a
    // weight and pieces puts its full amount into both pairs, so the two amounts must not be added
    // together.
    Decimal receivedQty;
    Decimal receivedQtyAmount;
    Decimal receivedMqty;
    Decimal receivedMqtyAmount;

    // A row of the ledger: the balance sums its amount and rounds the sum,
    // the receipts sum the amounts as the rows keep them (`kept`).
    void add(int inOut, const Decimal &rowMqty, const Decimal &rowQty, const Decimal &rowAmount, const Decimal &kept)
    {
        mqty += rowMqty;
        qty += rowQty;
        amount += rowAmount;
        // Issues, and the cost adjustments that are booked as issues, change the balance alone.
        if (inOut <= 0)
            return;
        // A receipt row with a zero or negative quantity still moves the balance but stays out of
        // the receipts. 10 pieces weighing 2.5 for 500 add 2.5 and 500 here, then 10 and 500
        // below.
        if (rowQty > Decimal()) {
            receivedQty += rowQty;
            receivedQtyAmount += kept;
        }
        if (rowMqty > Decimal()) {
            receivedMqty += rowMqty;
            receivedMqtyAmount += kept;
        }
    }
};

// The receipt columns of the balance rows, in the order BalanceDelta's
// receipts are bound.
const char *const ReceiptColumns[] = {"RCVQTY", "RCVQTYAMOUNT", "RCVMQTY", "RCVMQTYAMOUNT"};

// Decimals by position in ReceiptColumns: quantities stand at the even places, amounts at the odd
// ones. A column added to that array has to keep this alternation.
int receiptPlaces(int column)
{
    return column % 2 == 0 ? 6 : 4;
}

// The values follow the order of ReceiptColumns, because the statements generate their
// placeholders by walking that array. Change both together.
QVariantList receipts(int sign, const BalanceDelta &d)
{
    return {bound(times(sign, d.receivedQty)), bound(times(sign, d.receivedQtyAmount)),
            bound(times(sign, d.receivedMqty)), bound(times(sign, d.receivedMqtyAmount))};
}

// Prefix of the GOODSINIT columns a delta goes to. For an opening bill the direction is ignored:
// both sides land in the opening columns, which book() and bookNew() treat as incoming.
QString bucket(const BillHeader &bill, int inOut)
{
    if (bill.billType == OpeningBillType)
        return QStringLiteral("B");
    return inOut > 0 ? QStringLiteral("IN") : QStringLiteral("OUT");
}

// Adds the deltas (taken away when `sign` is -1) to the period's balance
// rows, one row at a time in key order so that concurrent postings lock
// them in the same order. The rows must exist.
void book(SqlConnection &connection, const QString &period, const QString &group,
          const QMap<BalanceKey, BalanceDelta> &deltas, int sign)
{
    if (deltas.isEmpty())
        return;
    const bool in = group != QLatin1String("OUT");
    // The closing columns hold opening plus in minus out, so an OUT delta moves them the other
    // way. Cancelling an issue of 5 takes 5 off OUTQTY and puts 5 back on EQTY.
    const int closingSign = in ? sign : -sign;
    QString receiptSums;
    if (in)
        for (int c = 0; c < 4; ++c)
            receiptSums += QStringLiteral(", %1 = ROUND(%1 + ?, %2)").arg(QLatin1String(ReceiptColumns[c])).arg(receiptPlaces(c));
    // Each sum is rounded in the statement, so that SQLite's doubles leave no residue: 0.1 + 0.2 -
    // 0.3 is not exactly 0 in binary, and the DELETE below compares with 0.
    QSqlQuery &update = connection.prepared(
        QStringLiteral("UPDATE GOODSINIT SET %1MQTY = ROUND(%1MQTY + ?, 6), %1QTY = ROUND(%1QTY + ?, 6), "
                       "%1AMOUNT = ROUND(%1AMOUNT + ?, 4), EMQTY = ROUND(EMQTY + ?, 6), EQTY = ROUND(EQTY + ?, 6), "
                       "EAMOUNT = ROUND(EAMOUNT + ?, 4)%2 WHERE YYYYMM = ? AND GOODSID = ? AND STOREID = ?")
            .arg(group, receiptSums));
    // Needed when taking away, which is when a row can become empty. The test looks at opening, in
    // and out rather than the closing columns: a row with 5 in and 5 out closes at 0 but still
    // records movements and must stay.
    QSqlQuery *dropEmpty = nullptr;
    if (sign < 0)
        dropEmpty = &connection.prepared(
            QStringLiteral("DELETE FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ? AND STOREID = ? AND BMQTY = 0 "
                           "AND BQTY = 0 AND BAMOUNT = 0 AND INMQTY = 0 AND INQTY = 0 AND INAMOUNT = 0 AND OUTMQTY = 0 "
                           "AND OUTQTY = 0 AND OUTAMOUNT = 0"));
    // QMap iterates in ascending key order, and the lock order rests on that. A hash here would
    // let two transactions lock the same rows in opposite orders and deadlock.
    for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
        const BalanceDelta &d = it.value();
        QVariantList values{bound(times(sign, d.mqty)),       bound(times(sign, d.qty)),
                            bound(times(sign, d.amount)),     bound(times(closingSign, d.mqty)),
                            bound(times(closingSign, d.qty)), bound(times(closingSign, d.amount))};
        // These come after the six sums and before the key, as their placeholders do in the
        // UPDATE.
        if (in)
            values += receipts(sign, d);
        const QVariantList key{period, it.key().first, it.key().second};
        runKept(connection, update, values + key);
        // Runs after the row's own UPDATE, since it judges the figures that statement leaves
        // behind.
        if (dropEmpty)
            runKept(connection, *dropEmpty, key);
    }
}

// Books a posting's deltas into the period's balance rows, making the rows
// that are missing. The rows go in key order, so concurrent postings still
// lock rows in the same order (they queue on the ledger counter before this
// anyway): on PostgreSQL in one statement, on SQLite one row a statement
// (see insertRows()).
void bookNew(SqlConnection &connection, const QString &period, const QString &group,
             const QMap<BalanceKey, BalanceDelta> &deltas)
{
    if (deltas.isEmpty())
        return;
    const bool in = group != QLatin1String("OUT");
    const int closingSign = in ? 1 : -1;
    // Three key values, six sums and, for incoming groups, four receipt values. At most 900 values
    // go into a statement: 900 / 13 gives 69 rows, 900 / 9 gives 100.
    const qsizetype ValuesPerRow = in ? 13 : 9;
    const qsizetype chunk = connection.isSQLite() ? 1 : 900 / ValuesPerRow;
    const auto statement = [&](qsizetype count) -> QSqlQuery & {
        // The text depends on the group and the number of rows, and both are in its key. Anything
        // else that comes to change the text has to go into the key as well.
        return connection.prepared(keptText(connection, QStringLiteral("stock.balances.%1.%2").arg(group).arg(count), [&] {
            // Quantities and weights come as decimals of six places already.
            QString row = QStringLiteral("(?, ?, ?, ?, ?, ROUND(?, 4), ?, ?, ROUND(?, 4)");
            // In the conflict branch GOODSINIT.x is the stored figure and excluded.x the one the
            // INSERT offered, so an existing row gets the sum, while a new row starts with the
            // delta itself.
            const auto add = [&](const QString &column, int places) {
                return QStringLiteral("%1 = %2")
                    .arg(column, connection.roundedSum(QStringLiteral("GOODSINIT.%1 + excluded.%1").arg(column), places));
            };
            QString columns = QStringLiteral("YYYYMM, GOODSID, STOREID, %1MQTY, %1QTY, %1AMOUNT, EMQTY, EQTY, EAMOUNT").arg(group);
            QStringList sums{add(group + QStringLiteral("MQTY"), 6), add(group + QStringLiteral("QTY"), 6),
                             add(group + QStringLiteral("AMOUNT"), 4), add(QStringLiteral("EMQTY"), 6),
                             add(QStringLiteral("EQTY"), 6), add(QStringLiteral("EAMOUNT"), 4)};
            // The column list, the placeholders and the sums grow in step here; the values are
            // appended in the same order by receipts().
            if (in)
                for (int c = 0; c < 4; ++c) {
                    const QString column = QLatin1String(ReceiptColumns[c]);
                    columns += QStringLiteral(", ") + column;
                    row += receiptPlaces(c) == 4 ? QStringLiteral(", ROUND(?, 4)") : QStringLiteral(", ?");
                    sums << add(column, receiptPlaces(c));
                }
            row += QLatin1Char(')');
            // PostgreSQL refuses to update one row twice in a single ON CONFLICT statement. The
            // map's unique keys, all within one period, rule that out.
            return QStringLiteral("INSERT INTO GOODSINIT (%1) VALUES %2 ON CONFLICT (YYYYMM, GOODSID, STOREID) DO UPDATE SET %3")
                .arg(columns, QStringList(count, row).join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")));
        }));
    };
    // Full chunks share one statement, looked up once; a shorter last chunk gets its own. 150
    // incoming rows on PostgreSQL go out as 69, 69 and 12.
    QSqlQuery *full = nullptr;
    auto it = deltas.cbegin();
    for (qsizetype left = deltas.size(); left > 0;) {
        const qsizetype count = std::min(left, chunk);
        QVariantList values;
        values.reserve(count * ValuesPerRow);
        for (qsizetype r = 0; r < count; ++r, ++it) {
            const BalanceDelta &d = it.value();
            // Same order as the column list: key, group sums, closing sums, then the receipts.
            values << period << it.key().first << it.key().second << bound(d.mqty) << bound(d.qty)
                   << bound(d.amount) << bound(times(closingSign, d.mqty)) << bound(times(closingSign, d.qty))
                   << bound(times(closingSign, d.amount));
            if (in)
                values += receipts(1, d);
        }
        if (count == chunk && !full)
            full = &statement(chunk);
        runKept(connection, count == chunk ? *full : statement(count), values);
        left -= count;
    }
}

// The name serves twice: as the table in the statements and, in upper case, as the counter that
// Money::book() numbers the rows from. Changing it therefore changes the numbering too.
const char *moneyTable(MoneyLedger ledger)
{
    switch (ledger) {
    case MoneyLedger::Client: return "CLIENTBILLFLOW";
    case MoneyLedger::Vendor: return "VENDORBILLFLOW";
    case MoneyLedger::Carrier: return "YunShuDWBILLFLOW";
    case MoneyLedger::Bank: return "BANKBILLFLOW";
    }
    return "";
}

// Party column, and the partner-kind column where the ledger has one.
std::pair<const char *, const char *> moneyColumns(MoneyLedger ledger)
{
    // A null second name tells Money::book() to leave the partner kind out of the row.
    switch (ledger) {
    case MoneyLedger::Client: return {"CLIENTID", "ClientFlag"};
    case MoneyLedger::Vendor: return {"VENDORID", "VendorFlag"};
    case MoneyLedger::Carrier: return {"YunShuDWID", nullptr};
    case MoneyLedger::Bank: return {"BANKID", nullptr};
    }
    return {nullptr, nullptr};
}

} // namespace

// Takes the counter's row lock, so another posting that wants ledger numbers waits until this
// transaction ends. Costs worked out from on-hand figures should be read after this call. The
// first number returned can go to post() as `reserved`, provided `reserve` covers its entries.
qint64 Ledger::queue(SqlConnection &connection, int reserve)
{
    return reserveNumbers(connection, QStringLiteral("DETAILBILLFLOW"), reserve);
}

// Fills in, in place, the weight of lines that name pieces only: with a RATE of 12.5, 40 pieces
// get 40 × 12.5 / 1000 = 0.5. Run it before costs are worked out, because issueCost() and
// batchCost() choose their measure by whether the weight is zero.
void Ledger::completeWeights(SqlConnection &connection, const QString &period, const QList<LedgerEntry *> &entries)
{
    QStringList goods;
    QSet<QString> weighed;              // lines of the bill with a weight
    for (const LedgerEntry *e : entries) {
        if (!e->qty.isZero())
            weighed.insert(e->goodsId);
        else if (!e->mqty.isZero() && !goods.contains(e->goodsId))
            goods << e->goodsId;
    }
    if (goods.isEmpty())
        return;
    // Only items kept by weight: weighed in this bill or in the period.
    QVariantList values{period};
    // The period is bound first because its placeholder, in the subselect, stands before the item
    // list in the text.
    for (const QString &g : std::as_const(goods))
        values << g;
    QSqlQuery q = connection.exec(
        QStringLiteral("SELECT g.GOODSID, g.RATE, (SELECT COUNT(*) FROM GOODSINIT i WHERE i.GOODSID = g.GOODSID "
                       "AND i.YYYYMM = ? AND (i.BQTY <> 0 OR i.INQTY <> 0 OR i.OUTQTY <> 0)) "
                       "FROM GOODS g WHERE g.RATE > 0 AND g.GOODSID IN (%1)")
            .arg(QStringList(goods.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
        values);
    const ExactNumbers exact(connection, q);
    QHash<QString, Decimal> rates;
    // RATE alone is not enough. An item handled by the piece would otherwise gain a weight, and
    // its costing would switch from pieces to weight.
    while (q.next())
        if (q.value(2).toInt() > 0 || weighed.contains(text(q.value(0))))
            rates.insert(text(q.value(0)), decimal(q.value(1)));
    // The quantities are tested again because `rates` is per item: another line of the same item
    // may carry its own weight, which has to stay.
    for (LedgerEntry *e : entries)
        if (e->qty.isZero() && !e->mqty.isZero() && rates.contains(e->goodsId))
            e->qty = ::Money::round(e->mqty * rates.value(e->goodsId) / WideDecimal(1000), ::Money::WeightDecimals);
}

namespace {

// A receipt into stock that is short covers the shortfall first, at its
// own cost; what that costs beyond the value the short stock was charged
// is booked as a cost adjustment (an issue of value only) of the receipt's
// bill. The costing run puts the difference on the period's own short
// issues and keeps the adjustment for a shortfall carried in.
QList<LedgerEntry> shortfallCovers(SqlConnection &connection, const BillHeader &bill, const QList<LedgerEntry> &entries,
                                   const QList<qint64> &ids)
{
    // `ids` runs parallel to `entries`, as each adjustment names the ledger row of its receipt.
    // The result is empty when no receipt meets a shortage or when the costs agree to the cent.
    QList<LedgerEntry> adjustments;
    if (bill.billType == OpeningBillType)
        return adjustments;
    QStringList goods;
    for (const LedgerEntry &e : entries)
        if (e.inOut > 0 && !goods.contains(e.goodsId))
            goods << e.goodsId;
    if (goods.isEmpty())
        return adjustments;
    const bool perStore = costsPerStore(connection);
    // Read before this bill's own rows are booked. The loop then carries the figures forward
    // itself, so that a second receipt of the same item sees what the first has already covered.
    QHash<QString, OnHand> onHand = Ledger::onHand(connection, bill.period, goods, perStore);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const LedgerEntry &e = entries[i];
        if (e.inOut <= 0)
            continue;
        // An item without a balance row gets an empty entry here, which means nothing on hand and
        // no shortage.
        OnHand &h = onHand[costingKey(e.goodsId, perStore ? e.storeId : QString())];
        const bool byWeight = !e.qty.isZero();
        const Decimal incoming = byWeight ? e.qty : e.mqty;
        // Positive when stock is below zero: -10 on hand is a shortage of 10. The receipt's own
        // measure decides whether weight or pieces are compared.
        const Decimal shortBasis = -(byWeight ? h.qty : h.mqty);
        const Decimal value = e.amount;
        // A receipt naming its issue is a transfer's: over all stores both
        // lie in one key, so it brings back what its issue took and covers
        // nothing.
        const bool moved = !perStore && !e.batch.isNull() && e.batch.toLongLong() != 0;
        Decimal difference;
        if (incoming > Decimal() && shortBasis > Decimal() && !moved) {
            // Stock is -10 worth -1000 and 4 arrive for 440: 4 are covered, worth 440 and charged
            // at 1000 × 4 / 10 = 400, so the difference is 40. That leaves -6 worth -1000 + 440 -
            // 40 = -600, still 100 each.
            const Decimal covered = std::min(incoming, shortBasis);
            const Decimal shortValue = -h.amount;
            // When the whole receipt goes into the shortage its value is used as it stands, and
            // likewise the whole short value below when the shortage is fully covered. No rounding
            // remainder is then left on the balance.
            const Decimal worth = covered == incoming
                ? value
                : ::Money::roundCents(WideDecimal(value) * WideDecimal(covered) / WideDecimal(incoming));
            const Decimal charged = covered == shortBasis
                ? shortValue
                : ::Money::roundCents(WideDecimal(shortValue) * WideDecimal(covered) / WideDecimal(shortBasis));
            difference = worth - charged;
        }
        h.mqty += e.mqty;
        h.qty += e.qty;
        // The difference leaves the stock value at once, as the adjustment will book it. With -4
        // worth -380 and 10 arriving for 1100, it is 440 - 380 = 60, and 6 remain worth 660.
        h.amount += e.amount - difference;
        if (difference.isZero())
            continue;
        LedgerEntry a;
        a.goodsId = e.goodsId;
        a.storeId = e.storeId;
        a.partnerId = e.partnerId;
        // Booked as an issue, a positive difference lowers the closing amount; a negative one,
        // from a receipt cheaper than the value charged, raises it.
        a.inOut = -1;
        a.priceType = e.priceType;
        a.amount = difference;
        a.adjustment = true;
        a.batch = ids[i];
        adjustments.append(a);
    }
    return adjustments;
}

} // namespace

// Numbers the entries, works out the adjustments, writes all rows and then books the balances.
// `reserved` is the first of at least as many numbers as there are entries, taken in this
// transaction; 0 makes the method reserve them itself. The result has one id per entry in the
// order given, so a caller can match them to its lines; ids of adjustments are not in it.
QList<qint64> Ledger::post(SqlConnection &connection, const BillHeader &bill, const QList<LedgerEntry> &entries,
                           qint64 reserved)
{
    QList<qint64> ids;
    if (entries.isEmpty())
        return ids;
    qint64 next = reserved > 0 ? reserved : reserveNumbers(connection, QStringLiteral("DETAILBILLFLOW"), int(entries.size()));
    // The numbers are known before any row exists, and the adjustments need them to point at their
    // receipts.
    for (qsizetype i = 0; i < entries.size(); ++i)
        ids.append(next + i);
    // Has to come before the balances are booked below: the shortage is measured against stock
    // without this bill.
    const QList<LedgerEntry> adjustments = shortfallCovers(connection, bill, entries, ids);
    const QVariant billDate = connection.toDb(bill.billDate);
    QList<QVariantList> rows;
    QMap<BalanceKey, BalanceDelta> in;
    QMap<BalanceKey, BalanceDelta> out;
    for (const QList<LedgerEntry> *list : {&entries, &adjustments}) {
        // The entries' numbers do not cover the adjustments, whose count was unknown when they
        // were reserved. They get a block of their own, and none is taken when there are none.
        if (list == &adjustments && !adjustments.isEmpty())
            next = reserveNumbers(connection, QStringLiteral("DETAILBILLFLOW"), int(adjustments.size()));
        for (const LedgerEntry &e : *list) {
            // The values are matched to the column names in insertRows() below by position.
            // Adjustments have a null ITEMNO, as they belong to no line of the bill, and are told
            // apart by their value in COSTFIXED.
            rows.append({next++, bill.period, billDate, bill.billId, bill.code, bill.billType,
                         e.adjustment ? QVariant(QMetaType(QMetaType::QString)) : QVariant(e.itemNo), e.goodsId,
                         e.storeId, e.partnerId, e.inOut, bound(e.mqty), bound(e.qty), e.priceType, bound(e.price),
                         bound(amountToScale(e.saleAmount)), bound(amountToScale(e.taxAmount)),
                         bound(amountToScale(e.amount)), bound(unitCost(e.amount, e.mqty, e.qty)),
                         e.adjustment ? CostAdjustmentFlag : e.costFixed ? 1 : 0, e.batch});
            (e.inOut > 0 ? in : out)[{e.goodsId, e.storeId}].add(e.inOut, e.mqty, e.qty, e.amount,
                                                             amountToScale(e.amount));
        }
    }
    insertRows(connection, QStringLiteral("DETAILBILLFLOW"),
               {QStringLiteral("DETAILBILLFLOWID"), QStringLiteral("YYYYMM"), QStringLiteral("BILLDATE"),
                QStringLiteral("BILLID"), QStringLiteral("BILLCODE"), QStringLiteral("BILLTYPE"), QStringLiteral("ITEMNO"),
                QStringLiteral("GOODSID"), QStringLiteral("STOREID"), QStringLiteral("PARTNERID"), QStringLiteral("INOUTFLAG"),
                QStringLiteral("MQTY"), QStringLiteral("QTY"), QStringLiteral("PRICETYPE"), QStringLiteral("PRICE"),
                QStringLiteral("SALEAMT"), QStringLiteral("TAXAMT"), QStringLiteral("AMOUNT"), QStringLiteral("APRICE"),
                QStringLiteral("COSTFIXED"), QStringLiteral("REDETAILBILLFLOWID")},
               rows);
    bookNew(connection, bill.period, bucket(bill, 1), in);
    bookNew(connection, bill.period, bucket(bill, -1), out);
    return ids;
}

// cancel() reads these columns by position, so the order of the SELECT is part of the contract
// between the two.
KeptRead Ledger::cancelRead(SqlConnection &connection, const QString &billId, int billType)
{
    QSqlQuery &select = connection.prepared(QStringLiteral("SELECT YYYYMM, GOODSID, STOREID, INOUTFLAG, MQTY, QTY, AMOUNT "
                                                           "FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = ?"));
    // Set on the statement itself rather than through ExactNumbers, because the read runs after
    // this method has returned.
    if (connection.isPostgres())
        select.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return {&select, {billId, billType}};
}

// `read` holds the rows of cancelRead() when the caller has fetched them already; null makes the
// method read them. Either way they must be read under the period lock: a costing run between the
// read and the booking would change amounts, and the balances would lose the wrong value.
void Ledger::cancel(SqlConnection &connection, const BillHeader &bill, const KeptRows *read)
{
    // The balances lose what the rows hold now: after a costing run that
    // is their re-valued amount, which the balances carry as well.
    KeptRows own;
    if (!read) {
        const KeptRead select = cancelRead(connection, bill.billId, bill.billType);
        own = readKept(connection, *select.statement, select.values);
        read = &own;
    }
    const KeptRows &rows = *read;
    // Grouped by the period stored in each row, receipts first and issues second, so each sum is
    // taken from the balance row it was added to.
    QMap<QString, std::pair<QMap<BalanceKey, BalanceDelta>, QMap<BalanceKey, BalanceDelta>>> byPeriod;
    for (const QVariantList &r : rows.rows) {
        auto &sides = byPeriod[text(r[0])];
        const int inOut = r[3].toInt();
        // Stored amounts are already at the column's scale, so one figure serves for both the
        // balance and the receipts.
        const Decimal amount = decimal(r[6]);
        (inOut > 0 ? sides.first : sides.second)[{text(r[1]), text(r[2])}].add(inOut, decimal(r[4]), decimal(r[5]),
                                                                               amount, amount);
    }
    // Row by row in key order, as postings lock them, but sent together.
    KeptPipeline together(connection);
    for (auto it = byPeriod.cbegin(); it != byPeriod.cend(); ++it) {
        book(connection, it.key(), bucket(bill, 1), it.value().first, -1);
        book(connection, it.key(), bucket(bill, -1), it.value().second, -1);
    }
    runKept(connection, connection.prepared(QStringLiteral("DELETE FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = ?")),
            {bill.billId, bill.billType});
}

// An empty store sums the item over all stores. SUM over no rows still gives one row of nulls,
// which reads as zero, so an unknown item simply has nothing on hand.
OnHand Ledger::onHand(SqlConnection &connection, const QString &period, const QString &goodsId, const QString &storeId)
{
    QString sql = QStringLiteral("SELECT SUM(EMQTY), SUM(EQTY), SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ?");
    QVariantList values{period, goodsId};
    if (!storeId.isEmpty()) {
        sql += QStringLiteral(" AND STOREID = ?");
        values << storeId;
    }
    QSqlQuery &q = connection.execCached(sql, values);
    const ExactNumbers exact(connection, q);
    OnHand h;
    if (q.next())
        h = {decimal(q.value(0)), decimal(q.value(1)), decimal(q.value(2))};
    // The statement is shared through the connection's cache, so it is released once the values
    // have been copied out.
    SqlConnection::release(q);
    return h;
}

namespace {

// The read of what is on hand of these items; its statement reads NUMERIC
// exactly.
KeptRead onHandRead(SqlConnection &connection, const QString &period, const QStringList &goodsIds)
{
    // The list must not be empty, or there would be no valid statement; the callers check that.
    // Its items should be distinct, since with UNION ALL an item named twice would be counted
    // twice.
    QVariantList values;
    QString sql;
    if (connection.isPostgres()) {
        // One probe of the balances' key per item: a list of items leaves
        // the planner free to read the whole period while the table is
        // young and has no statistics.
        QStringList probes;
        for (const QString &g : goodsIds) {
            probes << QStringLiteral("SELECT GOODSID, STOREID, EMQTY, EQTY, EAMOUNT FROM GOODSINIT WHERE YYYYMM = ? "
                                     "AND GOODSID = ?");
            values << period << g;
        }
        sql = keptText(connection, QStringLiteral("stock.onHand.%1").arg(goodsIds.size()),
                       [&] { return probes.join(QStringLiteral(" UNION ALL ")); });
    } else {
        values << period;
        for (const QString &g : goodsIds)
            values << g;
        sql = QStringLiteral("SELECT GOODSID, STOREID, EMQTY, EQTY, EAMOUNT FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID IN (%1)")
                  .arg(QStringList(goodsIds.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    }
    QSqlQuery &statement = connection.prepared(sql);
    if (connection.isPostgres())
        statement.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return {&statement, values};
}

// Without `perStore` the stores of an item are netted: -2 in one and 5 in another give 3. Items
// without balance rows are absent from the result, and a caller has to take that as nothing on
// hand.
QHash<QString, OnHand> onHandOf(const KeptRows &rows, bool perStore)
{
    QHash<QString, OnHand> onHand;
    for (const QVariantList &r : rows.rows) {
        OnHand &h = onHand[costingKey(text(r[0]), perStore ? text(r[1]) : QString())];
        h.mqty += decimal(r[2]);
        h.qty += decimal(r[3]);
        h.amount += decimal(r[4]);
    }
    return onHand;
}

} // namespace

QHash<QString, OnHand> Ledger::onHand(SqlConnection &connection, const QString &period, const QStringList &goodsIds,
                                      bool perStore)
{
    if (goodsIds.isEmpty())
        return {};
    if (connection.isSQLite()) {
        // One probe of the key per item: SQLite builds a table of an IN
        // list's values on every run, which costs more than the probes.
        QSqlQuery &probe = connection.prepared(
            QStringLiteral("SELECT GOODSID, STOREID, EMQTY, EQTY, EAMOUNT FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ?"));
        // The rows of all probes are gathered first, so that both engines share the summing in
        // onHandOf().
        KeptRows all;
        for (const QString &g : goodsIds)
            all.rows += readKept(connection, probe, {period, g}).rows;
        return onHandOf(all, perStore);
    }
    const KeptRead read = onHandRead(connection, period, goodsIds);
    return onHandOf(readKept(connection, *read.statement, read.values), perStore);
}

// Reserves numbers and reads the stock in one step. The order matters: a posting that committed
// while this one waited for the counter is then included in the figures read.
qint64 Ledger::queue(SqlConnection &connection, int reserve, const QString &period, const QStringList &goodsIds,
                     bool perStore, QHash<QString, OnHand> &onHand)
{
    if (connection.isPostgres() && !goodsIds.isEmpty()) {
        // In order on the server: the counter's lock first, then the read.
        const KeptRead read = onHandRead(connection, period, goodsIds);
        std::vector<KeptRows> rows = readKeptTogether(connection, {counterBump(connection, QStringLiteral("DETAILBILLFLOW"), reserve), read});
        // No row means the counter does not exist yet, so nothing was reserved; the way below
        // creates it and reads the stock again.
        if (!rows[0].rows.isEmpty()) {
            onHand = onHandOf(rows[1], perStore);
            // The counter returns its new value, the last number reserved: 120 after adding 5
            // means 116 to 120, and 120 - 5 + 1 gives 116.
            return rows[0].rows.first().first().toLongLong() - reserve + 1;
        }
    }
    const qint64 first = queue(connection, reserve);
    onHand = Ledger::onHand(connection, period, goodsIds, perStore);
    return first;
}

// Unit cost of the newest receipt by ledger number, not by bill date, and from whatever period.
// The condition that the quantity is above 0 also keeps the division below from meeting a zero.
// Without such a receipt the price kept with the item is used, for weight and pieces alike.
WideDecimal Ledger::lastCost(SqlConnection &connection, const QString &goodsId, const QString &storeId, bool byWeight)
{
    QString sql = QStringLiteral("SELECT AMOUNT, MQTY, QTY FROM DETAILBILLFLOW WHERE GOODSID = ? AND INOUTFLAG = 1 AND %1 > 0")
                      .arg(byWeight ? QStringLiteral("QTY") : QStringLiteral("MQTY"));
    QVariantList values{goodsId};
    if (!storeId.isEmpty()) {
        sql += QStringLiteral(" AND STOREID = ?");
        values << storeId;
    }
    sql += QStringLiteral(" ORDER BY DETAILBILLFLOWID DESC LIMIT 1");
    QSqlQuery q = connection.exec(sql, values);
    const ExactNumbers exact(connection, q);
    if (q.next())
        return WideDecimal(decimal(q.value(0))) / WideDecimal(decimal(q.value(byWeight ? 2 : 1)));
    return connection.scalarDecimal(QStringLiteral("SELECT APRICE FROM GOODS WHERE GOODSID = ?"), {goodsId});
}

// Rounds once, at the end. With a price cut to six decimals, 30,000 at 10 / 3 would come to
// 99,999.99 instead of 100,000.00.
Decimal Ledger::cost(const Decimal &part, const WideDecimal &price)
{
    return ::Money::roundCents(WideDecimal(part) * price);
}

// Values an entry at the unit cost of the ledger row named by `batch`. No value means that the
// caller has to cost it another way: no batch is named, the row is missing or of another item, or
// the item's costing type is not 2. A cost of 0 is a real answer and differs from that.
std::optional<Decimal> Ledger::batchCost(SqlConnection &conn, const QVariant &batch, const LedgerEntry &e)
{
    if (batch.isNull() || batch.toLongLong() == 0)
        return std::nullopt;
    QSqlQuery b = conn.exec(QStringLiteral("SELECT d.AMOUNT, d.MQTY, d.QTY FROM DETAILBILLFLOW d JOIN GOODS g "
                                           "ON g.GOODSID = d.GOODSID WHERE d.DETAILBILLFLOWID = ? AND d.GOODSID = ? "
                                           "AND g.INF_COSTINGTYPEID = 2"),
                            {batch, e.goodsId});
    const ExactNumbers exact(conn, b);
    if (!b.next())
        return std::nullopt;
    const bool byWeight = !e.qty.isZero();
    // The entry's measure picks the receipt's: 4 pieces from a receipt of 10 pieces for 250 cost 4
    // × 25 = 100.00.
    const Decimal basis = decimal(b.value(byWeight ? 2 : 1));
    // The receipt's cost per tonne or unit, exactly; none without a size.
    const WideDecimal price = basis.isZero() ? WideDecimal() : WideDecimal(decimal(b.value(0))) / WideDecimal(basis);
    return cost(byWeight ? e.qty : e.mqty, price);
}


// Value of an issue against the stock `h`, which is not changed: a caller with several lines has
// to deduct each one before costing the next. `lastCost` is called just when nothing is on hand in
// the measure used, so its query is spared otherwise.
Decimal Ledger::issueCost(const OnHand &h, const Decimal &mqty, const Decimal &qty,
                          const std::function<WideDecimal(bool)> &lastCost)
{
    const bool byWeight = !qty.isZero();
    const Decimal basisOnHand = byWeight ? h.qty : h.mqty;
    const Decimal basisOut = byWeight ? qty : mqty;
    // The last of the stock takes all its value; pieces without weight are
    // the last only when no weight is left either.
    if (basisOnHand > Decimal() && basisOnHand == basisOut && (byWeight || h.qty.isZero()))
        return h.amount;
    // This also covers an issue larger than the stock: 12 out of 10 worth 1000 cost 1200, leaving
    // -2 worth -200 at the same unit cost. shortfallCovers() later settles that rest against a
    // receipt.
    if (basisOnHand > Decimal())
        return share(basisOut, h.amount, basisOnHand);
    return cost(basisOut, lastCost(byWeight));
}

// `basis` must not be zero. Dividing first would turn the example below into 0.00333… × 1.5, just
// under half a cent, and round it down to 0.00.
Decimal Ledger::share(const Decimal &part, const Decimal &amount, const Decimal &basis)
{
    // The product first, then one division, as the costing run works: an
    // exact half cent (1.5 × 0.01 / 3) stays one and rounds up alike at
    // posting and in the run.
    return ::Money::roundCents(WideDecimal(part) * WideDecimal(amount) / WideDecimal(basis));
}

// Writes one row to the ledger of the given kind. Inside this namespace Money means this class,
// which is why the platform's rounding is written with a leading ::.
void Money::book(SqlConnection &connection, MoneyLedger ledger, const BillHeader &bill, const QString &party,
                 int partyFlag, const Decimal &inAmount, const Decimal &outAmount, const QString &department)
{
    const Decimal in = amountToScale(inAmount);
    const Decimal out = amountToScale(outAmount);
    // Tested after rounding, so an amount such as 0.00004 leaves no empty row behind and uses up
    // no number.
    if (in.isZero() && out.isZero())
        return;
    const QString table = QString::fromLatin1(moneyTable(ledger));
    const auto [partyColumn, flagColumn] = moneyColumns(ledger);
    QString columns = QStringLiteral("ID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, BUMENID, INAMOUNT, OUTAMOUNT, %1")
                          .arg(QString::fromLatin1(partyColumn));
    QVariantList values{bill.period, connection.toDb(bill.billDate), bill.billId, bill.code, bill.billType,
                        department, bound(in), bound(out), party};
    // The flag goes last in both lists, which keeps columns and values aligned.
    if (flagColumn) {
        columns += QStringLiteral(", ") + QString::fromLatin1(flagColumn);
        values << partyFlag;
    }
    // Counted before anything is prepended: the placeholders here leave out the ID, which each
    // engine's branch supplies in its own way.
    const QString rest = QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    if (connection.isPostgres()) {
        // The row takes its number from the counter in the same statement
        // (the counter row locked as reserveNumbers() locks it, made when
        // missing): nothing comes back, so it waits in a KeptPipeline.
        values.prepend(table.toUpper());
        runKept(connection,
                connection.prepared(keptText(connection, QStringLiteral("stock.money.") + table, [&] {
                    return QStringLiteral("WITH c AS (INSERT INTO %1 (CounterName, CounterValue) VALUES (?, 1) "
                                          "ON CONFLICT (CounterName) DO UPDATE SET CounterValue = %1.CounterValue + 1 "
                                          "RETURNING CounterValue) "
                                          "INSERT INTO %2 (%3) VALUES ((SELECT CounterValue FROM c), %4)")
                        .arg(QString::fromLatin1(CounterTable), table, columns, rest);
                })),
                values);
        return;
    }
    // On SQLite the number is fetched first and bound as the ID, the first placeholder.
    values.prepend(reserveNumbers(connection, table.toUpper(), 1));
    runKept(connection, connection.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, %3)").arg(table, columns, rest)),
            values);
}

// Goes through all the money ledgers, so the caller need not know which of them the posting used;
// where the bill has no rows the DELETE does nothing.
void Money::cancel(SqlConnection &connection, const BillHeader &bill)
{
    KeptPipeline together(connection);
    for (MoneyLedger ledger : {MoneyLedger::Client, MoneyLedger::Vendor, MoneyLedger::Carrier, MoneyLedger::Bank})
        runKept(connection,
                connection.prepared(QStringLiteral("DELETE FROM %1 WHERE BILLID = ? AND BILLTYPE = ?")
                                        .arg(QString::fromLatin1(moneyTable(ledger)))),
                {bill.billId, bill.billType});
}

// Uses the master row read earlier with the bill when there is one, else reads it now. The result
// shares ownership of the rows, so it stays valid after `bill` has gone.
KeptRow billRow(const TallyBill &bill, const BillKind &kind)
{
    auto rows = bill.master;
    if (!rows)
        rows = std::make_shared<const KeptRows>(
            readKept(bill.connection, bill.connection.prepared(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(kind.master)),
                     {bill.billId}));
    // Checked for both sources, so that callers can read columns of row 0 without a test of their
    // own.
    if (rows->rows.isEmpty())
        throw DatabaseError(QStringLiteral("Bill %1 of %2 is gone").arg(bill.billId, kind.master));
    return {rows, 0};
}

// First step of posting: takes the period lock shared, then gives either the opened bill or the
// refusal to hand back. `lines` and `lineRows` go together: with a read given, `lineRows` must
// point to where its rows are to go.
std::variant<OpenedBill, TallyAnswer> openBill(const TallyBill &bill, const BillKind &kind, const KeptRead *lines,
                                               KeptRows *lineRows)
{
    PeriodState state;
    // Two results are expected in a fixed order, the period state in front and the lines at the
    // back. With another number the reads are made anew.
    if (lines && bill.first && bill.first->size() == 2) {
        // Read with the bill's lock: the handler's first reads are these.
        state = periodStateOf(bill.connection, bill.first->front());
        *lineRows = bill.first->back();
    } else {
        state = lines ? lockPeriodState(bill.connection, PeriodLock::Shared, *lines, *lineRows)
                      : lockPeriodState(bill.connection, PeriodLock::Shared);
    }
    if (!state.booksStarted)
        return TallyAnswer{TallyRefused, PostingRefusals::post().text(PostingRefusals::BooksNotStarted)};
    OpenedBill o{billRow(bill, kind), state, {}};
    // A bill is posted only into the current period. Because the period is locked, it cannot move
    // on between this test and the booking.
    if (o.master.text("YYYYMM") != state.period)
        return TallyAnswer{TallyRefused, PostingRefusals::post().text(PostingRefusals::OtherPeriod)};
    o.head = {bill.billId, o.master.text("CODE"), o.master.value("BILLDATE"), state.period, kind.code};
    return o;
}

TallyAnswer markedDone(const TallyBill &bill, bool posted)
{
    runKept(bill.connection,
            bill.connection.prepared(QStringLiteral("UPDATE %1 SET FLAGPOST = ? WHERE BILLID = ?").arg(bill.table)),
            {posted ? 1 : 0, bill.billId});
    return {TallyDone, {}, true};
}

// The period comes first so that its lock is held before the ledger rows are read.
// cancelLinesPosting() takes the results by index, 0 and 1, in this order.
std::vector<KeptRead> linesCancelReads(SqlConnection &conn, const QString &billId, const BillKind &kind)
{
    return {periodStateRead(conn, PeriodLock::Shared), Ledger::cancelRead(conn, billId, kind.code)};
}

// Undoes a posting: balances and ledger rows, money if `bookedMoney` says so, the costs on the
// lines, and last the posted flag.
TallyAnswer cancelLinesPosting(const TallyBill &bill, const BillKind &kind, bool bookedMoney)
{
    SqlConnection &conn = bill.connection;
    // The period and the ledger rows, read with the bill's lock when the
    // call began its own transaction (on PostgreSQL in one round trip).
    const std::vector<KeptRows> read = bill.firstOr(linesCancelReads(conn, bill.billId, kind));
    const QString period = periodStateOf(conn, read[0]).period;
    const KeptRow master = billRow(bill, kind);
    // Tested before the first write, so a bill of another period is answered with everything left
    // as it was.
    if (master.text("YYYYMM") != period)
        return {TallyAlready, {}};
    const BillHeader head{bill.billId, master.text("CODE"), master.value("BILLDATE"), period, kind.code};
    KeptPipeline together(conn);
    Ledger::cancel(conn, head, &read[1]);
    if (bookedMoney)
        Money::cancel(conn, head);
    // Both columns were filled from ledger rows that are now deleted; left in place, they would
    // point to rows that no longer exist. A kind without a sub-detail table has an empty name
    // there and is skipped.
    for (const QString &table : {kind.detail, kind.subDetail})
        if (!table.isEmpty())
            runKept(conn,
                    conn.prepared(QStringLiteral("UPDATE %1 SET APRICE = NULL, DETAILBILLFLOWID = NULL WHERE BILLID = ?").arg(table)),
                    {bill.billId});
    return markedDone(bill, false);
}

} // namespace Stock
