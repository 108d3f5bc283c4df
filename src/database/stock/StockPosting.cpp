// Posting of the opening stock, the purchase receipt, the sales delivery and
// the two returns into the stock and money ledgers, and its exact reversal.
#include "OrderPosting.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/TallyProcedures.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlRecord>

#include <cmath>
#include <memory>
#include <optional>

namespace Stock {
namespace {

// The refusal by text stands with the ledger; those by code are this module's.
using Stock::refused;

const QString WePayFreight = QStringLiteral("我方支付运费");
// Settled amounts are compared in cents, exactly.
bool sameCents(const Decimal &a, const Decimal &b)
{
    return ::Money::roundCents(a) == ::Money::roundCents(b);
}

TallyAnswer refused(PostingRefusals::Post reason)
{
    return refused(PostingRefusals::post().text(reason));
}

TallyAnswer refused(PostingRefusals::Cancel reason)
{
    return refused(PostingRefusals::cancel().text(reason));
}

TallyAnswer done()
{
    return {TallyDone, {}};
}

// A bill kind that moves stock: its catalogue row and how its posting
// books the partner's side.
struct StockBillKind
{
    explicit StockBillKind(const BillKind &kind)
        : master(kind.master), detail(kind.detail), billType(kind.code), inOut(kind.inOut),
          partyColumn(kind.partyColumn), partyFlagColumn(kind.partyFlagColumn),
          isReturn(kind.posting == BillKind::Posting::Return)
    {
        if (kind.side == BillKind::Side::Purchase) {
            partnerLedger = MoneyLedger::Vendor;
            missingParty = PostingRefusals::NoVendor;
        } else if (kind.side == BillKind::Side::Sales) {
            missingParty = PostingRefusals::NoClient;
        }
        if (kind.posting == BillKind::Posting::Trade) {
            orders = kind.side == BillKind::Side::Sales ? Orders::Side::Sales : Orders::Side::Purchase;
            carriersWhenAdvanced = kind.side == BillKind::Side::Sales;
        }
    }

    QString master;
    QString detail;
    int billType = 0;
    int inOut = 1;
    // Trade bills: the partner's ledger and columns, the account the cash
    // moves through and whether the carriers are owed also when the
    // freight is advanced for the partner (sales).
    MoneyLedger partnerLedger = MoneyLedger::Client;
    QString partyColumn;
    QString partyFlagColumn;
    PostingRefusals::Post missingParty = PostingRefusals::NoVendor;
    bool carriersWhenAdvanced = false;
    // The orders whose lines this kind's lines may execute.
    std::optional<Orders::Side> orders;
    // A return takes back what a receipt or delivery booked: the partner's
    // balance goes down, and the partner is a plain client or vendor.
    bool isReturn = false;
};

const StockBillKind &openingStock()
{
    static const StockBillKind kind(BillKinds::onlyOf(BillKind::Posting::Opening));
    return kind;
}

const StockBillKind &purchaseReceipt()
{
    static const StockBillKind kind(BillKinds::byPosting(BillKind::Posting::Trade, BillKind::Side::Purchase));
    return kind;
}

const StockBillKind &salesDelivery()
{
    static const StockBillKind kind(BillKinds::byPosting(BillKind::Posting::Trade, BillKind::Side::Sales));
    return kind;
}

// The line tables of the bills whose lines may name the receipt row they
// take stock from (the batch cell): sales delivery and other stock-out.
const QStringList &batchNamingLines()
{
    static const QStringList tables = [] {
        QStringList lines;
        for (const BillKind &k : BillKinds::all())
            if (k.drawsOnBatches)
                lines << k.detail;
        return lines;
    }();
    return tables;
}

const StockBillKind &salesReturn()
{
    static const StockBillKind kind(BillKinds::byPosting(BillKind::Posting::Return, BillKind::Side::Sales));
    return kind;
}

const StockBillKind &purchaseReturn()
{
    static const StockBillKind kind(BillKinds::byPosting(BillKind::Posting::Return, BillKind::Side::Purchase));
    return kind;
}

// A row read with SELECT *, its fields found without regard to case.
struct Row
{
    std::shared_ptr<const KeptRows> source;
    qsizetype at = 0;
    QVariant value(const QString &name) const
    {
        const int c = source->column(name);
        return c < 0 ? QVariant() : source->rows[at][c];
    }
    QVariant value(const char *name) const
    {
        const int c = source->column(name);
        return c < 0 ? QVariant() : source->rows[at][c];
    }
    template<typename Name> QString text(Name name) const { return Stock::text(value(name)); }
    template<typename Name> Decimal number(Name name) const { return decimal(value(name)); }
    template<typename Name> int integer(Name name) const { return value(name).toInt(); }
};

std::shared_ptr<const KeptRows> readRows(SqlConnection &conn, const QString &sql, const QString &billId)
{
    return std::make_shared<const KeptRows>(readKept(conn, conn.prepared(sql), {billId}));
}

// The row the posting frame locked, else read again.
Row readMaster(const TallyBill &bill, const StockBillKind &kind)
{
    const QString &billId = bill.billId;
    const auto rows = bill.master ? bill.master
                                  : readRows(bill.connection, QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(kind.master),
                                             billId);
    if (rows->rows.isEmpty())
        throw DatabaseError(QStringLiteral("Bill %1 of %2 is gone").arg(billId, kind.master));
    return {rows, 0};
}

BillHeader header(const StockBillKind &kind, const Row &master, const QString &period)
{
    return {master.text("BILLID"), master.text("CODE"), master.value("BILLDATE"), period, kind.billType};
}

// A bill line with what posting makes of it.
struct Line
{
    Row row;
    LedgerEntry entry;
};

// The weight or the quantity, whichever the line is priced by.
Decimal pricedQuantity(const LedgerEntry &e)
{
    return e.priceType == 1 ? e.qty : e.priceType == 0 ? e.mqty : Decimal();
}

// Only what posting reads of a line.
QSqlQuery &lineStatement(SqlConnection &conn, const StockBillKind &kind)
{
    return lineRowsStatement(conn, kind.detail,
                             {"GOODSID", "STOREID", "ITEMNO", "UNITQTY", "QUANTITY", "PRICETYPE", "UNITPRICE", "DISC",
                              "TAXRATE", "YunFeiFT", "REDETAILBILLFLOWID", "RECODE", "REITEMNO"});
}

// Takes the bill's lines with goods from their rows; a line without a
// store refuses.
std::optional<QString> takeLines(SqlConnection &conn, const StockBillKind &kind,
                                 const std::shared_ptr<const KeptRows> &rows, QList<Line> &lines)
{
    for (qsizetype r = 0; r < rows->rows.size(); ++r) {
        Line line{{rows, r}, {}};
        LedgerEntry &e = line.entry;
        e.goodsId = line.row.text("GOODSID");
        if (e.goodsId.isEmpty())
            continue;
        e.storeId = line.row.text("STOREID");
        if (e.storeId.isEmpty()) {
            const QString name = Stock::text(
                conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {e.goodsId}));
            return PostingRefusals::post().text(PostingRefusals::GoodsWithoutStore, {name});
        }
        e.itemNo = line.row.text("ITEMNO");
        e.inOut = kind.inOut;
        e.mqty = line.row.number("UNITQTY");
        e.qty = line.row.number("QUANTITY");
        e.priceType = line.row.integer("PRICETYPE");
        e.price = line.row.number("UNITPRICE");
        lines.append(line);
    }
    if (lines.isEmpty())
        return PostingRefusals::post().text(PostingRefusals::EmptyBill);
    return std::nullopt;
}

std::optional<QString> readLines(SqlConnection &conn, const StockBillKind &kind, const QString &billId,
                                 QList<Line> &lines)
{
    QSqlQuery &statement = lineStatement(conn, kind);
    const ExactNumbers exact(conn, statement);
    return takeLines(conn, kind, std::make_shared<const KeptRows>(readKept(conn, statement, {billId})), lines);
}

// The stock books' weight of lines entered without one (after pricing:
// the bill's amounts stay as the form shows them).
void completeWeights(SqlConnection &conn, const QString &period, QList<Line> &lines)
{
    QList<LedgerEntry *> entries;
    for (Line &line : lines)
        entries.append(&line.entry);
    Ledger::completeWeights(conn, period, entries);
}

void clearLines(SqlConnection &conn, const StockBillKind &kind, const QString &billId)
{
    runKept(conn,
            conn.prepared(QStringLiteral("UPDATE %1 SET APRICE = NULL, DETAILBILLFLOWID = NULL WHERE BILLID = ?").arg(kind.detail)),
            {billId});
}

QList<qint64> postEntries(SqlConnection &conn, const BillHeader &bill, const QList<Line> &lines, qint64 reserved = 0)
{
    QList<LedgerEntry> entries;
    entries.reserve(lines.size());
    for (const Line &line : lines)
        entries.append(line.entry);
    return Ledger::post(conn, bill, entries, reserved);
}

// --- opening stock ---

TallyAnswer postOpening(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const QString current = lockPeriod(conn, PeriodLock::Shared);
    if (booksStarted(conn))
        return refused(PostingRefusals::BooksStarted);
    const StockBillKind &kind = openingStock();
    const Row master = readMaster(bill, kind);
    QList<Line> lines;
    if (const auto refusal = readLines(conn, kind, bill.billId, lines))
        return refused(*refusal);
    for (Line &line : lines) {
        LedgerEntry &e = line.entry;
        e.amount = ::Money::roundCents(pricedQuantity(e) * e.price);
        e.costFixed = true;
    }
    completeWeights(conn, master.text("YYYYMM").isEmpty() ? current : master.text("YYYYMM"), lines);
    const QString period = master.text("YYYYMM").isEmpty() ? current : master.text("YYYYMM");
    const BillHeader head = header(kind, master, period);
    writeBackLines(conn, kind.detail, lines, postEntries(conn, head, lines), bill.billId);
    return done();
}

TallyAnswer cancelOpening(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    lockPeriod(conn, PeriodLock::Shared);
    if (booksStarted(conn))
        return refused(PostingRefusals::BooksStarted);
    const StockBillKind &kind = openingStock();
    const Row master = readMaster(bill, kind);
    Ledger::cancel(conn, header(kind, master, master.text("YYYYMM")));
    clearLines(conn, kind, bill.billId);
    return done();
}

// --- receipts and deliveries ---

// The freight panel's totals, recomputed from the stored lines and prices
// rather than taken from what the client last showed.
struct Freight
{
    Decimal forklift;
    Decimal haulage;
    Decimal total() const { return forklift + haulage; }
};

Freight freight(const Row &master, const Decimal &weight)
{
    return {::Money::roundCents(weight * master.number("ChaChePrice")),
            ::Money::roundCents(weight * master.number("PanYunPrice"))};
}

bool freightAdvanced(const Row &master)
{
    const QString direction = master.text("YunFeiZhiFuFX");
    return !direction.isEmpty() && direction != WePayFreight;
}

// Goods amount and amount with tax of a trade line.
void priceTradeLine(LedgerEntry &e, const Row &line)
{
    const TradeAmounts::Amounts a =
        TradeAmounts::amounts(line.number("DISC"), e.price, pricedQuantity(e), line.number("TAXRATE"));
    e.saleAmount = a.amt;
    e.taxAmount = a.taxAmt;
}

// What goods coming back cost until the costing run: the average on hand
// now, or the last known cost when nothing is on hand.
Decimal returnCost(const OnHand &h, const LedgerEntry &e, const std::function<WideDecimal(bool byWeight)> &lastCost)
{
    const bool byWeight = !e.qty.isZero();
    const Decimal onHand = byWeight ? h.qty : h.mqty;
    const Decimal in = byWeight ? e.qty : e.mqty;
    if (onHand > Decimal())
        return Ledger::share(in, h.amount, onHand);
    return Ledger::cost(in, lastCost(byWeight));
}

// Issues, and returns taken back into stock, take the cost on hand now;
// the costing run of the period sets the final one.
QStringList goodsOf(const QList<Line> &lines)
{
    QStringList goods;
    for (const Line &line : lines)
        if (!goods.contains(line.entry.goodsId))
            goods << line.entry.goodsId;
    return goods;
}

// `onHand`: what was on hand of the lines' items after the postings ahead,
// by costingKey(); taken down by each line for the next.
void costIssues(SqlConnection &conn, QHash<QString, OnHand> &onHand, bool perStore, QList<Line> &lines)
{
    for (Line &line : lines) {
        LedgerEntry &e = line.entry;
        const QString store = perStore ? e.storeId : QString();
        OnHand &h = onHand[costingKey(e.goodsId, store)];
        const auto last = [&](bool byWeight) { return Ledger::lastCost(conn, e.goodsId, store, byWeight); };
        const QVariant batch = e.inOut < 0 ? line.row.value("REDETAILBILLFLOWID") : QVariant();
        if (e.inOut > 0) {
            e.amount = returnCost(h, e, last);
        } else if (const auto cost = Ledger::batchCost(conn, batch, e)) {
            e.batch = batch;
            e.amount = *cost;
        } else {
            e.amount = Ledger::issueCost(h, e.mqty, e.qty, last);
        }
        h.mqty += e.inOut > 0 ? e.mqty : -e.mqty;
        h.qty += e.inOut > 0 ? e.qty : -e.qty;
        h.amount += e.inOut > 0 ? e.amount : -e.amount;
    }
}

// The order lines the bill's lines took over, with what they execute.
QList<Orders::Execution> orderExecutions(const QList<Line> &lines)
{
    QList<Orders::Execution> executions;
    for (const Line &line : lines) {
        const QString code = line.row.text("RECODE");
        const QString itemNo = line.row.text("REITEMNO");
        if (!code.isEmpty() && !itemNo.isEmpty())
            executions.append({code, itemNo, line.entry.mqty, line.entry.qty, line.entry.taxAmount});
    }
    return executions;
}

TallyAnswer postTrade(const TallyBill &bill, const StockBillKind &kind)
{
    SqlConnection &conn = bill.connection;
    // The lines come with the period: on PostgreSQL one round trip, with
    // the bill's lock when they were read first (tradeFirstReads()).
    KeptRows lineRows;
    PeriodState state;
    if (bill.first && bill.first->size() == 2) {
        state = periodStateOf(conn, bill.first->front());
        lineRows = bill.first->back();
    } else {
        QSqlQuery &linesRead = lineStatement(conn, kind);
        const ExactNumbers exact(conn, linesRead);
        state = lockPeriodState(conn, PeriodLock::Shared, {&linesRead, {bill.billId}}, lineRows);
    }
    const QString &period = state.period;
    if (!state.booksStarted)
        return refused(PostingRefusals::BooksNotStarted);
    const Row master = readMaster(bill, kind);
    if (master.text("YYYYMM") != period)
        return refused(PostingRefusals::OtherPeriod);
    const QString party = master.text(kind.partyColumn);
    if (party.isEmpty())
        return refused(kind.missingParty);
    const bool cash = master.integer("SFLAG") == 1;
    const QString account = master.text("BANKID");
    if (cash && account.isEmpty())
        return refused(PostingRefusals::CashWithoutAccount);

    QList<Line> lines;
    if (const auto refusal = takeLines(conn, kind, std::make_shared<const KeptRows>(std::move(lineRows)), lines))
        return refused(*refusal);
    Decimal weight;
    Decimal withTax;
    for (Line &line : lines) {
        LedgerEntry &e = line.entry;
        e.partnerId = party;
        priceTradeLine(e, line.row);
        weight += e.qty;
        withTax += e.taxAmount;
        if (kind.inOut > 0 && !kind.isReturn) {
            // The freight share is part of what the goods cost.
            e.amount = ::Money::roundCents(e.saleAmount + line.row.number("YunFeiFT"));
            e.costFixed = true;
        } else if (kind.inOut < 0 && kind.isReturn) {
            // Goods sent back to the vendor leave at what they were bought for.
            e.amount = e.saleAmount;
            e.costFixed = true;
        }
    }
    // Deliveries and sales returns move stock at the cost on hand; it is
    // read only once the postings ahead are done.
    const bool costedNow = (kind.inOut < 0) != kind.isReturn;
    QHash<QString, OnHand> onHand;
    const qint64 reserved =
        costedNow ? Ledger::queue(conn, int(lines.size()), period, goodsOf(lines), state.perStore, onHand) : 0;
    if (kind.orders)
        if (const auto refusal = Orders::execute(conn, *kind.orders, orderExecutions(lines), 1))
            return refused(*refusal);
    completeWeights(conn, period, lines);
    if (costedNow)
        costIssues(conn, onHand, state.perStore, lines);

    // Returns carry neither freight nor fees.
    const Freight carriage = kind.isReturn ? Freight{} : freight(master, weight);
    const bool advanced = !kind.isReturn && freightAdvanced(master);
    const Decimal fees = kind.isReturn ? Decimal() : master.number("QiTaFeiYong");
    const Decimal billed = ::Money::roundCents(withTax + fees + (advanced ? carriage.total() : Decimal()));
    const BillHeader head = header(kind, master, period);
    const QString department = master.text("BUMENID");
    // A return's partner is a plain client or vendor, whatever flag an
    // older bill stored.
    const int partyFlag = kind.isReturn ? 0 : master.integer(kind.partyFlagColumn);
    // What the partner owes (or is owed) goes up with a bill, down with a
    // return; a cash settlement books the opposite at once.
    const Decimal raised = kind.isReturn ? Decimal() : billed;
    const Decimal lowered = kind.isReturn ? billed : Decimal();

    // The ledger rows first: their counter row queues concurrent postings
    // before they touch anything else. From here on only kept statements
    // run, so on PostgreSQL the writes go out together.
    KeptPipeline together(conn);
    writeBackLines(conn, kind.detail, lines, postEntries(conn, head, lines, reserved), bill.billId);
    Money::book(conn, kind.partnerLedger, head, party, partyFlag, raised, lowered, department);
    if (cash) {
        Money::book(conn, kind.partnerLedger, head, party, partyFlag, lowered, raised, department);
        // Goods going out bring money in: deliveries and purchase returns.
        const bool moneyIn = kind.inOut < 0;
        Money::book(conn, MoneyLedger::Bank, head, account, 0, moneyIn ? billed : Decimal(), moneyIn ? Decimal() : billed,
                    department);
    }
    if (!advanced || kind.carriersWhenAdvanced) {
        const std::pair<const char *, Decimal> carriers[] = {{"ChaCheSID", carriage.forklift},
                                                              {"PanYunSID", carriage.haulage}};
        for (const auto &[column, owed] : carriers) {
            if (sameCents(owed, Decimal()))
                continue;
            const QString carrier = master.text(column);
            if (carrier.isEmpty())
                return refused(PostingRefusals::FreightWithoutCarrier);
            Money::book(conn, MoneyLedger::Carrier, head, carrier, 0, owed, Decimal(), department);
        }
    }
    runKept(conn,
            conn.prepared(QStringLiteral("UPDATE %1 SET SUMAMT = ?, DISCAMT = ROUND(COALESCE(DISCAMT, 0) + ?, 4), FLAGPOST = 1 "
                                         "WHERE BILLID = ?")
                              .arg(kind.master)),
            {bound(billed), bound(cash ? billed : Decimal()), bill.billId});
    return {TallyDone, {}, true};
}

// What a trade bill's cancel reads before it writes, in this order: the
// period under its shared lock, the bill's ledger rows, for a bill that
// executes orders its lines, for goods coming in whether a line of an issue
// names one of its rows as its batch.
std::vector<KeptRead> cancelReads(SqlConnection &conn, const StockBillKind &kind, const QString &billId)
{
    std::vector<KeptRead> reads{periodStateRead(conn, PeriodLock::Shared), Ledger::cancelRead(conn, billId, kind.billType)};
    if (kind.orders) {
        QSqlQuery &lines = lineStatement(conn, kind);
        if (conn.isPostgres())
            lines.setNumericalPrecisionPolicy(QSql::HighPrecision);
        reads.push_back({&lines, {billId}});
    }
    if (kind.inOut > 0)
        for (const QString &lines : batchNamingLines())
            reads.push_back({&conn.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE REDETAILBILLFLOWID IN (SELECT DETAILBILLFLOWID "
                                                           "FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = ?) LIMIT 1")
                                                .arg(lines)),
                             {billId, kind.billType}});
    return reads;
}

TallyAnswer cancelTrade(const TallyBill &bill, const StockBillKind &kind)
{
    SqlConnection &conn = bill.connection;
    // Read with the bill's lock when the call began its own transaction; on
    // PostgreSQL in the same round trip.
    const std::vector<KeptRows> read = bill.firstOr(cancelReads(conn, kind, bill.billId));
    const QString period = periodStateOf(conn, read[0]).period;
    const Row master = readMaster(bill, kind);
    // Bills of a closed period stay as they are.
    if (master.text("YYYYMM") != period)
        return {TallyAlready, {}};
    const Decimal cashPart = master.integer("SFLAG") == 1 ? master.number("SUMAMT") : Decimal();
    if (!sameCents(master.number("DISCAMT"), cashPart) || !sameCents(master.number("FaPiaoAMT"), Decimal()))
        return refused(PostingRefusals::SettledOrInvoiced);
    const qsizetype batchChecks = kind.orders ? 3 : 2;
    for (qsizetype r = batchChecks; r < qsizetype(read.size()); ++r)
        if (!read[size_t(r)].rows.isEmpty())
            return refused(PostingRefusals::DrawnByBatch);

    if (kind.orders) {
        QList<Line> lines;
        takeLines(conn, kind, std::make_shared<const KeptRows>(std::move(read[2])), lines);
        for (Line &line : lines)
            priceTradeLine(line.entry, line.row);
        Orders::execute(conn, *kind.orders, orderExecutions(lines), -1);
    }

    const BillHeader head = header(kind, master, period);
    // From here on only kept statements run: on PostgreSQL the writes go
    // out together, the balance rows still in key order.
    KeptPipeline together(conn);
    Ledger::cancel(conn, head, &read[1]);
    Money::cancel(conn, head);
    clearLines(conn, kind, bill.billId);
    runKept(conn,
            conn.prepared(QStringLiteral("UPDATE %1 SET SUMAMT = 0, DISCAMT = ROUND(COALESCE(DISCAMT, 0) - ?, 4), FLAGPOST = 0 "
                                         "WHERE BILLID = ?")
                              .arg(kind.master)),
            {bound(cashPart), bill.billId});
    return {TallyDone, {}, true};
}

TallyHandler tradeHandler(const StockBillKind &kind)
{
    // The period's lock and the lines, as postTrade() reads them.
    const auto firstReads = [&kind](SqlConnection &conn, const QString &billId) {
        QSqlQuery &lines = lineStatement(conn, kind);
        if (conn.isPostgres())
            lines.setNumericalPrecisionPolicy(QSql::HighPrecision);
        return std::vector<KeptRead>{periodStateRead(conn, PeriodLock::Shared), {&lines, {billId}}};
    };
    return {[&kind](const TallyBill &b) { return postTrade(b, kind); },
            [&kind](const TallyBill &b) { return cancelTrade(b, kind); }, firstReads,
            [&kind](SqlConnection &conn, const QString &billId) { return cancelReads(conn, kind, billId); }};
}

} // namespace
} // namespace Stock

void installStockPosting()
{
    using namespace Stock;
    TallyHandlers::install(openingStock().master, TallyHandler{postOpening, cancelOpening});
    TallyHandlers::install(purchaseReceipt().master, tradeHandler(purchaseReceipt()));
    TallyHandlers::install(salesDelivery().master, tradeHandler(salesDelivery()));
    TallyHandlers::install(salesReturn().master, tradeHandler(salesReturn()));
    TallyHandlers::install(purchaseReturn().master, tradeHandler(purchaseReturn()));
    installOrderPosting();
}
