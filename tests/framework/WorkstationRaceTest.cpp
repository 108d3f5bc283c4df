// Two workstations on one account set: a form that still shows what it read
// must not overwrite what the other one saved or posted meanwhile.
#include "database/StockTestFixture.h"
#include "support/DecimalLiteral.h"
#include "support/ScriptedDialogs.h"

#include "core/b_Global.h"
#include "core/b_AccessDB.h"
#include "framework/DBOperation.h"
#include "platform/Money.h"
#include "platform/Decimal.h"
#include "platform/DataSet.h"

#include <mutex>
#include <thread>

namespace {

const QString PostedNoEdit = QStringLiteral("此单据已经记帐不能修改！");
const QString PostedNoDelete = QStringLiteral("此单据已经记帐不能删除！");

// A sales delivery form of one workstation: its own connection, the bill
// list with its lines, and the engine.
struct Workstation
{
    Workstation(const ScratchDatabase &db, ProcedureRegistry &registry, const QString &user)
        : conn(db.connect())
    {
        conn->setProcedureHost(&registry);
        master = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM STOREXSCKM ORDER BY BILLID"));
        master->setUpdateTable(QStringLiteral("STOREXSCKM"), {QStringLiteral("BILLID")});
        master->setWriteMode(WriteMode::Cached);
        source = std::make_unique<DataSource>(master.get());
        detail = std::make_unique<DataSet>(
            conn.get(), QStringLiteral("SELECT * FROM STOREXSCKD WHERE BILLID = :BILLID ORDER BY ITEMNO"));
        detail->setUpdateTable(QStringLiteral("STOREXSCKD"), {QStringLiteral("ITEMNO")});
        detail->setWriteMode(WriteMode::Cached);
        detail->setMasterSource(source.get());
        engine.mDataSet = master.get();
        engine.dDataSet = detail.get();
        engine.MasterTableName = QStringLiteral("STOREXSCKM");
        engine.DetailTableName = QStringLiteral("STOREXSCKD");
        engine.AConnection = conn.get();
        engine.USERNAME = user;
        master->open();
        detail->open();
    }

    void editQuantity(const Decimal &qty)
    {
        engine.EditBillDouble();
        detail->edit();
        detail->fieldByName(QStringLiteral("QUANTITY"))->setAsDecimal(qty);
        detail->post();
    }

    Decimal shownQuantity() const { return detail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(); }

    std::unique_ptr<SqlConnection> conn;
    std::unique_ptr<DataSet> master;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DataSet> detail;
    TDBOperation engine;
};

class WorkstationRaceTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        startBooks({{.unitQty = 100, .qty = 100, .price = 1000}});
        billId = bill(Delivery, {{.unitQty = 1, .qty = 2, .price = 1500}});
    }

    Decimal storedQuantity() { return exact("SELECT QUANTITY FROM STOREXSCKD WHERE BILLID = ?", {billId}); }
    Decimal ledgerQuantity()
    {
        return exact("SELECT SUM(QTY) FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = 2", {billId});
    }
    Decimal onHand() { return exact("SELECT EQTY FROM GOODSINIT WHERE YYYYMM = '202603'"); }

    // The posted bill, its ledger rows and the balance all say the same.
    void expectBooksEqualLedger(const Decimal &billQty)
    {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOREXSCKM WHERE BILLID = ?", {billId}).toInt(), 1);
        EXPECT_EQ(storedQuantity(), billQty);
        EXPECT_EQ(ledgerQuantity(), billQty);
        EXPECT_EQ(onHand(), 100_d - billQty);
        expectBalancesMatchLedger(QStringLiteral("202603"));
    }

    ScriptedDialogs dialogs;
    GlobalScope global;
    QString billId;
};

// A shows the delivery unposted; B posts it; A deletes it.
TEST_P(WorkstationRaceTest, DeletingABillPostedMeanwhileIsRefused)
{
    Workstation a(*db, registry, QStringLiteral("甲"));
    ASSERT_EQ(post(Delivery, billId).flag, 2);

    dialogs.answer(DialogButton::Yes);
    a.engine.DeleteBillDouble();
    ASSERT_EQ(dialogs.count(), 2);      // the question, then the refusal
    EXPECT_EQ(dialogs.last().text, PostedNoDelete);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    expectBooksEqualLedger(2_d);
    EXPECT_FALSE(a.engine.NeedSaveFlag);
    EXPECT_FALSE(a.master->hasPendingUpdates());
    EXPECT_EQ(a.master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);     // re-read
    EXPECT_EQ(a.detail->recordCount(), 1);
    // Nothing is beyond repair: the posting can still be cancelled.
    EXPECT_EQ(cancel(Delivery, billId).flag, 2);
    EXPECT_EQ(onHand(), 100_d);
}

// A edits a line 2 t -> 7.5 t; B posts before A saves.
TEST_P(WorkstationRaceTest, EditingABillPostedMeanwhileIsRefused)
{
    Workstation a(*db, registry, QStringLiteral("甲"));
    a.editQuantity(7.5_d);
    ASSERT_EQ(post(Delivery, billId).flag, 2);

    a.engine.SaveBillDouble();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, PostedNoEdit);
    expectBooksEqualLedger(2_d);
    EXPECT_FALSE(a.engine.NeedSaveFlag);
    EXPECT_FALSE(a.detail->hasPendingUpdates());
    EXPECT_EQ(a.shownQuantity(), 2_d);
    EXPECT_EQ(a.master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);
}

// Both change the same line; the later save must not silently win.
TEST_P(WorkstationRaceTest, LaterSaveOfTheSameLineIsRefusedAndTheFormReloads)
{
    Workstation a(*db, registry, QStringLiteral("甲"));
    Workstation b(*db, registry, QStringLiteral("乙"));
    b.editQuantity(5_d);
    a.editQuantity(7.5_d);
    b.engine.SaveBillDouble();
    ASSERT_FALSE(b.engine.NeedSaveFlag);

    const int boxes = dialogs.count();
    a.engine.SaveBillDouble();
    ASSERT_EQ(dialogs.count(), boxes + 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("其他用户")));
    EXPECT_EQ(storedQuantity(), 5_d);
    EXPECT_EQ(a.shownQuantity(), 5_d);      // reloaded
    EXPECT_FALSE(a.engine.NeedSaveFlag);

    // On what it now shows, A's change goes through.
    a.editQuantity(7.5_d);
    a.engine.SaveBillDouble();
    EXPECT_FALSE(a.engine.NeedSaveFlag);
    EXPECT_EQ(storedQuantity(), 7.5_d);
    a.engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    expectBooksEqualLedger(7.5_d);
    EXPECT_EQ(scalar("SELECT POSTMAN FROM STOREXSCKM WHERE BILLID = ?", {billId}).toString(), QStringLiteral("甲"));
}

// A master-data record is written at once; the same rule holds.
TEST_P(WorkstationRaceTest, LaterChangeOfAMasterDataRecordIsRefusedAndReread)
{
    auto list = [&](SqlConnection *c) {
        auto ds = std::make_unique<DataSet>(c, QStringLiteral("SELECT * FROM STORE ORDER BY STOREID"));
        ds->setUpdateTable(QStringLiteral("STORE"), {QStringLiteral("STOREID")});
        ds->open();
        return ds;
    };
    auto other = db->connect();
    auto mine = list(conn.get());
    auto theirs = list(other.get());
    TAccessDB access;

    ASSERT_TRUE(access.EditRecord(theirs.get()));
    theirs->setFieldValue(QStringLiteral("STORENAME"), QStringLiteral("一号库"));
    ASSERT_TRUE(access.PostRecord(theirs.get()));

    ASSERT_TRUE(access.EditRecord(mine.get()));
    mine->setFieldValue(QStringLiteral("STORENAME"), QStringLiteral("东库"));
    EXPECT_FALSE(access.PostRecord(mine.get()));
    EXPECT_TRUE(access.LastSaveConflicted);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_EQ(scalar("SELECT STORENAME FROM STORE WHERE STOREID = 'S1'").toString(), QStringLiteral("一号库"));
    EXPECT_FALSE(mine->isEditing());
    EXPECT_EQ(mine->fieldValue(QStringLiteral("STORENAME")).toString(), QStringLiteral("一号库"));

    // A record deleted meanwhile is not written back either.
    exec("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S9', 'S9', 'S9')");
    mine->refresh();
    theirs->refresh();
    ASSERT_TRUE(theirs->locate(QStringLiteral("STOREID"), QStringLiteral("S9")));
    ASSERT_TRUE(access.DeleteRecord(theirs.get()));
    ASSERT_TRUE(mine->locate(QStringLiteral("STOREID"), QStringLiteral("S9")));
    ASSERT_TRUE(access.EditRecord(mine.get()));
    mine->setFieldValue(QStringLiteral("STORENAME"), QStringLiteral("九号库"));
    EXPECT_FALSE(access.PostRecord(mine.get()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STORE WHERE STOREID = 'S9'").toInt(), 0);
}

// Between two user actions a workstation keeps no read open: it sees what
// another one posted meanwhile at once and can write after it.
TEST_P(WorkstationRaceTest, AWorkstationSeesAnotherPostingAtOnceAndWritesAfterIt)
{
    const QString second = bill(Delivery, {{.unitQty = 1, .qty = 3, .price = 1500}});
    const QString third = bill(Delivery, {{.unitQty = 1, .qty = 4, .price = 1500}});
    Workstation a(*db, registry, QStringLiteral("甲"));
    Workstation b(*db, registry, QStringLiteral("乙"));
    const auto ledgerRows = [](SqlConnection &c, const QString &id) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM DETAILBILLFLOW WHERE BILLID = ?"), {id}).toInt();
    };
    const auto idle = [&](const char *after) {
        EXPECT_FALSE(a.conn->holdsRead()) << "A after " << after;
        EXPECT_FALSE(b.conn->holdsRead()) << "B after " << after;
    };
    idle("opening");

    // A looks up the cost of an item never received (库存与价格): it falls
    // back to the item's cost price.
    StoredProc price(a.conn.get(), QStringLiteral("GET_EPRICE"));
    price.addParam(QStringLiteral("@GOODSID"), ParamDirection::Input, QMetaType::QString, 10, QStringLiteral("G2"));
    price.addParam(QStringLiteral("@STOREID"), ParamDirection::Input, QMetaType::QString, 10, QStringLiteral("S1"));
    price.addParam(QStringLiteral("@EPRICE"), ParamDirection::Output, QMetaType::Double);
    price.execProc();
    idle("a cost look-up");

    // B posts the bill A shows; A sees it at once and is told it is posted.
    b.engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    idle("posting");
    EXPECT_EQ(ledgerRows(*a.conn, billId), 1);
    a.engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐，不能重复记帐"));
    idle("posting the same bill");
    // A writes after B: it cancels the posting.
    a.engine.CancelTallyDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    idle("cancelling");
    EXPECT_EQ(ledgerRows(*b.conn, billId), 0);

    // A edits the second bill; B posts the third; A sees it and posts after it.
    a.master->locate(QStringLiteral("BILLID"), second);
    a.editQuantity(3.5_d);
    a.engine.SaveBillDouble();
    idle("saving");
    b.master->refresh();
    b.master->locate(QStringLiteral("BILLID"), third);
    b.engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    idle("posting the third");
    EXPECT_EQ(ledgerRows(*a.conn, third), 1);
    a.engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    idle("posting the second");
    EXPECT_EQ(ledgerRows(*b.conn, second), 1);
    EXPECT_EQ(onHand(), 92.5_d);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

// Eight workers post receipts at changing prices and deliveries at once.
// Replayed in posting order, every delivery cost what the stock it drew was
// worth at that moment.
TEST_P(WorkstationRaceTest, ConcurrentPostingsCostEachDeliveryFromTheStockItDrew)
{
    constexpr int Workers = 8;
    constexpr int Rounds = 4;
    std::vector<QStringList> work(Workers);
    for (int w = 0; w < Workers; ++w)
        for (int r = 0; r < Rounds; ++r) {
            work[w] << bill(Receipt, {{.unitQty = 1, .qty = 2, .price = 800.0 + 37 * w + 11 * r, .taxRate = 0}});
            work[w] << bill(Delivery, {{.unitQty = 1, .qty = 1.5 + 0.25 * (r % 2), .price = 1500}});
        }
    std::mutex lock;
    QStringList errors;
    auto worker = [&](const QStringList &bills) {
        try {
            SqlConnection own(db->params());
            own.setProcedureHost(&registry);
            own.open();
            for (int i = 0; i < bills.size(); ++i) {
                const QString &id = bills[i];
                const bool delivery = i % 2 == 1;
                StoredProc p(&own, QStringLiteral("STORE_Tally"));
                p.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, id);
                p.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30,
                           QString::fromLatin1(delivery ? Delivery : Receipt));
                p.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
                p.addParam(QStringLiteral("@flagreturn00"), ParamDirection::Output, QMetaType::Int);
                p.execProc();
                if (p.paramByName(QStringLiteral("@flagreturn00"))->value.toInt() != 2)
                    throw DatabaseError(p.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString());
            }
        } catch (const std::exception &e) {
            std::lock_guard guard(lock);
            errors << QString::fromUtf8(e.what());
        }
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w)
        threads.emplace_back(worker, work[w]);
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Replay: opening 100 t worth 100 000.00, then every row in posting
    // order, each delivery at R2(its tonnes × the amount on hand ÷ the tonnes on hand)
    // in exact decimals.
    Decimal qty;
    Decimal amount;
    int deliveries = 0;
    QSqlQuery rows = exec("SELECT INOUTFLAG, QTY, AMOUNT, BILLID FROM DETAILBILLFLOW ORDER BY DETAILBILLFLOWID");
    while (rows.next()) {
        const Decimal q = Decimal::parse(rows.value(1).toString()).value();
        const Decimal a = Decimal::parse(rows.value(2).toString()).value();
        if (rows.value(0).toInt() > 0) {
            qty = qty + q;
            amount = amount + a;
            continue;
        }
        ++deliveries;
        const Decimal cents = Money::roundCents(WideDecimal(q) * WideDecimal(amount) / WideDecimal(qty));
        EXPECT_EQ(a, cents) << rows.value(3).toString().toStdString() << " " << a.toString().toStdString()
                            << " " << cents.toString().toStdString();
        qty = qty - q;
        amount = amount - a;
    }
    EXPECT_EQ(deliveries, Workers * Rounds);
    EXPECT_EQ(onHand(), qty);
    EXPECT_EQ(exact("SELECT EAMOUNT FROM GOODSINIT WHERE YYYYMM = '202603'"), amount);
    expectBalancesMatchLedger(QStringLiteral("202603"));
}

} // namespace

NORVIK_ENGINE_TESTS(WorkstationRaceTest);
