// Posting of the warehouse bills (transfer, stock count, other stock-in and
// stock-out) into the stock ledger, and its exact reversal.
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

#include <cmath>
#include <optional>
#include <variant>

namespace Stock {
namespace {

using Kind = BillKind::Posting;
const auto kindOf = BillKinds::onlyOf;

struct Line
{
    KeptRow row;
    LedgerEntry entry;
    QString text(const char *name) const { return row.text(name); }
    Decimal number(const char *name) const { return row.number(name); }
};

QString goodsName(SqlConnection &conn, const QString &goodsId)
{
    return text(conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {goodsId}));
}

// What posting reads of a line.
QSqlQuery &lineStatement(SqlConnection &conn, const BillKind &kind)
{
    return lineRowsStatement(conn, kind.detail,
                             {"GOODSID", "STOREID", "ITEMNO", "UNITQTY", "QUANTITY", "PRICETYPE", "UNITPRICE",
                              "PRICE", "REDETAILBILLFLOWID"});
}

// The bill's lines with goods. A line needs its own store unless the
// header names the stores (the transfer).
std::optional<QString> takeLines(SqlConnection &conn, const BillKind &kind, const std::shared_ptr<const KeptRows> &rows,
                                 bool storeOnLine, QList<Line> &lines)
{
    for (qsizetype r = 0; r < rows->rows.size(); ++r) {
        Line line{{rows, r}, {}};
        LedgerEntry &e = line.entry;
        e.goodsId = line.text("GOODSID");
        if (e.goodsId.isEmpty())
            continue;
        e.storeId = line.text("STOREID");
        if (storeOnLine && e.storeId.isEmpty())
            return PostingRefusals::post().text(PostingRefusals::GoodsWithoutStore, {goodsName(conn, e.goodsId)});
        e.itemNo = line.text("ITEMNO");
        e.inOut = kind.inOut;
        e.mqty = line.number("UNITQTY");
        e.qty = line.number("QUANTITY");
        e.priceType = line.row.integer("PRICETYPE");
        e.price = line.number("UNITPRICE");
        lines.append(line);
    }
    if (lines.isEmpty())
        return PostingRefusals::post().text(PostingRefusals::EmptyBill);
    return std::nullopt;
}

// The amount the bill itself puts on a line: R2(weight or quantity × price).
Decimal typedAmount(const LedgerEntry &e)
{
    const Decimal q = e.priceType == 1 ? e.qty : e.priceType == 0 ? e.mqty : Decimal();
    return ::Money::roundCents(q * e.price);
}

// What the stock of a costing key now costs for mqty/qty coming in: its
// average on hand, else the last known cost.
Decimal receiptCost(SqlConnection &conn, const OnHand &h, const LedgerEntry &e, const QString &store)
{
    const bool byWeight = !e.qty.isZero();
    const Decimal basis = byWeight ? h.qty : h.mqty;
    const Decimal in = byWeight ? e.qty : e.mqty;
    if (basis > Decimal())
        return Ledger::share(in, h.amount, basis);
    return Ledger::cost(in, Ledger::lastCost(conn, e.goodsId, store, byWeight));
}

// Provisional costs of the issues and non-fixed receipts of a bill from
// what is on hand now, each line seeing what the earlier ones left; the
// costing run of the period sets the final ones.
QStringList goodsOf(const QList<LedgerEntry *> &entries)
{
    QStringList goods;
    for (const LedgerEntry *e : entries)
        if (!goods.contains(e->goodsId))
            goods << e->goodsId;
    return goods;
}

// `read`: what queue() read on hand of the entries' items, else read here.
void costAtHand(SqlConnection &conn, const PeriodState &state, QList<LedgerEntry *> entries,
                QHash<QString, OnHand> *read = nullptr)
{
    const bool perStore = state.perStore;
    QHash<QString, OnHand> onHand = read ? std::move(*read) : Ledger::onHand(conn, state.period, goodsOf(entries), perStore);
    for (LedgerEntry *e : entries) {
        const QString store = perStore ? e->storeId : QString();
        OnHand &h = onHand[costingKey(e->goodsId, store)];
        if (!e->costFixed) {
            if (const auto cost = e->inOut < 0 ? Ledger::batchCost(conn, e->batch, *e) : std::nullopt)
                e->amount = *cost;
            else if (e->inOut < 0)
                e->amount = Ledger::issueCost(h, e->mqty, e->qty, [&](bool byWeight) {
                    return Ledger::lastCost(conn, e->goodsId, store, byWeight);
                });
            else
                e->amount = receiptCost(conn, h, *e, store);
        }
        h.mqty += e->inOut > 0 ? e->mqty : -e->mqty;
        h.qty += e->inOut > 0 ? e->qty : -e->qty;
        h.amount += e->inOut > 0 ? e->amount : -e->amount;
    }
}

// The bill opened with its lines read alongside the period.
struct WithLines
{
    std::variant<OpenedBill, TallyAnswer> opened;
    std::shared_ptr<const KeptRows> lines;
};

WithLines openWithLines(const TallyBill &bill, const BillKind &kind)
{
    QSqlQuery &read = lineStatement(bill.connection, kind);
    const ExactNumbers exact(bill.connection, read);
    const KeptRead lines{&read, {bill.billId}};
    KeptRows rows;
    auto opened = openBill(bill, kind, &lines, &rows);
    return {std::move(opened), std::make_shared<const KeptRows>(std::move(rows))};
}

QList<LedgerEntry *> entriesOf(QList<Line> &lines)
{
    QList<LedgerEntry *> entries;
    for (Line &l : lines)
        entries.append(&l.entry);
    return entries;
}

QList<LedgerEntry> copies(const QList<Line> &lines)
{
    QList<LedgerEntry> entries;
    for (const Line &l : lines)
        entries.append(l.entry);
    return entries;
}

// --- other stock-in and stock-out ---

TallyAnswer postOther(const TallyBill &bill, Kind which)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(which);
    const WithLines read = openWithLines(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&read.opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(read.opened);
    QList<Line> lines;
    if (const auto refusal = takeLines(conn, kind, read.lines, true, lines))
        return refused(*refusal);
    // A stock-in is booked at its typed amount; a stock-out at cost unless
    // the bill says its typed price counts.
    const bool typed = which == Kind::OtherIn || o.master.integer("SFLAG") == 1;
    // A stock-out line may name the receipt row it takes (the batch cell).
    if (which == Kind::OtherOut)
        for (Line &l : lines) {
            const QVariant batch = l.row.value("REDETAILBILLFLOWID");
            if (Ledger::batchCost(conn, batch, l.entry))
                l.entry.batch = batch;
        }
    for (Line &l : lines) {
        if (typed) {
            l.entry.amount = typedAmount(l.entry);
            l.entry.costFixed = true;
        }
    }
    qint64 reserved = 0;
    if (!typed) {
        QHash<QString, OnHand> onHand;
        reserved = Ledger::queue(conn, int(lines.size()), o.state.period, goodsOf(entriesOf(lines)), o.state.perStore, onHand);
        costAtHand(conn, o.state, entriesOf(lines), &onHand);
    }
    // From here on only kept statements run: on PostgreSQL the writes go
    // out together.
    KeptPipeline together(conn);
    writeBackLines(conn, kind.detail, lines, Ledger::post(conn, o.head, copies(lines), reserved), bill.billId);
    return markedDone(bill, true);
}

// --- transfer ---

TallyAnswer postTransfer(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Transfer);
    const WithLines read = openWithLines(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&read.opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(read.opened);
    const QString from = o.master.text("CLIENTID");
    const QString to = o.master.text("VENDORID");
    if (from.isEmpty() || to.isEmpty())
        return refused(PostingRefusals::post().text(PostingRefusals::TransferStoresEmpty));
    if (from == to)
        return refused(PostingRefusals::post().text(PostingRefusals::TransferSameStore));
    QList<Line> lines;
    if (const auto refusal = takeLines(conn, kind, read.lines, false, lines))
        return refused(*refusal);
    // The issue is costed like any other (the typed amount fixes it); the
    // receipt takes the issue's value, and the costing run carries the
    // issue's final value over to it.
    const bool typed = o.master.integer("SFLAG") == 1;
    for (Line &l : lines) {
        l.entry.storeId = from;
        l.entry.inOut = -1;
        if (typed) {
            l.entry.amount = typedAmount(l.entry);
            l.entry.costFixed = true;
        }
    }
    const qint64 reserved = Ledger::queue(conn, int(lines.size()));
    if (!typed)
        costAtHand(conn, o.state, entriesOf(lines));
    KeptPipeline together(conn);
    const QList<qint64> outIds = Ledger::post(conn, o.head, copies(lines), reserved);
    // Each receipt takes its issue's value and names the issue's row.
    QList<LedgerEntry> ins;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LedgerEntry in = lines[i].entry;
        in.storeId = to;
        in.inOut = 1;
        in.costFixed = true;
        in.batch = outIds[i];
        ins.append(in);
    }
    Ledger::post(conn, o.head, ins);
    writeBackLines(conn, kind.detail, lines, outIds, bill.billId);
    return markedDone(bill, true);
}

// --- stock count ---

TallyAnswer postCount(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Count);
    const WithLines read = openWithLines(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&read.opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(read.opened);
    QList<Line> lines;
    if (const auto refusal = takeLines(conn, kind, read.lines, true, lines))
        return refused(*refusal);
    // The gain or loss is what the user saw on the form: counted minus the
    // book figures the line took when its item and store were entered, not
    // the stock at posting. Several lines of one item and store are piles
    // counted apart: their differences add up and are booked on the first.
    QHash<QString, qsizetype> firstLine;
    QList<OnHand> counted;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        const LedgerEntry &e = line.entry;
        const OnHand difference{e.mqty - line.number("UNITPRICE"), e.qty - line.number("PRICE"), {}};
        const QString key = costingKey(e.goodsId, e.storeId);
        counted.append(OnHand{});
        if (firstLine.contains(key)) {
            OnHand &c = counted[firstLine.value(key)];
            c.mqty += difference.mqty;
            c.qty += difference.qty;
            continue;
        }
        firstLine.insert(key, i);
        counted[i] = difference;
    }
    QList<Line> moving;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LedgerEntry &e = lines[i].entry;
        if (firstLine.value(costingKey(e.goodsId, e.storeId)) != i)
            continue;
        const Decimal mqty = counted[i].mqty;
        const Decimal qty = counted[i].qty;
        if (mqty.isZero() && qty.isZero())
            continue;
        if (mqty.sign() * qty.sign() < 0)
            return refused(
                PostingRefusals::post().text(PostingRefusals::CountBothWays, {goodsName(conn, e.goodsId)}));
        e.inOut = (qty.sign() > 0 || (qty.isZero() && mqty.sign() > 0)) ? 1 : -1;
        e.mqty = mqty.abs();
        e.qty = qty.abs();
        e.amount = Decimal();
        moving.append(lines[i]);
    }
    if (!moving.isEmpty()) {
        Ledger::queue(conn);
        costAtHand(conn, o.state, entriesOf(moving));
        KeptPipeline together(conn);
        writeBackLines(conn, kind.detail, moving, Ledger::post(conn, o.head, copies(moving)), bill.billId);
    }
    return markedDone(bill, true);
}

TallyHandler handler(Kind which, TallyStep post)
{
    // The period's lock and the lines, as openWithLines() reads them.
    const auto firstReads = [which](SqlConnection &conn, const QString &billId) {
        QSqlQuery &lines = lineStatement(conn, kindOf(which));
        if (conn.isPostgres())
            lines.setNumericalPrecisionPolicy(QSql::HighPrecision);
        return std::vector<KeptRead>{periodStateRead(conn, PeriodLock::Shared), {&lines, {billId}}};
    };
    return {std::move(post), [which](const TallyBill &b) { return cancelLinesPosting(b, kindOf(which), false); }, firstReads,
            [which](SqlConnection &conn, const QString &billId) { return linesCancelReads(conn, billId, kindOf(which)); }};
}

} // namespace
} // namespace Stock

void installWarehousePosting()
{
    using namespace Stock;
    TallyHandlers::install(kindOf(Kind::Transfer).master, handler(Kind::Transfer, postTransfer));
    TallyHandlers::install(kindOf(Kind::Count).master, handler(Kind::Count, postCount));
    TallyHandlers::install(kindOf(Kind::OtherIn).master,
                           handler(Kind::OtherIn, [](const TallyBill &b) { return postOther(b, Kind::OtherIn); }));
    TallyHandlers::install(kindOf(Kind::OtherOut).master,
                           handler(Kind::OtherOut, [](const TallyBill &b) { return postOther(b, Kind::OtherOut); }));
}
