/*
 * Runs purchase and sales orders through their forms against a test database and checks how the
 * bills drawn from them write back to the order line. The fixture prepares one item, store, client
 * and vendor with no stock. enterOrder saves and posts an order of 10 pieces and 8 t, then drawOn
 * takes it over into a receipt or delivery cut to 4 pieces and 3 t. The tests then read the order
 * table straight from the database, because the follow-up bill changes it there. Saving, posting
 * and un-posting are separate steps, and the order line moves with posting, not with saving.
 */
#include "DocumentBooks.h"
#include "support/DecimalLiteral.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "documents/DocumentForms.h"
#include "documents/FreightPanel.h"
#include "documents/UDLGFormXSDDMX.h"
#include "documents/UFormCGDDBILL.h"
#include "documents/UFormStoreDouble.h"
#include "documents/UFormXSCKBILL.h"
#include "documents/UFormXSDDBILL.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/StoredProc.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QPushButton>

namespace {

// Purchase order -> receipt and sales order -> delivery, through the forms.
class OrderBillTest : public DocumentBooksTest
{
protected:
    void SetUp() override
    {
        DocumentBooksTest::SetUp();
        books()
            .goods("G1", "A01", "螺纹钢",
                   {{"SPECNAME", QStringLiteral("Φ12")}, {"RATE", QVariant::fromValue(0.888_d)}, {"DSPRICE", 4200},
                    {"STOREID", QStringLiteral("S1")}, {"INF_COSTINGTYPEID", 1}})
            .store("S1", "01", "一号库", {{"LIUHFlag", 1}})
            .client("C1", "C01", "鑫达钢铁")
            .vendor("V1", "V01", "首钢");
        exec("UPDATE ACCINFO SET CG_TAXRATE = 13");
        openForms();
        // The hook is static and stands in for running the dialog, so a line dialog opened by a
        // form returns Accepted at once instead of waiting for a user. It would outlive the
        // fixture, which is why TearDown clears it.
        TDLGFormXSDDMX::execHook = [](TDLGFormXSDDMX &) { return int(QDialog::Accepted); };
        // Books started in March with no stock.
        startBooks(QStringLiteral("G1"), QStringLiteral("S1"), 0, 0);
    }

    void TearDown() override
    {
        TDLGFormXSDDMX::execHook = nullptr;
        DocumentBooksTest::TearDown();
    }

    // One line of 10 pieces, 8 t at 4000 a tonne, saved.
    static void enterLine(TFormDoubleTableROOT *f, const char *partyField, const char *party)
    {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QLatin1String(partyField), QLatin1String(party));
        // ActionNewExecute leaves the detail set ready to take values, so no line is added before
        // the fields are filled.
        DataSet *d = f->qryDetail;
        d->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
        d->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
        d->setFieldValue(QStringLiteral("UNITQTY"), 10);
        d->setFieldValue(QStringLiteral("QUANTITY"), 8);
        d->setFieldValue(QStringLiteral("UNITPRICE"), 4000);
        // Three steps are easily confused: post() commits the row to the data set,
        // ActionPostExecute saves the bill, and ActionAccountExecute posts it to the books. The
        // row has to be committed before the bill is saved.
        d->post();
        f->ActionPostExecute();
    }

    // The same line saved and posted.
    void enterOrder(TFormDoubleTableROOT *f, const char *partyField, const char *party)
    {
        enterLine(f, partyField, party);
        f->ActionAccountExecute();
        ASSERT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    }

    // Takes the open line over, lowered to 4 pieces, 3 t, and posts.
    void drawOn(TFormDoubleTableROOT *f, const char *partyField, const char *party, const std::function<void()> &pick)
    {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QLatin1String(partyField), QLatin1String(party));
        // The pick runs after the partner is set, because the select button refuses to work
        // without one.
        pick();
        DataSet *d = f->qryDetail;
        // The picked line must arrive with the order's full 10 pieces, as nothing has been drawn
        // yet. The rate of 13 is the CG_TAXRATE from SetUp, and it is expected for deliveries as
        // well as receipts.
        EXPECT_EQ(d->fieldByName(QStringLiteral("UNITQTY"))->asDecimal(), 10);
        EXPECT_EQ(d->fieldByName(QStringLiteral("TAXRATE"))->asDecimal(), 13);
        // Taking 4 of 10 pieces and 3 of 8 t leaves 6 and 5 open, the remainders that the
        // terminate checks look for later.
        d->setFieldValue(QStringLiteral("UNITQTY"), 4);
        d->setFieldValue(QStringLiteral("QUANTITY"), 3);
        d->post();
        f->ActionPostExecute();
        f->ActionAccountExecute();
        ASSERT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    }

    // Returns pieces and tonnes already drawn, then pieces and tonnes written off by terminating.
    // The query has no WHERE clause, so it relies on the table holding a single order line. NULL
    // reads as 0.
    QList<double> orderLine(const char *table)
    {
        QSqlQuery q = conn->exec(QStringLiteral("SELECT WCunitqty, WCquantity, zzunitqty, zzquantity FROM %1")
                                     .arg(QLatin1String(table)));
        q.next();
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
    }

};

// Walks one purchase order through its whole life, in an order that matters: the refused
// un-posting needs a posted receipt, and terminating needs an order with a part still open.
TEST_P(OrderBillTest, PurchaseOrderIsReceivedCancelledAndTerminated)
{
    TFormCGDDBILL order;
    enterOrder(&order, "VENDORID", "V1");
    EXPECT_TRUE(order.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("CD")));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT BILLTYPE FROM STORECGDDM")).toInt(), 103);
    // enterLine never sets this field, so the value checked is the default of a new order.
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("YunFeiZhiFuFX")).toString(), Freight::WePay);

    TFormStoreDouble receipt;
    // No vendor yet: nothing to pick from.
    receipt.ActionNewExecute();
    // A refusal shows its message and then throws SilentAbort, so both the exception and the last
    // dialog are checked.
    EXPECT_THROW(receipt.ButtonSELECTClick(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("先选择供应商"));
    // Drops the bill begun for the refusal, so that drawOn starts from a fresh one.
    receipt.ActionCancelExecute();
    drawOn(&receipt, "VENDORID", "V1", [&] { receipt.ButtonSELECTClick(); });
    EXPECT_TRUE(receipt.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("RK")));
    EXPECT_EQ(orderLine("STORECGDDD"), (QList<double>{4, 3, 0, 0}));
    // Stock and cost follow the receipt: 3 t at 4000.
    EXPECT_EQ(Decimal::fromVariant(conn->scalar(QStringLiteral("SELECT SUM(EQTY) FROM GOODSINIT WHERE YYYYMM = '202603'"))), 3);
    // drawOn never sets a price, so the 4000 can only have come over from the order line.
    EXPECT_EQ(Decimal::fromVariant(conn->scalar(QStringLiteral("SELECT APRICE FROM STORECGRKD"))), 4000);

    // The executed order cannot be un-posted.
    order.ToolButton10Click();
    order.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此订单已经有执行记录，不能取消记帐"));
    // The refused un-posting must leave the order posted in the database, not just show a message.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT FLAGPOST FROM STORECGDDM")).toInt(), 1);

    // Un-posting the receipt gives its 4 pieces and 3 t back to the order, and posting it again
    // takes them once more, without counting them twice.
    receipt.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(orderLine("STORECGDDD"), (QList<double>{0, 0, 0, 0}));
    receipt.ActionAccountExecute();
    EXPECT_EQ(orderLine("STORECGDDD"), (QList<double>{4, 3, 0, 0}));

    // Terminate: No changes nothing, Yes writes the remainders, a second
    // terminate refuses.
    auto *button = order.findChild<QPushButton *>(QStringLiteral("Buttonzhongz"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    // The reply is set up before the click, because the question is asked and answered inside the
    // call.
    dialogs.answer({DialogButton::No});
    order.ButtonzhongzClick();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("中止执行此") + order.qryMaster->fieldValue(QStringLiteral("CODE")).toString()
                                       + QStringLiteral("订单吗？"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SFLAG FROM STORECGDDM")).toInt(), 0);
    dialogs.answer({DialogButton::Yes});
    order.ButtonzhongzClick();
    // The remainders are 10 − 4 = 6 pieces and 8 − 3 = 5 t. The drawn quantities stay as they
    // were.
    EXPECT_EQ(orderLine("STORECGDDD"), (QList<double>{4, 3, 6, 5}));
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("SFLAG")).toInt(), 1);
    EXPECT_THROW(order.ButtonzhongzClick(), SilentAbort);
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral("订单已经中止执行了")));

    // A terminated order is no longer offered.
    receipt.ActionNewExecute();
    receipt.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("V1"));
    receipt.ButtonSELECTClick();
    // The 6 pieces left over do not count any more: the pick brings no goods into the line.
    EXPECT_TRUE(receipt.qryDetail->fieldValue(QStringLiteral("GOODSID")).toString().isEmpty());

    // The terminate button and box while editing.
    order.ActionNewExecute();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(order.wwCheckBoxSFLAG->isEnabled());
}

// Follows the purchase test on the sales side, and also shows that an order can be un-posted once
// its delivery has been un-posted.
TEST_P(OrderBillTest, SalesOrderIsDeliveredAndTerminated)
{
    // Stock to deliver from.
    TFormStoreDouble receipt;
    // This receipt is typed in without an order. It is needed because the fixture starts the books
    // with zero stock, while the delivery below takes 3 t.
    receipt.ActionNewExecute();
    receipt.qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("V1"));
    receipt.qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G1"));
    receipt.qryDetail->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("S1"));
    receipt.qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 20);
    receipt.qryDetail->setFieldValue(QStringLiteral("UNITPRICE"), 3000);
    receipt.qryDetail->post();
    receipt.ActionPostExecute();
    receipt.ActionAccountExecute();

    TFormXSDDBILL order;
    order.ActionNewExecute();
    // On a new sales order PAYTYPEID holds the key of a store, here the only one in the books, and
    // PAYTYPENAME carries that store's name.
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("PAYTYPEID")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(order.qryMaster->fieldValue(QStringLiteral("PAYTYPENAME")).toString(), QStringLiteral("一号库"));
    order.ActionCancelExecute();
    enterOrder(&order, "CLIENTID", "C1");
    EXPECT_TRUE(order.qryMaster->fieldValue(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("XD")));

    TFormXSCKBILL delivery;
    drawOn(&delivery, "CLIENTID", "C1", [&] { delivery.ButtonSELECTClick(); });
    EXPECT_EQ(orderLine("STOREXSDDD"), (QList<double>{4, 3, 0, 0}));
    delivery.ToolButton2Click();
    EXPECT_EQ(orderLine("STOREXSDDD"), (QList<double>{0, 0, 0, 0}));
    // Nothing executed now: the order may be un-posted and posted again.
    order.ToolButton2Click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    // The order is posted again before the delivery, so that the delivery's 4 pieces and 3 t are
    // booked against a posted order.
    order.ActionAccountExecute();
    delivery.ActionAccountExecute();
    dialogs.answer({DialogButton::Yes});
    order.ButtonzhongzClick();
    EXPECT_EQ(orderLine("STOREXSDDD"), (QList<double>{4, 3, 6, 5}));
}

} // namespace

// Writes the four trade bills, each with one saved bill, as PNGs into the
// folder in NORVIK_SCREENSHOT_DIR when set.
TEST_P(OrderBillTest, Screenshots)
{
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    // Skipped without a target folder, and on other engines too, so that one engine's run writes
    // the images and the others do not overwrite them.
    if (folder.isEmpty() || GetParam() != SqlEngine::SQLite)
        GTEST_SKIP() << "NORVIK_SCREENSHOT_DIR not set";
    const auto grab = [&](TFormDoubleTableROOT *f, const char *partyField, const char *party, const char *file) {
        // Uses enterLine and not enterOrder: the bills in the pictures are saved but not posted.
        enterLine(f, partyField, party);
        f->resize(1200, 600);
        f->show();
        EXPECT_TRUE(f->grab().save(QDir(folder).filePath(QLatin1String(file))));
    };
    TFormXSCKBILL delivery;
    grab(&delivery, "CLIENTID", "C1", "delivery.png");
    TFormStoreDouble receipt;
    grab(&receipt, "VENDORID", "V1", "receipt.png");
    TFormXSDDBILL salesOrder;
    grab(&salesOrder, "CLIENTID", "C1", "sales-order.png");
    TFormCGDDBILL purchaseOrder;
    grab(&purchaseOrder, "VENDORID", "V1", "purchase-order.png");
}

// Tests written with TEST_P need an instantiation to run. Their parameter is the database engine,
// which Screenshots compares with SQLite.
NORVIK_ENGINE_TESTS(OrderBillTest);
