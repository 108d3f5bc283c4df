/*
 * Checks the pick dialogs: which rows they list, how area and typed filters narrow them, and which
 * key a confirmed pick gives back. Some tests build a dialog and call its handlers directly.
 * Others go through registerPickDialogs and PickKey, where a static hook takes the place of the
 * modal loop: it receives the open dialog, acts as the user and returns the result. The rows set
 * up for each test are few and chosen so that each filter has a known answer.
 */
#include "framework/GoodsStockFixture.h"

#include "core/PickerTyping.h"
#include "core/Pickers.h"
#include "masterdata/UDlgFrmPickList.h"
#include "platform/DataGrid.h"
#include "masterdata/UDlgFrmCLIENT.h"
#include "masterdata/UDlgFrmGoodsType.h"
#include "masterdata/UDlgFrmVENDOR.h"
#include "masterdata/UDlgFrmVENDOR_2011.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Walks the list to its end and leaves the cursor there, so a caller that needs a certain row has
// to position the list again.
QStringList codes(DataSet *list)
{
    QStringList values;
    for (list->first(); !list->eof(); list->next())
        values << list->fieldByName(QStringLiteral("CODE"))->asString();
    return values;
}

} // namespace

// Vendors in an area tree 01 > 01.01; the reserved vendor sits in the
// sub-area; one client acts as a vendor.
class PickDialogTest : public GoodsStockFixture
{
protected:
    void SetUp() override
    {
        GoodsStockFixture::SetUp();
        conn->exec(QStringLiteral("INSERT INTO AREA (LCODE, NAME, Prevno) VALUES ('01', '华东', ''), ('01.01', '上海', '01')"));
        // Areatree pairs an area with itself and with the areas below it: 01 reaches 01 and 01.01,
        // while 01.01 reaches itself. Listing an area with its sub-areas depends on these pairs,
        // not on Prevno.
        conn->exec(QStringLiteral("INSERT INTO Areatree (indirect_no, self_no) VALUES ('01', '01'), ('01', '01.01'), ('01.01', '01.01')"));
        // The names hold a quote and a percent sign on purpose: the doubled quote in the SQL is
        // stored as one, giving 宝钢's.
        conn->exec(QStringLiteral("INSERT INTO VENDOR (VENDORID, CODE, NAME, AREAID) VALUES "
                                  "('V1', 'V01', '宝钢''s', '01.01'), ('V2', 'V02', '100%钢', '01'), "
                                  "('V0', 'ZGRKCODE', '暂估', '01.01')"));
        conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, AREAID, HeSuanFlag) VALUES "
                                  "('K1', 'K01', '客户', '01.01', 1)"));
        conn->exec(QStringLiteral("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('01', '钢', '', '钢'), "
                                  "('01.01', '圆钢', '01', '钢圆钢')"));
        // Leaves the store picker with nothing to offer.
        conn->exec(QStringLiteral("DELETE FROM STORE"));
        // Lets the data module's look-ups, such as the area names, take in the rows written above.
        dm->RefreshLookups();
    }
    void TearDown() override
    {
        // The hook is static and may hold references to a test's local variables, so it must not
        // outlive the test.
        TDlgFrmPickList::execHook = nullptr;
        GoodsStockFixture::TearDown();
    }
};

TEST_P(PickDialogTest, ReservedVendorIsNeverListed)
{
    TDlgFrmVENDOR dialog;
    EXPECT_EQ(codes(dialog.list()), (QStringList{QStringLiteral("V01"), QStringLiteral("V02")}));
    // V0 sits in this area as well, so its absence comes from the rule for the reserved vendor and
    // not from the area.
    dialog.areaClicked(QStringLiteral("01.01"));
    EXPECT_EQ(codes(dialog.list()), QStringList{QStringLiteral("V01")});
    // ZGRKCODE is the one vendor code here with a Z, so a typed filter must not bring the reserved
    // row back either.
    dialog.setFilterTexts(QStringLiteral("Z"), QString());
    dialog.Button2Click();
    EXPECT_TRUE(codes(dialog.list()).isEmpty());

    // This view also lists clients whose HeSuanFlag is 1: K01 appears under 01 although its own
    // area is 01.01, and the rows come in code order.
    TDlgFrmVENDOR_2011 view;
    view.areaClicked(QStringLiteral("01"));
    EXPECT_EQ(codes(view.list()), (QStringList{QStringLiteral("K01"), QStringLiteral("V01"), QStringLiteral("V02")}));
}

TEST_P(PickDialogTest, FiltersMatchTypedTextLiterallyAndTogether)
{
    TDlgFrmVENDOR dialog;
    struct Case
    {
        QString code, name;
        QStringList found;
    };
    // The third case needs both conditions: V0 fits V01 and V02, and 宝 leaves V01. In the fourth
    // the whole text, quotes included, is looked for as a code and none fits.
    const Case cases[] = {
        {{}, QStringLiteral("钢'"), {QStringLiteral("V01")}},
        {{}, QStringLiteral("0%"), {QStringLiteral("V02")}},
        {QStringLiteral("V0"), QStringLiteral("宝"), {QStringLiteral("V01")}},
        {QStringLiteral("' OR '1'='1"), {}, {}},
    };
    for (const Case &c : cases) {
        // Setting the texts does not filter yet; the button's handler applies them.
        dialog.setFilterTexts(c.code, c.name);
        dialog.Button2Click();
        EXPECT_EQ(codes(dialog.list()), c.found) << qPrintable(c.code + c.name);
    }
    // The area name is looked up per row.
    dialog.setFilterTexts(QString(), QString());
    dialog.Button2Click();
    ASSERT_TRUE(dialog.list()->locate(QStringLiteral("CODE"), QStringLiteral("V01")));
    EXPECT_EQ(dialog.list()->fieldByName(QStringLiteral("AREAName"))->asString(), QStringLiteral("上海"));
}

TEST_P(PickDialogTest, RegisteredDialogsServeThePickers)
{
    registerPickDialogs();
    // A sub-area lists its partners; the double-click confirms.
    TDlgFrmPickList::execHook = [](QDialog &d) {
        // The cast holds because PickKey is called with SelectClient while this hook is set. K1
        // lies in 01.01, so clicking 01 has to reach down the tree.
        static_cast<TDlgFrmCLIENT &>(d).areaClicked(QStringLiteral("01"));
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(PickKey(SelectClient), QStringLiteral("K1"));

    TDlgFrmPickList::execHook = [](QDialog &d) {
        static_cast<TDlgFrmGoodsType &>(d).selectCategory(QStringLiteral("01.01"));
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(PickKey(SelectGoodsType), QStringLiteral("01.01"));

    // A store list that is empty, confirmed: nothing picked.
    TDlgFrmPickList::execHook = [](QDialog &) { return int(QDialog::Accepted); };
    EXPECT_EQ(PickKey(SelectStore), QString());
    // The vendor list has rows this time, but the dialog is rejected. The caller gets the same
    // empty key as for a confirmed empty list.
    TDlgFrmPickList::execHook = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_EQ(PickKey(SelectVendor), QString());
}

TEST_P(PickDialogTest, TypedTextStartsTheListAndEnterOrOkTakesTheRow)
{
    conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, AREAID) VALUES "
                              "('K2', 'C0002', '南京宏达', '01'), ('K3', 'C0003', '杭州中天', '01'), "
                              "('K4', 'C0004', 'ABC钢铁', '01')"));
    registerPickDialogs();
    // Typed into the field: a code is looked for among the codes, anything
    // else among the names; the user then takes the row with Enter.
    QString seen;
    // Returns the dialog's own result instead of a fixed one, so the pick succeeds only if the
    // Enter key really made the dialog accept.
    TDlgFrmPickList::execHook = [&seen](QDialog &d) {
        auto &dialog = static_cast<TDlgFrmPickList &>(d);
        seen = codes(dialog.list()).join(QLatin1Char(','));
        QTest::keyClick(dialog.grid()->view(), Qt::Key_Return);
        return d.result();
    };
    {
        // The typed text applies while this object lives. The block ends it, so the next pick
        // starts without it, and the last one below sees the whole list.
        const PickerTyping typing(QStringLiteral("南京"));
        EXPECT_EQ(PickKey(SelectClient), QStringLiteral("K2"));
    }
    EXPECT_EQ(seen, QStringLiteral("C0002"));
    {
        // Typed in lower case, yet expected to find C0003: the code search ignores case.
        const PickerTyping typing(QStringLiteral("c0003"));
        EXPECT_EQ(PickKey(SelectClient), QStringLiteral("K3"));
    }
    EXPECT_EQ(seen, QStringLiteral("C0003"));
    // A code that matches no code may still be part of a name.
    {
        const PickerTyping typing(QStringLiteral("ABC"));
        EXPECT_EQ(PickKey(SelectClient), QStringLiteral("K4"));
    }

    // 确定 takes the current row; the window is wide enough for its columns.
    TDlgFrmPickList::execHook = [](QDialog &d) {
        auto &dialog = static_cast<TDlgFrmPickList &>(d);
        // The window must be shown for its layout to be worked out and for the button to count as
        // visible.
        dialog.show();
        const QTableView *view = dialog.grid()->view();
        EXPECT_GE(view->viewport()->width(), view->horizontalHeader()->length());
        // Rows count from zero: in code order C0002 is row 0 and C0003 row 1, which gives K3
        // below.
        dialog.list()->setRecNo(1);
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK"));
        EXPECT_TRUE(ok && ok->isVisible() && ok->text() == QStringLiteral("确定"));
        // A missing button is reported by the check above, which does not stop the hook, so the
        // pointer is tested again before use.
        if (ok)
            ok->click();
        return d.result();
    };
    EXPECT_EQ(PickKey(SelectClient), QStringLiteral("K3"));
}

NORVIK_ENGINE_TESTS(PickDialogTest);
