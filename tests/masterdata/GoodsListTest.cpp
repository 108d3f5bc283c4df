/*
 * Checks the goods list window, its item and category dialogs and its search against the database,
 * by calling the handlers that the buttons would call. The window, the item dialog and the tests
 * share one dataset, dm->AQryGOODS: choosing a category fills it, the dialog edits its current
 * row, and the tests read or change it in between. So a test opens the window and chooses a
 * category first, then builds the dialog. The mode passed to a dialog is 1 for a new entry and 2
 * for the current one.
 */
#include "MasterDataFixture.h"

#include "database/GoodsTypeProcedures.h"
#include "masterdata/UDLGFormGOODSEDIT.h"
#include "masterdata/UFormGOODS.h"
#include "masterdata/UFormListFilter.h"

#include <QLineEdit>

class GoodsListTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        registerGoodsTypeProcedures(procs);
        registerGoodsCommands();
    }
    void TearDown() override
    {
        SetMasterDialogPresenter({});
        TFormListFilter::setPresenter({});
        MasterDataTest::TearDown();
    }

    // The double click works on the look-up's current row, so the cursor is moved there first. A
    // failed assertion leaves only this helper; the test is marked failed but runs on.
    void chooseCategory(TFormGOODS *form, const QString &code)
    {
        ASSERT_TRUE(dm->Look_GoodsType->locate(QStringLiteral("LCODE"), code));
        form->cxDBTreeListDblClick();
    }

    int goodsIn(const QString &prefix)
    {
        // The dot in the pattern keeps whole code parts: for 01 it counts 01 and 01.07, but not
        // 010.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE LCODE = ? OR LCODE LIKE ?"),
                      {prefix, prefix + QStringLiteral(".%")}).toInt();
    }
};

TEST_P(GoodsListTest, CategoryListsItsItemsAndThoseBelowIt)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("01"));
    EXPECT_EQ(dm->AQryGOODS->recordCount(), goodsIn(QStringLiteral("01")));
    // 00 is the root. Items under 01 or 02 don't have a code beginning with 00, so the prefix rule
    // used above wouldn't find them.
    chooseCategory(form, QStringLiteral("00"));
    EXPECT_EQ(dm->AQryGOODS->recordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt());
}

TEST_P(GoodsListTest, EditDialogChecksThenSavesAndCopiesIntoTheNextItem)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("02"));
    TDLGFormGOODSEDIT dialog(1);
    dialog.FormShow();
    DataSet *goods = dialog.goods();
    EXPECT_EQ(goods->fieldValue(QStringLiteral("LCODE")).toString(), QStringLiteral("02"));
    goods->setFieldValue(QStringLiteral("NAME"), QStringLiteral("圆钢"));
    // An upper limit of 10 under a lower limit of 12 is refused. Changing the lower one to 2 below
    // lets the save get as far as the check of the code, where three blanks count as empty.
    goods->setFieldValue(QStringLiteral("TOPQTY"), 10);
    goods->setFieldValue(QStringLiteral("DOWNQTY"), 12);
    dialog.ToolButtonPOSTClick();
    EXPECT_EQ(messages().last(), QStringLiteral("最高库存不能小于最低库存"));
    goods->setFieldValue(QStringLiteral("DOWNQTY"), 2);
    goods->setFieldValue(QStringLiteral("CODE"), QStringLiteral("   "));
    dialog.ToolButtonPOSTClick();
    EXPECT_EQ(messages().last(), QStringLiteral("钢材编码不能为空"));
    goods->setFieldValue(QStringLiteral("CODE"), QStringLiteral("G-NEW"));
    const QString firstKey = goods->fieldValue(QStringLiteral("GOODSID")).toString();
    // With the box ticked, saving goes straight on to a new item that copies the values just
    // saved, the code included, but gets a key of its own. The count of 1 shows that the copy
    // isn't in the table yet.
    dialog.CheckBox1->setChecked(true);
    dialog.ToolButtonEDITClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'G-NEW'")).toInt(), 1);
    EXPECT_EQ(goods->state(), DataSetState::Insert);
    EXPECT_EQ(goods->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("G-NEW"));
    EXPECT_EQ(goods->fieldValue(QStringLiteral("TOPQTY")).toDouble(), 10.0);
    EXPECT_NE(goods->fieldValue(QStringLiteral("GOODSID")).toString(), firstKey);
    dialog.ToolButtonCANCELClick();
    EXPECT_FALSE(goods->hasPendingUpdates());
}

// Weights and factors are typed as decimals, key by key, and saved as typed.
TEST_P(GoodsListTest, NumberFieldsTakeDecimalsAsTypedAndRefuseLetters)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("00"));
    DataSet *goods = dm->AQryGOODS;
    goods->first();
    const QString key = goods->fieldValue(QStringLiteral("GOODSID")).toString();
    TDLGFormGOODSEDIT dialog(2);
    dialog.show();
    dialog.FormShow();
    const auto edit = [&](const char *field) {
        auto *e = dialog.findChild<QLineEdit *>(QStringLiteral("edit") + QString::fromLatin1(field));
        EXPECT_TRUE(e) << field;
        e->setFocus();
        e->selectAll();
        return e;
    };
    QLineEdit *miZhong = edit("MiZhong");
    typeInto(miZhong, QStringLiteral("7.99"));
    EXPECT_EQ(miZhong->text(), QStringLiteral("7.99"));
    QLineEdit *rate = edit("RATE");
    typeInto(rate, QStringLiteral("95.88"));
    EXPECT_EQ(rate->text(), QStringLiteral("95.88"));
    // Backspacing a longer factor keeps what is left.
    QLineEdit *top = edit("TOPQTY");
    typeInto(top, QStringLiteral("10.656"));
    // 10. is no finished number, yet it must stay as it is while typing; reformatting it would
    // swallow a key press.
    for (const char *left : {"10.65", "10.6", "10.", "10"}) {
        QTest::keyClick(top, Qt::Key_Backspace);
        EXPECT_EQ(top->text(), QString::fromLatin1(left));
    }
    // A letter or a comma is refused; the text typed before stays, and so do the next keys.
    QLineEdit *length = edit("ChangDuMi");
    typeInto(length, QStringLiteral("6,a5"));
    EXPECT_EQ(length->text(), QStringLiteral("65"));
    EXPECT_EQ(dialogs.count(), 0);
    dialog.ToolButtonPOSTClick();
    const auto stored = [&](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM GOODS WHERE GOODSID = ?").arg(QLatin1String(column)), {key})
            .toString();
    };
    EXPECT_EQ(stored("MiZhong").toDouble(), 7.99);
    EXPECT_EQ(stored("RATE").toDouble(), 95.88);
    EXPECT_EQ(stored("TOPQTY").toDouble(), 10.0);
    EXPECT_EQ(stored("ChangDuMi").toDouble(), 65.0);
}

TEST_P(GoodsListTest, CancelAfterMovingWritesNothingLater)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("00"));
    DataSet *goods = dm->AQryGOODS;
    goods->first();
    const QString key = goods->fieldValue(QStringLiteral("GOODSID")).toString();
    {
        TDLGFormGOODSEDIT dialog(2);
        dialog.FormShow();
        goods->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("changed"));
        // Starting a new item moves off the changed row. Cancel then has to undo that earlier
        // change as well as the new row.
        dialog.ToolButtonNEWClick();
        dialog.ToolButtonCANCELClick();
    }
    EXPECT_FALSE(goods->hasPendingUpdates());
    form->ActionRefreshExecute();
    EXPECT_NE(scalar(QStringLiteral("SELECT COALESCE(MEMO, '') FROM GOODS WHERE GOODSID = ?"), {key}).toString(),
              QStringLiteral("changed"));
}

TEST_P(GoodsListTest, CategoryDialogChecksParentAndRefusesRecodingAParent)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("01"));
    {
        // The parent is the code up to the dot: 09.01 needs 09, which doesn't exist, while 01.07
        // needs 01. The full name joins the parent's name and the new one with a dash.
        TDLGFormGOODSTYPEEDIT add(1);
        EXPECT_EQ(add.codeEdit->text(), QStringLiteral("01."));
        add.codeEdit->setText(QStringLiteral("09.01"));
        add.Button3Click();
        EXPECT_EQ(messages().last(), QStringLiteral("上级类别不存在！"));
        add.codeEdit->setText(QStringLiteral("01.07"));
        add.nameEdit->setText(QStringLiteral("盘条"));
        add.Button3Click();
        EXPECT_EQ(add.result(), QDialog::Accepted);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT FullName FROM GoodsTypeNew WHERE LCODE = '01.07'")).toString(),
              QStringLiteral("螺纹钢-盘条"));
    chooseCategory(form, QStringLiteral("01"));
    // 01 now has 01.07 below it, which would lose its parent if 01 became 11.
    TDLGFormGOODSTYPEEDIT change(2);
    change.codeEdit->setText(QStringLiteral("11"));
    change.Button3Click();
    EXPECT_NE(change.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GoodsTypeNew WHERE LCODE = '01'")).toInt(), 1);
}

TEST_P(GoodsListTest, DeletingACategoryWithSubCategoriesIsRefused)
{
    auto *form = show(new TFormGOODS);
    chooseCategory(form, QStringLiteral("01"));
    form->ToolButton4Click();
    EXPECT_EQ(messages().last(), QStringLiteral("01存在明细,不能删除!"));
}

TEST_P(GoodsListTest, SearchBindsTypedTextAndEmptySearchListsAll)
{
    auto *form = show(new TFormGOODS);
    // Pasted into the SQL, this text would close the string and match every row. Bound as a value
    // it is looked for as it stands, and no item contains it.
    TFormListFilter::setPresenter([](TFormListFilter &d) {
        d.chooseItem(0);
        d.enterPage();
        d.pageEdit()->setText(QStringLiteral("x' OR '1'='1"));
        d.FindClick();
        return int(QDialog::Accepted);
    });
    form->ToolButtonSearchClick();
    EXPECT_TRUE(dm->AQryGOODS->isActive());
    EXPECT_EQ(dm->AQryGOODS->recordCount(), 0);
    TFormListFilter::setPresenter([](TFormListFilter &d) { d.CancelClick(); return int(QDialog::Rejected); });
    form->ToolButtonSearchClick();
    EXPECT_EQ(dm->AQryGOODS->recordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt());
}

NORVIK_ENGINE_TESTS(GoodsListTest);
