// Posting of the production bills: the cutting bill (materials out, finished
// pieces in), the type-A cutting bill (one material out, the pieces in) and
// the processing bill (the lines in), and its exact reversal.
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

// The refusal by text stands with the ledger; those by code are this module's.
using Stock::refused;

using Kind = BillKind::Posting;
const auto kindOf = BillKinds::onlyOf;

TallyAnswer refused(PostingRefusals::Post reason)
{
    return refused(PostingRefusals::post().text(reason));
}

QString goodsName(SqlConnection &conn, const QString &goodsId)
{
    return text(conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {goodsId}));
}

QString storeMissing(SqlConnection &conn, const QString &goodsId)
{
    return PostingRefusals::post().text(PostingRefusals::GoodsWithoutStore, {goodsName(conn, goodsId)});
}

// A ledger entry of a bill line with goods; the store is the line's, else
// `defaultStore`.
// (A table without price columns reads them as zero.)
std::optional<LedgerEntry> entryOf(const KeptRow &row, int inOut, const QString &defaultStore = {})
{
    LedgerEntry e;
    e.goodsId = row.text("GOODSID");
    if (e.goodsId.isEmpty())
        return std::nullopt;
    e.itemNo = row.text("ITEMNO");
    e.storeId = row.text("STOREID");
    if (e.storeId.isEmpty())
        e.storeId = defaultStore;
    e.inOut = inOut;
    e.mqty = row.number("UNITQTY");
    e.qty = row.number("QUANTITY");
    e.priceType = row.integer("PRICETYPE");
    e.price = row.number("UNITPRICE");
    return e;
}

QList<LedgerEntry> readEntries(SqlConnection &conn, const QString &table, const QString &billId, int inOut,
                               const QString &defaultStore = {})
{
    QList<LedgerEntry> entries;
    const auto rows = readLineRows(conn, table, billId,
                                   {"GOODSID", "ITEMNO", "STOREID", "UNITQTY", "QUANTITY", "PRICETYPE", "UNITPRICE"});
    for (qsizetype r = 0; r < rows->rows.size(); ++r)
        if (auto e = entryOf({rows, r}, inOut, defaultStore))
            entries.append(*e);
    return entries;
}

// The issues of a bill at the cost on hand now, each seeing what the
// earlier ones left. They are provisional: the costing run values them
// again and the pieces cut from them follow.
void issueAtCost(SqlConnection &conn, const PeriodState &state, QList<LedgerEntry> &issues)
{
    const QString &period = state.period;
    const bool perStore = state.perStore;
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

void writeBack(SqlConnection &conn, const QString &table, const QList<LedgerEntry> &entries, const QList<qint64> &ids,
               const QString &billId)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const LedgerEntry &e = entries[i];
        if (!e.itemNo.isEmpty())
            rows.append({e.itemNo, bound(unitCost(e.amount, e.mqty, e.qty)), ids[i]});
    }
    writeLineCosts(conn, table, rows, billId);
}

// The fee raised on the client; refused without a client.
std::optional<QString> checkFee(const OpenedBill &o, Decimal &fee)
{
    fee = ::Money::roundCents(o.master.number("INVOICEAMT"));
    if (fee != Decimal() && o.master.text("CLIENTID").isEmpty())
        return PostingRefusals::post().text(PostingRefusals::NoClient);
    return std::nullopt;
}

void bookFee(SqlConnection &conn, const OpenedBill &o, const Decimal &fee)
{
    if (fee != Decimal())
        Money::book(conn, MoneyLedger::Client, o.head, o.master.text("CLIENTID"), o.master.integer("ClientFlag"), fee,
                    Decimal(), o.master.text("BUMENID"));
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
    auto opened = openBill(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(opened);
    QList<LedgerEntry> pieces = readEntries(conn, kind.detail, bill.billId, 1, o.master.text("VENDORID"));
    if (pieces.isEmpty())
        return refused(PostingRefusals::EmptyBill);
    for (const LedgerEntry &e : pieces)
        if (e.storeId.isEmpty())
            return refused(PostingRefusals::NoProductStore);
    QList<LedgerEntry> materials = readEntries(conn, kind.subDetail, bill.billId, -1);
    if (materials.isEmpty())
        return refused(PostingRefusals::NoMaterials);
    if (const auto refusal = storesOf(conn, materials))
        return refused(*refusal);
    Decimal fee;
    if (const auto refusal = checkFee(o, fee))
        return refused(*refusal);

    const qint64 reserved = Ledger::queue(conn, int(materials.size()));
    issueAtCost(conn, o.state, materials);
    Decimal total;
    for (const LedgerEntry &e : materials)
        total += amountToScale(e.amount);
    if (!splitByWeight(total, pieces))
        return refused(PostingRefusals::ProductFiguresZero);
    // From here on only kept statements run: on PostgreSQL the writes go
    // out together.
    KeptPipeline together(conn);
    writeBack(conn, kind.subDetail, materials, Ledger::post(conn, o.head, materials, reserved), bill.billId);
    writeBack(conn, kind.detail, pieces, Ledger::post(conn, o.head, pieces), bill.billId);
    bookFee(conn, o, fee);
    return markedDone(bill, true);
}

// --- type-A cutting: the master's material out, the pieces in with its
// cost and the processing fee ---

TallyAnswer postCuttingA(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::CuttingA);
    auto opened = openBill(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(opened);
    LedgerEntry material;
    material.goodsId = o.master.text("GOODSID");
    material.storeId = o.master.text("StoreID");
    if (material.goodsId.isEmpty() || material.storeId.isEmpty())
        return refused(PostingRefusals::MaterialKeysEmpty);
    material.inOut = -1;
    material.mqty = o.master.number("SumQTY");
    material.qty = o.master.number("INVOICEAMT");
    material.priceType = o.master.integer("PRICETYPE");
    material.price = o.master.number("SumAMT");
    if (material.mqty.isZero() && material.qty.isZero())
        return refused(PostingRefusals::MaterialFiguresZero);
    QList<LedgerEntry> pieces = readEntries(conn, kind.detail, bill.billId, 1);
    if (pieces.isEmpty())
        return refused(PostingRefusals::EmptyBill);
    if (const auto refusal = storesOf(conn, pieces))
        return refused(*refusal);

    const qint64 reserved = Ledger::queue(conn, 1);
    QList<LedgerEntry> materials{material};
    issueAtCost(conn, o.state, materials);
    const Decimal fee = ::Money::roundCents(o.master.number("DISCAMT"));
    if (!splitByWeight(amountToScale(materials.first().amount) + fee, pieces))
        return refused(PostingRefusals::ProductFiguresZero);
    KeptPipeline together(conn);
    Ledger::post(conn, o.head, materials, reserved);
    writeBack(conn, kind.detail, pieces, Ledger::post(conn, o.head, pieces), bill.billId);
    return markedDone(bill, true);
}

// --- processing: the lines in at their amounts, the fee on the client ---

TallyAnswer postProcessing(const TallyBill &bill)
{
    SqlConnection &conn = bill.connection;
    const BillKind &kind = kindOf(Kind::Processing);
    auto opened = openBill(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(opened);
    QList<LedgerEntry> lines = readEntries(conn, kind.detail, bill.billId, 1);
    if (lines.isEmpty())
        return refused(PostingRefusals::EmptyBill);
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
    KeptPipeline together(conn);
    writeBack(conn, kind.detail, lines, Ledger::post(conn, o.head, lines), bill.billId);
    bookFee(conn, o, fee);
    return markedDone(bill, true);
}

void install(Kind which, TallyStep post)
{
    TallyHandlers::install(kindOf(which).master,
                           TallyHandler{std::move(post),
                                        [which](const TallyBill &b) { return cancelLinesPosting(b, kindOf(which), true); }, {},
                                        [which](SqlConnection &conn, const QString &billId) {
                                            return linesCancelReads(conn, billId, kindOf(which));
                                        }});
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
