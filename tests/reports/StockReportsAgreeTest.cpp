// The stock reports over the two-period warehouse fixture, against each
// other and against the hand figures: the movement detail ends at the
// current stock of every item and store, the per-store pivot shows the
// same stock, the summaries are the details' totals, and the warehouse
// bill reports are the movements of their bill kinds.
#include "WarehouseReportFixture.h"

#include "core/FormRegistry.h"
#include "reports/ReportForms.h"
#include "reports/StockMovementReport.h"
#include "reports/StoreList.h"
#include "reports/UFormSTORELEDGER.h"
#include "reports/WarehouseBillReports.h"

#include <QComboBox>

namespace {

// Pieces, weight and value of one report row or of a running sum. The defaulted comparison takes
// in amount, so where a report's value is not compared, both sides must leave it default.
struct Figures
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
    bool operator==(const Figures &) const = default;
};

// Lets a failed EXPECT_EQ print readable figures. GoogleTest finds the operator by
// argument-dependent lookup, so it has to stay in the same namespace as Figures.
std::ostream &operator<<(std::ostream &os, const Figures &f)
{
    return os << f.mqty.toString().toStdString() << " / " << f.qty.toString().toStdString() << " / "
              << f.amount.toString().toStdString();
}

// Adds the readers that turn report procedures into plain hashes: rows() runs a procedure,
// currentStock() and detail() call it with their conditions, and lastBalances() cuts detail rows
// down to one balance per item, so two reports compare whatever order their items come in.
class StockReportsAgree : public WarehouseReportTest
{
protected:
    // A report procedure's rows; parameters not given are "GGGG", flags 0
    // and the period the current one.
    QList<QVariantMap> rows(const QString &procedure, const QVariantMap &given)
    {
        StoredProc sp(conn.get(), procedure);
        // The registry gives the order, type and size of the parameters, so the procedure must be
        // registered there. A key in given that the procedure does not declare is dropped
        // silently: one set of conditions can serve several procedures, but a misspelt key leaves
        // the default in force.
        for (const ProcedureParam &p : registry.find(procedure)->params) {
            QVariant value = given.value(p.name);
            // Tests contains() and not the value, so a caller can pass a null on purpose.
            // "@YYYYMM" is picked by name before the type is looked at; after that a Short becomes
            // 0 and the other types the text.
            if (!given.contains(p.name))
                value = p.name == QLatin1String("@YYYYMM") ? QVariant(period())
                        : p.type == QMetaType::Short       ? QVariant(0)
                                                           : QVariant(QStringLiteral("GGGG"));
            sp.addParam(p.name, p.direction, p.type, p.size, value);
        }
        sp.open();
        QList<QVariantMap> result;
        for (sp.first(); !sp.eof(); sp.next()) {
            QVariantMap row;
            // Names go to upper case so that "GOODSID" is found however the procedure spells it.
            // Float columns are taken as Decimal because dec() unpacks that type, and binary
            // fractions would spoil sums that must come out exactly.
            for (Field *f : sp.fields())
                row.insert(f->fieldName().toUpper(), f->dataType() == FieldType::Float ? QVariant::fromValue(f->asDecimal())
                                                                                         : f->value());
            result << row;
        }
        return result;
    }

    static Decimal dec(const QVariant &v) { return v.value<Decimal>(); }
    static Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
    // The names must be in upper case, as rows() stores them. A null a leaves the amount default;
    // a column that is missing gives a default figure too, not an error.
    static Figures figures(const QVariantMap &r, const char *m, const char *q, const char *a)
    {
        return {dec(r.value(QLatin1String(m))), dec(r.value(QLatin1String(q))), a ? dec(r.value(QLatin1String(a))) : Decimal()};
    }

    // The current stock per item as the current-stock report gives it.
    QHash<QString, Figures> currentStock(const QString &store)
    {
        // insert() replaces an earlier entry, so this relies on one row per item: two rows of G1
        // would leave just the second. The amount stays default.
        QHash<QString, Figures> stock;
        for (const QVariantMap &r : rows(QStringLiteral("STORELEDGER"), {{QStringLiteral("@STOREID"), store}}))
            stock.insert(r.value(QStringLiteral("GOODSID")).toString(), figures(r, "UNITQTY", "EQTY", nullptr));
        return stock;
    }

    QList<QVariantMap> detail(const QString &store, const QString &begin = QStringLiteral("2026-03-01"),
                              const QString &end = QStringLiteral("2026-12-31"))
    {
        return rows(QStringLiteral("STOREINOUTMXBREP"), {{QStringLiteral("@STOREID"), store},
                                                         {QStringLiteral("@Begin_Date"), begin},
                                                         {QStringLiteral("@End_date"), end}});
    }

    // Each item's last running balance.
    QHash<QString, Figures> lastBalances(const QList<QVariantMap> &detailRows, bool withAmount)
    {
        // Assigning through operator[] keeps overwriting, so what remains is the item's last row.
        // Items may be mixed in the list, but the rows of one item must come in the order of their
        // movements.
        QHash<QString, Figures> last;
        for (const QVariantMap &r : detailRows)
            last[r.value(QStringLiteral("GOODSID")).toString()] = figures(r, "MEQTY", "EQTY", withAmount ? "EAMOUNT" : nullptr);
        return last;
    }
};

TEST_P(StockReportsAgree, MovementDetailEndsAtTheCurrentStockOfEveryItemAndStore)
{
    const auto f = [](const char *m, const char *q) { return Figures{dec(m), dec(q), Decimal()}; };
    // The "0000" figures are the two stores added up: G1 has 8 + 1 = 9 pieces and 8.1 + 1 = 9.1 in
    // weight, G2 2 + 6 = 8 and 0.9 + 2.5 = 3.4.
    const struct
    {
        const char *store;
        QHash<QString, Figures> stock;
    } cases[] = {
        {"S1", {{QStringLiteral("G1"), f("8", "8.1")}, {QStringLiteral("G2"), f("2", "0.9")}}},
        {"S2", {{QStringLiteral("G1"), f("1", "1")}, {QStringLiteral("G2"), f("6", "2.5")}}},
        {"0000", {{QStringLiteral("G1"), f("9", "9.1")}, {QStringLiteral("G2"), f("8", "3.4")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.store);
        const QString store = QLatin1String(c.store);
        EXPECT_EQ(currentStock(store), c.stock);
        // From the first period, from inside it (the opening then holds
        // March's first bills) and from the second (the carried balance).
        for (const char *begin : {"2026-03-01", "2026-03-13", "2026-04-01"}) {
            SCOPED_TRACE(begin);
            // A later start moves bills out of the listed rows and into the opening, while the end
            // stays at detail()'s default. All three starts must therefore arrive at one balance.
            EXPECT_EQ(lastBalances(detail(store, QLatin1String(begin)), false), c.stock);
        }
    }

    // The per-store pivot shows the same stock, by quantity and by weight.
    const auto pivot = [&](const char *show) {
        // The pivot has a column named after each store and 合计 for their total. Cells are compared
        // as text, so a whole figure has to print as "8", not "8.0".
        QHash<QString, QStringList> byGoods;
        StoredProc sp(conn.get(), QStringLiteral("GOODS_STOREMXB"));
        sp.addParam(QStringLiteral("@WHERESTING"), ParamDirection::Input, QMetaType::QString, 300, QStringLiteral("  "));
        sp.addParam(QStringLiteral("@ShowFLAG"), ParamDirection::Input, QMetaType::QString, 10, QLatin1String(show));
        sp.addParam(QStringLiteral("@LiuHuoShowFLAG"), ParamDirection::Input, QMetaType::Short, 0, 1);
        sp.open();
        for (sp.first(); !sp.eof(); sp.next())
            byGoods.insert(sp.fieldByName(QStringLiteral("GOODSID"))->asString(),
                           {sp.fieldByName(QStringLiteral("S1"))->asDecimal().toString(),
                            sp.fieldByName(QStringLiteral("S2"))->asDecimal().toString(),
                            sp.fieldByName(QStringLiteral("合计"))->asDecimal().toString()});
        return byGoods;
    };
    // Flag "1" fills the cells with pieces, the mqty figures of the table above; "2" fills them
    // with weight, the qty figures.
    EXPECT_EQ(pivot("1"), (QHash<QString, QStringList>{{QStringLiteral("G1"), {"8", "1", "9"}},
                                                        {QStringLiteral("G2"), {"2", "6", "8"}}}));
    EXPECT_EQ(pivot("2"), (QHash<QString, QStringList>{{QStringLiteral("G1"), {"8.1", "1", "9.1"}},
                                                        {QStringLiteral("G2"), {"0.9", "2.5", "3.4"}}}));

    // Over all stores the value too: the valued current-stock form prices
    // the stock at its cost on hand.
    const QHash<QString, Figures> valued = lastBalances(detail(QStringLiteral("0000")), true);
    TFormSTORELEDGER form;
    form.query();
    // Counts the rows compared; without it a form that returned nothing would pass, as the loop
    // would check nothing.
    int seen = 0;
    for (form.dataSet()->first(); !form.dataSet()->eof(); form.dataSet()->next(), ++seen) {
        const QString goods = form.dataSet()->fieldByName(QStringLiteral("GOODSID"))->asString();
        EXPECT_EQ(form.dataSet()->fieldByName(QStringLiteral("EAMOUNT"))->asDecimal(), valued.value(goods).amount)
            << goods.toStdString();
    }
    EXPECT_EQ(seen, 2);
}

// The warehouse bill totals are their lines added up; the movement summary
// is the movement detail's opening, sums and last balance; both warehouse
// reports are the movements their bills booked.
TEST_P(StockReportsAgree, SummariesAreTheDetailsTotals)
{
    // Pairs a line form with its totals form and the columns to add up. The order in fields
    // matters further down, where report() figures are picked by position: for the counts, 2 is
    // MYKQTY and 5 is YKQTY.
    const struct
    {
        const char *lines, *totals;
        QStringList fields;
    } kinds[] = {
        {"TFormRKMXB", "TFormRKHZTJB", {"UNITQTY", "QUANTITY", "AMT"}},
        {"TFormCKMXB", "TFormCKHZTJB", {"UNITQTY", "QUANTITY", "AMT"}},
        {"TFormDBMXB", "TFormDBHZTJB", {"UNITQTY", "QUANTITY", "AMT"}},
        {"TFormPDMXB", "TFormPDHZTJB", {"UNITQTY", "UNITPRICE", "MYKQTY", "QUANTITY", "PRICE", "YKQTY"}},
    };
    // FormRegistry::create() looks the forms up by class name, so they must be registered before
    // the loop.
    registerReportForms();
    QHash<QString, QHash<QString, QList<Decimal>>> summed;       // form, goods code, figures
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.lines);
        std::unique_ptr<QWidget> lines(FormRegistry::create(QLatin1String(k.lines)));
        std::unique_ptr<QWidget> totals(FormRegistry::create(QLatin1String(k.totals)));
        auto *l = qobject_cast<TFormReportBase *>(lines.get());
        auto *t = qobject_cast<TFormReportBase *>(totals.get());
        l->query();
        t->query();
        QHash<QString, QList<Decimal>> sums;
        for (l->dataSet()->first(); !l->dataSet()->eof(); l->dataSet()->next()) {
            QList<Decimal> &s = sums[l->dataSet()->fieldByName(QStringLiteral("GoodsCode"))->asString()];
            // On an item's first line the list is empty and grows to one default Decimal per
            // field; later it stays as it is. For stock-in, G2 adds up to 3 + 2 = 5 pieces, 1.2 +
            // 0.8 = 2 in weight and 2401.52 + 2000 = 4401.52 in value.
            s.resize(k.fields.size());
            for (qsizetype i = 0; i < k.fields.size(); ++i)
                s[i] += l->dataSet()->fieldByName(k.fields[i])->asDecimal();
        }
        // Totals are appended, not added: an item shown twice would get a list of double length
        // and fail, where adding would hide the split.
        QHash<QString, QList<Decimal>> shown;
        for (t->dataSet()->first(); !t->dataSet()->eof(); t->dataSet()->next())
            for (const QString &field : k.fields)
                shown[t->dataSet()->fieldByName(QStringLiteral("GoodsCode"))->asString()]
                    << t->dataSet()->fieldByName(field)->asDecimal();
        EXPECT_EQ(shown, sums);
        summed.insert(QLatin1String(k.lines), sums);
    }

    // The movements per bill kind over all stores and both periods.
    QHash<QString, QHash<int, Figures>> in, out;            // goods, bill type
    for (const QVariantMap &r : detail(QStringLiteral("0000"))) {
        const QString goods = r.value(QStringLiteral("GOODSID")).toString();
        const int type = r.value(QStringLiteral("BILLTYPE")).toInt();
        Figures &i = in[goods][type], &o = out[goods][type];
        i.mqty += dec(r.value(QStringLiteral("MINQTY")));
        i.qty += dec(r.value(QStringLiteral("INQTY")));
        i.amount += dec(r.value(QStringLiteral("INAMOUNT")));
        o.mqty += dec(r.value(QStringLiteral("MOUTQTY")));
        o.qty += dec(r.value(QStringLiteral("OUTQTY")));
    }
    for (const QString &goods : {QStringLiteral("G1"), QStringLiteral("G2")}) {
        SCOPED_TRACE(goods.toStdString());
        // An item without lines on a form gets six default figures, enough for the highest
        // position used, 5. G2 has no transfers, so its zeros meet the equally empty sums of bill
        // type 5.
        const auto report = [&](const char *form) {
            return summed.value(QLatin1String(form)).value(goods, QList<Decimal>(6));
        };
        // Stock-in at its typed amount; stock-out and transfers by weight.
        EXPECT_EQ((Figures{report("TFormRKMXB")[0], report("TFormRKMXB")[1], report("TFormRKMXB")[2]}), in[goods][9]);
        EXPECT_EQ(report("TFormCKMXB")[1], out[goods][10].qty);
        // Over all stores a transfer leaves one store and enters another, so its weight must
        // appear on both sides: for G1, 2 + 1 = 3 in and 3 out.
        EXPECT_EQ(report("TFormDBMXB")[1], in[goods][5].qty);
        EXPECT_EQ(report("TFormDBMXB")[1], out[goods][5].qty);
        // The count's gain less its loss.
        EXPECT_EQ(report("TFormPDMXB")[5], in[goods][6].qty - out[goods][6].qty);
        EXPECT_EQ(report("TFormPDMXB")[2], in[goods][6].mqty - out[goods][6].mqty);
    }

    // The movement summary over the same ranges and stores: hand figures
    // over all stores and both periods, then the detail's own totals.
    QHash<QString, QVariantMap> whole;
    // The figures below follow from the bills, with transfers counted on both sides. G1 in pieces:
    // 10 at the start; in 4 + 3 transferred = 7; out 3 + 3 transferred + 2 lost in the count = 8;
    // 9 left. G2 in weight: 2 at the start; in 1.2 + 0.8 + 0.1 gained in a count = 2.1; out 0.5 +
    // 0.2 lost = 0.7; 3.4 left.
    for (const QVariantMap &r : rows(QStringLiteral("STOREYYYYMMDD"), {{QStringLiteral("@STOREID"), QStringLiteral("0000")},
                                                                       {QStringLiteral("@Begin_Date"), QStringLiteral("2026-03-01")},
                                                                       {QStringLiteral("@End_date"), QStringLiteral("2026-04-30")},
                                                                       {QStringLiteral("@DBFLAG"), 1}}))
        whole.insert(r.value(QStringLiteral("GOODSID")).toString(), r);
    const auto w = [](const char *m, const char *q) { return Figures{dec(m), dec(q), Decimal()}; };
    EXPECT_EQ(figures(whole[QStringLiteral("G1")], "MBQTY", "BQTY", nullptr), w("10", "10"));
    EXPECT_EQ(figures(whole[QStringLiteral("G1")], "MINQTY", "INQTY", nullptr), w("7", "7.005"));
    EXPECT_EQ(figures(whole[QStringLiteral("G1")], "MOUTQTY", "OUTQTY", nullptr), w("8", "7.905"));
    EXPECT_EQ(figures(whole[QStringLiteral("G1")], "MEQTY", "EQTY", nullptr), w("9", "9.1"));
    EXPECT_EQ(figures(whole[QStringLiteral("G2")], "MBQTY", "BQTY", nullptr), w("5", "2"));
    EXPECT_EQ(figures(whole[QStringLiteral("G2")], "MINQTY", "INQTY", nullptr), w("5", "2.1"));
    EXPECT_EQ(figures(whole[QStringLiteral("G2")], "MOUTQTY", "OUTQTY", nullptr), w("2", "0.7"));
    EXPECT_EQ(figures(whole[QStringLiteral("G2")], "MEQTY", "EQTY", nullptr), w("8", "3.4"));
    // The ranges are both periods whole, one that starts and ends inside them, and the second
    // period alone. The detail is cut down to four sets of figures per item and held against the
    // summary's row.
    for (const QString &store : {QStringLiteral("0000"), QStringLiteral("S1"), QStringLiteral("S2")})
        for (const auto &[begin, end] : {std::pair{"2026-03-01", "2026-04-30"}, std::pair{"2026-03-13", "2026-04-10"},
                                         std::pair{"2026-04-01", "2026-04-30"}}) {
            SCOPED_TRACE((store + QLatin1Char(' ') + QLatin1String(begin)).toStdString());
            QHash<QString, Figures> opening, ins, outs, closing;
            for (const QVariantMap &r : detail(store, QLatin1String(begin), QLatin1String(end))) {
                const QString goods = r.value(QStringLiteral("GOODSID")).toString();
                // Bill type 0 marks the opening row, whose balance is the summary's opening. The
                // row still passes through the sums below, so its in and out columns must add
                // nothing. An item without such a row is compared with default figures.
                if (r.value(QStringLiteral("BILLTYPE")).toInt() == 0)
                    opening[goods] = figures(r, "MEQTY", "EQTY", "EAMOUNT");
                Figures &i = ins[goods], &o = outs[goods];
                i.mqty += dec(r.value(QStringLiteral("MINQTY")));
                i.qty += dec(r.value(QStringLiteral("INQTY")));
                i.amount += dec(r.value(QStringLiteral("INAMOUNT")));
                o.mqty += dec(r.value(QStringLiteral("MOUTQTY")));
                o.qty += dec(r.value(QStringLiteral("OUTQTY")));
                o.amount += dec(r.value(QStringLiteral("OUTAMOUNT")));
                closing[goods] = figures(r, "MEQTY", "EQTY", "EAMOUNT");
            }
            const QList<QVariantMap> sum = rows(QStringLiteral("STOREYYYYMMDD"),
                                                {{QStringLiteral("@STOREID"), store},
                                                 {QStringLiteral("@Begin_Date"), QLatin1String(begin)},
                                                 {QStringLiteral("@End_date"), QLatin1String(end)},
                                                 {QStringLiteral("@DBFLAG"), 1}});
            // The loop below walks the summary's rows, so an item the summary lacks would go
            // unnoticed there; the count catches it.
            EXPECT_EQ(sum.size(), closing.size());
            for (const QVariantMap &r : sum) {
                const QString goods = r.value(QStringLiteral("GOODSID")).toString();
                EXPECT_EQ(figures(r, "MBQTY", "BQTY", "BAMOUNT"), opening.value(goods));
                EXPECT_EQ(figures(r, "MINQTY", "INQTY", "INAMOUNT"), ins.value(goods));
                EXPECT_EQ(figures(r, "MOUTQTY", "OUTQTY", "OUTAMOUNT"), outs.value(goods));
                EXPECT_EQ(figures(r, "MEQTY", "EQTY", "EAMOUNT"), closing.value(goods));
            }
        }
}

// The all-stores item passes the all-stores key, and a store is found by
// its code read whole from the item, Chinese characters and all; the stock
// procedures read the item's own text "全部仓库" (or the "全部" cut from it)
// as all stores too.
TEST_P(StockReportsAgree, StoreListsPassTheStoreKey)
{
    // Comes before the forms are made, since stock gets no fillStoreList() call later and its list
    // must show the new code. The key stays S2, so code and key now differ and cannot be taken for
    // one another.
    exec("UPDATE STORE SET CODE = ?, STORENAME = ? WHERE STOREID = 'S2'", {QStringLiteral("北库1"), QStringLiteral("北库")});
    login();
    TFormSTORELEDGER stock;
    TFormSTOREHZB summary;
    TFormSTOREMXB movement;
    // The flag changes after the forms exist, so movement and summary fill their lists again.
    // movement's all-stores item is not checked below, just its lookup by code.
    exec("UPDATE ACCINFO SET STOREHSFS = 1");
    movement.fillStoreList();
    summary.fillStoreList();
    for (StoreListFilter *list : {stock.storeList(), summary.storeList()}) {
        EXPECT_EQ(list->text(), QStringLiteral("0000  全部仓库"));
        EXPECT_EQ(list->value(), QStringLiteral("0000"));
    }
    for (StoreListFilter *list : {stock.storeList(), summary.storeList(), movement.storeList()}) {
        const int index = list->combo()->findText(QStringLiteral("北库1    北库"));
        ASSERT_GE(index, 0);
        list->combo()->setCurrentIndex(index);
        EXPECT_EQ(list->value(), QStringLiteral("S2"));
    }
    stock.query();
    EXPECT_EQ(stock.queriedStore(), QStringLiteral("S2"));
    EXPECT_EQ(stock.dataSet()->recordCount(), 2);

    for (const char *procedure : {"STORELEDGER", "STOREINOUTMXBREP", "STOREYYYYMMDD"}) {
        SCOPED_TRACE(procedure);
        // All three procedures are given the dates; rows() passes on those that a procedure
        // declares.
        const QVariantMap range{{QStringLiteral("@Begin_Date"), QStringLiteral("2026-03-01")},
                                {QStringLiteral("@End_date"), QStringLiteral("2026-04-30")}};
        QVariantMap all = range;
        all.insert(QStringLiteral("@STOREID"), QStringLiteral("0000"));
        const QList<QVariantMap> expected = rows(QLatin1String(procedure), all);
        // Two empty results would compare equal, so the "0000" key must give rows before the texts
        // are tried.
        EXPECT_FALSE(expected.isEmpty());
        for (const QString &key : {QStringLiteral("全部仓库"), QStringLiteral("全部")}) {
            QVariantMap given = range;
            given.insert(QStringLiteral("@STOREID"), key);
            EXPECT_EQ(rows(QLatin1String(procedure), given), expected);
        }
    }
}

NORVIK_ENGINE_TESTS(StockReportsAgree);

} // namespace
