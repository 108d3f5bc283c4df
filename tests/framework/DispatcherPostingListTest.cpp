#include "GoodsStockFixture.h"

#include "core/FormRegistry.h"
#include "framework/UFormYYYYMMBILLCX.h"
#include "support/WaitBoxPaints.h"

#include <QComboBox>

namespace {

QString g_handedOver;

} // namespace

class PostingListTest : public GoodsStockFixture
{
protected:
    void SetUp() override
    {
        GoodsStockFixture::SetUp();
        conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('K1', 'K1', '客户甲')"));
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, CLIENTID, MAKEMAN, POSTMAN) VALUES "
                                  "('B2', 'XK02', 'K1', '张三', '李四')"));
        conn->exec(QStringLiteral(
            "INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, GOODSID, STOREID, INOUTFLAG) VALUES "
            "(1, '201603', '2016-03-02', 'B9', 'QT09', 103, 'G1', 'S1', 1), "
            "(2, '201603', '2016-03-01', 'B2', 'XK02', 2, 'G1', 'S1', -1), "
            "(3, '201603', '2016-03-01', 'B2', 'XK02', 2, 'G2', 'S1', -1), "
            "(4, '201602', '2016-02-01', 'B1', 'XK01', 2, 'G1', 'S1', -1)"));
        dm->RefreshLookups();
        g_handedOver.clear();
        FormRegistry::registerForm(QStringLiteral("TFormXSCKBILL"), [] {
            g_handedOver = Global->OpenMasterSQL;
            return new QWidget;
        });
    }
    void TearDown() override
    {
        FormRegistry::unregisterForm(QStringLiteral("TFormXSCKBILL"));
        while (QWidget *open = FindOpenForm(QStringLiteral("FormXSCKBILL")))
            delete open;
        GoodsStockFixture::TearDown();
    }
};

TEST_P(PostingListTest, ListsThePeriodInPostingOrderAndOpensARowsBill)
{
    TFormYYYYMMBILLCX form;
    form.show();
    ASSERT_EQ(form.periods()->count(), 2);
    EXPECT_EQ(form.periods()->currentText(), QStringLiteral("201603"));
    // A period of large books takes a while: read under the wait window.
    DataSet *rows = form.result();
    QString waitShown;
    rows->beforeOpen = [&](DataSet &) { waitShown = shownWaitText(); };
    form.query();
    rows->beforeOpen = {};
    EXPECT_EQ(waitShown, QStringLiteral("正在查询单据记帐顺序表，请稍候......"));
    ASSERT_EQ(rows->recordCount(), 2);
    rows->first();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("BILLCODE"))->asString(), QStringLiteral("QT09"));
    form.openCurrentBill();     // 103 opens nothing
    EXPECT_TRUE(g_handedOver.isEmpty());
    rows->next();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("CLIENTNAME"))->asString(), QStringLiteral("客户甲"));
    EXPECT_EQ(rows->fieldByName(QStringLiteral("POSTMAN"))->asString(), QStringLiteral("李四"));
    form.openCurrentBill();
    EXPECT_EQ(g_handedOver, QStringLiteral(" select * from STOREXSCKM where BILLID = 'B2'"));
}

NORVIK_ENGINE_TESTS(PostingListTest);
