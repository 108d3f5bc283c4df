// Posting of the warehouse bills (transfer, stock count, other stock-in and
// stock-out) into the stock ledger, and its exact reversal.
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/TallyProcedures.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlRecord>

#include <cmath>
#include <optional>
#include <variant>

namespace Stock {
namespace {

const QString BooksNotStartedText = QStringLiteral("帐套未启用，只能输入仓库库存初始化单据");
const QString OtherPeriodText = QStringLiteral("不是本会计期间的单据，不能记帐");
const QString EmptyBillText = QStringLiteral("单据明细不能为空，不能记帐");

enum class Kind { Transfer = 5, Count = 6, OtherIn = 9, OtherOut = 10 };

const BillKind &kindOf(Kind k)
{
    return *BillKinds::byCode(int(k));
}

TallyAnswer refused(const QString &reason)
{
    return {TallyRefused, reason};
}

struct Line
{
    QSqlRecord row;
    LedgerEntry entry;
    QString text(const char *name) const { return Stock::text(row.value(QLatin1String(name))); }
    Decimal number(const char *name) const { return decimal(row.value(QLatin1String(name))); }
};

QString goodsName(SqlConnection &conn, const QString &goodsId)
{
    return text(conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {goodsId}));
}

// The bill's lines with goods. A line needs its own store unless the
// header names the stores (the transfer).
std::optional<QString> readLines(SqlConnection &conn, const BillKind &kind, const QString &billId, bool storeOnLine,
                                 QList<Line> &lines)
{
    QSqlQuery &q = conn.execCached(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(kind.detail),
                                   {billId});
    const ExactNumbers exact(conn, q);
    while (q.next()) {
        Line line{q.record(), {}};
        LedgerEntry &e = line.entry;
        e.goodsId = line.text("GOODSID");
        if (e.goodsId.isEmpty())
            continue;
        e.storeId = line.text("STOREID");
        if (storeOnLine && e.storeId.isEmpty())
            return QStringLiteral("货品:") + goodsName(conn, e.goodsId) + QStringLiteral("的仓库不能为空！");
        e.itemNo = line.text("ITEMNO");
        e.inOut = kind.inOut;
        e.mqty = line.number("UNITQTY");
        e.qty = line.number("QUANTITY");
        e.priceType = line.row.value(QStringLiteral("PRICETYPE")).toInt();
        e.price = line.number("UNITPRICE");
        lines.append(line);
    }
    if (lines.isEmpty())
        return EmptyBillText;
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
void costAtHand(SqlConnection &conn, const QString &period, QList<LedgerEntry *> entries)
{
    const bool perStore = costsPerStore(conn);
    QStringList goods;
    for (const LedgerEntry *e : entries)
        if (!goods.contains(e->goodsId))
            goods << e->goodsId;
    QHash<QString, OnHand> onHand = Ledger::onHand(conn, period, goods, perStore);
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

void writeBackLines(SqlConnection &conn, const BillKind &kind, const QList<Line> &lines, const QList<qint64> &ids)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LedgerEntry &e = lines[i].entry;
        rows.append({e.itemNo, bound(unitCost(e.amount, e.mqty, e.qty)), ids[i]});
    }
    writeLineCosts(conn, kind.detail, rows);
}

// The checks every warehouse bill shares; the master row when it passes.
struct Opened
{
    QSqlRecord master;
    QString period;
    BillHeader head;
};

std::variant<Opened, TallyAnswer> open(SqlConnection &conn, const BillKind &kind, const QString &billId)
{
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    if (!booksStarted(conn))
        return refused(BooksNotStartedText);
    QSqlQuery &q = conn.execCached(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(kind.master), {billId});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Bill %1 of %2 is gone").arg(billId, kind.master));
    Opened o{q.record(), period, {}};
    if (text(o.master.value(QStringLiteral("YYYYMM"))) != period)
        return refused(OtherPeriodText);
    o.head = {billId, text(o.master.value(QStringLiteral("CODE"))), o.master.value(QStringLiteral("BILLDATE")), period,
              kind.code};
    return o;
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
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    QList<Line> lines;
    if (const auto refusal = readLines(conn, kind, bill.billId, true, lines))
        return refused(*refusal);
    // A stock-in is booked at its typed amount; a stock-out at cost unless
    // the bill says its typed price counts.
    const bool typed = which == Kind::OtherIn || o.master.value(QStringLiteral("SFLAG")).toInt() == 1;
    // A stock-out line may name the receipt row it takes (the batch cell).
    if (which == Kind::OtherOut)
        for (Line &l : lines) {
            const QVariant batch = l.row.value(QStringLiteral("REDETAILBILLFLOWID"));
            if (Ledger::batchCost(conn, batch, l.entry))
                l.entry.batch = batch;
        }
    for (Line &l : lines) {
        if (typed) {
            l.entry.amount = typedAmount(l.entry);
            l.entry.costFixed = true;
        }
    }
    if (!typed) {
        Ledger::queue(conn);
        costAtHand(conn, o.period, entriesOf(lines));
    }
    writeBackLines(conn, kind, lines, Ledger::post(conn, o.head, copies(lines)));
    return {TallyDone, {}};
}

// --- transfer ---

TallyAnswer postTransfer(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Transfer);
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    const QString from = text(o.master.value(QStringLiteral("CLIENTID")));
    const QString to = text(o.master.value(QStringLiteral("VENDORID")));
    if (from.isEmpty() || to.isEmpty())
        return refused(QStringLiteral("转出仓库和转入仓库不能为空，不能记帐"));
    if (from == to)
        return refused(QStringLiteral("转出仓库和转入仓库不能相同，不能记帐"));
    QList<Line> lines;
    if (const auto refusal = readLines(conn, kind, bill.billId, false, lines))
        return refused(*refusal);
    // The issue is costed like any other (the typed amount fixes it); the
    // receipt takes the issue's value, and the costing run carries the
    // issue's final value over to it.
    const bool typed = o.master.value(QStringLiteral("SFLAG")).toInt() == 1;
    for (Line &l : lines) {
        l.entry.storeId = from;
        l.entry.inOut = -1;
        if (typed) {
            l.entry.amount = typedAmount(l.entry);
            l.entry.costFixed = true;
        }
    }
    Ledger::queue(conn);
    if (!typed)
        costAtHand(conn, o.period, entriesOf(lines));
    const QList<qint64> outIds = Ledger::post(conn, o.head, copies(lines));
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
    writeBackLines(conn, kind, lines, outIds);
    return {TallyDone, {}};
}

// --- stock count ---

TallyAnswer postCount(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Count);
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    QList<Line> lines;
    if (const auto refusal = readLines(conn, kind, bill.billId, true, lines))
        return refused(*refusal);
    // The difference is taken against the stock as it is now, not as it was
    // when the line was typed, so that the stock afterwards is what was
    // counted. The book figures are written back with it.
    // Several lines of one item and store are piles counted apart: the book
    // stands against the first line, the others show none, and the whole
    // difference is booked on the first.
    Ledger::queue(conn);
    QHash<QString, qsizetype> firstLine;
    QList<OnHand> counted;
    QList<QVariantList> bookRows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LedgerEntry &e = lines[i].entry;
        const QString key = costingKey(e.goodsId, e.storeId);
        if (firstLine.contains(key)) {
            OnHand &c = counted[firstLine.value(key)];
            c.mqty += e.mqty;
            c.qty += e.qty;
            bookRows.append({e.itemNo, bound(Decimal()), bound(Decimal())});
            counted.append(OnHand{});
            continue;
        }
        firstLine.insert(key, i);
        const OnHand book = Ledger::onHand(conn, o.period, e.goodsId, e.storeId);
        bookRows.append({e.itemNo, bound(book.mqty), bound(book.qty)});
        counted.append(OnHand{e.mqty - book.mqty, e.qty - book.qty, {}});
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
            return refused(QStringLiteral("货品:") + goodsName(conn, e.goodsId)
                           + QStringLiteral("的盘点数量和重量一盈一亏，不能记帐"));
        e.inOut = (qty.sign() > 0 || (qty.isZero() && mqty.sign() > 0)) ? 1 : -1;
        e.mqty = mqty.abs();
        e.qty = qty.abs();
        e.amount = Decimal();
        moving.append(lines[i]);
    }
    updateByKey(conn, kind.detail, QStringLiteral("ITEMNO"),
                {{QStringLiteral("UNITPRICE"), QStringLiteral("NUMERIC(18,6)")},
                 {QStringLiteral("PRICE"), QStringLiteral("NUMERIC(18,6)")}},
                bookRows);
    if (moving.isEmpty())
        return {TallyDone, {}};
    costAtHand(conn, o.period, entriesOf(moving));
    writeBackLines(conn, kind, moving, Ledger::post(conn, o.head, copies(moving)));
    return {TallyDone, {}};
}

// --- cancel posting, all four ---

TallyAnswer cancelWarehouse(const TallyBill &bill, Kind which)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(which);
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    QSqlQuery &q = conn.execCached(QStringLiteral("SELECT CODE, BILLDATE, YYYYMM FROM %1 WHERE BILLID = ?").arg(kind.master),
                                   {bill.billId});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Bill %1 of %2 is gone").arg(bill.billId, kind.master));
    // Bills of a closed period stay as they are.
    if (text(q.value(2)) != period)
        return {TallyAlready, {}};
    const BillHeader head{bill.billId, text(q.value(0)), q.value(1), period, kind.code};
    Ledger::cancel(conn, head);
    conn.execCommand(QStringLiteral("UPDATE %1 SET APRICE = NULL, DETAILBILLFLOWID = NULL WHERE BILLID = ?").arg(kind.detail),
                     {bill.billId});
    return {TallyDone, {}};
}

TallyHandler handler(Kind which, TallyStep post)
{
    return {std::move(post), [which](const TallyBill &b) { return cancelWarehouse(b, which); }};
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
