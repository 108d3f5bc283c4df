/*
 * Checks the stock and receivables alarms through real windows, real button clicks and the test
 * database. The fixture fills the books so that a single UPDATE decides which row needs attention,
 * then each test raises the alarms at start-up or through the menu command. Helpers find the
 * visible windows and read their rows. Closed windows are destroyed only when deferred deletions
 * are flushed, so the tests call processDeletes before counting windows or checking that one is
 * gone.
 */
#include "DocumentBooks.h"
#include "support/DecimalLiteral.h"

#include "core/FormRegistry.h"
#include "documents/DocumentForms.h"
#include "documents/UDLGFormCLIENTYYYYMMDD_BJ.h"
#include "documents/UDLGFormSTORELEDGER_BJ.h"
#include "documents/UFormCGDDBILL.h"
#include "platform/DataGrid.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

void processDeletes()
{
    QCoreApplication::processEvents();
    // Qt keeps deferred deletions back from a plain processEvents call outside an event loop, so
    // they are sent explicitly. The passes around it handle events that queue deletions and events
    // that deletions cause.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The alarm windows on screen, by class, with the first column of their rows.
template <typename Window>
QList<Window *> openWindows()
{
    QList<Window *> found;
    // qobject_cast also accepts subclasses, so asking for AlarmWindow finds the stock and the
    // receivables windows alike.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
            found << window;
    return found;
}

// Reads the text a user would see, not raw values, and leaves the dataset past its last row.
QStringList column(DataSet *ds, const char *field)
{
    QStringList values;
    for (ds->first(); !ds->eof(); ds->next())
        values << ds->fieldByName(QLatin1String(field))->displayText();
    return values;
}

// Start-up and menu alarms over an account set whose books started in
// March 2026 with 4 t of one item.
class AlarmWindowsTest : public DocumentBooksTest
{
protected:
    void SetUp() override
    {
        DocumentBooksTest::SetUp();
        // G1 carries the vendor and the 3900 price that the drafted order must pick up. C1 and C2
        // owe the same 1500, so only their CREDIT tells them apart.
        books()
            .goods("G1", "A01", "螺纹钢",
                   {{"SPECNAME", QStringLiteral("Φ12")}, {"UNIT", QStringLiteral("支")}, {"RATE", 0},
                    {"STOREID", QStringLiteral("S1")}, {"VENDORID", QStringLiteral("V1")}, {"DPPRICE", 3900},
                    {"INF_COSTINGTYPEID", 1}})
            .goods("G2", "A02", "圆钢", {{"SPECNAME", QStringLiteral("Φ20")}, {"UNIT", QStringLiteral("支")}, {"INF_COSTINGTYPEID", 1}})
            .store("S1", "01", "一号库")
            .vendor("V1", "V01", "首钢")
            .client("C1", "C01", "鑫达钢铁", {{"CREDIT", 1000}, {"BEGINAMOUNT", 1500}})
            .client("C2", "C02", "宏远贸易", {{"CREDIT", 5000}, {"BEGINAMOUNT", 1500}});
        // The 3800 here differs from G1's DPPRICE, so an order priced from the wrong source would
        // fail the price check.
        startBooks(QStringLiteral("G1"), QStringLiteral("S1"), 4, 3800);
        openForms();
    }

    void TearDown() override
    {
        // A failed ASSERT leaves its test early and may leave windows open; they go here, before
        // the base fixture is torn down.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<AlarmWindow *>(w))
                w->close();
        processDeletes();
        // The hook is static and may capture a finished test's locals by reference, so it must not
        // outlive the test.
        AlarmWindow::execHook = nullptr;
        DocumentBooksTest::TearDown();
    }
};

TEST_P(AlarmWindowsTest, StartupShowsBothAlarmsWithExactlyWhatNeedsAttention)
{
    // G1: 4 t below its 10 t; G2 has no limits. C1 owes 1500 over its
    // 1000; C2 owes as much within 5000.
    conn->exec(QStringLiteral("UPDATE GOODS SET DOWNQTY = 10 WHERE GOODSID = 'G1'"));
    ShowStartupAlarms();
    processDeletes();

    const auto stock = openWindows<TDLGFormSTORELEDGER_BJ>();
    const auto receivables = openWindows<TDLGFormCLIENTYYYYMMDD_BJ>();
    ASSERT_EQ(stock.size(), 1);
    ASSERT_EQ(receivables.size(), 1);
    // Start-up alarms stay on top yet leave the rest of the program usable.
    for (AlarmWindow *w : {static_cast<AlarmWindow *>(stock[0]), static_cast<AlarmWindow *>(receivables[0])}) {
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(w->isModal());
        EXPECT_TRUE(w->DetailGrid->isEnabled());
    }
    EXPECT_EQ(stock[0]->windowTitle(), QStringLiteral("库存报警"));
    DataSet *goods = stock[0]->ADOStoredProc1;
    EXPECT_EQ(column(goods, "GoodsCode"), QStringList{QStringLiteral("A01")});
    EXPECT_EQ(column(goods, "GOODSNAME"), QStringList{QStringLiteral("螺纹钢")});
    EXPECT_EQ(column(goods, "EQTY"), QStringList{QStringLiteral("4")});
    EXPECT_EQ(column(goods, "DOWNQTY"), QStringList{QStringLiteral("10")});
    EXPECT_EQ(receivables[0]->windowTitle(), QStringLiteral("应收账款报警"));
    DataSet *clients = receivables[0]->ADOStoredProc1;
    EXPECT_EQ(column(clients, "CODE"), QStringList{QStringLiteral("C01")});
    EXPECT_EQ(column(clients, "EAMOUNT"), QStringList{QStringLiteral("1500")});
    EXPECT_EQ(column(clients, "CREDIT"), QStringList{QStringLiteral("1000")});

    // 关闭 closes and frees.
    QPointer<AlarmWindow> alive(stock[0]);
    stock[0]->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    processDeletes();
    // QPointer turns null only when the object is destroyed, so this tells freeing from mere
    // hiding.
    EXPECT_TRUE(alive.isNull());
}

TEST_P(AlarmWindowsTest, AlarmsWithNothingToListDoNotStay)
{
    // Both clients still owe 1500, but a CREDIT of 0 counts as no limit, so neither is listed. G1
    // has no DOWNQTY yet.
    conn->exec(QStringLiteral("UPDATE CLIENT SET CREDIT = 0"));
    ShowStartupAlarms();
    processDeletes();
    EXPECT_TRUE(openWindows<AlarmWindow>().isEmpty());

    // 库存高报警 where only too little stock exists closes the window.
    conn->exec(QStringLiteral("UPDATE GOODS SET DOWNQTY = 10 WHERE GOODSID = 'G1'"));
    ShowStartupAlarms();
    processDeletes();
    const auto stock = openWindows<TDLGFormSTORELEDGER_BJ>();
    ASSERT_EQ(stock.size(), 1);
    stock[0]->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    processDeletes();
    EXPECT_TRUE(openWindows<AlarmWindow>().isEmpty());
}

TEST_P(AlarmWindowsTest, MenuAlarmDraftsPurchaseOrdersThatOpenInTheOrderForm)
{
    // With 4 t in stock, a lower limit of 10.5 leaves 6.5 t to order; the fraction shows that the
    // quantity isn't rounded.
    conn->exec(QStringLiteral("UPDATE GOODS SET DOWNQTY = 10.5 WHERE GOODSID = 'G1'"));
    conn->exec(QStringLiteral("UPDATE ACCINFO SET CG_TAXRATE = 13"));
    bool shown = false;
    // The hook acts as the user while the command runs. The flag proves it was called, as
    // otherwise its checks would be skipped unnoticed.
    AlarmWindow::execHook = [&](AlarmWindow &w) {
        shown = true;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(column(w.ADOStoredProc1, "GoodsCode"), QStringList{QStringLiteral("A01")});
        w.findChild<QPushButton *>(QStringLiteral("Button6"))->click();
    };
    FormRegistry::runCommand(QStringLiteral("ShowStockAlarm"), {}, QStringLiteral("库存报警"));
    EXPECT_TRUE(shown);
    processDeletes();
    EXPECT_TRUE(openWindows<AlarmWindow>().isEmpty());
    const QString code = conn->scalar(QStringLiteral("SELECT CODE FROM STORECGDDM")).toString();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("已生成1张采购订单：") + code);

    // The order form lists the drafted order: 6.5 t of A01 from 首钢 at
    // the item's purchase price, made by the user on the business date.
    TFormCGDDBILL order;
    order.show();
    // Moves to the drafted order first, since the checks below read the current master row and its
    // lines.
    ASSERT_TRUE(order.qryMaster->locate(QStringLiteral("CODE"), code));
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("VENDORID")).toString(), QStringLiteral("V1"));
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("MAKEMAN")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(order.qryMaster->fieldByName(QStringLiteral("BILLDATE"))->asDate(), QDate(2026, 3, 5));
    ASSERT_EQ(order.qryDetail->recordCount(), 1);
    EXPECT_EQ(order.qryDetail->fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(order.qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 6.5_d);
    EXPECT_EQ(order.qryDetail->fieldByName(QStringLiteral("UNITPRICE"))->asDecimal(), 3900);
    EXPECT_EQ(order.qryDetail->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), 13);
}

// TEST_P bodies run only once instantiated; this does it for the database engines.
NORVIK_ENGINE_TESTS(AlarmWindowsTest);

} // namespace
