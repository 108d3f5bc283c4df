/*
 * Drives the dialog that chooses a store and goods, and the dialog that shows one item's stock and
 * recent prices, by calling their button handlers directly. The chooser's outcome is one text:
 * four characters of store id, then an SQL condition, which the tests run again to see that it
 * selects the goods the preview listed. Rows go in before connectDataModule(), and the dialogs are
 * built after it. To go through the registered openers, a test puts a lambda in the dialog's
 * static execHook and takes it out afterwards.
 */
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/FormRegistry.h"
#include "core/PublicPickers.h"
#include "masterdata/UDLGFormGOODSDR.h"
#include "masterdata/UDLGFormGOODSPRICE.h"
#include "platform/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QSqlQuery>

namespace {

class GoodsChooserAndPriceTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        // G2's code is A'9% (the quote is doubled for SQL) and G3's is A_9x, so the codes hold the
        // very characters that end an SQL string or act as LIKE wildcards.
        for (const char *sql : {
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, UNIT, RATE) VALUES ('G1', 'A01', '螺纹钢', 'Φ12', '根', 0.888)",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, UNIT) VALUES ('G2', 'A''9%', '圆钢', 'Φ20', '根')",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, UNIT) VALUES ('G3', 'A_9x', '角钢', '50x5', '根')",
                 "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, UNIT) VALUES ('G4', 'B01', '槽钢', '10#', '根')",
             })
            exec(sql);
    }

    void addStores()
    {
        exec("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('0001', '01', '一号库')");
        exec("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('0002', '02', '二号库')");
    }

    QStringList listed(DataSet *ds)
    {
        QStringList ids;
        for (ds->first(); !ds->eof(); ds->next())
            ids << ds->fieldValue(QStringLiteral("GoodsID")).toString();
        ids.sort();
        return ids;
    }

    // The items the opener adds for a condition text.
    QStringList selected(const QString &condition)
    {
        // Cutting off the four characters of the store id leaves a piece that must be able to
        // follow FROM directly.
        QSqlQuery q = conn->exec(QStringLiteral("SELECT GOODSID  FROM goods ") + condition.mid(4));
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        ids.sort();
        return ids;
    }

    // Does nothing unless the environment variable names a folder. The file name doesn't carry the
    // engine, so a single engine, SQLite, writes it.
    void screenshot(QWidget &w, const char *name)
    {
        const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
        if (folder.isEmpty() || GetParam() != SqlEngine::SQLite)
            return;
        w.show();
        w.grab().save(QDir(folder).filePath(QLatin1String(name)));
        w.hide();
    }
};

TEST_P(GoodsChooserAndPriceTest, ChooserMatchesTypedTextLiterallyAndHandsOnWhatItShows)
{
    addStores();
    connectDataModule();
    TDLGFormGOODSDR dialog;
    EXPECT_EQ(dialog.ComboBoxSTORE->count(), 2);
    EXPECT_EQ(dialog.ComboBoxSTORE->currentText(), QStringLiteral("0001    一号库"));
    dialog.ToolButton5Click();
    EXPECT_EQ(listed(dialog.list()).size(), 4);

    // A quote, '%' and '_' typed are text, in the preview and in the condition.
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("'9%"), {QStringLiteral("G2")}},
        {QStringLiteral("_9"), {QStringLiteral("G3")}},
        {QStringLiteral("A"), {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}},
    };
    // Read as a pattern, _9 would also match the '9 inside A'9% and bring G2 along with G3. Typed
    // A finds three codes and leaves out B01.
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed.toStdString());
        dialog.CheckBoxCODE->setChecked(true);
        dialog.EditCODE->setText(typed);
        dialog.ToolButton5Click();
        EXPECT_EQ(listed(dialog.list()), expected);
        dialog.Button3Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const QString condition = GoodsStoreWhere(dialog.choice());
        EXPECT_EQ(condition.left(4).trimmed(), QStringLiteral("0001"));
        EXPECT_EQ(selected(condition), expected);
    }

    // A box ticked after the last 过滤 counts when the choice is taken.
    dialog.CheckBoxCODE->setChecked(false);
    dialog.ToolButton5Click();
    dialog.CheckBoxNAME->setChecked(true);
    dialog.EditNAME->setText(QStringLiteral("槽"));
    dialog.ComboBoxSTORE->setCurrentIndex(1);
    // The preview still lists all four goods here, since no filter run followed the ticking; the
    // condition has to come from the controls as they stand at this click. Only G4's name, 槽钢,
    // holds the typed character.
    dialog.Button3Click();
    const QString condition = GoodsStoreWhere(dialog.choice());
    EXPECT_EQ(condition.left(4), QStringLiteral("0002"));
    EXPECT_EQ(selected(condition), QStringList{QStringLiteral("G4")});
    screenshot(dialog, "goods-store-chooser.png");
}

TEST_P(GoodsChooserAndPriceTest, ChooserWithoutStoreRefusesAndHandsOnNothing)
{
    connectDataModule();
    TDLGFormGOODSDR dialog;
    EXPECT_EQ(dialog.ComboBoxSTORE->count(), 0);
    dialog.Button3Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先选择仓库"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Through the opener: a chooser that ends without a store hands on the
    // cancelled text.
    registerGoodsStoreChooser();
    // Stands in for the modal run: its return value is what the opener takes as the dialog's
    // result, here something other than Accepted.
    TDLGFormGOODSDR::execHook = [](TDLGFormGOODSDR &d) {
        d.Button3Click();
        return d.result();
    };
    EXPECT_EQ(GoodsStoreFilterWhere(), QStringLiteral("BB   "));
    // The hook is static and the registration global, so both would carry over into later tests.
    TDLGFormGOODSDR::execHook = nullptr;
    PickDialogs::unregisterDialog(QStringLiteral("TDLGFormGOODSDR"));
}

TEST_P(GoodsChooserAndPriceTest, PriceReferenceShowsStockAndTheLastTenLines)
{
    addStores();
    // The 12.5 is the stock the dialog must show later. The receipts below are plain inserted rows
    // with the posted flag set by hand, and they leave that figure unchanged.
    startBooks(QStringLiteral("G1"), QStringLiteral("0001"), 12.5, 900);
    exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V1', 'V1', '宝钢')");
    // Eleven posted receipts, one a day; and one not posted.
    for (int day = 1; day <= 12; ++day) {
        const QString id = QStringLiteral("R%1").arg(day, 2, 10, QLatin1Char('0'));
        conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, FLAGPOST) "
                                  "VALUES (?, ?, ?, '202603', 'V1', ?)"),
                   {id, id, conn->toDb(QDate(2026, 3, day)), day == 12 ? 0 : 1});
        // The price carries the day, 4001 for R01 up to 4012 for R12, so an amount tells which
        // receipt it came from.
        conn->exec(QStringLiteral("INSERT INTO STORECGRKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                  "UNITPRICE, DISC) VALUES (?, ?, 'G1', '0001', 10, 1.5, 1, ?, 100)"),
                   {id + QStringLiteral("-1"), id, 4000 + day});
    }
    connectDataModule();
    TDLGFormGOODSPRICE dialog(QStringLiteral("G1"));
    dialog.ToolButton5Click();
    EXPECT_EQ(dialog.shown(QStringLiteral("CODE")), QStringLiteral("A01"));
    EXPECT_EQ(dialog.shown(QStringLiteral("NAME")), QStringLiteral("螺纹钢"));
    EXPECT_EQ(dialog.shown(QStringLiteral("STOREDQTY")).toDouble(), 12.5);
    DataSet *cg = dialog.ADOQueryCG;
    // R12 is not posted, which leaves eleven; newest first, the ten kept run from R11 to R02 and
    // R01 drops out.
    EXPECT_EQ(cg->recordCount(), 10);
    cg->first();
    EXPECT_EQ(cg->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("R11"));
    EXPECT_EQ(cg->fieldValue(QStringLiteral("VendorName")).toString(), QStringLiteral("宝钢"));
    // Price type 1 charges by weight, so the amount uses the 1.5 tonnes and not the 10 units,
    // which would give 40110.
    EXPECT_EQ(cg->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("重量"));
    EXPECT_EQ(cg->fieldByName(QStringLiteral("AMT"))->asDecimal(), 6016.5_d);   // 1.5 t × 4011
    cg->last();
    EXPECT_EQ(cg->fieldValue(QStringLiteral("CODE")).toString(), QStringLiteral("R02"));
    EXPECT_EQ(dialog.ADOQueryXS->recordCount(), 0);
    DataSet *stores = dialog.ADOQuerySTORE;
    // The second store holds no stock of G1 and isn't listed. The assertion stops the test before
    // the row is read if there is none.
    ASSERT_EQ(stores->recordCount(), 1);
    EXPECT_EQ(stores->fieldValue(QStringLiteral("STORENAME")).toString(), QStringLiteral("一号库"));
    EXPECT_EQ(stores->fieldByName(QStringLiteral("EQTY"))->asDecimal(), 12.5_d);
    dialog.Button4Click();
    screenshot(dialog, "price-reference-sales.png");
    dialog.Button1Click();
    screenshot(dialog, "price-reference.png");

    // Bills open it through their price button.
    registerGoodsPriceInfo();
    QString shownFor;
    TDLGFormGOODSPRICE::execHook = [&](TDLGFormGOODSPRICE &d) {
        shownFor = d.shown(QStringLiteral("CODE"));
        return int(QDialog::Accepted);
    };
    FormRegistry::runCommand(QStringLiteral("ShowGoodsPriceInfo"), {QStringLiteral("G1")}, QString());
    TDLGFormGOODSPRICE::execHook = nullptr;
    FormRegistry::unregisterCommand(QStringLiteral("ShowGoodsPriceInfo"));
    EXPECT_EQ(shownFor, QStringLiteral("A01"));
}

} // namespace

NORVIK_ENGINE_TESTS(GoodsChooserAndPriceTest);
