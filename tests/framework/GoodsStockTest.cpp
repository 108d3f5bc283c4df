/*
 * Tests the dialog that picks goods from stock: filtering the list, choosing a store, typing
 * amounts and writing the choice to a bill line. The dialog's list drives its stores list, and
 * addToBill combines the current rows of both with the amounts into the target data set. The
 * target is a BillLines, so the written lines can be read back from memory. The last test enters
 * through SelectStoreGoods and answers the dialog with execHook.
 */
#include "GoodsStockFixture.h"

#include "core/PublicPickers.h"
#include "framework/FrameworkForms.h"
#include "framework/UDLGFormSTOREGOODS.h"
#include "platform/DecimalEdit.h"
#include "support/DecimalLiteral.h"

#include <QTest>

namespace {

// Walks the whole data set and leaves it at the end. A caller that needs a current row afterwards
// has to locate it again.
QStringList column(DataSet *ds, const char *field)
{
    QStringList values;
    for (ds->first(); !ds->eof(); ds->next())
        values << ds->fieldByName(QLatin1String(field))->asString();
    return values;
}

} // namespace

class GoodsStockTest : public GoodsStockFixture
{
};

TEST_P(GoodsStockTest, FiltersMatchTypedTextLiterally)
{
    TDLGFormSTOREGOODS dialog;
    dialog.filter();
    // In pinyin order: 扁钢, 角钢 (its leading blank aside), 圆钢.
    EXPECT_EQ(column(dialog.list(), "GOODSID"), (QStringList{QStringLiteral("G3"), QStringLiteral("G2"), QStringLiteral("G1")}));
    struct Case
    {
        GoodsFilters::Filter filter;
        QString text;
        QStringList found;
    };
    // Category 01 takes the LCODE values 01.01 and 01.02 but not 02. A name of blanks alone counts
    // as no filter and lists everything, whereas the blank in front of 角 is part of the search and
    // fits G2's stored name.
    const Case cases[] = {
        {GoodsFilters::Category, QStringLiteral("01"), {QStringLiteral("G1"), QStringLiteral("G2")}},
        {GoodsFilters::Spec, QStringLiteral("50%"), {QStringLiteral("G2")}},
        {GoodsFilters::Name, QStringLiteral(" 角"), {QStringLiteral("G2")}},     // blanks kept
        {GoodsFilters::Name, QStringLiteral("   "), {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}},
        {GoodsFilters::Code, QStringLiteral("' OR ''='"), {}},
    };
    for (const Case &c : cases) {
        // Resets ticks and texts, so a case isn't narrowed by the one before it.
        dialog.filters() = {};
        dialog.filters().ticked[c.filter] = true;
        dialog.filters().text[c.filter] = c.text;
        dialog.filter();
        QStringList ids = column(dialog.list(), "GOODSID");
        // The list comes in pinyin order of the names, here G3, G2, G1. Sorting the ids lets the
        // cases state their results in plain id order.
        ids.sort();
        EXPECT_EQ(ids, c.found) << qPrintable(c.text);
    }
}

TEST_P(GoodsStockTest, AddToBillWritesTheChoiceAndOpensTheNextLine)
{
    BillLines lines;
    TDLGFormSTOREGOODS dialog;
    dialog.setTarget(&lines);
    dialog.filter();
    ASSERT_TRUE(dialog.list()->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
    EXPECT_EQ(column(dialog.stores(), "STORENAME"), (QStringList{QStringLiteral("一号库"), QStringLiteral("二号库")}));
    // Reading the column above ran the stores to the end, so the store must be located before
    // adding.
    dialog.stores()->locate(QStringLiteral("STOREID"), QStringLiteral("S2"));
    dialog.setAmounts(3, 0);
    dialog.addToBill();
    // An item without store rows takes its default store.
    dialog.list()->locate(QStringLiteral("GOODSID"), QStringLiteral("G2"));
    EXPECT_TRUE(dialog.stores()->isEmpty());
    dialog.setAmounts(0, 1.25_d);
    dialog.addToBill();
    // After each add the dialog has already started the next line. Cancelling drops that empty
    // one, which leaves two records and not three.
    lines.cancel();
    ASSERT_EQ(lines.recordCount(), 2);
    lines.first();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("STOREID"))->asString(), QStringLiteral("S2"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("UnitQty"))->asFloat(), 3.0);
    // The weight was 0, and the line holds null for it, not a zero.
    EXPECT_TRUE(lines.fieldByName(QStringLiteral("QUANTITY"))->isNull());
    lines.next();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("GOODSID"))->asString(), QStringLiteral("G2"));
    // S2 comes from the default store in GOODS. The stock rows of G2 are in S1, but none of them
    // is offered for the current month.
    EXPECT_EQ(lines.fieldByName(QStringLiteral("STOREID"))->asString(), QStringLiteral("S2"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("QUANTITY"))->asFloat(), 1.25);
}

// What is typed into the quantity and weight boxes reaches the line with
// every digit: 1.005 pieces and 12 345 678.125 t.
TEST_P(GoodsStockTest, TypedQuantityAndWeightKeepEveryDigit)
{
    BillLines lines;
    TDLGFormSTOREGOODS dialog;
    dialog.setTarget(&lines);
    dialog.filter();
    ASSERT_TRUE(dialog.list()->locate(QStringLiteral("GOODSID"), QStringLiteral("G1")));
    auto *pieces = dialog.findChild<DecimalEdit *>(QStringLiteral("edPieceQty"));
    auto *weight = dialog.findChild<DecimalEdit *>(QStringLiteral("edWeight"));
    ASSERT_TRUE(pieces && weight);
    // The box may already show a value, and typed keys would be added to it.
    pieces->clear();
    // Key clicks send the text through the box's own input checks, which setting the text from
    // code could bypass.
    QTest::keyClicks(pieces, QStringLiteral("1.005"));
    weight->clear();
    QTest::keyClicks(weight, QStringLiteral("12345678.125"));
    EXPECT_EQ(dialog.pieceQty(), 1.005_d);
    EXPECT_EQ(dialog.weight(), 12345678.125_d);
    dialog.addToBill();
    lines.cancel();
    ASSERT_EQ(lines.recordCount(), 1);
    lines.first();
    // Compared as decimals, because a comparison of doubles could hide a lost digit.
    EXPECT_EQ(lines.fieldByName(QStringLiteral("UnitQty"))->asDecimal(), 1.005_d);
    EXPECT_EQ(lines.fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 12345678.125_d);

    // Letters and a seventh decimal are not taken; a sign and a point alone are 0.
    weight->clear();
    // The x is refused and typing goes on, giving 2.123456; the final 7 would be the seventh
    // decimal and is refused too.
    QTest::keyClicks(weight, QStringLiteral("2x.1234567"));
    EXPECT_EQ(weight->text(), QStringLiteral("2.123456"));
    for (const char *typed : {"-", "."}) {
        weight->clear();
        QTest::keyClicks(weight, QLatin1String(typed));
        EXPECT_EQ(dialog.weight(), 0) << typed;
    }
}

TEST_P(GoodsStockTest, SelectStoreGoodsFillsALineAndAnEmptyListCancels)
{
    registerFrameworkForms();
    BillLines lines;
    QString nameFilter;
    // The hook captures nameFilter by reference, so changing the variable is enough to make the
    // next call filter differently.
    TDLGFormSTOREGOODS::execHook = [&](TDLGFormSTOREGOODS &dialog) {
        dialog.filters().ticked[GoodsFilters::Name] = true;
        dialog.filters().text[GoodsFilters::Name] = nameFilter;
        dialog.filter();
        dialog.setAmounts(4, 2);
        return int(QDialog::Accepted);
    };
    nameFilter = QStringLiteral("圆钢");
    EXPECT_TRUE(SelectStoreGoods(&lines));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("GOODSID"))->asString(), QStringLiteral("G1"));
    // No store was chosen in the hook, so the line takes S1, one of the two that hold G1.
    EXPECT_EQ(lines.fieldByName(QStringLiteral("STOREID"))->asString(), QStringLiteral("S1"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("QUANTITY"))->asFloat(), 2.0);
    // SelectStoreGoods leaves the filled line unposted. It is posted here so that the second call
    // starts from one finished line.
    lines.post();

    nameFilter = QStringLiteral("不存在");
    // The hook accepts, but with no item in the list there is nothing to take. The call reports
    // false and the started line is dropped, leaving the data set browsing with its one record.
    EXPECT_FALSE(SelectStoreGoods(&lines));
    EXPECT_EQ(lines.state(), DataSetState::Browse);
    EXPECT_EQ(lines.recordCount(), 1);
    // The hook refers to local variables and would outlive them.
    TDLGFormSTOREGOODS::execHook = nullptr;
}

NORVIK_ENGINE_TESTS(GoodsStockTest);
