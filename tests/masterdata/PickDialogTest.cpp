#include "framework/GoodsStockFixture.h"

#include "core/Pickers.h"
#include "masterdata/UDlgFrmCLIENT.h"
#include "masterdata/UDlgFrmGoodsType.h"
#include "masterdata/UDlgFrmVENDOR.h"
#include "masterdata/UDlgFrmVENDOR_2011.h"

namespace {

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
        conn->exec(QStringLiteral("INSERT INTO Areatree (indirect_no, self_no) VALUES ('01', '01'), ('01', '01.01'), ('01.01', '01.01')"));
        conn->exec(QStringLiteral("INSERT INTO VENDOR (VENDORID, CODE, NAME, AREAID) VALUES "
                                  "('V1', 'V01', '宝钢''s', '01.01'), ('V2', 'V02', '100%钢', '01'), "
                                  "('V0', 'ZGRKCODE', '暂估', '01.01')"));
        conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, AREAID, HeSuanFlag) VALUES "
                                  "('K1', 'K01', '客户', '01.01', 1)"));
        conn->exec(QStringLiteral("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('01', '钢', '', '钢'), "
                                  "('01.01', '圆钢', '01', '钢圆钢')"));
        conn->exec(QStringLiteral("DELETE FROM STORE"));
        dm->RefreshLookups();
    }
    void TearDown() override
    {
        TDlgFrmPickList::execHook = nullptr;
        GoodsStockFixture::TearDown();
    }
};

TEST_P(PickDialogTest, ReservedVendorIsNeverListed)
{
    TDlgFrmVENDOR dialog;
    EXPECT_EQ(codes(dialog.list()), (QStringList{QStringLiteral("V01"), QStringLiteral("V02")}));
    dialog.areaClicked(QStringLiteral("01.01"));
    EXPECT_EQ(codes(dialog.list()), QStringList{QStringLiteral("V01")});
    dialog.setFilterTexts(QStringLiteral("Z"), QString());
    dialog.Button2Click();
    EXPECT_TRUE(codes(dialog.list()).isEmpty());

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
    const Case cases[] = {
        {{}, QStringLiteral("钢'"), {QStringLiteral("V01")}},
        {{}, QStringLiteral("0%"), {QStringLiteral("V02")}},
        {QStringLiteral("V0"), QStringLiteral("宝"), {QStringLiteral("V01")}},
        {QStringLiteral("' OR '1'='1"), {}, {}},
    };
    for (const Case &c : cases) {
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
    TDlgFrmPickList::execHook = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_EQ(PickKey(SelectVendor), QString());
}

NORVIK_ENGINE_TESTS(PickDialogTest);
