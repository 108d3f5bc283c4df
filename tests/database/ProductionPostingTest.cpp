/*
 * Saves production bills through raw inserts, posts them, and checks the amounts booked in the
 * goods and client ledgers to the cent. A fixture gives five plate items their sizes, and its
 * helpers write an unposted bill and return its id, which the tests then hand to posting, costing
 * runs or cancelling. Expected figures follow one rule: the material leaves stock at its average
 * cost, and the same money comes in again spread over the pieces. Whole-table snapshots taken
 * before and after show that a refusal, a cancellation or a repeated costing run changes nothing
 * else. Bills must be saved before a snapshot is taken, because the bill tables are part of it.
 */
#include "StockTestFixture.h"
#include "support/DecimalLiteral.h"

// Cutting, type-A cutting and processing bills: their material list and
// their posting into the stock and client ledgers.
namespace {

// Posting and cancelling are told which kind of bill they handle by the name of its header table.
constexpr const char *Cut = "STOREQGDM";
constexpr const char *CutA = "STOREQGADM";
constexpr const char *Processing = "STOREJGDM";

// One line of a bill, used for finished goods and for materials alike. The count comes before the
// weight: {"G3", 10, 1.6} is ten pieces weighing 1.6 t together.
struct Piece
{
    // An empty item stands for a blank line: posting passes over it when other lines carry goods,
    // and refuses a bill whose finished lines are all blank.
    QString goods{};
    double unitQty = 0;
    double qty = 0;
    QString store{};
    double price = 0;
    // Type 1 prices by weight and type 0 by count: 1.25 t at 820.4 is 1025.50, while 3 pieces at
    // 10.125 come to 30.38.
    int priceType = 1;
};

} // namespace

class ProductionPostingTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        for (const char *g : {"G3", "G4", "G5"})
            addGoods(QString::fromLatin1(g), 1);
        // Plates of one size and grade: G1 6000 × 2000 (1 t a
        // piece), G2 4000 × 2000 (0.6 t); G3, G4 and G5 are cut sizes.
        const QList<std::tuple<const char *, double, double, double>> sizes{
            {"G1", 6000, 2000, 1000}, {"G2", 4000, 2000, 600}, {"G3", 2000, 1000, 0}, {"G4", 3000, 2000, 0},
            {"G5", 1500, 500, 0}};
        // All five items get the same thickness and grade, so sizes alone decide which can be cut
        // from which.
        for (const auto &[g, length, width, rate] : sizes)
            exec("UPDATE GOODS SET QieSpecName = '10mm', modelNAME = 'Q235', ChangCaiFlag = 0, QieChangDu = ?, "
                 "QieKuanDu = ?, RATE = ? WHERE GOODSID = ?",
                 {length, width, rate, QString::fromLatin1(g)});
    }

    // A saved cutting bill: finished goods into `store`, materials as given.
    QString cutting(const QList<Piece> &pieces, const QList<Piece> &materials, const QString &store = QStringLiteral("S2"),
                    double fee = 0, const QString &client = QStringLiteral("C1"))
    {
        // The id doubles as the bill's code. The date is fixed at 10 March 2026 while the period
        // is whatever is open, so a test working in a later month has to correct BILLDATE itself.
        // Header and lines are committed together.
        const QString id = newBillId();
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO STOREQGDM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, INVOICEAMT) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id, id, conn->toDb(QDate(2026, 3, 10)), period(), client, store, fee});
        lines("STOREQGDD", id, pieces);
        lines("STOREQGDS", id, materials);
        scope.commit();
        return id;
    }

    // The single material sits on the header here, so there are no material lines and StoreID is
    // the store the plate is taken from. Mind the columns: INVOICEAMT holds the material's weight
    // and the fee goes to DISCAMT, whereas the other two bill kinds keep their fee in INVOICEAMT.
    QString cuttingA(const Piece &material, double fee, const QList<Piece> &pieces)
    {
        const QString id = newBillId();
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO STOREQGADM (BILLID, CODE, BILLDATE, YYYYMM, GOODSID, StoreID, SumQTY, "
                                  "INVOICEAMT, PRICETYPE, SumAMT, DISCAMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?)"),
                   {id, id, conn->toDb(QDate(2026, 3, 10)), period(), material.goods, material.store, material.unitQty,
                    material.qty, fee});
        lines("STOREQGADD", id, pieces);
        scope.commit();
        return id;
    }

    // Has no material side at all: only the lines, each with its own store and price, and a fee
    // for the client.
    QString processing(const QList<Piece> &pieces, double fee, const QString &client = QStringLiteral("C1"))
    {
        const QString id = newBillId();
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO STOREJGDM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, INVOICEAMT) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, id, conn->toDb(QDate(2026, 3, 10)), period(), client, fee});
        lines("STOREJGDD", id, pieces);
        scope.commit();
        return id;
    }

    // Serves all three line tables. Material lines are written without price columns, so the
    // column list, the placeholders and the bound values must all grow by the same two entries for
    // the others. ITEMNO is the bill id plus a running number from 1, which keeps it distinct
    // between bills.
    void lines(const char *table, const QString &id, const QList<Piece> &pieces)
    {
        const QString t = QString::fromLatin1(table);
        const bool priced = t != QLatin1String("STOREQGDS");
        int n = 0;
        for (const Piece &p : pieces)
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY%2) "
                                      "VALUES (?, ?, ?, ?, ?, ?%3)")
                           .arg(t, priced ? QStringLiteral(", UNITPRICE, PRICETYPE") : QString(),
                                priced ? QStringLiteral(", ?, ?") : QString()),
                       QVariantList{id + QStringLiteral("-%1").arg(++n), id, p.goods, p.store, p.unitQty, p.qty}
                           + (priced ? QVariantList{p.price, p.priceType} : QVariantList{}));
    }

    // The direction is 1 for goods coming in and -1 for goods going out. Summing matters where one
    // item stands on several lines, as with three material lines of G1.
    Decimal amount(const QString &billId, const char *goods, int inOut)
    {
        return exact("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = ? AND INOUTFLAG = ?",
                      {billId, QString::fromLatin1(goods), inOut});
    }
    // Reads March 2026 only; the test that moves on to April has its own reader. The column is
    // spliced into the text because a column name cannot be bound as a parameter.
    Decimal stock(const char *column, const char *goods, const char *store)
    {
        return exact(QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = '202603' AND GOODSID = ? AND STOREID = ?")
                          .arg(QLatin1String(column))
                          .toUtf8()
                          .constData(),
                      {QString::fromLatin1(goods), QString::fromLatin1(store)});
    }
    Decimal clientIn(const QString &billId)
    {
        return exact("SELECT SUM(INAMOUNT) FROM CLIENTBILLFLOW WHERE BILLID = ? AND CLIENTID = 'C1'", {billId});
    }

    // Including the bill tables lets a snapshot also catch changes to posting flags and to the
    // links and prices written back to the lines.
    static QStringList tables()
    {
        return allStockTables() + QStringList{QStringLiteral("STOREQGDM"), QStringLiteral("STOREQGDD"),
                                              QStringLiteral("STOREQGDS"), QStringLiteral("STOREQGADM"),
                                              QStringLiteral("STOREQGADD"), QStringLiteral("STOREJGDM"),
                                              QStringLiteral("STOREJGDD")};
    }
};

TEST_P(ProductionPostingTest, TreeAndMaterialListComeFromTheCuttingSizes)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900.37}});
    call(QStringLiteral("MRP_MAKEBOMTREE"));
    // Pieces per material piece: lengths and widths each divided whole.
    QStringList tree;
    QSqlQuery q = exec("SELECT GOODSID, MGOODSID, MeiQTY FROM BOMTREE ORDER BY GOODSID, MGOODSID");
    while (q.next())
        tree << q.value(0).toString() + QLatin1Char('<') + q.value(1).toString() + QLatin1Char(':')
                    + q.value(2).toString();
    // Each entry reads piece<material:count. G5 from G1 is 6000/1500 = 4 along the length times
    // 2000/500 = 4 across, so 16. Pieces are not turned: G3 from G4 gives 1 × 2 = 2, though
    // turning it would give 3.
    EXPECT_EQ(tree.join(QLatin1Char(' ')).toStdString(),
              "G2<G1:1 G3<G1:6 G3<G2:4 G3<G4:2 G4<G1:2 G4<G2:1 G5<G1:16 G5<G2:8 G5<G3:2 G5<G4:8");

    // 10 × G3, 3 × G4, 20 × G5 and an item nobody cuts: G1 holds stock
    // and gives most pieces, so each line takes whole G1 plates from S1.
    exec("DELETE FROM BOMTREE");        // the list builds what the tree lacks
    // Without a thickness G2 matches no other plate, which makes it the line that finds no
    // material.
    exec("UPDATE GOODS SET QieSpecName = NULL WHERE GOODSID = 'G2'");
    // The material line of 99 plates is there to be replaced; if it survived, the row comparison
    // below would show it.
    const QString id = cutting({{"G3", 10, 1.6}, {"G4", 3, 2.7}, {"G5", 20, 0.9}, {"G2", 1, 0.6}}, {{"G1", 99, 99, "S1"}});
    EXPECT_EQ(call(QStringLiteral("CREAT_QGD"), {{QStringLiteral("@BILLID"), id}}).value(QStringLiteral("@flagreturn")).toInt(),
              1);
    QStringList rows;
    q = exec("SELECT Cheng_GoodsID, Cheng_UnitQTY, GOODSID, STOREID, UNITQTY, QUANTITY, MeiQTY, StoreQty, KeJiaGongQty "
             "FROM STOREQGDS WHERE BILLID = ? ORDER BY Cheng_GoodsID",
             {id});
    // A null prints as "-" to keep it apart from a real 0, and numbers go through double so that a
    // driver's trailing zeros do not matter.
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 9; ++i) {
            const bool isText = i == 0 || i == 2 || i == 3;
            values << (q.value(i).isNull() ? QStringLiteral("-")
                                           : isText ? q.value(i).toString() : QString::number(q.value(i).toDouble()));
        }
        rows << values.join(QLatin1Char(' '));
    }
    // Plates are rounded up: 10 pieces of G3 at 6 a plate need 2 plates, which could yield 12; 3
    // of G4 at 2 a plate need 2, yielding 4. Each line shows the full stock of 10, so what one
    // line takes is not deducted for the next. G2 keeps a row with neither material nor store.
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
              "G2 1 - - 0 0 0 0 0\n"
              "G3 10 G1 S1 2 2 6 10 12\n"
              "G4 3 G1 S1 2 2 2 10 4\n"
              "G5 20 G1 S1 2 2 16 10 32")
        << "material lines replace the old ones";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS WHERE BILLID = ? AND GOODSID = 'G1' AND STOREID = 'S1'", {id}).toInt(), 3);

    // A posted bill keeps its list.
    exec("UPDATE STOREQGDM SET FLAGPOST = 1 WHERE BILLID = ?", {id});
    EXPECT_ANY_THROW(call(QStringLiteral("CREAT_QGD"), {{QStringLiteral("@BILLID"), id}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS WHERE BILLID = ?", {id}).toInt(), 4);
}

TEST_P(ProductionPostingTest, CuttingMovesTheMaterialsValueIntoThePieces)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900.37}});
    // Both sides carry a blank line. The blank material line has 5 t on it, which would show up in
    // the cost if it were counted.
    const QString id = cutting({{"G3", 10, 1.6}, {"G4", 3, 2.7}, {"G5", 20, 0.9}, {""}},
                               {{"G1", 2, 2, "S1"}, {"G1", 2, 2, "S1"}, {"G1", 2, 2, "S1"}, {"", 5, 5, "S1"}}, "S2",
                               150.005);
    // GOODS is left out because the costing run further down stores cost prices there that
    // cancelling does not take back.
    QStringList noGoods = tables();
    noGoods.removeAll(QStringLiteral("GOODS"));
    const std::string beforeLedgers = snapshot(noGoods);
    const TallyResult r = post(Cut, id);
    ASSERT_EQ(r.flag, 2) << r.reason.toStdString();

    // 6 t of G1 at 900.37 a tonne: 3 × 1800.74 = 5402.22, split by weight
    // 1.6 : 2.7 : 0.9, the last piece taking the rounding rest.
    EXPECT_EQ(amount(id, "G1", -1), 5402.22_d);
    // 5402.22 × 1.6 / 5.2 gives 1662.22 and × 2.7 / 5.2 gives 2805.00; G5 then gets what is left,
    // 935.00, so the pieces add up to the material exactly.
    EXPECT_EQ(amount(id, "G3", 1), 1662.22_d);
    EXPECT_EQ(amount(id, "G4", 1), 2805.00_d);
    EXPECT_EQ(amount(id, "G5", 1), 935.00_d);
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 4);
    EXPECT_EQ(stock("EMQTY", "G1", "S1"), 4);
    // The opening 9003.70 less the 5402.22 taken out.
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 3601.48_d);
    // EQTY holds the weight and EMQTY the count of pieces.
    EXPECT_EQ(stock("EQTY", "G4", "S2"), 2.7_d);
    EXPECT_EQ(stock("EMQTY", "G5", "S2"), 20);
    // The fee of 150.005 rounds up to the cent and is booked on the client alone; the piece
    // amounts above contain none of it.
    EXPECT_EQ(clientIn(id), 150.01_d);     // the cutting fee
    // Three of the four material lines are linked to a ledger row; the blank one is not.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREQGDS WHERE BILLID = ? AND DETAILBILLFLOWID IS NOT NULL", {id}).toInt(), 3);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // A second run of the costing keeps both sides: nothing made or lost.
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    EXPECT_EQ(amount(id, "G3", 1) + amount(id, "G4", 1) + amount(id, "G5", 1), 5402.22_d);
    EXPECT_EQ(amount(id, "G1", -1), 5402.22_d);

    // Cancel posting takes it all back; the run left only the items' cost
    // prices behind.
    EXPECT_EQ(cancel(Cut, id).flag, 2);
    EXPECT_EQ(snapshot(noGoods), beforeLedgers);
}

TEST_P(ProductionPostingTest, CuttingRefusals)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900}});
    const QList<Piece> pieces{{"G3", 10, 1.6}};
    const QList<Piece> plate{{"G1", 2, 2, "S1"}};
    // The bills are saved while this table is being built, hence the snapshot only after it. Each
    // one spoils a single thing in a bill that would otherwise post, so the reason can be matched
    // word for word.
    const struct
    {
        QString id;
        const char *reason;
    } cases[] = {
        {cutting(pieces, {}), "材料明细不能为空，请先生成材料表，不能记帐"},
        {cutting({{""}}, plate), "单据明细不能为空，不能记帐"},
        {cutting(pieces, plate, QString()), "成品仓库不能为空，不能记帐"},
        {cutting(pieces, {{"G1", 2, 2, ""}}), "货品:Steel G1的仓库不能为空！"},
        {cutting(pieces, plate, QStringLiteral("S2"), 10, QString()), "客户不能为空，不能记帐"},
        {cutting({{"G3", 0, 0}}, plate), "成品的数量和重量不能都为零，不能记帐"},
    };
    const std::string before = snapshot(tables());
    for (const auto &c : cases) {
        const TallyResult r = post(Cut, c.id);
        EXPECT_EQ(r.flag, 0) << c.reason;
        EXPECT_EQ(r.reason.toStdString(), c.reason);
    }
    EXPECT_EQ(snapshot(tables()), before);
    // Pieces by count alone share by count; a store on the line wins.
    const QString byCount = cutting({{"G3", 1, 0, "S1"}, {"G5", 3, 0}}, {{"G1", 1, 1, "S1"}});
    // With no weights, 1 t at 900 is shared 1 : 3 by count, giving 225 and 675. G3 names S1 on its
    // line and lands there instead of in the header's S2.
    ASSERT_EQ(post(Cut, byCount).flag, 2);
    EXPECT_EQ(amount(byCount, "G3", 1), 225);
    EXPECT_EQ(amount(byCount, "G5", 1), 675);
    EXPECT_EQ(stock("EMQTY", "G3", "S1"), 1);
}

TEST_P(ProductionPostingTest, TypeACuttingAndProcessing)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900.37}});
    const QString a = cuttingA({"G1", 3, 3, "S1"}, 99.995,
                               {{"G3", 10, 1.2, "S2"}, {"G4", 2, 1.5, "S2"}, {"G5", 4, 0.3, "S1"}});
    const QString p = processing({{"G3", 5, 1.25, "S2", 820.4, 1}, {"G4", 3, 0, "S1", 10.125, 0}}, 80);
    const std::string before = snapshot(tables());

    // 3 t of G1 (2701.11) and the fee 99.995 -> 100.00 go into the pieces
    // by weight 1.2 : 1.5 : 0.3.
    ASSERT_EQ(post(CutA, a).flag, 2);
    // The pot is 2701.11 + 100.00 = 2801.11. G3 takes 1.2/3 of it, 1120.44, G4 takes half,
    // 1400.56, and the last piece the remaining 280.11. Unlike the plain cutting fee, this one
    // becomes part of the pieces' cost.
    EXPECT_EQ(amount(a, "G1", -1), 2701.11_d);
    EXPECT_EQ(amount(a, "G3", 1), 1120.44_d);
    EXPECT_EQ(amount(a, "G4", 1), 1400.56_d);
    EXPECT_EQ(amount(a, "G5", 1), 280.11_d);
    EXPECT_EQ(stock("EQTY", "G1", "S1"), 7);

    // Processing: the lines in at their amounts, the fee on the client.
    ASSERT_EQ(post(Processing, p).flag, 2);
    EXPECT_EQ(amount(p, "G3", 1), 1025.50_d);
    EXPECT_EQ(amount(p, "G4", 1), 30.38_d);
    EXPECT_EQ(clientIn(p), 80);
    expectBalancesMatchLedger(QStringLiteral("202603"));

    // Cancelled in the reverse order of posting. No costing run came in between, so the comparison
    // can cover every table, GOODS included.
    EXPECT_EQ(cancel(Processing, p).flag, 2);
    EXPECT_EQ(cancel(CutA, a).flag, 2);
    EXPECT_EQ(snapshot(tables()), before);

    EXPECT_EQ(post(CutA, cuttingA({"G1", 3, 3, ""}, 0, {{"G3", 1, 1, "S2"}})).reason,
              QStringLiteral("钢材编码和领料仓库不能为空，不能记帐"));
    EXPECT_EQ(post(CutA, cuttingA({"G1", 0, 0, "S1"}, 0, {{"G3", 1, 1, "S2"}})).reason,
              QStringLiteral("材料的数量和重量不能都为零，不能记帐"));
    // A type-A piece needs a store of its own, since the header's store belongs to the material
    // and cannot stand in for it.
    EXPECT_EQ(post(CutA, cuttingA({"G1", 1, 1, "S1"}, 0, {{"G3", 1, 1, ""}})).reason,
              QStringLiteral("货品:Steel G3的仓库不能为空！"));
    EXPECT_EQ(post(Processing, processing({{"G3", 1, 1, "S2", 10}}, 5, QString())).reason,
              QStringLiteral("客户不能为空，不能记帐"));
}

TEST_P(ProductionPostingTest, CostingRunValuesThePiecesFromTheirMaterials)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900}});
    // Posted at 900 a tonne; a receipt dated before them (10 t at 1000)
    // makes the plate 950 a tonne: 5 t 4750, 2 t and 3 t of pieces 1900 and
    // 2850; the type-A fee 100 stays with its pieces (1940 and 2910).
    const QString cut = cutting({{"G3", 2, 2}, {"G4", 3, 3}}, {{"G1", 5, 5, "S1"}});
    ASSERT_EQ(post(Cut, cut).flag, 2);
    EXPECT_EQ(amount(cut, "G3", 1), 1800);
    EXPECT_EQ(amount(cut, "G4", 1), 2700);
    // Takes the last 5 t of the plate. The receipt must be posted after both bills, so that they
    // are booked at 900 first and only the run can bring them to 950.
    const QString typeA = cuttingA({"G1", 5, 5, "S1"}, 100, {{"G3", 2, 2, "S2"}, {"G4", 3, 3, "S2"}});
    ASSERT_EQ(post(CutA, typeA).flag, 2);
    StockBillOptions earlier;
    earlier.date = QDate(2026, 3, 5);
    postNew(Receipt, {{.unitQty = 10, .qty = 10, .price = 1000}}, earlier);

    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    const struct
    {
        QString bill;
        // After the run the plate costs (9000 + 10000) / 20 = 950. The type-A pieces share 4750
        // plus the fee by weight: 1900 + 40 and 2850 + 60.
        Decimal material, g3, g4;
    } cases[] = {{cut, 4750, 1900, 2850}, {typeA, 4750, 1940, 2910}};
    for (const auto &c : cases) {
        EXPECT_EQ(amount(c.bill, "G1", -1), c.material) << c.bill.toStdString();
        EXPECT_EQ(amount(c.bill, "G3", 1), c.g3) << c.bill.toStdString();
        EXPECT_EQ(amount(c.bill, "G4", 1), c.g4) << c.bill.toStdString();
    }
    // 20 t worth 19000 less 10 t at 950.
    EXPECT_EQ(stock("EAMOUNT", "G1", "S1"), 9500);
    EXPECT_EQ(stock("EAMOUNT", "G3", "S2"), 1900 + 1940);
    // The run also writes the new unit cost back to the bill's material line.
    EXPECT_EQ(exact("SELECT APRICE FROM STOREQGDS WHERE BILLID = ?", {cut}), 950);
    expectBalancesMatchLedger(QStringLiteral("202603"));
    const std::string once = snapshot(tables());
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    // Repeating the run must be harmless: a fee added again or a rounding rest moved would change
    // the snapshot.
    EXPECT_EQ(snapshot(tables()), once);
}

// March leaves G3 2 t short in S2, charged at its last cost 800 (1600).
// In April a cutting bill makes 3 t of G3 from 3 t of G1 and so covers
// the shortfall, which books a cost adjustment row on the cutting bill. A
// receipt of G1 dated before the cut makes the plate 950 a tonne (10 t
// at 900 and 10 t at 1000): the run gives the material 2850, the pieces
// the same, the adjustment 2 t of 2850 less the 1600 charged = 300. The
// adjustment row is no material of the cut, and a second run keeps it all.
TEST_P(ProductionPostingTest, CostingRunKeepsAPieceCoveringACarriedShortfall)
{
    startBooks({{.unitQty = 10, .qty = 10, .price = 900}});
    StockBillOptions o;
    o.date = QDate(2026, 3, 2);
    postNew(Receipt, {{.goods = QStringLiteral("G3"), .store = QStringLiteral("S2"), .unitQty = 1, .qty = 1, .price = 800}},
            o);
    o.date = QDate(2026, 3, 3);
    postNew(Delivery, {{.goods = QStringLiteral("G3"), .store = QStringLiteral("S2"), .unitQty = 3, .qty = 3, .price = 1500}},
            o);
    // Closing March opens April, so bills saved from here on are stamped with period 202604.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess"))
                  .toInt(),
              1);
    ASSERT_EQ(period(), QStringLiteral("202604"));
    const auto april = [&](const char *column, const char *goods, const char *store) {
        return atScale(scalar(QStringLiteral("SELECT %1 FROM GOODSINIT WHERE YYYYMM = '202604' AND GOODSID = ? AND STOREID = ?")
                                  .arg(QLatin1String(column))
                                  .toUtf8(),
                              {QString::fromLatin1(goods), QString::fromLatin1(store)}),
                       4);
    };
    // The shortage is carried over as negative value: 2 t short at 800 each.
    ASSERT_EQ(april("BAMOUNT", "G3", "S2"), "-1600");

    const QString cut = cutting({{"G3", 3, 3}}, {{"G1", 3, 3, "S1"}});
    // The helper dates bills in March; the cut has to fall in April and after the receipt of 5
    // April for that receipt to count in its cost.
    exec("UPDATE STOREQGDM SET BILLDATE = ? WHERE BILLID = ?", {conn->toDb(QDate(2026, 4, 10)), cut});
    ASSERT_EQ(post(Cut, cut).flag, 2);
    // At posting the plate stood at 900: pieces 2700, 1800 of them cover
    // the 1600 charged.
    const auto costs = [&](int costFixed) {
        return atScale(scalar("SELECT SUM(AMOUNT) FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G3' AND COSTFIXED = ?",
                              {cut, costFixed}),
                       2);
    };
    // 2 t at 900 make 1800, less the 1600 already charged.
    ASSERT_EQ(costs(2), "200");
    o.date = QDate(2026, 4, 5);
    postNew(Receipt, {{.unitQty = 10, .qty = 10, .price = 1000}}, o);

    for (const char *run : {"first run", "second run"}) {
        ASSERT_EQ(recost(QStringLiteral("202604")), 2) << run;
        EXPECT_EQ(atScale(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G1'", {cut}), 2), "2850")
            << run;
        EXPECT_EQ(atScale(scalar("SELECT AMOUNT FROM DETAILBILLFLOW WHERE BILLID = ? AND GOODSID = 'G3' AND INOUTFLAG = 1",
                                 {cut}),
                          2),
                  "2850")
            << run;
        EXPECT_EQ(costs(2), "300") << run;
        // The second run must update or replace the adjustment, not add another beside it.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ? AND COSTFIXED = 2", {cut}).toInt(), 1) << run;
        EXPECT_EQ(april("EQTY", "G3", "S2"), "1") << run;
        // The carried -1600 plus 2850 for the pieces less the 300 adjustment leaves 950, the cost
        // of the 1 t remaining after the shortage is covered.
        EXPECT_EQ(april("EAMOUNT", "G3", "S2"), "950") << run;
        // 17 t left of 20, at 950 each.
        EXPECT_EQ(april("EAMOUNT", "G1", "S1"), "16150") << run;
        expectBalancesMatchLedger(QStringLiteral("202604"));
    }
}

NORVIK_ENGINE_TESTS(ProductionPostingTest);
