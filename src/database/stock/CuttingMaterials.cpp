// The material list of a cutting bill: MRP_MAKEBOMTREE finds for every
// finished item the materials it can be cut from (BOMTREE), CREAT_QGD writes
// a bill's material lines from its finished goods.
#include "StockCalls.h"
#include "StockCommon.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/ProcedureRegistry.h"
#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace Stock {
namespace {

// An item's cutting fields: pieces of one size and grade are cut
// from longer (and, unless long products, wider) pieces of the same.
struct CutSize
{
    QString goodsId;
    QString group;          // size, grade, long-product flag
    // Held as the raw integer units of Decimal, so the divisions in piecesFrom are whole-number
    // divisions and the scale cancels out.
    qint64 length = 0;      // in millionths
    qint64 width = 0;
    bool longProduct = false;
};

// Loads the items that take part in cutting, both as pieces and as materials. An item without a
// cutting spec or without a positive length is left out, which also keeps piecesFrom from dividing
// by a zero length.
QList<CutSize> cutSizes(SqlConnection &conn)
{
    const QString sql = QStringLiteral("SELECT GOODSID, QieSpecName, modelNAME, ChangCaiFlag, QieChangDu, QieKuanDu FROM GOODS "
                                 "WHERE QieSpecName IS NOT NULL AND QieSpecName <> ''");
    QSqlQuery q = conn.exec(sql);
    QList<CutSize> sizes;
    while (q.next()) {
        CutSize s;
        s.goodsId = text(q.value(0));
        s.longProduct = q.value(3).toInt() == 1;
        // The separator keeps neighbouring fields apart: without it "10" + "1A" and "101" + "A"
        // would fall into the same group.
        s.group = text(q.value(1)) + QLatin1Char('\x1f') + text(q.value(2)) + QLatin1Char('\x1f')
                  + QString::number(int(s.longProduct));
        s.length = Decimal::fromVariant(q.value(4)).units();
        s.width = Decimal::fromVariant(q.value(5)).units();
        if (s.length > 0)
            sizes.append(s);
    }
    return sizes;
}

// Pieces of `piece` one `material` gives; 0 when it cannot be cut from it.
int piecesFrom(const CutSize &piece, const CutSize &material)
{
    // An item is not a material for itself, and only sizes of the same group are compared.
    if (piece.goodsId == material.goodsId || piece.group != material.group || material.length < piece.length)
        return 0;
    // The remainder is waste: a length of 6000 cut into 2500 gives 2.
    qint64 n = material.length / piece.length;
    if (!piece.longProduct) {
        // The width test also guards the division below. Length is matched to length and width to
        // width, with no turned layout: 2500 x 900 out of 6000 x 2000 gives 2 * 2 = 4.
        if (piece.width <= 0 || material.width < piece.width)
            return 0;
        n *= material.width / piece.width;
        // One equal side is fine as long as the other is larger; two equal sides leave nothing to
        // cut.
        if (material.length == piece.length && material.width == piece.width)
            return 0;
    } else if (material.length == piece.length) {
        // Long products ignore the width, so equal length alone means there is nothing to cut.
        return 0;
    }
    // The cap keeps the 64-bit product within int.
    return int(std::min<qint64>(n, 1000000));
}

// The tree rows of the pieces given (all items when empty).
QList<QVariantList> treeRows(const QList<CutSize> &sizes, const QStringList &pieces)
{
    QList<QVariantList> rows;
    for (const CutSize &p : sizes) {
        if (!pieces.isEmpty() && !pieces.contains(p.goodsId))
            continue;
        // The materials come from the whole list even when the pieces are limited; pairs that give
        // 0 are skipped.
        for (const CutSize &m : sizes)
            if (const int n = piecesFrom(p, m))
                rows.append({p.goodsId, m.goodsId, n});
    }
    return rows;
}

// Same order as the values treeRows puts into each row.
const QStringList TreeColumns{QStringLiteral("GOODSID"), QStringLiteral("MGOODSID"), QStringLiteral("MeiQTY")};

// Rebuilds the whole tree: every row is deleted first, so rows entered in any other way go too.
void makeBomTree(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    conn.execCommand(QStringLiteral("DELETE FROM BOMTREE"));
    insertRows(conn, QStringLiteral("BOMTREE"), TreeColumns, treeRows(cutSizes(conn), {}));
}

// Draws the next key for a table through GETKEYVALUE. The result is read from the last parameter,
// so the output must stay at the end of the list.
QString newKey(ProcedureContext &c, const QString &table)
{
    QList<ProcParam> params{{QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 0, table},
                            {QStringLiteral("@R_KEYVALUE"), ParamDirection::Output, QMetaType::QString, 20, {}}};
    c.connection().procedureHost()->call(c.connection(), QStringLiteral("GETKEYVALUE"), params, nullptr);
    return params.last().value.toString().trimmed();
}

// A material the current piece can be cut from, with the one store chosen for it.
struct Candidate
{
    QString goodsId;
    int perPiece = 0;
    QString store;
    Decimal stock;          // pieces in that store, less what earlier lines took
    Decimal weightEach;     // tonnes a piece
};

// CREAT_QGD: the bill's material lines are written again from its saved
// finished goods. Per finished line the material is the one whose stock
// covers the pieces needed, cutting the most pieces from one; else the one
// with the most stock. Its store is the one holding most of it.
void createMaterialList(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString billId = c.text(QStringLiteral("@BILLID")).trimmed();
    const BillKind &cutting = BillKinds::onlyOf(BillKind::Posting::Cutting);
    const QVariant posted = conn.scalar(QStringLiteral("SELECT FLAGPOST FROM %1 WHERE BILLID = ?").arg(cutting.master), {billId});
    if (!posted.isValid())
        PostingRefusals::cutting().raise(PostingRefusals::NoCuttingBill);
    if (posted.toInt() == 1)
        PostingRefusals::cutting().raise(PostingRefusals::CuttingPosted);
    const QString period = currentPeriod(conn);
    // Clearing the old lines lets the procedure run repeatedly on an unposted bill without
    // doubling them.
    conn.execCommand(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(cutting.subDetail), {billId});

    // Filled at most once per run, and only if some item has no usable tree rows.
    QList<CutSize> sizes;
    bool sizesRead = false;
    QHash<QString, Decimal> taken;          // material and store -> pieces given to earlier lines
    // The order matters: lines with a lower ITEMNO claim stock first. The LEFT JOIN keeps a line
    // whose item is not in GOODS, with empty name and spec.
    QSqlQuery lines = conn.exec(QStringLiteral("SELECT d.GOODSID, d.UNITQTY, g.NAME, g.SPECNAME FROM %1 d "
                                               "LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID WHERE d.BILLID = ? "
                                               "ORDER BY d.ITEMNO")
                                    .arg(cutting.detail),
                                {billId});
    struct Piece
    {
        QString goodsId, name, spec;
        Decimal qty;
    };
    QList<Piece> pieces;
    while (lines.next()) {
        const QString goods = text(lines.value(0));
        const Decimal qty = Decimal::fromVariant(lines.value(1));
        // Lines without an item or a positive quantity get no material line.
        if (!goods.isEmpty() && qty > Decimal())
            pieces.append({goods, text(lines.value(2)), text(lines.value(3)), qty});
    }
    for (const Piece &p : pieces) {
        QList<Candidate> candidates;
        // Refills the candidates from the tree; it runs a second time after missing rows were
        // added. The sort by MGOODSID settles ties, because the choice below replaces the best
        // only by a strictly better one.
        auto readTree = [&] {
            candidates.clear();
            QSqlQuery t = conn.exec(QStringLiteral("SELECT t.MGOODSID, t.MeiQTY, g.RATE FROM BOMTREE t JOIN GOODS g "
                                                   "ON g.GOODSID = t.MGOODSID WHERE t.GOODSID = ? AND t.MeiQTY > 0 "
                                                   "ORDER BY t.MGOODSID"),
                                    {p.goodsId});
            while (t.next()) {
                Candidate m{text(t.value(0)), t.value(1).toInt(), {}, {}, {}};
                // A RATE of 850 becomes 0.85 tonnes a piece. Zero is filled from the stock balance
                // further down.
                m.weightEach = ::Money::round(WideDecimal(Decimal::fromVariant(t.value(2))).shifted(-3), 6);
                candidates.append(m);
            }
        };
        readTree();
        if (candidates.isEmpty()) {
            // Items the tree does not know yet are looked up on the spot.
            if (!sizesRead) {
                sizes = cutSizes(conn);
                sizesRead = true;
            }
            const QList<QVariantList> rows = treeRows(sizes, {p.goodsId});
            if (!rows.isEmpty()) {
                // The read above also comes back empty when rows exist but have no positive MeiQTY
                // or no item in GOODS; those must go before the new ones are inserted.
                conn.execCommand(QStringLiteral("DELETE FROM BOMTREE WHERE GOODSID = ?"), {p.goodsId});
                insertRows(conn, QStringLiteral("BOMTREE"), TreeColumns, rows);
                readTree();
            }
        }
        for (Candidate &m : candidates) {
            QSqlQuery s = conn.exec(QStringLiteral("SELECT STOREID, EMQTY, EQTY FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ? "
                                                   "ORDER BY STOREID"),
                                    {period, m.goodsId});
            while (s.next()) {
                const QString store = text(s.value(0));
                // Stock that earlier lines of this bill claimed is still in the balance, so it is
                // taken off here.
                const Decimal pieces = Decimal::fromVariant(s.value(1)) - taken.value(m.goodsId + QLatin1Char('|') + store);
                // The first store is accepted even with no stock left, so the candidate gets a
                // store whenever a balance row names one. On a tie the earlier STOREID stays.
                if (m.store.isEmpty() || pieces > m.stock) {
                    m.store = store;
                    m.stock = pieces;
                    // Without a RATE the average of the balance serves: 12.5 tonnes over 50 pieces
                    // gives 0.25. The count must be positive to divide by it.
                    if (m.weightEach == Decimal() && Decimal::fromVariant(s.value(1)) > Decimal())
                        m.weightEach = ::Money::round(WideDecimal(Decimal::fromVariant(s.value(2)))
                                                          / WideDecimal(Decimal::fromVariant(s.value(1))),
                                                      6);
                }
            }
            // With no balance in this period the item's own store is used and the stock stays
            // zero.
            if (m.store.isEmpty())
                m.store = text(conn.scalar(QStringLiteral("SELECT STOREID FROM GOODS WHERE GOODSID = ?"), {m.goodsId}));
        }
        // Material pieces needed, rounded up: 10 wanted at 4 from each gives (10 + 4 - 0.000001) /
        // 4, cut down to 3.
        auto needOf = [&p](const Candidate &m) {
            return Decimal::fromWhole((p.qty.units() + qint64(m.perPiece) * Decimal::One - 1)
                                      / (qint64(m.perPiece) * Decimal::One));
        };
        const Candidate *best = nullptr;
        for (const Candidate &m : candidates) {
            if (!best) {
                best = &m;
                continue;
            }
            const bool covers = m.stock >= needOf(m), bestCovers = best->stock >= needOf(*best);
            // Covering the need beats not covering it; among those that cover, more pieces from
            // one wins, otherwise more stock. For 10 wanted, 4 from each with 3 in stock covers,
            // while 6 from each with 1 in stock needs 2 and loses.
            if (covers != bestCovers ? covers : covers ? m.perPiece > best->perPiece : m.stock > best->stock)
                best = &m;
        }
        // The six leading values are shared by both inserts below, so their order must match the
        // start of both column lists.
        QVariantList row{newKey(c, cutting.subDetail), billId, p.goodsId, p.name, p.spec, bound(p.qty)};
        // The line is still written, without store or material, and the memo says that no material
        // can be cut into this product.
        if (!best) {
            conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, Cheng_GoodsID, Cheng_GoodsName, Cheng_Specname, "
                                     "Cheng_UnitQTY, MEMO) VALUES (?, ?, ?, ?, ?, ?, ?)")
                          .arg(cutting.subDetail),
                      row + QVariantList{QStringLiteral("没有可切割此成品的材料")});
            continue;
        }
        const Decimal need = needOf(*best);
        Decimal &takenHere = taken[best->goodsId + QLatin1Char('|') + best->store];
        // Adding back what earlier lines took gives the store's full balance: 15 left and 5 taken
        // shows 20. It has to be worked out before this line's need is added to the same entry.
        const Decimal inStore = best->stock + takenHere;
        takenHere += need;
        const Decimal weight = ::Money::round(WideDecimal(need) * WideDecimal(best->weightEach), 6);
        // KeJiaGongQty is what the material yields, not what was ordered: 3 pieces at 4 each give
        // 12 for 10 wanted. WCQTY starts at a literal 0, so it has no bound value.
        conn.exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, Cheng_GoodsID, Cheng_GoodsName, Cheng_Specname, "
                                 "Cheng_UnitQTY, STOREID, GOODSID, UNITQTY, StoreQty, MeiQTY, QUANTITY, WCQTY, KeJiaGongQty) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)")
                      .arg(cutting.subDetail),
                  row + QVariantList{best->store, best->goodsId, bound(need), bound(inStore), best->perPiece,
                                     bound(weight), bound(Decimal::fromWhole(need.units() / Decimal::One * best->perPiece))});
    }
    // Set even when some lines found no material.
    c.setOutput(QStringLiteral("@flagreturn"), 1);
}

} // namespace
} // namespace Stock

// Stands outside the unnamed namespace so other files can call it; the two procedures themselves
// are reachable only through the registry.
void registerCuttingProcedures(ProcedureRegistry &registry)
{
    registry.add(StockCall::MakeBomTree.procedure(Stock::makeBomTree, true));
    registry.add(StockCall::CreateMaterialList.procedure(Stock::createMaterialList, true));
}
