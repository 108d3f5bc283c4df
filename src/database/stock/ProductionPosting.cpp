// Posting of the production bills: the cutting bill (materials out, finished
// pieces in), the type-A cutting bill (one material out, the pieces in) and
// the processing bill (the lines in), and its exact reversal.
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
const QString NoClientText = QStringLiteral("客户不能为空，不能记帐");

enum class Kind { Processing = 201, Cutting = 202, CuttingA = 203 };

const BillKind &kindOf(Kind k)
{
    return *BillKinds::byCode(int(k));
}

TallyAnswer refused(const QString &reason)
{
    return {TallyRefused, reason};
}

QString goodsName(SqlConnection &conn, const QString &goodsId)
{
    return text(conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {goodsId}));
}

QString storeMissing(SqlConnection &conn, const QString &goodsId)
{
    return QStringLiteral("货品:") + goodsName(conn, goodsId) + QStringLiteral("的仓库不能为空！");
}

// A ledger entry of a bill line with goods; the store is the line's, else
// `defaultStore`.
std::optional<LedgerEntry> entryOf(const QSqlRecord &row, int inOut, const QString &defaultStore = {})
{
    LedgerEntry e;
    e.goodsId = text(row.value(QStringLiteral("GOODSID")));
    if (e.goodsId.isEmpty())
        return std::nullopt;
    e.itemNo = text(row.value(QStringLiteral("ITEMNO")));
    e.storeId = text(row.value(QStringLiteral("STOREID")));
    if (e.storeId.isEmpty())
        e.storeId = defaultStore;
    e.inOut = inOut;
    e.mqty = decimal(row.value(QStringLiteral("UNITQTY")));
    e.qty = decimal(row.value(QStringLiteral("QUANTITY")));
    const int at = row.indexOf(QStringLiteral("PRICETYPE"));
    e.priceType = at < 0 ? 0 : row.value(at).toInt();
    const int priceAt = row.indexOf(QStringLiteral("UNITPRICE"));
    e.price = priceAt < 0 ? Decimal() : decimal(row.value(priceAt));
    return e;
}

QList<LedgerEntry> readEntries(SqlConnection &conn, const QString &table, const QString &billId, int inOut,
                               const QString &defaultStore = {})
{
    QList<LedgerEntry> entries;
    QSqlQuery &q = conn.execCached(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(table), {billId});
    const ExactNumbers exact(conn, q);
    while (q.next())
        if (auto e = entryOf(q.record(), inOut, defaultStore))
            entries.append(*e);
    return entries;
}

// The issues of a bill at the cost on hand now, each seeing what the
// earlier ones left. They are provisional: the costing run values them
// again and the pieces cut from them follow.
void issueAtCost(SqlConnection &conn, const QString &period, QList<LedgerEntry> &issues)
{
    const bool perStore = costsPerStore(conn);
    QStringList goods;
    for (const LedgerEntry &e : issues)
        if (!goods.contains(e.goodsId))
            goods << e.goodsId;
    QHash<QString, OnHand> onHand = Ledger::onHand(conn, period, goods, perStore);
    for (LedgerEntry &e : issues) {
        const QString store = perStore ? e.storeId : QString();
        OnHand &h = onHand[costingKey(e.goodsId, store)];
        e.amount = Ledger::issueCost(h, e.mqty, e.qty, [&](bool byWeight) {
            return Ledger::lastCost(conn, e.goodsId, store, byWeight);
        });
        h.mqty -= e.mqty;
        h.qty -= e.qty;
        h.amount -= e.amount;
    }
}

// Shares `total` over the pieces by weight (by quantity when none has a
// weight), each to the cent; the last piece takes what rounding leaves, so
// the shares add up to the total exactly. False when the pieces have
// neither weight nor quantity.
bool splitByWeight(const Decimal &total, QList<LedgerEntry> &pieces)
{
    Decimal weights;
    for (const LedgerEntry &e : pieces)
        weights += e.qty;
    const bool byWeight = weights > Decimal();
    Decimal basis = weights;
    if (!byWeight) {
        basis = Decimal();
        for (const LedgerEntry &e : pieces)
            basis += e.mqty;
    }
    if (!(basis > Decimal()))
        return false;
    Decimal given;
    qsizetype last = -1;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (!(byWeight ? pieces[i].qty : pieces[i].mqty).isZero())
            last = i;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        LedgerEntry &e = pieces[i];
        const Decimal share = byWeight ? e.qty : e.mqty;
        Decimal value;
        if (i == last)
            value = total - given;
        else if (share != Decimal())
            value = ::Money::roundCents(WideDecimal(total) * WideDecimal(share) / WideDecimal(basis));
        given += value;
        e.amount = value;
        e.costFixed = true;
    }
    return true;
}

void writeBack(SqlConnection &conn, const QString &table, const QList<LedgerEntry> &entries, const QList<qint64> &ids)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const LedgerEntry &e = entries[i];
        if (!e.itemNo.isEmpty())
            rows.append({e.itemNo, bound(unitCost(e.amount, e.mqty, e.qty)), ids[i]});
    }
    writeLineCosts(conn, table, rows);
}

struct Opened
{
    QSqlRecord master;
    QString period;
    BillHeader head;
    QString field(const char *name) const { return text(master.value(QLatin1String(name))); }
    Decimal amount(const char *name) const { return decimal(master.value(QLatin1String(name))); }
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
    if (o.field("YYYYMM") != period)
        return refused(OtherPeriodText);
    o.head = {billId, o.field("CODE"), o.master.value(QStringLiteral("BILLDATE")), period, kind.code};
    return o;
}

// The fee raised on the client; refused without a client.
std::optional<QString> checkFee(const Opened &o, Decimal &fee)
{
    fee = ::Money::roundCents(o.amount("INVOICEAMT"));
    if (fee != Decimal() && o.field("CLIENTID").isEmpty())
        return NoClientText;
    return std::nullopt;
}

void bookFee(SqlConnection &conn, const Opened &o, const Decimal &fee)
{
    if (fee != Decimal())
        Money::book(conn, MoneyLedger::Client, o.head, o.field("CLIENTID"),
                    o.master.value(QStringLiteral("ClientFlag")).toInt(), fee, Decimal(), o.field("BUMENID"));
}

std::optional<QString> storesOf(SqlConnection &conn, const QList<LedgerEntry> &entries)
{
    for (const LedgerEntry &e : entries)
        if (e.storeId.isEmpty())
            return storeMissing(conn, e.goodsId);
    return std::nullopt;
}

// --- cutting: the materials out of their stores, the pieces in ---

TallyAnswer postCutting(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Cutting);
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    QList<LedgerEntry> pieces = readEntries(conn, kind.detail, bill.billId, 1, o.field("VENDORID"));
    if (pieces.isEmpty())
        return refused(EmptyBillText);
    for (const LedgerEntry &e : pieces)
        if (e.storeId.isEmpty())
            return refused(QStringLiteral("成品仓库不能为空，不能记帐"));
    QList<LedgerEntry> materials = readEntries(conn, kind.subDetail, bill.billId, -1);
    if (materials.isEmpty())
        return refused(QStringLiteral("材料明细不能为空，请先生成材料表，不能记帐"));
    if (const auto refusal = storesOf(conn, materials))
        return refused(*refusal);
    Decimal fee;
    if (const auto refusal = checkFee(o, fee))
        return refused(*refusal);

    Ledger::queue(conn);
    issueAtCost(conn, o.period, materials);
    Decimal total;
    for (const LedgerEntry &e : materials)
        total += amountToScale(e.amount);
    if (!splitByWeight(total, pieces))
        return refused(QStringLiteral("成品的数量和重量不能都为零，不能记帐"));
    writeBack(conn, kind.subDetail, materials, Ledger::post(conn, o.head, materials));
    writeBack(conn, kind.detail, pieces, Ledger::post(conn, o.head, pieces));
    bookFee(conn, o, fee);
    return {TallyDone, {}};
}

// --- type-A cutting: the master's material out, the pieces in with its
// cost and the processing fee ---

TallyAnswer postCuttingA(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::CuttingA);
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    LedgerEntry material;
    material.goodsId = o.field("GOODSID");
    material.storeId = o.field("StoreID");
    if (material.goodsId.isEmpty() || material.storeId.isEmpty())
        return refused(QStringLiteral("钢材编码和领料仓库不能为空，不能记帐"));
    material.inOut = -1;
    material.mqty = o.amount("SumQTY");
    material.qty = o.amount("INVOICEAMT");
    material.priceType = o.master.value(QStringLiteral("PRICETYPE")).toInt();
    material.price = o.amount("SumAMT");
    if (material.mqty.isZero() && material.qty.isZero())
        return refused(QStringLiteral("材料的数量和重量不能都为零，不能记帐"));
    QList<LedgerEntry> pieces = readEntries(conn, kind.detail, bill.billId, 1);
    if (pieces.isEmpty())
        return refused(EmptyBillText);
    if (const auto refusal = storesOf(conn, pieces))
        return refused(*refusal);

    Ledger::queue(conn);
    QList<LedgerEntry> materials{material};
    issueAtCost(conn, o.period, materials);
    const Decimal fee = ::Money::roundCents(o.amount("DISCAMT"));
    if (!splitByWeight(amountToScale(materials.first().amount) + fee, pieces))
        return refused(QStringLiteral("成品的数量和重量不能都为零，不能记帐"));
    Ledger::post(conn, o.head, materials);
    writeBack(conn, kind.detail, pieces, Ledger::post(conn, o.head, pieces));
    return {TallyDone, {}};
}

// --- processing: the lines in at their amounts, the fee on the client ---

TallyAnswer postProcessing(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Processing);
    auto opened = open(conn, kind, bill.billId);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const Opened &o = std::get<Opened>(opened);
    QList<LedgerEntry> lines = readEntries(conn, kind.detail, bill.billId, 1);
    if (lines.isEmpty())
        return refused(EmptyBillText);
    if (const auto refusal = storesOf(conn, lines))
        return refused(*refusal);
    Decimal fee;
    if (const auto refusal = checkFee(o, fee))
        return refused(*refusal);
    for (LedgerEntry &e : lines) {
        const Decimal q = e.priceType == 1 ? e.qty : e.priceType == 0 ? e.mqty : Decimal();
        e.amount = ::Money::roundCents(q * e.price);
        e.costFixed = true;
    }
    writeBack(conn, kind.detail, lines, Ledger::post(conn, o.head, lines));
    bookFee(conn, o, fee);
    return {TallyDone, {}};
}

// --- cancel posting, all three ---

TallyAnswer cancelProduction(const TallyBill &bill, Kind which)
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
    Money::cancel(conn, head);
    for (const QString &table : {kind.detail, kind.subDetail})
        if (!table.isEmpty())
            conn.execCommand(QStringLiteral("UPDATE %1 SET APRICE = NULL, DETAILBILLFLOWID = NULL WHERE BILLID = ?").arg(table),
                             {bill.billId});
    return {TallyDone, {}};
}

void install(Kind which, TallyStep post)
{
    TallyHandlers::install(kindOf(which).master,
                           TallyHandler{std::move(post), [which](const TallyBill &b) { return cancelProduction(b, which); }});
}

} // namespace
} // namespace Stock

void installProductionPosting()
{
    using namespace Stock;
    install(Kind::Cutting, postCutting);
    install(Kind::CuttingA, postCuttingA);
    install(Kind::Processing, postProcessing);
}
