// Posting of sales and purchase orders, the execution bookkeeping of their
// lines and their termination.
#include "OrderPosting.h"

#include "StockCommon.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/TallyProcedures.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

namespace Orders {

namespace {

// The one lookup behind the bill type and both table names of a side, so the SQL below and the
// handler registration always name the same tables. Any side other than Sales is taken as
// Purchase.
const BillKind &kindOf(Side side)
{
    return BillKinds::byPosting(BillKind::Posting::Order,
                                side == Side::Sales ? BillKind::Side::Sales : BillKind::Side::Purchase);
}

} // namespace

int billType(Side side)
{
    return kindOf(side).code;
}

QString masterTable(Side side)
{
    return kindOf(side).master;
}

QString detailTable(Side side)
{
    return kindOf(side).detail;
}

// Lines are found by order code and item number, not by BILLID, with one UPDATE per execution. A
// refusal returns at the first missing line while the updates for earlier executions are already
// made, so the caller has to roll its transaction back.
std::optional<QString> execute(SqlConnection &connection, Side side, const QList<Execution> &executions, int sign)
{
    // Rounded to the columns' scales, so that SQLite keeps what PostgreSQL keeps.
    const QString sql = QStringLiteral("UPDATE %1 SET WCunitqty = ROUND(COALESCE(WCunitqty, 0) + ?, 6), "
                                       "WCquantity = ROUND(COALESCE(WCquantity, 0) + ?, 6), "
                                       "WCTAXAMT = ROUND(COALESCE(WCTAXAMT, 0) + ?, 4) "
                                       "WHERE ITEMNO = ? AND BILLID IN (SELECT BILLID FROM %2 WHERE CODE = ?)")
                            .arg(detailTable(side), masterTable(side));
    // Only whether sign is negative counts, not its size. With WCquantity at 2, a draw of 5 gives
    // 7, and the same draw with sign -1 brings it back to 2.
    const auto bySign = [sign](const Decimal &d) { return Stock::bound(sign < 0 ? -d : d); };
    for (const Execution &e : executions) {
        const int changed = connection.execCommand(
            sql, {bySign(e.unitQty), bySign(e.quantity), bySign(e.taxAmount), e.orderItemNo, e.orderCode});
        if (changed == 0 && sign > 0)
            return PostingRefusals::post().text(PostingRefusals::OrderLinesGone, {e.orderCode});
    }
    return std::nullopt;
}

// The flag is tested and set in one UPDATE, so the count of changed rows tells whether this call
// did the terminating.
bool terminate(SqlConnection &connection, Side side, const QString &billId)
{
    TransactionScope scope(connection);
    // Only the first of two workstations terminating the same order wins.
    if (connection.execCommand(QStringLiteral("UPDATE %1 SET SFLAG = 1 WHERE BILLID = ? AND COALESCE(SFLAG, 0) <> 1")
                                   .arg(masterTable(side)),
                               {billId})
        == 0)
        return false;
    // A line of 10 with 4 executed records 6; one with 12 executed records -2, as nothing clamps
    // the result. A line never executed may hold NULL, which counts as 0.
    connection.execCommand(QStringLiteral("UPDATE %1 SET zzunitqty = ROUND(UNITQTY - COALESCE(WCunitqty, 0), 6), "
                                          "zzquantity = ROUND(QUANTITY - COALESCE(WCquantity, 0), 6) WHERE BILLID = ?")
                               .arg(detailTable(side)),
                           {billId});
    scope.commit();
    return true;
}

namespace {

struct Kind
{
    Side side;
    QString partyColumn;
    PostingRefusals::Post missingParty;
};

// Checks only and writes nothing: the partner must be set and at least one line must carry goods.
// Lines without a GOODSID do not count.
TallyAnswer postOrder(const TallyBill &bill, const Kind &kind)
{
    SqlConnection &conn = bill.connection;
    const QString party = Stock::text(conn.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE BILLID = ?").arg(kind.partyColumn, masterTable(kind.side)), {bill.billId}));
    if (party.isEmpty())
        return {TallyRefused, PostingRefusals::post().text(kind.missingParty)};
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BILLID = ? AND COALESCE(GOODSID, '') <> '' LIMIT 1")
                         .arg(detailTable(kind.side)),
                     {bill.billId})
             .isValid())
        return {TallyRefused, PostingRefusals::post().text(PostingRefusals::EmptyBill)};
    return {TallyDone, {}};
}

// Deliveries and receipts count on a posted order: while any of its lines
// has been executed the order stays posted.
TallyAnswer cancelOrder(const TallyBill &bill, const Kind &kind)
{
    // Any nonzero figure blocks, negative ones too; the executed amount WCTAXAMT is not looked at.
    // The rounding in execute lets a draw that was fully taken back compare equal to zero here.
    if (bill.connection
            .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BILLID = ? AND (COALESCE(WCunitqty, 0) <> 0 "
                                   "OR COALESCE(WCquantity, 0) <> 0) LIMIT 1")
                        .arg(detailTable(kind.side)),
                    {bill.billId})
            .isValid())
        return {TallyRefused, PostingRefusals::cancel().text(PostingRefusals::OrderExecuted)};
    return {TallyDone, {}};
}

// Both lambdas keep a reference to the kind, so it must outlive the installed handler; a temporary
// would dangle.
TallyHandler handler(const Kind &kind)
{
    return {[&kind](const TallyBill &b) { return postOrder(b, kind); },
            [&kind](const TallyBill &b) { return cancelOrder(b, kind); }};
}

const Kind &salesOrder()
{
    // Static because the handler refers to it for as long as it is installed.
    static const Kind kind{Side::Sales, QStringLiteral("CLIENTID"), PostingRefusals::NoClient};
    return kind;
}

const Kind &purchaseOrder()
{
    static const Kind kind{Side::Purchase, QStringLiteral("VENDORID"), PostingRefusals::NoVendor};
    return kind;
}

} // namespace
} // namespace Orders

void installOrderPosting()
{
    using namespace Orders;
    // Handlers are registered under the order's master table name.
    TallyHandlers::install(masterTable(Side::Sales), handler(salesOrder()));
    TallyHandlers::install(masterTable(Side::Purchase), handler(purchaseOrder()));
}
