#include "MasterDataFixture.h"

#include "database/MasterReferences.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/UFormCaiZhi.h"
#include "masterdata/UFormGOODS.h"
#include "masterdata/UFormSTORE.h"

#include <QLineEdit>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString Question = QStringLiteral("如果删除, 记录不能恢复,  是否继续?");
const QString InUse = QStringLiteral("该记录已被其它资料或单据使用，不能删除！");

} // namespace

class InUseTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // A sale of item 3 from warehouse 0002 to client 1 by employee 5.
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, CLIENTID, EMPID) "
                                  "VALUES ('B1', 'XK1', '00000001', '00000005')"));
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, CaiZhi) "
                                  "VALUES ('I1', 'B1', '0002', '00000003', 'Q999')"));
        conn->exec(QStringLiteral("INSERT INTO CaiZhi (CaiZhiID, CODE, CaiZhiNAME) VALUES ('90', '90', 'Q999'), "
                                  "('91', '91', 'Q000')"));
        // A client's own bank account number is no cash/bank account.
        conn->exec(QStringLiteral("UPDATE CLIENT SET BANKID = '03' WHERE CLIENTID = '00000002'"));
    }

    // Deletes the located row through the form as the user does; returns the boxes shown.
    template <typename Form>
    QStringList remove(Form *form, DataSet *rows, const char *keyField, const char *key)
    {
        EXPECT_TRUE(rows->locate(QString::fromLatin1(keyField), QString::fromLatin1(key))) << key;
        dialogs.clear();
        dialogs.answer(DialogButton::Yes);
        form->ActionDeleteExecute();
        return messages();
    }
};

// Who refers to what: bills, their lines by key and by name, and other
// master data; a row nobody refers to is free.
TEST_P(InUseTest, ReferencesAreFoundInBillsAndOtherMasterData)
{
    const struct {
        const char *table;
        const char *value;
        bool used;
    } cases[] = {
        {"GOODS", "00000003", true},        // a bill line
        {"GOODS", "00000004", false},
        {"STORE", "0002", true},            // a bill line and goods' default warehouse
        {"STORE", "0004", false},           // 留货仓库: no goods, no bills
        {"CLIENT", "00000001", true},
        {"CLIENT", "00000005", false},
        {"EMPLOY", "00000005", true},       // a bill's salesman
        {"EMPLOY", "00000001", true},       // clients' salesman
        {"EMPLOY", "00000006", false},
        {"CaiZhi", "Q999", true},           // by name on a bill line
        {"CaiZhi", "HRB400", true},         // by name on goods
        {"CaiZhi", "Q000", false},
        {"BANK", "02", true},               // a payment method's account
        {"BANK", "03", false},              // only a client's account number reads "03"
        {"AREA", "0002", true},
        {"EMPTYPE", "01", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MasterReferences::inUse(*conn, QString::fromLatin1(c.table), QString::fromLatin1(c.value)), c.used)
            << c.table << " " << c.value;
}

TEST_P(InUseTest, TheListsRefuseToDeleteWhatIsInUse)
{
    auto *goods = show(new TFormGOODS);
    ASSERT_TRUE(dm->Look_GoodsType->locate(QStringLiteral("LCODE"), QStringLiteral("00")));
    goods->cxDBTreeListDblClick();
    EXPECT_EQ(remove(goods, dm->AQryGOODS, "GOODSID", "00000003"), (QStringList{Question, InUse}));
    EXPECT_EQ(remove(goods, dm->AQryGOODS, "GOODSID", "00000004"), QStringList{Question});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM GOODS WHERE GOODSID = '00000003'")).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT 1 FROM GOODS WHERE GOODSID = '00000004'")).isValid());

    auto *stores = show(new TFormSTORE);
    EXPECT_EQ(remove(stores, stores->ADOQuery1, "STOREID", "0002"), (QStringList{Question, InUse}));
    EXPECT_EQ(remove(stores, stores->ADOQuery1, "STOREID", "0004"), QStringList{Question});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM STORE WHERE STOREID = '0002'")).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT 1 FROM STORE WHERE STOREID = '0004'")).isValid());

    auto *materials = show(new TFormCaiZhi);
    EXPECT_EQ(remove(materials, materials->ADOQuery1, "CaiZhiID", "90"), (QStringList{Question, InUse}));
    EXPECT_EQ(remove(materials, materials->ADOQuery1, "CaiZhiID", "91"), QStringList{Question});
}

// Another workstation posts a bill with an item while this one deletes
// the item: the delete waits for the posting and then sees the item used.
TEST_P(InUseTest, ADeleteWaitsForAPostingInFlightAndThenSeesIt)
{
    auto *goods = show(new TFormGOODS);
    ASSERT_TRUE(dm->Look_GoodsType->locate(QStringLiteral("LCODE"), QStringLiteral("00")));
    goods->cxDBTreeListDblClick();
    std::atomic<bool> inFlight = false;
    std::thread other([&] {
        SqlConnection own(db->params());
        own.open();
        TransactionScope posting(own);
        own.exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, CLIENTID, FLAGPOST) VALUES ('B2', 'XK2', '00000001', 1)"));
        own.exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID) VALUES ('I2', 'B2', '0002', '00000004')"));
        // What posting does with the keys a bill names.
        if (own.isPostgres())
            own.exec(QStringLiteral("SELECT 1 FROM GOODS WHERE GOODSID = '00000004' FOR KEY SHARE"));
        inFlight = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        posting.commit();
    });
    while (!inFlight)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(remove(goods, dm->AQryGOODS, "GOODSID", "00000004"), (QStringList{Question, InUse}));
    other.join();
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM GOODS WHERE GOODSID = '00000004'")).isValid());
}

// Two-character keys go on past 99: the hundredth material is saved.
TEST_P(InUseTest, TheHundredthDictionaryRowIsSaved)
{
    conn->exec(QStringLiteral("DELETE FROM CaiZhi"));
    for (int i = 1; i <= 99; ++i)
        conn->exec(QStringLiteral("INSERT INTO CaiZhi (CaiZhiID, CODE, CaiZhiNAME) VALUES (?, ?, ?)"),
                   {QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                    QStringLiteral("M%1").arg(i)});
    conn->exec(QStringLiteral("UPDATE KeyCounter SET CounterValue = 99 WHERE CounterName = 'CAIZHI'"));
    auto *form = show(new TFormCaiZhi);
    form->ActionNewExecute();
    typeInto(form->wwDBEdit8, QStringLiteral("Q460"));
    form->ActionPostExecute();
    EXPECT_EQ(dialogs.count(), 0) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CaiZhiID FROM CaiZhi WHERE CaiZhiNAME = 'Q460'")).toString().trimmed(),
              QStringLiteral("100"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CODE FROM CaiZhi WHERE CaiZhiNAME = 'Q460'")).toString().trimmed(),
              QStringLiteral("100"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CaiZhi")).toInt(), 100);
}

NORVIK_ENGINE_TESTS(InUseTest);
