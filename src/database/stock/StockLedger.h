#pragma once

#include "StockCommon.h"

#include "database/BillKinds.h"
#include "database/TallyProcedures.h"
#include "platform/Decimal.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>

class SqlConnection;
struct BillKind;

namespace Stock {

// The bill a ledger row belongs to.
struct BillHeader
{
    QString billId;
    QString code;
    QVariant billDate;
    QString period;                     // YYYYMM the rows are booked in
    int billType = 0;
};

// Bill type of the opening stock rows: they open the start period.
inline const int OpeningBillType = BillKinds::onlyOf(BillKind::Posting::Opening).code;

// The key a costing unit goes by: the item and the store, or the item and
// "" when costs are kept over all stores.
QString costingKey(const QString &goodsId, const QString &storeId);

// The line table of a bill type that writes stock-ledger rows, for the
// cost prices written back into the lines; empty for other types.
QString lineTable(int billType);

// One stock movement of a bill line.
struct LedgerEntry
{
    QString itemNo;
    QString goodsId;
    QString storeId;
    QString partnerId;
    int inOut = 1;                      // 1 in, -1 out
    Decimal mqty;                       // quantity in the item's unit
    Decimal qty;                        // weight in tonnes
    int priceType = 1;
    Decimal price;                      // the bill's unit price
    Decimal saleAmount;                 // goods amount without tax
    Decimal taxAmount;                  // amount with tax
    Decimal amount;                     // cost value
    bool costFixed = false;
    bool adjustment = false;            // a cost adjustment: value only, no stock
    QVariant batch;                     // the receipt row an issue draws on
};

// COSTFIXED of a cost adjustment row.
inline constexpr int CostAdjustmentFlag = 2;

// Stock, weight and value on hand.
struct OnHand
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
};

// Cost per tonne, or per unit when a row has no weight, to 6 decimals.
Decimal unitCost(const Decimal &amount, const Decimal &mqty, const Decimal &qty);

// A posting refused, for the reason the user reads.
inline TallyAnswer refused(const QString &reason)
{
    return {TallyRefused, reason};
}

// Writes back into the bill's lines what posting gave each (its `entry`):
// the cost price and the ledger row, `ids` in the lines' order.
template <class Line>
void writeBackLines(SqlConnection &conn, const QString &detail, const QList<Line> &lines, const QList<qint64> &ids,
                    const QString &billId)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &e = lines[i].entry;
        rows.append({e.itemNo, bound(unitCost(e.amount, e.mqty, e.qty)), ids[i]});
    }
    writeLineCosts(conn, detail, rows, billId);
}

// The stock ledger and the balances it keeps current.
namespace Ledger {

// Queues behind every posting still running: the ledger's numbering row
// is taken here (post() takes it anyway), so that what the caller reads
// next is what those postings left. Reserves `reserve` row numbers and
// returns the first.
qint64 queue(SqlConnection &connection, int reserve = 0);
// queue() and then onHand() of these items, after the postings ahead:
// on PostgreSQL both in one round trip.
qint64 queue(SqlConnection &connection, int reserve, const QString &period, const QStringList &goodsIds, bool perStore,
             QHash<QString, OnHand> &onHand);
// Writes the rows of one bill in order, numbered in posting order, and
// books them into the period's balances. Returns the row numbers.
// `reserved`: the first of entries.size() numbers queue() reserved.
QList<qint64> post(SqlConnection &connection, const BillHeader &bill, const QList<LedgerEntry> &entries,
                   qint64 reserved = 0);
// Rows without weight of items kept by weight (weighed in the bill or in
// the period) that have a weight per piece (`GOODS.RATE`, in kilograms)
// take their weight from it, so the stock's tonnes follow.
void completeWeights(SqlConnection &connection, const QString &period, const QList<LedgerEntry *> &entries);
// Removes the bill's rows and takes them out of the balances again; a
// balance row that only this bill made is removed with them. `rows`: the
// bill's rows as cancelRead() read them in this transaction, else read here.
void cancel(SqlConnection &connection, const BillHeader &bill, const KeptRows *rows = nullptr);
// The read of a bill's rows that cancel() takes them out by; numbers exact.
KeptRead cancelRead(SqlConnection &connection, const QString &billId, int billType);

// What the books hold now of an item in a store, or in all stores when
// the store is empty.
OnHand onHand(SqlConnection &connection, const QString &period, const QString &goodsId, const QString &storeId);
// The same for several items at once, by costingKey() of the item and
// the store (per store) or of the item and "" (over all stores).
QHash<QString, OnHand> onHand(SqlConnection &connection, const QString &period, const QStringList &goodsIds,
                              bool perStore);
// The last known cost of an item (per tonne, or per unit when `byWeight`
// is false) when nothing is on hand: the latest receipt, else the item's
// cost price. The quotient is unrounded: what a quantity at it costs is
// rounded once (cost()).
WideDecimal lastCost(SqlConnection &connection, const QString &goodsId, const QString &storeId, bool byWeight);
// R2(part × price), the cost of a quantity at a unit cost.
Decimal cost(const Decimal &part, const WideDecimal &price);
// The cost an issue of mqty/qty takes from what is on hand: the moving
// average, all that is left when it empties the stock, and the last cost
// (asked for per tonne or per unit) when nothing is on hand.
Decimal issueCost(const OnHand &onHand, const Decimal &mqty, const Decimal &qty,
                  const std::function<WideDecimal(bool byWeight)> &lastCost);
// R2(part × amount / basis), worked out exactly: what `part` of a stock of
// `basis` worth `amount` costs.
Decimal share(const Decimal &part, const Decimal &amount, const Decimal &basis);
// What an issue of an item costed by specific identification costs when it
// names the receipt row it is taken from (`batch`); empty otherwise.
std::optional<Decimal> batchCost(SqlConnection &connection, const QVariant &batch, const LedgerEntry &entry);

} // namespace Ledger

// The money ledgers of clients, vendors, carriers and cash/bank accounts.
enum class MoneyLedger { Client, Vendor, Carrier, Bank };

namespace Money {

void book(SqlConnection &connection, MoneyLedger ledger, const BillHeader &bill, const QString &party,
          int partyFlag, const Decimal &in, const Decimal &out, const QString &department = {});
// Removes every money row of the bill.
void cancel(SqlConnection &connection, const BillHeader &bill);

} // namespace Money

// The bill's row as the posting frame locked it (read again without one).
KeptRow billRow(const TallyBill &bill, const BillKind &kind);

// What a warehouse, production or cash posting opens with: the period
// under its shared lock with its settings, and the bill's row as the
// posting frame locked it.
struct OpenedBill
{
    KeptRow master;
    PeriodState state;
    BillHeader head;
};
// Refuses when the books are not started or the bill is of another period.
// `lines`, when given, is read with the period (see lockPeriodState()).
std::variant<OpenedBill, TallyAnswer> openBill(const TallyBill &bill, const BillKind &kind, const KeptRead *lines = nullptr,
                                               KeptRows *lineRows = nullptr);
// Finishes a posting or its cancel inside the pipeline of its writes: the
// bill's posted mark, set here so that it goes out with them.
TallyAnswer markedDone(const TallyBill &bill, bool posted);

// Cancel posting of a bill whose posting booked its lines (and sub-lines)
// into the stock ledger: what it reads first (the period and the ledger
// rows), then the rows and, for a bill that also booked money, its money
// rows taken out and the lines' cost and ledger row cleared. A bill of a
// closed period stays as it is.
std::vector<KeptRead> linesCancelReads(SqlConnection &connection, const QString &billId, const BillKind &kind);
TallyAnswer cancelLinesPosting(const TallyBill &bill, const BillKind &kind, bool bookedMoney);

} // namespace Stock
