#include "GoodsStockFixture.h"

#include "core/FormRegistry.h"
#include "database/PostingSequence.h"
#include "framework/UFormYYYYMMBILLCX.h"
#include "platform/StoredProc.h"
#include "support/WaitBoxPaints.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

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

// A period whose bills' ledger rows interleave: a bill's later rows come
// after other bills' first rows, one of them with an earlier date; one bill
// number serves a receipt and a return (two bills); another period's rows
// stay out, one posted after them too though its day and number come first.
class PostingOrderTest : public GoodsStockFixture
{
protected:
    void SetUp() override
    {
        GoodsStockFixture::SetUp();
        conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('K1', 'K1', '客户甲')"));
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, CLIENTID, MAKEMAN, POSTMAN) VALUES "
                                  "('B2', 'XK02', 'K1', '张三', '李四')"));
        conn->exec(QStringLiteral("INSERT INTO STORECGRKM (BILLID, CODE, VENDORID, OLDBILLCODE, MEMO) VALUES "
                                  "('B5', 'RK05', 'V1', 'P-7', '急')"));
        conn->exec(QStringLiteral("INSERT INTO STOREXSTHM (BILLID, CODE, CLIENTID, EMPID, MEMO) VALUES "
                                  "('B5', 'XT05', 'K2', 'E1', '退')"));
        conn->exec(QStringLiteral(
            "INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, GOODSID, STOREID, INOUTFLAG) VALUES "
            "(1, '201603', '2016-03-02', 'B9', 'QT09', 103, 'G1', 'S1', 1), "
            "(2, '201603', '2016-03-04', 'B2', 'XK02', 2, 'G1', 'S1', -1), "
            "(3, '201602', '2016-02-01', 'B1', 'XK01', 2, 'G1', 'S1', -1), "
            "(4, '201603', '2016-03-04', 'B2', 'XK02', 2, 'G2', 'S1', -1), "
            "(5, '201603', '2016-03-05', 'B5', 'RK05', 1, 'G1', 'S1', 1), "
            "(6, '201603', '2016-03-03', 'B2', 'XK02', 2, 'G2', 'S2', -1), "
            "(7, '201603', '2016-03-06', 'B5', 'XT05', 12, 'G2', 'S1', 1), "
            "(8, '201603', '2016-03-02', 'B9', 'QT09', 103, 'G2', 'S1', 1), "
            "(9, '201603', '2016-03-07', 'B2', 'XK02', 2, 'G3', 'S1', -1), "
            "(10, '201602', '2016-03-01', 'B2', 'XK00', 2, 'G3', 'S1', -1)"));
        dm->RefreshLookups();
    }

    // Every row as ID, date, bill, type, number, original number, vendor,
    // client, employee, maker, poster and memo.
    static std::string rows(DataSet &d)
    {
        QStringList all;
        for (d.first(); !d.eof(); d.next()) {
            QStringList row;
            for (const char *f : {"ID", "BILLDATE", "BILLID", "BILLTYPE", "BILLCODE", "OLDBILLCODE", "VENDORID",
                                  "CLIENTID", "EMPID", "MAKEMAN", "POSTMAN", "MEMO"})
                row << d.fieldByName(QLatin1String(f))->asString();
            all << row.join(QLatin1Char('/'));
        }
        return all.join(QLatin1Char('\n')).toStdString();
    }
};

// Read whole or a part at a time, the list is the same: each bill once at
// its first row of the period, with its earliest date and number there
// and its master's columns.
TEST_P(PostingOrderTest, ListsEachBillOnceAtItsFirstRowWhetherReadWholeOrInParts)
{
    const std::string expected = QStringList{
        "1/2016-03-02/B9/103/QT09///////",
        "2/2016-03-03/B2/2/XK02///K1//张三/李四/",
        "5/2016-03-05/B5/1/RK05/P-7/V1/////急",
        "7/2016-03-06/B5/12/XT05///K2/E1///退",
    }.join(QLatin1Char('\n')).toStdString();
    const struct
    {
        const char *name;
        int readAhead;
        int firstRead;      // rows there before the rest is read
    } cases[] = {{"whole", 0, 4}, {"in parts of two", 2, 2}, {"in parts of one", 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoredProc proc(dm->cntRemote, PostingSequenceCall::PostedBills.name());
        proc.setFieldType(QStringLiteral("BILLDATE"), FieldType::Date);
        proc.setReadAhead(c.readAhead);
        PostingSequenceCall::PostedBills.prepare(proc, {QStringLiteral("201603")});
        proc.open();
        EXPECT_EQ(proc.rowsRead(), c.firstRead);
        EXPECT_EQ(proc.allRead(), c.firstRead == 4);
        EXPECT_EQ(proc.fieldByName(QStringLiteral("BILLDATE"))->dataType(), FieldType::Date);
        EXPECT_EQ(rows(proc), expected);
        EXPECT_TRUE(proc.allRead());
        EXPECT_EQ(proc.fieldByName(QStringLiteral("BILLTYPE"))->dataType(), FieldType::Integer);
    }
}

// The form shows its first bills at once and reads the rest behind them,
// with a mark while it reads.
TEST_P(PostingOrderTest, FormReadsTheRestBehindTheFirstBills)
{
    TFormYYYYMMBILLCX form;
    form.show();
    ASSERT_EQ(form.periods()->currentText(), QStringLiteral("201603"));
    form.result()->setReadAhead(1);
    form.query();
    EXPECT_EQ(form.result()->rowsRead(), 1);
    EXPECT_FALSE(form.allRead());
    auto *mark = form.findChild<QLabel *>(QStringLiteral("ReadProgress"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    for (int turn = 0; turn < 100 && !form.allRead(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form.allRead());
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(form.result()->rowsRead(), 4);
    form.result()->last();
    EXPECT_EQ(form.result()->fieldByName(QStringLiteral("CLIENTNAME"))->asString(), QString());
    form.result()->locate(QStringLiteral("BILLID"), QStringLiteral("B2"));
    EXPECT_EQ(form.result()->fieldByName(QStringLiteral("CLIENTNAME"))->asString(), QStringLiteral("客户甲"));
}

NORVIK_ENGINE_TESTS(PostingListTest);
NORVIK_ENGINE_TESTS(PostingOrderTest);
