// The stock movement procedures over two periods with a month-end between:
// opening stock, a receipt and a delivery in March; a transfer, other
// stock-in and stock-out and a count in April. Every figure below is
// worked out by hand; the items are costed by moving average over all
// stores, so G1 stays at 1100 a tonne after the receipt.
#include "database/StockMovementProcedures.h"
#include "database/StockTestFixture.h"
#include "platform/DataSetCells.h"
#include "support/DecimalLiteral.h"

#include <QHash>

namespace {

struct Figures
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
};

void expectFigures(const Figures &got, const Figures &expected)
{
    EXPECT_EQ(got.mqty, expected.mqty);
    EXPECT_EQ(got.qty, expected.qty);
    EXPECT_EQ(got.amount, expected.amount);
}

// A detail row: its bill type, receipt or issue, and the balance after it.
struct DetailRow
{
    QString goods;
    QString billType;       // BILLTYPENAME
    int type = 0;
    Figures in;
    Figures out;
    Figures balance;
    QDate date;             // BILLDATE: the range's first day on the opening row
};

} // namespace

class StockMovementProcedures : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // Opening G1 S1 10 pieces / 10 t at 1000; G2 S2 5 pieces / 2 t at 2000.
        startBooks({{.unitQty = 10, .qty = 10, .price = 1000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 5, .qty = 2, .price = 2000}});
        postNew(Receipt, {{.unitQty = 5, .qty = 5, .price = 1300, .taxRate = 0}}, {.date = QDate(2026, 3, 5)});
        postNew(Delivery, {{.unitQty = 3, .qty = 3, .price = 1500}}, {.date = QDate(2026, 3, 10)});
        ASSERT_EQ(call(QStringLiteral("SM_DataToNext"),
                       {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}, {QStringLiteral("@IsSuccess"), 0}})
                      .value(QStringLiteral("@IsSuccess"))
                      .toInt(),
                  1);
        ASSERT_EQ(period(), QStringLiteral("202604"));
        // Transfer 2 / 2 t of G1 from S1 to S2; 1 / 1 t of G2 in at 2600;
        // 1 / 1 t of G1 out of S2; G2 counted 6 pieces / 2.5 t against 6 / 3.
        warehouse("STORECKDBM", {{QStringLiteral("G1"), QStringLiteral("000000"), 2, 2, 0}}, 2, "S1", "S2");
        warehouse("STOREQTRKM", {{QStringLiteral("G2"), QStringLiteral("S2"), 1, 1, 2600}}, 5);
        warehouse("STOREQTCKM", {{QStringLiteral("G1"), QStringLiteral("S2"), 1, 1, 0}}, 8);
        warehouse("STORECKPDM", {{QStringLiteral("G2"), QStringLiteral("S2"), 6, 2.5, 0}}, 10);
    }

    struct WLine
    {
        QString goods;
        QString store;
        double unitQty;
        double qty;
        double price;
    };

    // `code`: the bill's code, else its key; `made` gets the key.
    void warehouse(const char *table, const QList<WLine> &lines, int day, const char *from = "", const char *to = "",
                   const QString &code = QString(), QString *made = nullptr)
    {
        const QString master = QString::fromLatin1(table);
        const QString id = newBillId();
        if (made)
            *made = id;
        {
            TransactionScope scope(*conn);
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, SFLAG) "
                                      "VALUES (?, ?, ?, ?, ?, ?, 0)")
                           .arg(master),
                       {id, code.isEmpty() ? id : code, conn->toDb(QDate(2026, 4, day)), period(), QString::fromLatin1(from),
                        QString::fromLatin1(to)});
            int n = 0;
            for (const WLine &l : lines)
                conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                          "PRICETYPE, UNITPRICE, PRICE) VALUES (?, ?, ?, ?, ?, ?, 1, ?, 0)")
                               .arg(master.chopped(1) + QLatin1Char('D')),
                           {id + QStringLiteral("-%1").arg(++n), id, l.goods, l.store, l.unitQty, l.qty, l.price});
            if (master == QLatin1String("STORECKPDM"))
                takeCountBooks(id);
            scope.commit();
        }
        const TallyResult r = post(table, id);
        ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
    }

    // The detail's parameters over all stores and goods, from `begin` to `end`.
    QList<ProcParam> detailParams(const char *begin, const char *end)
    {
        const QVariantMap in{{QStringLiteral("@STOREID"), QStringLiteral("0000")},
                             {QStringLiteral("@Begin_Date"), QLatin1String(begin)},
                             {QStringLiteral("@End_date"), QLatin1String(end)},
                             {QStringLiteral("@INF_COSTINGTYPEID"), 0}};
        QList<ProcParam> params;
        for (const ProcedureParam &p : registry.find(QStringLiteral("STOREINOUTMXBREP"))->params)
            params.append({p.name, p.direction, p.type, p.size, in.value(p.name, QStringLiteral("GGGG"))});
        return params;
    }

    QList<QVariantMap> rows(const QString &procedure, const QVariantMap &given)
    {
        QVariantMap in;
        for (const char *name : {"@LCODE", "@GOODSCODE", "@GOODSNAME", "@modelNAME"})
            in.insert(QLatin1String(name), QStringLiteral("GGGG"));
        in.insert(QStringLiteral("@STOREID"), QStringLiteral("0000"));
        in.insert(QStringLiteral("@YYYYMM"), period());
        in.insert(QStringLiteral("@DBFLAG"), 1);
        in.insert(QStringLiteral("@INF_COSTINGTYPEID"), 0);
        for (auto it = given.begin(); it != given.end(); ++it)
            in.insert(it.key(), it.value());
        StoredProc sp(conn.get(), procedure);
        for (const ProcedureParam &p : registry.find(procedure)->params)
            sp.addParam(p.name, p.direction, p.type, p.size, in.value(p.name));
        sp.open();
        QList<QVariantMap> result;
        for (sp.first(); !sp.eof(); sp.next()) {
            QVariantMap row;
            for (int i = 0; i < sp.fieldCount(); ++i)
            {
                const Field *f = sp.fields().at(i);
                row.insert(f->fieldName(),
                           f->dataType() == FieldType::Float ? QVariant::fromValue(f->asDecimal()) : f->value());
            }
            result << row;
        }
        return result;
    }

    QList<DetailRow> detail(const QString &store, const QString &begin, const QString &end,
                            const QVariantMap &more = {})
    {
        QVariantMap in{{QStringLiteral("@STOREID"), store},
                       {QStringLiteral("@Begin_Date"), begin},
                       {QStringLiteral("@End_date"), end}};
        in.insert(more);
        QList<DetailRow> result;
        for (const QVariantMap &r : rows(QStringLiteral("STOREINOUTMXBREP"), in)) {
            auto f = [&r](const char *m, const char *q, const char *a) {
                return Figures{Decimal::fromVariant(r.value(QLatin1String(m))), Decimal::fromVariant(r.value(QLatin1String(q))),
                               Decimal::fromVariant(r.value(QLatin1String(a)))};
            };
            result.append({r.value(QStringLiteral("GOODSID")).toString(), r.value(QStringLiteral("BILLTYPENAME")).toString(),
                           r.value(QStringLiteral("BILLTYPE")).toInt(), f("MINQTY", "INQTY", "INAMOUNT"),
                           f("MOUTQTY", "OUTQTY", "OUTAMOUNT"), f("MEQTY", "EQTY", "EAMOUNT"),
                           r.value(QStringLiteral("BILLDATE")).toDate()});
        }
        return result;
    }

    QHash<QString, QVariantMap> summary(const QString &store, const QString &begin, const QString &end, int transfers)
    {
        QHash<QString, QVariantMap> result;
        for (const QVariantMap &r : rows(QStringLiteral("STOREYYYYMMDD"),
                                         {{QStringLiteral("@STOREID"), store},
                                          {QStringLiteral("@Begin_Date"), begin},
                                          {QStringLiteral("@End_date"), end},
                                          {QStringLiteral("@DBFLAG"), transfers}}))
            result.insert(r.value(QStringLiteral("GOODSID")).toString(), r);
        return result;
    }
};

TEST_P(StockMovementProcedures, DetailRunsFromTheOpeningToTheStockOnHand)
{
    const QList<DetailRow> g1 = [&] {
        QList<DetailRow> all = detail(QStringLiteral("0000"), QStringLiteral("2026-03-01"), QStringLiteral("2026-04-30"));
        QList<DetailRow> only;
        for (const DetailRow &r : all)
            if (r.goods == QLatin1String("G1"))
                only << r;
        return only;
    }();
    // Opening, receipt, delivery, transfer out and in, other stock-out.
    const struct
    {
        int type;
        Figures in, out, balance;
        QDate date;
    } expected[] = {
        {0, {}, {}, {10, 10, 10000}, QDate(2026, 3, 1)},
        {1, {5, 5, 6500}, {}, {15, 15, 16500}, QDate(2026, 3, 5)},
        {2, {}, {3, 3, 3300}, {12, 12, 13200}, QDate(2026, 3, 10)},
        {5, {}, {2, 2, 2200}, {10, 10, 11000}, QDate(2026, 4, 2)},
        {5, {2, 2, 2200}, {}, {12, 12, 13200}, QDate(2026, 4, 2)},
        {10, {}, {1, 1, 1100}, {11, 11, 12100}, QDate(2026, 4, 8)},
    };
    ASSERT_EQ(g1.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g1[i].type, expected[i].type);
        EXPECT_EQ(g1[i].date, expected[i].date);
        expectFigures(g1[i].in, expected[i].in);
        expectFigures(g1[i].out, expected[i].out);
        expectFigures(g1[i].balance, expected[i].balance);
    }
    EXPECT_EQ(g1[0].billType, QStringLiteral("期初结存"));
    EXPECT_EQ(g1[3].billType, QStringLiteral("调拨出库"));
    EXPECT_EQ(g1[4].billType, QStringLiteral("调拨入库"));
}

// For every item and store, the last running balance is the current stock
// the balances hold; also from a start inside March (the receipt then part
// of the opening) and from April (the carried balance).
TEST_P(StockMovementProcedures, EveryItemAndStoreEndsAtItsCurrentStock)
{
    QSqlQuery q = conn->exec(QStringLiteral("SELECT GOODSID, STOREID, EMQTY, EQTY, EAMOUNT FROM GOODSINIT WHERE YYYYMM = ?"),
                             {period()});
    QList<QVariantList> stock;
    while (q.next())
        stock.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    int checked = 0;
    for (const QVariantList &s : stock) {
        const QString goods = s[0].toString().trimmed(), store = s[1].toString().trimmed();
        for (const QString &begin : {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-06"), QStringLiteral("2026-04-01")}) {
            SCOPED_TRACE((goods + QLatin1Char(' ') + store + QLatin1Char(' ') + begin).toStdString());
            DetailRow last;
            for (const DetailRow &r : detail(store, begin, QStringLiteral("2026-12-31")))
                if (r.goods == goods)
                    last = r;
            expectFigures(last.balance, {Decimal::fromVariant(s[2]), Decimal::fromVariant(s[3]), Decimal::fromVariant(s[4])});
        }
        ++checked;
    }
    EXPECT_EQ(checked, 3);     // G1 in S1 and S2, G2 in S2
    // Hand figures of the stores: G1 S1 10 t 11000, S2 1 t 1100; G2 S2 2.5 t 5500.
    const auto lastOf = [&](const char *goods, const char *store) {
        DetailRow last;
        for (const DetailRow &r : detail(QString::fromLatin1(store), QStringLiteral("2026-03-01"), QStringLiteral("2026-04-30")))
            if (r.goods == QLatin1String(goods))
                last = r;
        return last.balance;
    };
    expectFigures(lastOf("G1", "S1"), {10, 10, 11000});
    expectFigures(lastOf("G1", "S2"), {1, 1, 1100});
    expectFigures(lastOf("G2", "S2"), {6, 2.5_d, 5500});
    // Starting after the receipt: the opening holds it.
    const QList<DetailRow> mid = detail(QStringLiteral("0000"), QStringLiteral("2026-03-06"), QStringLiteral("2026-04-05"));
    ASSERT_FALSE(mid.isEmpty());
    expectFigures(mid[0].balance, {15, 15, 16500});
}

TEST_P(StockMovementProcedures, SummaryEqualsTheDetailAndLeavesTransfersOutOverAllStores)
{
    const auto figures = [](const QVariantMap &r, const char *m, const char *q, const char *a) {
        return Figures{Decimal::fromVariant(r.value(QLatin1String(m))), Decimal::fromVariant(r.value(QLatin1String(q))),
                               Decimal::fromVariant(r.value(QLatin1String(a)))};
    };
    const QHash<QString, QVariantMap> with = summary(QStringLiteral("0000"), QStringLiteral("2026-03-01"),
                                                     QStringLiteral("2026-04-30"), 1);
    ASSERT_EQ(with.size(), 2);
    expectFigures(figures(with[QStringLiteral("G1")], "MBQTY", "BQTY", "BAMOUNT"), {10, 10, 10000});
    expectFigures(figures(with[QStringLiteral("G1")], "MINQTY", "INQTY", "INAMOUNT"), {7, 7, 8700});
    expectFigures(figures(with[QStringLiteral("G1")], "MOUTQTY", "OUTQTY", "OUTAMOUNT"), {6, 6, 6600});
    expectFigures(figures(with[QStringLiteral("G1")], "MEQTY", "EQTY", "EAMOUNT"), {11, 11, 12100});
    expectFigures(figures(with[QStringLiteral("G2")], "MBQTY", "BQTY", "BAMOUNT"), {5, 2, 4000});
    expectFigures(figures(with[QStringLiteral("G2")], "MINQTY", "INQTY", "INAMOUNT"), {1, 1, 2600});
    expectFigures(figures(with[QStringLiteral("G2")], "MOUTQTY", "OUTQTY", "OUTAMOUNT"), {0, 0.5_d, 1100});
    expectFigures(figures(with[QStringLiteral("G2")], "MEQTY", "EQTY", "EAMOUNT"), {6, 2.5_d, 5500});

    const QHash<QString, QVariantMap> without = summary(QStringLiteral("0000"), QStringLiteral("2026-03-01"),
                                                        QStringLiteral("2026-04-30"), 0);
    expectFigures(figures(without[QStringLiteral("G1")], "MINQTY", "INQTY", "INAMOUNT"), {5, 5, 6500});
    expectFigures(figures(without[QStringLiteral("G1")], "MOUTQTY", "OUTQTY", "OUTAMOUNT"), {4, 4, 4400});
    expectFigures(figures(without[QStringLiteral("G1")], "MEQTY", "EQTY", "EAMOUNT"), {11, 11, 12100});

    // Per store and range, the summary is the detail's opening, sums and
    // last balance: over whole months too, whose receipts and issues the
    // balance rows keep, and over a month and part of the next.
    for (const QString &store : {QStringLiteral("0000"), QStringLiteral("S1"), QStringLiteral("S2")})
        for (const auto &[begin, end] : {std::pair{QStringLiteral("2026-03-01"), QStringLiteral("2026-04-30")},
                                         std::pair{QStringLiteral("2026-03-06"), QStringLiteral("2026-04-05")},
                                         std::pair{QStringLiteral("2026-04-03"), QStringLiteral("2026-04-09")},
                                         std::pair{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")},
                                         std::pair{QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30")},
                                         std::pair{QStringLiteral("2026-02-01"), QStringLiteral("2026-04-06")}}) {
            SCOPED_TRACE((store + QLatin1Char(' ') + begin).toStdString());
            const QHash<QString, QVariantMap> sum = summary(store, begin, end, 1);
            QHash<QString, Figures> open, in, out, close;
            for (const DetailRow &r : detail(store, begin, end)) {
                if (r.type == 0)
                    open[r.goods] = r.balance;
                in[r.goods].mqty += r.in.mqty, in[r.goods].qty += r.in.qty, in[r.goods].amount += r.in.amount;
                out[r.goods].mqty += r.out.mqty, out[r.goods].qty += r.out.qty, out[r.goods].amount += r.out.amount;
                close[r.goods] = r.balance;
            }
            EXPECT_EQ(sum.size(), close.size());
            for (auto it = sum.begin(); it != sum.end(); ++it) {
                expectFigures(figures(*it, "MBQTY", "BQTY", "BAMOUNT"), open[it.key()]);
                expectFigures(figures(*it, "MINQTY", "INQTY", "INAMOUNT"), in[it.key()]);
                expectFigures(figures(*it, "MOUTQTY", "OUTQTY", "OUTAMOUNT"), out[it.key()]);
                expectFigures(figures(*it, "MEQTY", "EQTY", "EAMOUNT"), close[it.key()]);
            }
        }
}

// The detail in parts, as a report reads it: the first two rows at once,
// the rest from the same walk of the ledger three rows at a time. The
// parts together are the rows of a whole read and those worked out by hand
// for March and April over all stores (see SetUp): per item in code order
// its opening, then its rows by date, each with the balance after it; G2
// after its stock-in holds 3 t for 6600, so the 0.5 t the count takes off
// costs 1100. The numbering runs on across the parts.
TEST_P(StockMovementProcedures, DetailHandsItsFirstRowsOverBeforeTheRest)
{
    QList<ProcParam> params = detailParams("2026-03-01", "2026-04-30");
    const auto call = [&](int firstRows) {
        RowSet rows;
        rows.firstRows = firstRows;
        registry.call(*conn, QStringLiteral("STOREINOUTMXBREP"), params, &rows);
        return rows;
    };
    const struct
    {
        const char *goods;
        int type;
        Figures in, out, balance;
    } expected[] = {
        {"G1", 0, {}, {}, {10, 10, 10000}},
        {"G1", 1, {5, 5, 6500}, {}, {15, 15, 16500}},
        {"G1", 2, {}, {3, 3, 3300}, {12, 12, 13200}},
        {"G1", 5, {}, {2, 2, 2200}, {10, 10, 11000}},
        {"G1", 5, {2, 2, 2200}, {}, {12, 12, 13200}},
        {"G1", 10, {}, {1, 1, 1100}, {11, 11, 12100}},
        {"G2", 0, {}, {}, {5, 2, 4000}},
        {"G2", 9, {1, 1, 2600}, {}, {6, 3, 6600}},
        {"G2", 6, {}, {0, 0.5_d, 1100}, {6, 2.5_d, 5500}},
    };

    RowSet parts = call(2);
    ASSERT_TRUE(parts.cells);
    EXPECT_EQ(parts.cells->rowCount(), 2);
    ASSERT_TRUE(parts.rest);
    QList<int> sizes{parts.cells->rowCount()};
    for (bool more = true; more;) {
        const int before = parts.cells->rowCount();
        more = parts.rest->more(*parts.cells, 3);
        sizes << parts.cells->rowCount() - before;
    }
    EXPECT_EQ(sizes, (QList<int>{2, 3, 3, 1}));
    EXPECT_FALSE(parts.rest->more(*parts.cells, 3));

    const RowSet whole = call(0);
    EXPECT_FALSE(whole.rest);
    ASSERT_TRUE(whole.cells);
    ASSERT_EQ(whole.columns, parts.columns);
    ASSERT_EQ(whole.cells->rowCount(), int(std::size(expected)));
    ASSERT_EQ(parts.cells->rowCount(), int(std::size(expected)));
    const auto column = [&](const char *name) { return int(parts.columns.indexOf(QLatin1String(name))); };
    for (int r = 0; r < int(std::size(expected)); ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < int(parts.columns.size()); ++c)
            EXPECT_EQ(parts.cells->value(r, c), whole.cells->value(r, c)) << parts.columns[c].toStdString();
        const auto figures = [&](const char *m, const char *q, const char *a) {
            return Figures{Decimal::fromVariant(parts.cells->value(r, column(m))),
                           Decimal::fromVariant(parts.cells->value(r, column(q))),
                           Decimal::fromVariant(parts.cells->value(r, column(a)))};
        };
        EXPECT_EQ(parts.cells->value(r, column("ID")).toInt(), r + 1);
        EXPECT_EQ(parts.cells->value(r, column("GOODSID")).toString(), QLatin1String(expected[r].goods));
        EXPECT_EQ(parts.cells->value(r, column("BILLTYPE")).toInt(), expected[r].type);
        expectFigures(figures("MINQTY", "INQTY", "INAMOUNT"), expected[r].in);
        expectFigures(figures("MOUTQTY", "OUTQTY", "OUTAMOUNT"), expected[r].out);
        expectFigures(figures("MEQTY", "EQTY", "EAMOUNT"), expected[r].balance);
    }
}

// A bill's lines of several items come apart in the detail, item by item;
// each row shows its own bill's code and key, whether the code is the key
// or not, read whole or in parts (the first rows then from the walk).
TEST_P(StockMovementProcedures, EachRowShowsItsBillsCodeAndKey)
{
    QString a, b;
    warehouse("STOREQTRKM", {{QStringLiteral("G1"), QStringLiteral("S1"), 1, 1, 1000},
                             {QStringLiteral("G2"), QStringLiteral("S2"), 1, 1, 2000}},
              12, "", "", QStringLiteral("RK-A"), &a);
    warehouse("STOREQTRKM", {{QStringLiteral("G1"), QStringLiteral("S1"), 1, 1, 1000},
                             {QStringLiteral("G2"), QStringLiteral("S2"), 1, 1, 2000}},
              13, "", "", QString(), &b);
    ASSERT_NE(a, b);
    QList<ProcParam> params = detailParams("2026-04-01", "2026-04-30");
    // Item, day, code and key of each row of the two bills, in order.
    const std::vector<std::string> expected{"G1 2026-04-12 RK-A " + a.toStdString(),
                                            "G1 2026-04-13 " + b.toStdString() + ' ' + b.toStdString(),
                                            "G2 2026-04-12 RK-A " + a.toStdString(),
                                            "G2 2026-04-13 " + b.toStdString() + ' ' + b.toStdString()};
    for (const int firstRows : {0, 1, 3}) {
        SCOPED_TRACE(firstRows);
        RowSet rows;
        rows.firstRows = firstRows;
        registry.call(*conn, QStringLiteral("STOREINOUTMXBREP"), params, &rows);
        ASSERT_TRUE(rows.cells);
        if (rows.rest)
            while (rows.rest->more(*rows.cells, 1))
                ;
        const auto column = [&](const char *name) { return int(rows.columns.indexOf(QLatin1String(name))); };
        std::vector<std::string> got;
        // G2's receipt of 5 April is a bill of its own, code and key alike.
        int others = 0;
        for (int r = 0; r < rows.cells->rowCount(); ++r) {
            const QString id = rows.cells->value(r, column("BILLID")).toString();
            const QString code = rows.cells->value(r, column("BILLCODE")).toString();
            if (id == a || id == b)
                got.push_back(QStringList{rows.cells->value(r, column("GOODSID")).toString(),
                                          rows.cells->value(r, column("BILLDATE")).toDate().toString(Qt::ISODate),
                                          code, id}
                                  .join(QLatin1Char(' '))
                                  .toStdString());
            else if (rows.cells->value(r, column("BILLTYPE")).toInt() == 9)
                others += code == id && !id.isEmpty() ? 1 : 100;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(others, 1);
    }
}

// A bill entered later but dated earlier takes its place by date, in the
// detail and in a one-day summary whose opening holds the rows before it.
// G1 opens April at 12 / 12 t, 13200; the receipt is 1 / 1 t at 1100.
TEST_P(StockMovementProcedures, ABackDatedBillTakesItsPlaceByDate)
{
    postNew(Receipt, {{.unitQty = 1, .qty = 1, .price = 1100, .taxRate = 0}}, {.date = QDate(2026, 4, 3)});
    QList<DetailRow> g1;
    for (const DetailRow &r : detail(QStringLiteral("0000"), QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30")))
        if (r.goods == QLatin1String("G1"))
            g1 << r;
    const struct
    {
        int type;
        Figures balance;
    } expected[] = {{0, {12, 12, 13200}}, {5, {10, 10, 11000}}, {5, {12, 12, 13200}}, {1, {13, 13, 14300}},
                    {10, {12, 12, 13200}}};
    ASSERT_EQ(g1.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g1[i].type, expected[i].type);
        expectFigures(g1[i].balance, expected[i].balance);
    }

    const QVariantMap day = summary(QStringLiteral("0000"), QStringLiteral("2026-04-03"), QStringLiteral("2026-04-03"), 1)
                                .value(QStringLiteral("G1"));
    const auto figures = [&day](const char *m, const char *q, const char *a) {
        return Figures{Decimal::fromVariant(day.value(QLatin1String(m))), Decimal::fromVariant(day.value(QLatin1String(q))),
                               Decimal::fromVariant(day.value(QLatin1String(a)))};
    };
    expectFigures(figures("MBQTY", "BQTY", "BAMOUNT"), {12, 12, 13200});
    expectFigures(figures("MINQTY", "INQTY", "INAMOUNT"), {1, 1, 1100});
    expectFigures(figures("MOUTQTY", "OUTQTY", "OUTAMOUNT"), {0, 0, 0});
    expectFigures(figures("MEQTY", "EQTY", "EAMOUNT"), {13, 13, 14300});
}

// A day's opening is the carried balance plus the period's rows before
// that day, whether the day lies in the first period of the ledger or a
// later one. G1 over all stores by hand: opens March at 10 / 10 t, 10000;
// 5 March +5 / 5 t at 1300 (6500); 10 March -3 / 3 t at 1100 (3300);
// April opens at 12 / 12 t, 13200; 8 April -1 / 1 t (1100).
TEST_P(StockMovementProcedures, ADayOpensWithTheRowsBeforeIt)
{
    const struct
    {
        const char *day;
        Figures opening, in, out, closing;
    } cases[] = {
        {"2026-03-05", {10, 10, 10000}, {5, 5, 6500}, {}, {15, 15, 16500}},
        {"2026-03-10", {15, 15, 16500}, {}, {3, 3, 3300}, {12, 12, 13200}},
        {"2026-03-20", {12, 12, 13200}, {}, {}, {12, 12, 13200}},
        {"2026-04-08", {12, 12, 13200}, {}, {1, 1, 1100}, {11, 11, 12100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day);
        const QString day = QString::fromLatin1(c.day);
        const QVariantMap g1 = summary(QStringLiteral("0000"), day, day, 0).value(QStringLiteral("G1"));
        const auto figures = [&g1](const char *m, const char *q, const char *a) {
            return Figures{Decimal::fromVariant(g1.value(QLatin1String(m))), Decimal::fromVariant(g1.value(QLatin1String(q))),
                               Decimal::fromVariant(g1.value(QLatin1String(a)))};
        };
        expectFigures(figures("MBQTY", "BQTY", "BAMOUNT"), c.opening);
        expectFigures(figures("MINQTY", "INQTY", "INAMOUNT"), c.in);
        expectFigures(figures("MOUTQTY", "OUTQTY", "OUTAMOUNT"), c.out);
        expectFigures(figures("MEQTY", "EQTY", "EAMOUNT"), c.closing);
        DetailRow first, last;
        for (const DetailRow &r : detail(QStringLiteral("0000"), day, day))
            if (r.goods == QLatin1String("G1")) {
                if (r.type == 0)
                    first = r;
                last = r;
            }
        expectFigures(first.balance, c.opening);
        expectFigures(last.balance, c.closing);
    }
}

// An opening carried in several stores is the sum of their balance rows.
// April closed: G1 holds 10 / 10 t, 11000 in S1 and 1 / 1 t, 1100 in S2
// (see SetUp), G2 6 / 2.5 t, 5500 in S2. On 6 May G1 takes 1 / 1 t at 1300
// into S1.
TEST_P(StockMovementProcedures, AnOpeningCarriedInSeveralStoresIsTheirSum)
{
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"),
                   {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202604")}, {QStringLiteral("@IsSuccess"), 0}})
                  .value(QStringLiteral("@IsSuccess"))
                  .toInt(),
              1);
    ASSERT_EQ(period(), QStringLiteral("202605"));
    postNew(Receipt, {{.unitQty = 1, .qty = 1, .price = 1300, .taxRate = 0}}, {.date = QDate(2026, 5, 6)});
    const struct
    {
        const char *store;
        const char *goods;
        Figures opening, in, closing;
    } cases[] = {
        {"0000", "G1", {11, 11, 12100}, {1, 1, 1300}, {12, 12, 13400}},
        {"0000", "G2", {6, 2.5_d, 5500}, {}, {6, 2.5_d, 5500}},
        {"S1", "G1", {10, 10, 11000}, {1, 1, 1300}, {11, 11, 12300}},
        {"S2", "G1", {1, 1, 1100}, {}, {1, 1, 1100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.store) + " " + c.goods);
        const QString store = QString::fromLatin1(c.store), goods = QString::fromLatin1(c.goods);
        const QVariantMap day = summary(store, QStringLiteral("2026-05-06"), QStringLiteral("2026-05-06"), 1).value(goods);
        const auto figures = [&day](const char *m, const char *q, const char *a) {
            return Figures{Decimal::fromVariant(day.value(QLatin1String(m))), Decimal::fromVariant(day.value(QLatin1String(q))),
                           Decimal::fromVariant(day.value(QLatin1String(a)))};
        };
        expectFigures(figures("MBQTY", "BQTY", "BAMOUNT"), c.opening);
        expectFigures(figures("MINQTY", "INQTY", "INAMOUNT"), c.in);
        expectFigures(figures("MEQTY", "EQTY", "EAMOUNT"), c.closing);
        QList<DetailRow> rows;
        for (const DetailRow &r : detail(store, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-31")))
            if (r.goods == goods)
                rows << r;
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first().type, 0);
        expectFigures(rows.first().balance, c.opening);
        expectFigures(rows.last().balance, c.closing);
    }
}

// Read a row at a time, each item still opens with the sum of its
// balance rows, whichever part it falls in. After April's close (see
// AnOpeningCarriedInSeveralStoresIsTheirSum) G1 opens May at 10 / 10 t,
// 11000 in S1 plus 1 / 1 t, 1100 in S2, then takes 1 / 1 t at 1300 on
// 6 May; G2 opens at 6 / 2.5 t, 5500 in S2 and does not move.
TEST_P(StockMovementProcedures, DetailInPartsOpensEachItemWithItsCarriedStores)
{
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"),
                   {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202604")}, {QStringLiteral("@IsSuccess"), 0}})
                  .value(QStringLiteral("@IsSuccess"))
                  .toInt(),
              1);
    postNew(Receipt, {{.unitQty = 1, .qty = 1, .price = 1300, .taxRate = 0}}, {.date = QDate(2026, 5, 6)});
    QList<ProcParam> params = detailParams("2026-05-01", "2026-05-31");
    RowSet parts;
    parts.firstRows = 1;
    registry.call(*conn, QStringLiteral("STOREINOUTMXBREP"), params, &parts);
    ASSERT_TRUE(parts.cells);
    ASSERT_TRUE(parts.rest);
    QList<int> sizes{parts.cells->rowCount()};
    for (bool more = true; more;) {
        const int before = parts.cells->rowCount();
        more = parts.rest->more(*parts.cells, 1);
        sizes << parts.cells->rowCount() - before;
    }
    EXPECT_EQ(sizes, (QList<int>{1, 1, 1, 0}));

    const struct
    {
        const char *goods;
        int type;
        Figures in, balance;
    } expected[] = {
        {"G1", 0, {}, {11, 11, 12100}},
        {"G1", 1, {1, 1, 1300}, {12, 12, 13400}},
        {"G2", 0, {}, {6, 2.5_d, 5500}},
    };
    ASSERT_EQ(parts.cells->rowCount(), int(std::size(expected)));
    const auto column = [&](const char *name) { return int(parts.columns.indexOf(QLatin1String(name))); };
    for (int r = 0; r < int(std::size(expected)); ++r) {
        SCOPED_TRACE(r);
        const auto figures = [&](const char *m, const char *q, const char *a) {
            return Figures{Decimal::fromVariant(parts.cells->value(r, column(m))),
                           Decimal::fromVariant(parts.cells->value(r, column(q))),
                           Decimal::fromVariant(parts.cells->value(r, column(a)))};
        };
        EXPECT_EQ(parts.cells->value(r, column("GOODSID")).toString(), QLatin1String(expected[r].goods));
        EXPECT_EQ(parts.cells->value(r, column("BILLTYPE")).toInt(), expected[r].type);
        expectFigures(figures("MINQTY", "INQTY", "INAMOUNT"), expected[r].in);
        expectFigures(figures("MEQTY", "EQTY", "EAMOUNT"), expected[r].balance);
    }
}

// Read in parts, the detail shows the books as they stood at its first
// part: a bill posted meanwhile shows in no part; a read after it shows
// the bill in its place by date. From 6 April over all stores by hand (see
// SetUp): G1 opens at 12 / 12 t, 13200 (the transfer of 2 April moves
// nothing over all stores) and gives 1 / 1 t at 1100 on the 8th; G2 opens
// at 6 / 3 t, 6600 (5 / 2 t, 4000 carried and 1 / 1 t at 2600 on the
// 5th), and its count of the 10th takes 0.5 t at 1100. The bill posted
// meanwhile, dated the 7th, brings G2 1 / 1 t at 1100.
TEST_P(StockMovementProcedures, DetailInPartsShowsTheBooksOfItsFirstPart)
{
    QList<ProcParam> params = detailParams("2026-04-06", "2026-04-30");
    struct Row
    {
        const char *goods;
        int type;
        Figures balance;
    };
    const auto expect = [](const RowSet &got, const QList<Row> &expected) {
        ASSERT_TRUE(got.cells);
        ASSERT_EQ(got.cells->rowCount(), expected.size());
        const auto column = [&](const char *name) { return int(got.columns.indexOf(QLatin1String(name))); };
        for (int r = 0; r < int(expected.size()); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(got.cells->value(r, column("GOODSID")).toString(), QLatin1String(expected[r].goods));
            EXPECT_EQ(got.cells->value(r, column("BILLTYPE")).toInt(), expected[r].type);
            expectFigures({Decimal::fromVariant(got.cells->value(r, column("MEQTY"))),
                           Decimal::fromVariant(got.cells->value(r, column("EQTY"))),
                           Decimal::fromVariant(got.cells->value(r, column("EAMOUNT")))},
                          expected[r].balance);
        }
    };

    RowSet parts;
    parts.firstRows = 1;
    registry.call(*conn, QStringLiteral("STOREINOUTMXBREP"), params, &parts);
    ASSERT_TRUE(parts.rest);
    postNew(Receipt, {{.goods = QStringLiteral("G2"), .unitQty = 1, .qty = 1, .price = 1100, .taxRate = 0}},
            {.date = QDate(2026, 4, 7)});
    while (parts.rest->more(*parts.cells, 1))
        ;
    expect(parts, {{"G1", 0, {12, 12, 13200}},
                   {"G1", 10, {11, 11, 12100}},
                   {"G2", 0, {6, 3, 6600}},
                   {"G2", 6, {6, 2.5_d, 5500}}});

    RowSet after;
    after.firstRows = 1;
    registry.call(*conn, QStringLiteral("STOREINOUTMXBREP"), params, &after);
    ASSERT_TRUE(after.rest);
    while (after.rest->more(*after.cells, 1))
        ;
    expect(after, {{"G1", 0, {12, 12, 13200}},
                   {"G1", 10, {11, 11, 12100}},
                   {"G2", 0, {6, 3, 6600}},
                   {"G2", 1, {7, 4, 7700}},
                   {"G2", 6, {7, 3.5_d, 6600}}});
}

// Rows of one item and day come in the order they were posted, wherever
// the table holds them: the costing run rewrites rows, and PostgreSQL then
// keeps a rewritten row after those posted later. On 7 April G2 takes 1 /
// 1 t at 1100, then 2 / 2 t at 1200; from 6 April it opens at 6 / 3 t,
// 6600 (see the test above) and the count of the 10th takes 0.5 t at 1100.
TEST_P(StockMovementProcedures, RowsOfADayKeepTheirPostingOrderWhereverTheTableHoldsThem)
{
    const QString first = postNew(Receipt, {{.goods = QStringLiteral("G2"), .unitQty = 1, .qty = 1, .price = 1100, .taxRate = 0}},
                                  {.date = QDate(2026, 4, 7)});
    postNew(Receipt, {{.goods = QStringLiteral("G2"), .unitQty = 2, .qty = 2, .price = 1200, .taxRate = 0}},
            {.date = QDate(2026, 4, 7)});
    conn->exec(QStringLiteral("UPDATE DETAILBILLFLOW SET AMOUNT = AMOUNT WHERE BILLID = ?"), {first});
    QList<DetailRow> g2;
    for (const DetailRow &r : detail(QStringLiteral("0000"), QStringLiteral("2026-04-06"), QStringLiteral("2026-04-30")))
        if (r.goods == QLatin1String("G2"))
            g2 << r;
    const struct
    {
        int type;
        Figures in;
        Figures balance;
    } expected[] = {{0, {}, {6, 3, 6600}},
                    {1, {1, 1, 1100}, {7, 4, 7700}},
                    {1, {2, 2, 2400}, {9, 6, 10100}},
                    {6, {}, {9, 5.5_d, 9000}}};
    ASSERT_EQ(g2.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g2[i].type, expected[i].type);
        expectFigures(g2[i].in, expected[i].in);
        expectFigures(g2[i].balance, expected[i].balance);
    }
}

TEST_P(StockMovementProcedures, ConditionsChooseTheItems)
{
    exec("UPDATE GOODS SET INF_COSTINGTYPEID = 3, modelNAME = 'Q235' WHERE GOODSID = 'G2'");
    const struct
    {
        const char *param;
        QVariant value;
        QStringList goods;
    } cases[] = {
        {"@GOODSCODE", QStringLiteral("GGGG"), {QStringLiteral("G1"), QStringLiteral("G2")}},
        {"@GOODSCODE", QStringLiteral("G2"), {QStringLiteral("G2")}},
        {"@GOODSNAME", QStringLiteral("Steel G1"), {QStringLiteral("G1")}},
        {"@modelNAME", QStringLiteral("Q235"), {QStringLiteral("G2")}},
        {"@INF_COSTINGTYPEID", 3, {QStringLiteral("G2")}},
        {"@INF_COSTINGTYPEID", 1, {QStringLiteral("G1")}},
        {"@INF_COSTINGTYPEID", 0, {QStringLiteral("G1"), QStringLiteral("G2")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + c.value.toString().toStdString());
        const QVariantMap more{{QLatin1String(c.param), c.value}};
        QStringList got;
        for (const DetailRow &r : detail(QStringLiteral("0000"), QStringLiteral("2026-03-01"), QStringLiteral("2026-04-30"), more))
            if (!got.contains(r.goods))
                got << r.goods;
        EXPECT_EQ(got, c.goods);
    }
}

// Both lists give their items in the order the engine's ORDER BY CODE,
// GOODSID gives them (SQLite: by the bytes, a code never set first, then
// capitals before small letters and Chinese last): codes that differ in
// case, share a prefix, are not set, or are the same for two items.
TEST_P(StockMovementProcedures, ItemsComeInTheEnginesCodeOrder)
{
    const struct
    {
        const char *id;
        const char *code;
    } added[] = {{"K1", "a1"}, {"K2", "A10"}, {"K3", nullptr}, {"K4", "A2"}, {"K5", "中1"},
                 {"K6", "B"},  {"K0", "B"},   {"K7", "A1"},    {"K8", "A1 "}};
    for (const auto &g : added) {
        exec("INSERT INTO GOODS (GOODSID, CODE, NAME) VALUES (?, ?, ?)",
             {QString::fromUtf8(g.id), g.code ? QVariant(QString::fromUtf8(g.code)) : QVariant(QMetaType(QMetaType::QString)),
              QString::fromUtf8(g.id)});
        exec("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT) "
             "VALUES (?, ?, 'S1', 1, 1, 100, 1, 1, 100)",
             {period(), QString::fromUtf8(g.id)});
    }
    QStringList expected;
    {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT GOODSID FROM GOODS ORDER BY CODE, GOODSID"));
        while (q.next())
            expected << q.value(0).toString().trimmed();
    }
    if (!conn->isPostgres()) {
        EXPECT_EQ(expected, (QStringList{QStringLiteral("K3"), QStringLiteral("K7"), QStringLiteral("K8"),
                                         QStringLiteral("K2"), QStringLiteral("K4"), QStringLiteral("K0"),
                                         QStringLiteral("K6"), QStringLiteral("G1"), QStringLiteral("G2"),
                                         QStringLiteral("K1"), QStringLiteral("K5")}));
    }

    QStringList listed;
    for (const QVariantMap &r : rows(QStringLiteral("STOREYYYYMMDD"), {{QStringLiteral("@Begin_Date"), QStringLiteral("2026-04-01")},
                                                                      {QStringLiteral("@End_date"), QStringLiteral("2026-04-30")}}))
        listed << r.value(QStringLiteral("GOODSID")).toString().trimmed();
    EXPECT_EQ(listed, expected);
    QStringList walked;
    for (const DetailRow &r : detail(QStringLiteral("0000"), QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30")))
        if (!walked.contains(r.goods.trimmed()))
            walked << r.goods.trimmed();
    EXPECT_EQ(walked, expected);
}

// Each detail row, the opening rows too, shows its own item's size
// (规格), with the items put in code order: K1's code sorts before
// G1's and G2's, and one item has none.
TEST_P(StockMovementProcedures, DetailRowsShowTheirItemsSize)
{
    exec("UPDATE GOODS SET SPECNAME = '12*1500' WHERE GOODSID = 'G1'");
    exec("UPDATE GOODS SET SPECNAME = NULL WHERE GOODSID = 'G2'");
    exec("INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME) VALUES ('K1', '0', 'K1', 'Φ20')");
    exec("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT) "
         "VALUES (?, 'K1', 'S1', 1, 1, 100, 1, 1, 100)",
         {period()});
    const QHash<QString, QString> spec{{QStringLiteral("G1"), QStringLiteral("12*1500")},
                                       {QStringLiteral("G2"), QString()},
                                       {QStringLiteral("K1"), QStringLiteral("Φ20")}};
    QStringList seen;
    for (const QVariantMap &r : rows(QStringLiteral("STOREINOUTMXBREP"), {{QStringLiteral("@STOREID"), QStringLiteral("0000")},
                                                                         {QStringLiteral("@Begin_Date"), QStringLiteral("2026-04-01")},
                                                                         {QStringLiteral("@End_date"), QStringLiteral("2026-04-30")}})) {
        const QString goods = r.value(QStringLiteral("GOODSID")).toString().trimmed();
        EXPECT_EQ(r.value(QStringLiteral("SPECNAMED")).toString().trimmed(), spec.value(goods)) << goods.toStdString();
        if (!seen.contains(goods))
            seen << goods;
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("K1"), QStringLiteral("G1"), QStringLiteral("G2")}));
}

// One column per store in code order; the reserved store drops out when
// asked, with its stock; the WHERE text chooses the items. Stock by hand:
// G1 S1 10 / 10 t, S2 1 / 1 t; G2 S2 6 / 2.5 t and 4 / 1.5 t reserved.
TEST_P(StockMovementProcedures, StockByGoodsAndStorePivotsTheStores)
{
    exec("INSERT INTO STORE (STOREID, CODE, STORENAME, LIUHFlag) VALUES ('S0', 'S3', '留货库', 1)");
    exec("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, EMQTY, EQTY, EAMOUNT) VALUES (?, 'G2', 'S0', 4, 1.5, 600)",
         {period()});
    exec("UPDATE STORE SET STORENAME = '北库' WHERE STOREID = 'S2'");
    const auto pivot = [&](const QString &where, const char *show, int reserved) {
        QList<QVariantMap> result;
        StoredProc sp(conn.get(), QStringLiteral("GOODS_STOREMXB"));
        sp.addParam(QStringLiteral("@WHERESTING"), ParamDirection::Input, QMetaType::QString, 300, where);
        sp.addParam(QStringLiteral("@ShowFLAG"), ParamDirection::Input, QMetaType::QString, 10, QString::fromLatin1(show));
        sp.addParam(QStringLiteral("@LiuHuoShowFLAG"), ParamDirection::Input, QMetaType::Short, 0, reserved);
        sp.open();
        QStringList columns;
        for (Field *f : sp.fields())
            columns << f->fieldName();
        result << QVariantMap{{QStringLiteral("columns"), columns}};
        for (sp.first(); !sp.eof(); sp.next()) {
            QVariantMap row;
            for (Field *f : sp.fields())
                row.insert(f->fieldName(),
                           f->dataType() == FieldType::Float ? QVariant::fromValue(f->asDecimal()) : f->value());
            result << row;
        }
        return result;
    };
    const QList<QVariantMap> qty = pivot(QStringLiteral("  "), "1", 1);
    EXPECT_EQ(qty[0].value(QStringLiteral("columns")).toStringList(),
              (QStringList{QStringLiteral("GOODSID"), QStringLiteral("钢材编号"), QStringLiteral("钢材名称"),
                           QStringLiteral("规格"), QStringLiteral("材质"), QStringLiteral("S1"), QStringLiteral("北库"),
                           QStringLiteral("留货库"), QStringLiteral("合计")}));
    ASSERT_EQ(qty.size(), 3);
    EXPECT_EQ(Decimal::fromVariant(qty[1].value(QStringLiteral("S1"))), 10);
    EXPECT_EQ(Decimal::fromVariant(qty[1].value(QStringLiteral("北库"))), 1);
    EXPECT_EQ(Decimal::fromVariant(qty[1].value(QStringLiteral("合计"))), 11);
    EXPECT_EQ(Decimal::fromVariant(qty[1].value(QStringLiteral("留货库"))), 0);
    EXPECT_EQ(Decimal::fromVariant(qty[2].value(QStringLiteral("北库"))), 6);
    EXPECT_EQ(Decimal::fromVariant(qty[2].value(QStringLiteral("留货库"))), 4);
    EXPECT_EQ(Decimal::fromVariant(qty[2].value(QStringLiteral("合计"))), 10);

    const QList<QVariantMap> weight = pivot(QStringLiteral("   AND CODE LIKE '%G2%'"), "2", 0);
    EXPECT_FALSE(weight[0].value(QStringLiteral("columns")).toStringList().contains(QStringLiteral("留货库")));
    ASSERT_EQ(weight.size(), 2);
    EXPECT_EQ(Decimal::fromVariant(weight[1].value(QStringLiteral("北库"))), 2.5_d);
    EXPECT_EQ(Decimal::fromVariant(weight[1].value(QStringLiteral("合计"))), 2.5_d);
}

NORVIK_ENGINE_TESTS(StockMovementProcedures);

// Books that begin in March with G1 10 / 10 t at 1000 in S1, March closed
// and nothing posted in April yet. Between a movement list's read of the
// carried balances and its read of the ledger, another workstation
// reopens April, posts 2 / 2 t at 1300 into March, closes March again and
// posts 1 / 1 t at 1000 on 10 April. By hand: before, G1 opens April at
// 10 / 10 t, 10000 and April has no rows; after, it opens at 12 / 12 t,
// 12600 and the receipt brings it to 13 / 13 t, 13600. A list begun before
// shows the books as they were when it began, never the balance of before
// with the receipt of after (11 / 11 t, 11000: stock the books held at no
// moment); one begun after shows them as they are.
class StockMovementBetweenReads : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        startBooks({{.unitQty = 10, .qty = 10, .price = 1000}});
        ASSERT_EQ(closeMonth(QStringLiteral("202603")), 1);
    }
    void TearDown() override
    {
        StockMovementCall::betweenReads = nullptr;
        StockFixture::TearDown();
    }

    int closeMonth(const QString &p)
    {
        return call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), p}, {QStringLiteral("@IsSuccess"), 0}})
            .value(QStringLiteral("@IsSuccess"))
            .toInt();
    }

    // The other workstation's work, on a connection of its own, at the
    // first list's reads; true once done.
    const bool &otherWorkstationBetweenReads()
    {
        StockMovementCall::betweenReads = [this] {
            if (m_worked)
                return;
            m_worked = true;
            std::unique_ptr<SqlConnection> other = db->connect();
            other->setProcedureHost(&registry);
            std::swap(conn, other);
            const QVariantMap reopened = call(QStringLiteral("SM_DataToNextDel"),
                                              {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202604")},
                                               {QStringLiteral("@IsSuccess"), QStringLiteral("0")}});
            EXPECT_EQ(reopened.value(QStringLiteral("@IsSuccess")).toString(), QStringLiteral("1"));
            postNew(Receipt, {{.unitQty = 2, .qty = 2, .price = 1300, .taxRate = 0}}, {.date = QDate(2026, 3, 20)});
            EXPECT_EQ(closeMonth(QStringLiteral("202603")), 1);
            postNew(Receipt, {{.unitQty = 1, .qty = 1, .price = 1000, .taxRate = 0}}, {.date = QDate(2026, 4, 10)});
            std::swap(conn, other);
        };
        return m_worked;
    }

    // A list of April over all stores, in parts of one row.
    RowSet april(const char *procedure)
    {
        QList<ProcParam> params;
        const QVariantMap in{{QStringLiteral("@STOREID"), QStringLiteral("0000")},
                             {QStringLiteral("@Begin_Date"), QStringLiteral("2026-04-01")},
                             {QStringLiteral("@End_date"), QStringLiteral("2026-04-30")},
                             {QStringLiteral("@YYYYMM"), QStringLiteral("202604")},
                             {QStringLiteral("@DBFLAG"), 1},
                             {QStringLiteral("@INF_COSTINGTYPEID"), 0}};
        for (const ProcedureParam &p : registry.find(QLatin1String(procedure))->params)
            params.append({p.name, p.direction, p.type, p.size, in.value(p.name, QStringLiteral("GGGG"))});
        RowSet rows;
        rows.firstRows = 1;
        registry.call(*conn, QLatin1String(procedure), params, &rows);
        if (rows.rest)
            while (rows.rest->more(*rows.cells, 1))
                ;
        return rows;
    }

    static Figures figures(const RowSet &got, int row, const char *m, const char *q, const char *a)
    {
        const auto column = [&](const char *name) { return int(got.columns.indexOf(QLatin1String(name))); };
        return Figures{Decimal::fromVariant(got.cells->value(row, column(m))),
                       Decimal::fromVariant(got.cells->value(row, column(q))),
                       Decimal::fromVariant(got.cells->value(row, column(a)))};
    }

private:
    bool m_worked = false;
};

TEST_P(StockMovementBetweenReads, DetailBalancesAndRowsAreOfOneStateOfTheBooks)
{
    const bool &worked = otherWorkstationBetweenReads();
    const RowSet during = april("STOREINOUTMXBREP");
    ASSERT_TRUE(worked);
    const RowSet after = april("STOREINOUTMXBREP");

    struct Row
    {
        int type;
        Figures in, balance;
    };
    const auto expect = [](const RowSet &got, const QList<Row> &expected) {
        ASSERT_TRUE(got.cells);
        EXPECT_EQ(got.cells->rowCount(), expected.size());
        for (int r = int(expected.size()); r < got.cells->rowCount(); ++r) {
            const Figures b = figures(got, r, "MEQTY", "EQTY", "EAMOUNT");
            ADD_FAILURE() << "row " << r << " more, balance " << b.mqty.toString().toStdString() << " / "
                          << b.qty.toString().toStdString() << " t, " << b.amount.toString().toStdString();
        }
        const int goods = int(got.columns.indexOf(QLatin1String("GOODSID")));
        const int type = int(got.columns.indexOf(QLatin1String("BILLTYPE")));
        for (int r = 0; r < std::min(got.cells->rowCount(), int(expected.size())); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(got.cells->value(r, goods).toString(), QStringLiteral("G1"));
            EXPECT_EQ(got.cells->value(r, type).toInt(), expected[r].type);
            expectFigures(figures(got, r, "MINQTY", "INQTY", "INAMOUNT"), expected[r].in);
            expectFigures(figures(got, r, "MEQTY", "EQTY", "EAMOUNT"), expected[r].balance);
        }
    };
    {
        SCOPED_TRACE("begun before the other workstation's work");
        expect(during, {{0, {}, {10, 10, 10000}}});
    }
    {
        SCOPED_TRACE("begun after it");
        expect(after, {{0, {}, {12, 12, 12600}}, {1, {1, 1, 1000}, {13, 13, 13600}}});
    }
}

TEST_P(StockMovementBetweenReads, SummaryBalancesAndRowsAreOfOneStateOfTheBooks)
{
    const bool &worked = otherWorkstationBetweenReads();
    const RowSet during = april("STOREYYYYMMDD");
    ASSERT_TRUE(worked);
    const RowSet after = april("STOREYYYYMMDD");

    // Opening, receipts, issues and closing of G1.
    const struct
    {
        const char *when;
        const RowSet &got;
        Figures opening, in, out, closing;
    } cases[] = {
        {"begun before the other workstation's work", during, {10, 10, 10000}, {}, {}, {10, 10, 10000}},
        {"begun after it", after, {12, 12, 12600}, {1, 1, 1000}, {}, {13, 13, 13600}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        ASSERT_TRUE(c.got.cells);
        ASSERT_EQ(c.got.cells->rowCount(), 1);
        EXPECT_EQ(c.got.cells->value(0, int(c.got.columns.indexOf(QLatin1String("GOODSID")))).toString(),
                  QStringLiteral("G1"));
        expectFigures(figures(c.got, 0, "MBQTY", "BQTY", "BAMOUNT"), c.opening);
        expectFigures(figures(c.got, 0, "MINQTY", "INQTY", "INAMOUNT"), c.in);
        expectFigures(figures(c.got, 0, "MOUTQTY", "OUTQTY", "OUTAMOUNT"), c.out);
        expectFigures(figures(c.got, 0, "MEQTY", "EQTY", "EAMOUNT"), c.closing);
    }
}

NORVIK_ENGINE_TESTS(StockMovementBetweenReads);
