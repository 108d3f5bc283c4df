// The stock report procedures against the balances the postings keep.
#include "ReportFixture.h"

#include "database/ItemBalances.h"
#include "database/stock/StockCommon.h"
#include "support/DecimalLiteral.h"

namespace {

struct Row
{
    Decimal mqty;
    Decimal qty;
    Decimal price;
    Decimal amount;
};

} // namespace

class StockLedgerProcedures : public ReportTest
{
protected:
    // STORELEDGER's rows by item; conditions not given are "GGGG".
    QHash<QString, Row> ledger(const QVariantMap &given = {})
    {
        QVariantMap in{{QStringLiteral("@STOREID"), QStringLiteral("0000")}, {QStringLiteral("@YYYYMM"), period()}};
        for (const char *name : {"@LCODE", "@GOODSCODE", "@GOODSNAME", "@modelNAME", "@SpecName", "@MAKEAREA"})
            in.insert(QLatin1String(name), QStringLiteral("GGGG"));
        for (auto it = given.begin(); it != given.end(); ++it)
            in.insert(it.key(), it.value());
        return rows(QStringLiteral("STORELEDGER"), in, QStringLiteral("UNITQTY"), QStringLiteral("EQTY"), {}, {});
    }

    QHash<QString, Row> fifo(const QString &store)
    {
        QVariantMap in{{QStringLiteral("@STOREID"), store}, {QStringLiteral("@YYYYMM"), period()}};
        for (const char *name : {"@LCODE", "@GOODSCODE", "@GOODSNAME", "@SpecName", "@ModelName"})
            in.insert(QLatin1String(name), QStringLiteral("GGGG"));
        return rows(QStringLiteral("STORELEDGER_XIAN"), in, QStringLiteral("MEQTY"), QStringLiteral("EQTY"),
                    QStringLiteral("EPRICE"), QStringLiteral("EAMOUNT"));
    }

    QHash<QString, Row> rows(const QString &procedure, const QVariantMap &in, const QString &mqty, const QString &qty,
                             const QString &price, const QString &amount)
    {
        StoredProc sp(conn.get(), procedure);
        for (const ProcedureParam &p : registry.find(procedure)->params)
            sp.addParam(p.name, p.direction, p.type, p.size, in.value(p.name));
        sp.open();
        QHash<QString, Row> result;
        for (sp.first(); !sp.eof(); sp.next()) {
            auto value = [&sp](const QString &f) { return f.isEmpty() ? Decimal() : sp.fieldByName(f)->asDecimal(); };
            result.insert(sp.fieldByName(QStringLiteral("GOODSID"))->asString(),
                          {value(mqty), value(qty), value(price), value(amount)});
        }
        return result;
    }
};

TEST_P(StockLedgerProcedures, StockAgreesWithTheBalancesPerStoreAndOverAll)
{
    bookStock();
    for (const QString &store : {QString(), Main, Second, Reserved}) {
        SCOPED_TRACE(store.toStdString());
        const QHash<QString, Booked> expected = booked(store);
        const QHash<QString, Row> got =
            ledger({{QStringLiteral("@STOREID"), store.isEmpty() ? QStringLiteral("0000") : store}});
        int stocked = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (it->qty == 0 && it->mqty == 0)
                continue;
            ++stocked;
            ASSERT_TRUE(got.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(got[it.key()].qty, it->qty);
            EXPECT_EQ(got[it.key()].mqty, it->mqty);
        }
        EXPECT_EQ(got.size(), stocked);
    }
    // A: 10 + 6 - 7 in the main store, 2 in the reserved one; C by count.
    EXPECT_EQ(ledger()[A].qty, 11);
    EXPECT_EQ(ledger()[C].mqty, 20);
}

// The valued report reads every cost price at once: the list must give
// what the one-item procedure gives, for the items with stock.
TEST_P(StockLedgerProcedures, CostPriceListAgreesWithTheOneItemPrice)
{
    bookStock();
    const auto single = [&](const QString &goods, const QString &store) {
        StoredProc p(conn.get(), QStringLiteral("GET_EPRICE"));
        p.addParam(QStringLiteral("@GOODSID"), ParamDirection::Input, QMetaType::QString, 10, goods);
        p.addParam(QStringLiteral("@STOREID"), ParamDirection::Input, QMetaType::QString, 10, store);
        p.addParam(QStringLiteral("@EPRICE"), ParamDirection::Output, QMetaType::Double);
        p.execProc();
        return Decimal::fromVariant(p.paramByName(QStringLiteral("@EPRICE"))->value);
    };
    for (const bool perStore : {false, true}) {
        exec("UPDATE ACCINFO SET STOREHSFS = ?", {perStore ? 1 : 0});
        for (const QString &store : {QStringLiteral("0000"), Main, Second}) {
            SCOPED_TRACE((store + (perStore ? QStringLiteral(" per store") : QString())).toStdString());
            StoredProc list(conn.get(), QStringLiteral("GET_EPRICE_LIST"));
            list.addParam(QStringLiteral("@STOREID"), ParamDirection::Input, QMetaType::QString, 10, store);
            list.open();
            QHash<QString, Decimal> prices;
            for (list.first(); !list.eof(); list.next())
                prices.insert(list.fieldByName(QStringLiteral("GOODSID"))->asString(),
                              list.fieldByName(QStringLiteral("EPRICE"))->asDecimal());
            const QHash<QString, Booked> stock = booked(perStore && store != QLatin1String("0000") ? store : QString());
            int stocked = 0;
            for (auto it = stock.begin(); it != stock.end(); ++it) {
                if (it->qty <= 0 && it->mqty <= 0)
                    continue;
                ++stocked;
                ASSERT_TRUE(prices.contains(it.key())) << it.key().toStdString();
                EXPECT_EQ(prices[it.key()], single(it.key(), store));
            }
            EXPECT_EQ(prices.size(), stocked);
        }
    }
    // B: 4 t opened at 2000 a tonne, 1 t issued; C: 20 pieces at 50 each.
    exec("UPDATE ACCINFO SET STOREHSFS = 0");
    StoredProc list(conn.get(), QStringLiteral("GET_EPRICE_LIST"));
    list.addParam(QStringLiteral("@STOREID"), ParamDirection::Input, QMetaType::QString, 10, QStringLiteral("0000"));
    list.open();
    ASSERT_TRUE(list.locate(QStringLiteral("GOODSID"), B));
    EXPECT_EQ(list.fieldByName(QStringLiteral("EPRICE"))->asDecimal(), 2000);
    ASSERT_TRUE(list.locate(QStringLiteral("GOODSID"), C));
    EXPECT_EQ(list.fieldByName(QStringLiteral("EPRICE"))->asDecimal(), 50);
}

// While a report's query stands, its stock and its cost prices come from
// one read of the balances; another store's balances, another connection
// and anything after the query read the books as they are then. B: 3 t
// worth 6000 (2000 a tonne); a tonne more at the same value is 1500.
TEST_P(StockLedgerProcedures, OneQueryReadsTheBalancesOnceAndTheNextOneAfresh)
{
    bookStock();
    const auto priceOfB = [](SqlConnection &on) {
        StoredProc list(&on, QStringLiteral("GET_EPRICE_LIST"));
        list.addParam(QStringLiteral("@STOREID"), ParamDirection::Input, QMetaType::QString, 10, QStringLiteral("0000"));
        list.open();
        return list.locate(QStringLiteral("GOODSID"), B) ? list.fieldByName(QStringLiteral("EPRICE"))->asDecimal()
                                                         : Decimal(-1);
    };
    auto other = db->connect();
    other->setProcedureHost(&registry);
    {
        ItemBalances::ReadOnce once(*conn);
        EXPECT_EQ(ledger()[B].qty, 3);
        exec("UPDATE GOODSINIT SET EQTY = EQTY + 1 WHERE GOODSID = ? AND YYYYMM = ?", {B, period()});
        EXPECT_EQ(priceOfB(*conn), 2000);
        EXPECT_EQ(ledger()[B].qty, 3);
        EXPECT_EQ(ledger({{QStringLiteral("@STOREID"), Second}})[B].qty, 4);
        EXPECT_EQ(priceOfB(*other), 1500);
    }
    EXPECT_EQ(ledger()[B].qty, 4);
    EXPECT_EQ(priceOfB(*conn), 1500);
}

TEST_P(StockLedgerProcedures, OptionsLeaveOutReservedStoresAndShowItemsWithoutStock)
{
    bookStock();
    EXPECT_EQ(ledger({{QStringLiteral("@StoreIDFlag"), 1}})[A].qty, 9);
    // Reserved stores count again when one store is asked for.
    EXPECT_EQ(ledger({{QStringLiteral("@STOREID"), Reserved}, {QStringLiteral("@StoreIDFlag"), 1}})[A].qty, 2);

    const int goods = scalar("SELECT COUNT(*) FROM GOODS").toInt();
    EXPECT_EQ(ledger().size(), 3);
    EXPECT_EQ(ledger({{QStringLiteral("@ZEROFLAG"), 1}}).size(), goods);
}

TEST_P(StockLedgerProcedures, TextConditionsMatchLiterallyAndWhole)
{
    bookStock();
    // Longer than the declared parameter sizes, with a quote and a wildcard.
    exec("UPDATE GOODS SET CODE = 'LONGCODE-2026-12345', NAME = 'O''Neil 100%角钢' WHERE GOODSID = ?", {A});
    const QString category = scalar("SELECT LCODE FROM GOODS WHERE GOODSID = ?", {B}).toString();
    QStringList inCategory;
    for (const QString &id : {A, B, C})
        if (scalar("SELECT LCODE FROM GOODS WHERE GOODSID = ?", {id}).toString().startsWith(category))
            inCategory << id;
    const struct
    {
        const char *param;
        QString value;
        QStringList expected;
    } cases[] = {
        {"@GOODSCODE", QStringLiteral("GGGG"), {A, B, C}},
        {"@GOODSCODE", QStringLiteral("   "), {A, B, C}},
        {"@GOODSCODE", QStringLiteral("LONGCODE-2026-12345"), {A}},
        {"@GOODSCODE", QStringLiteral("LONGCODE-2026-12346"), {}},
        {"@GOODSNAME", QStringLiteral("O'Neil"), {A}},
        {"@GOODSNAME", QStringLiteral("100%角"), {A}},
        {"@GOODSNAME", QStringLiteral("%"), {A}},
        {"@GOODSNAME", QStringLiteral(" O'Neil"), {}},
        {"@LCODE", category, inCategory},
        {"@LCODE", category + QStringLiteral("9"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + c.value.toStdString());
        QStringList got = ledger({{QLatin1String(c.param), c.value}}).keys();
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected);
    }
    // Conditions together must all hold.
    const QString codeOfB = scalar("SELECT CODE FROM GOODS WHERE GOODSID = ?", {B}).toString();
    const QString name = QStringLiteral("@GOODSNAME"), code = QStringLiteral("@GOODSCODE");
    EXPECT_EQ(ledger({{name, QStringLiteral("O'Neil")}, {code, QStringLiteral("LONGCODE")}}).keys(), QStringList{A});
    EXPECT_TRUE(ledger({{name, QStringLiteral("O'Neil")}, {code, codeOfB}}).isEmpty());
    EXPECT_EQ(ledger({{QStringLiteral("@LCODE"), category}, {code, codeOfB}}).keys(), QStringList{B});
}

TEST_P(StockLedgerProcedures, RowsComeInItemCodeOrder)
{
    bookStock();
    exec("UPDATE GOODS SET CODE = 'ZZZ' WHERE GOODSID = ?", {A});
    QStringList expected;
    QSqlQuery q = conn->exec(QStringLiteral("SELECT GOODSID FROM GOODS ORDER BY CODE, GOODSID"));
    while (q.next())
        expected << q.value(0).toString().trimmed();
    QVariantMap in{{QStringLiteral("@STOREID"), QStringLiteral("0000")}, {QStringLiteral("@YYYYMM"), period()},
                   {QStringLiteral("@ZEROFLAG"), 1}};
    StoredProc sp(conn.get(), QStringLiteral("STORELEDGER"));
    for (const ProcedureParam &p : registry.find(QStringLiteral("STORELEDGER"))->params)
        sp.addParam(p.name, p.direction, p.type, p.size, in.value(p.name));
    sp.open();
    QStringList got;
    for (sp.first(); !sp.eof(); sp.next())
        got << sp.fieldByName(QStringLiteral("GOODSID"))->asString();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.last(), A);
}

TEST_P(StockLedgerProcedures, FirstInFirstOutValueIsTheNewestReceipts)
{
    bookStock();
    // Over all stores 11 t are left: the 2 t at 900 and 6 t at 1100
    // received last, then 3 t of the opening at 1000.
    Row a = fifo(QStringLiteral("0000"))[A];
    EXPECT_EQ(a.qty, 11);
    EXPECT_EQ(a.mqty, 6);
    EXPECT_EQ(a.amount, 11400);
    // 1036.3636.. a tonne, given to six decimals.
    EXPECT_EQ(a.price, 1036.363636_d);
    // The main store keeps 9 t: 6 t at 1100 and 3 t at 1000.
    EXPECT_EQ(fifo(Main)[A].amount, 9600);

    // The costing run values the item the same way.
    ASSERT_EQ(recost(period()), 2);
    EXPECT_EQ(fifo(QStringLiteral("0000"))[A].amount, booked()[A].amount);
    // Items kept otherwise: the stock's own value when it is one lot.
    EXPECT_EQ(fifo(QStringLiteral("0000"))[B].amount, 6000);
}

// Receipts count by their date, then their number, over all stores: the
// receipt numbered last is here the oldest. An item whose stock is more
// than the period received takes all of it, then the opening.
TEST_P(StockLedgerProcedures, FirstInFirstOutTakesReceiptsByDateAcrossStores)
{
    setMethod(A, 6);
    startBooks({{A, Main, 5, 10, 1000}, {B, Second, 2, 2, 2000}});
    StockBillOptions late;
    late.date = QDate(2026, 3, 20);
    postNew(Receipt, {{A, Main, 1, 2, 1200}}, late);
    StockBillOptions early;
    early.date = QDate(2026, 3, 5);
    postNew(Receipt, {{A, Second, 1, 3, 800}, {B, Main, 1, 1, 2100}}, early);
    postNew(Delivery, {{A, Main, 3, 11, 1500}});
    // 4 t left: 2 t at 1200 from the 20th, then 2 of the 3 t at 800.
    const Row all = fifo(QStringLiteral("0000"))[A];
    EXPECT_EQ(all.qty, 4);
    EXPECT_EQ(all.amount, 4000);
    // 3 t of B: the 1 t received at 2100 and 2 t of the opening at 2000.
    EXPECT_EQ(fifo(QStringLiteral("0000"))[B].amount, 6100);
    // The main store keeps 1 t, of the receipt of the 20th.
    EXPECT_EQ(fifo(Main)[A].amount, 1200);
}

// A part of a lot is valued at its exact share, rounded once to cents:
// 1.5 of 2 t worth 1.98 is 1.485, which binary arithmetic gave as
// 1.4849999.. and so 1.48. A's 2 t came in this period, B's opened it.
// The same whether the ledger holds an earlier period or not (the
// receipts are then read another way).
TEST_P(StockLedgerProcedures, FirstInFirstOutShareRoundsItsHalfCentUp)
{
    startBooks({{B, Second, 1, 2, 0.99}});
    postNew(Receipt, {{A, Main, 1, 2, 0.99}});
    postNew(Delivery, {{A, Main, 0, 0.5, 1500}, {B, Second, 0, 0.5, 1500}});
    for (const bool earlierPeriod : {false, true}) {
        SCOPED_TRACE(earlierPeriod ? "with an earlier period" : "this period alone");
        if (earlierPeriod)
            conn->exec(QStringLiteral("INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLTYPE, "
                                      "GOODSID, STOREID, INOUTFLAG, MQTY, QTY, AMOUNT) "
                                      "VALUES (900000, ?, ?, 'OLD1', 9, ?, ?, 1, 1, 1, 100)"),
                       {Stock::previousPeriod(period()), conn->toDb(QDate(2000, 1, 1)), C, Main});
        const QHash<QString, Row> got = fifo(QStringLiteral("0000"));
        for (const QString &item : {A, B}) {
            SCOPED_TRACE(item.toStdString());
            EXPECT_EQ(got[item].qty, 1.5_d);
            EXPECT_EQ(got[item].amount, 1.49_d);
            // 1.49 / 1.5 to six decimals
            EXPECT_EQ(got[item].price, 0.993333_d);
        }
    }
}

NORVIK_ENGINE_TESTS(StockLedgerProcedures);
