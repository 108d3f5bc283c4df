/*
 * Takes bills through their life with TDBOperation: new, edit, save, cancel, delete, post and
 * reverse, on master, master-detail and three-level forms. openForm() builds cached datasets over
 * a small schema and hands them to the engine; the commands are then judged by the engine's flags,
 * the state of the datasets and the rows found by SQL. Answers to questions are queued in the
 * scripted dialogs before the command that asks. Insert hooks draw the keys of bills and lines
 * from one counter. DBOperationTallyTest adds a booking handler whose memo shows whether a booking
 * was kept or undone.
 */
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/b_Global.h"
#include "database/TallyProcedures.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

namespace {

const QString EmptyBill = QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据");

// A small bill kind in the shape of the real ones: a master row keyed by
// BILLID and lines (and sub-lines) that refer to it.
const char *const Schema[] = {
    "CREATE TABLE STOREQTRKM (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(30), BILLTYPE INTEGER,"
    " FLAGPOST INTEGER DEFAULT 0, POSTMAN VARCHAR(20), MEMO VARCHAR(50))",
    "CREATE TABLE STOREQTRKD (BILLID VARCHAR(20) NOT NULL, ITEMNO VARCHAR(20) NOT NULL, GOODSID VARCHAR(20),"
    " GOODSNAME VARCHAR(50), STOREID VARCHAR(20), QTY NUMERIC(18,4), PRIMARY KEY (BILLID, ITEMNO))",
    "CREATE TABLE STOREQGDM (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(30), BILLTYPE INTEGER,"
    " FLAGPOST INTEGER DEFAULT 0, POSTMAN VARCHAR(20), MEMO VARCHAR(50))",
    "CREATE TABLE STOREQGDD (BILLID VARCHAR(20) NOT NULL, ITEMNO VARCHAR(20) NOT NULL, GOODSID VARCHAR(20),"
    " GOODSNAME VARCHAR(50), STOREID VARCHAR(20), QTY NUMERIC(18,4), PRIMARY KEY (BILLID, ITEMNO))",
    "CREATE TABLE STOREQGDS (BILLID VARCHAR(20) NOT NULL, ITEMNO VARCHAR(20) NOT NULL, GOODSID VARCHAR(20),"
    " QTY NUMERIC(18,4), PRIMARY KEY (BILLID, ITEMNO))",
    "CREATE TABLE STOREMOVEM (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(30), BILLTYPE INTEGER,"
    " FLAGPOST INTEGER DEFAULT 0, POSTMAN VARCHAR(20), MEMO VARCHAR(50))",
};

// Double is a master with lines, Three adds sub-lines, Single is a master alone. The names are the
// endings of the engine's commands, though the save question and the posting of three-level bills
// go through the Double ones.
enum class Kind { Double, Three, Single };

class DBOperationTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char *sql : Schema)
            conn->exec(QString::fromLatin1(sql));
    }

    // The datasets and the engine of a bill form of the given kind.
    void openForm(Kind kind)
    {
        const QString m = kind == Kind::Double ? QStringLiteral("STOREQTRKM")
                        : kind == Kind::Three  ? QStringLiteral("STOREQGDM")
                                               : QStringLiteral("STOREMOVEM");
        const QString d = kind == Kind::Three ? QStringLiteral("STOREQGDD") : QStringLiteral("STOREQTRKD");
        master = bill(QStringLiteral("SELECT * FROM %1 ORDER BY BILLID").arg(m), m, {QStringLiteral("BILLID")});
        // The counter is padded to three digits: the first bill is B001 with the number QRB001.
        // Lines draw from the same counter, so a first bill with two lines has L2 and L3, and the
        // next bill is B004.
        master->afterInsert = [this](DataSet &ds) {
            const QString key = QStringLiteral("B%1").arg(++keys, 3, 10, QLatin1Char('0'));
            ds.setFieldValue(QStringLiteral("BILLID"), key);
            ds.setFieldValue(QStringLiteral("CODE"), QStringLiteral("QR") + key);
            ds.setFieldValue(QStringLiteral("FLAGPOST"), 0);
        };
        dsMaster = std::make_unique<DataSource>(master.get());
        engine.mDataSet = master.get();
        engine.MasterTableName = m;
        engine.AConnection = conn.get();
        engine.USERNAME = QStringLiteral("张三");
        if (kind == Kind::Single) {
            // For the other kinds lines() opens the master; here nothing else does.
            master->open();
            return;
        }
        detail = lines(d);
        engine.dDataSet = detail.get();
        engine.DetailTableName = d;
        if (kind == Kind::Three) {
            sub = lines(QStringLiteral("STOREQGDS"));
            engine.SDataSet = sub.get();
            engine.SDetailTableName = QStringLiteral("STOREQGDS");
        }
    }

    std::unique_ptr<DataSet> bill(const QString &sql, const QString &table, const QStringList &keys)
    {
        // Cached means that a posted row waits in the dataset until the engine sends it, which is
        // what hasPendingUpdates() reports. The key columns tell which stored row an update or
        // deletion belongs to.
        auto ds = std::make_unique<DataSet>(conn.get(), sql);
        ds->setUpdateTable(table, keys);
        ds->setWriteMode(WriteMode::Cached);
        return ds;
    }

    std::unique_ptr<DataSet> lines(const QString &table)
    {
        // Used for lines and sub-lines alike: both hang on the bill, not on one another, and take
        // :BILLID from the master's current row. The master is therefore opened first.
        auto ds = bill(QStringLiteral("SELECT * FROM %1 WHERE BILLID = :BILLID ORDER BY ITEMNO").arg(table), table,
                       {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")});
        ds->afterInsert = [this](DataSet &line) {
            line.setFieldValue(QStringLiteral("BILLID"), master->fieldValue(QStringLiteral("BILLID")));
            line.setFieldValue(QStringLiteral("ITEMNO"), QStringLiteral("L%1").arg(++keys));
        };
        ds->setMasterSource(dsMaster.get());
        master->open();
        ds->open();
        return ds;
    }

    static void fill(DataSet *line, const QString &goods, const QString &store = QStringLiteral("S1"))
    {
        // Writes to the current line, which has to be in insert or edit state. Goods G2 get the
        // name 圆钢G2, which the warehouse warning quotes; without goods the name stays empty too.
        line->setFieldValue(QStringLiteral("GOODSID"), goods);
        line->setFieldValue(QStringLiteral("GOODSNAME"), goods.isEmpty() ? QString() : QStringLiteral("圆钢") + goods);
        line->setFieldValue(QStringLiteral("STOREID"), store);
    }

    // A new bill with lines of these goods, saved.
    QString savedBill(const QStringList &goods = {QStringLiteral("G1"), QStringLiteral("G2")})
    {
        engine.NewBillDouble();
        fill(detail.get(), goods.first());
        // The new bill already brings its first line, so lines are added from the second goods on.
        for (int i = 1; i < goods.size(); ++i) {
            engine.AddDetailLine();
            fill(detail.get(), goods[i]);
        }
        const QString key = billId();
        engine.SaveBillDouble();
        EXPECT_FALSE(engine.NeedSaveFlag);
        return key;
    }

    QString billId() const { return master->fieldValue(QStringLiteral("BILLID")).toString(); }

    int rows(const QString &table, const QString &billId = {})
    {
        // No key counts the whole table, so a test that passes an empty key by mistake gets the
        // total, not 0.
        if (billId.isEmpty())
            return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE BILLID = ?"),
                            {billId})
            .toInt();
    }

    QString stored(const QString &table, const QString &column, const QString &billId)
    {
        // Reads the table, not the dataset, to see what was really sent. A null column comes back
        // as an empty string.
        return conn->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BILLID = ?").arg(column, table), {billId})
            .toString();
    }

    void expectBrowsingClean()
    {
        // What a finished command has to leave behind, whether it saved, cancelled or deleted. A
        // leftover key in CurrentDeleteBillNo or a leftover cached row would act on the next save.
        // Forms without lines or sub-lines skip those checks.
        EXPECT_FALSE(engine.NeedSaveFlag);
        EXPECT_FALSE(engine.NewMasterFlag);
        EXPECT_TRUE(engine.CurrentDeleteBillNo.isEmpty());
        EXPECT_FALSE(master->isEditing());
        EXPECT_FALSE(master->hasPendingUpdates());
        EXPECT_FALSE(detail && detail->hasPendingUpdates());
        EXPECT_FALSE(sub && sub->hasPendingUpdates());
    }

    ScriptedDialogs dialogs;
    GlobalScope global;
    int keys = 0;
    // Members are destroyed in reverse order: first the engine, then sub-lines and lines, then the
    // source they read from, and last the master.
    std::unique_ptr<DataSet> master;
    std::unique_ptr<DataSource> dsMaster;
    std::unique_ptr<DataSet> detail;
    std::unique_ptr<DataSet> sub;
    TDBOperation engine;
};

TEST_P(DBOperationTest, NewEditAndSaveAMasterDetailBill)
{
    openForm(Kind::Double);
    engine.NewBillDouble();
    EXPECT_TRUE(engine.NeedSaveFlag);
    EXPECT_TRUE(engine.NewMasterFlag);
    // Edit, not Insert: the new head has been posted to the cache once, so its lines have a bill
    // to refer to. NewMasterFlag is what still tells it from a stored bill.
    EXPECT_EQ(master->state(), DataSetState::Edit);
    ASSERT_EQ(detail->state(), DataSetState::Insert);    // the first line
    fill(detail.get(), QStringLiteral("G1"));
    engine.AddDetailLine();
    fill(detail.get(), QStringLiteral("G2"));
    const QString key = billId();

    engine.SaveBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM")), 1);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), 2);

    engine.EditBillDouble();
    EXPECT_TRUE(engine.NeedSaveFlag);
    EXPECT_FALSE(engine.NewMasterFlag);
    master->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("改"));
    detail->first();
    engine.DeleteDetailLine();
    engine.SaveBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("MEMO"), key), QStringLiteral("改"));
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), 1);

    // Outside editing the line commands do nothing.
    engine.AddDetailLine();
    engine.DeleteDetailLine();
    EXPECT_FALSE(engine.NeedSaveFlag);
    EXPECT_EQ(detail->recordCount(), 1);
}

// One bill to be entered and what its save has to answer. goods and stores run side by side, so
// stores needs an entry for each line.
struct SaveCase
{
    const char *name;
    int billType;
    QStringList goods;      // one line each; "" = no goods
    QStringList stores;
    QString code;           // the bill number; "-" keeps the drawn one
    QString refusal;        // empty: the bill saves
    int linesSaved;
};

TEST_P(DBOperationTest, SaveChecksTheBillAndItsLines)
{
    openForm(Kind::Double);
    const QString noStore = QStringLiteral("货品:圆钢G2的仓库不能为空！");
    // 500 and 501 lie side by side but differ: 500 is still refused without a warehouse, 501 is
    // saved. Type 4 keeps both blank lines, where type 0 drops a blank line and refuses a bill
    // that has no other. A number of one space counts as empty.
    const SaveCase cases[] = {
        {"a line without goods is dropped", 0, {"G1", ""}, {"S1", "S1"}, "-", {}, 1},
        {"only a line without goods: empty bill", 0, {""}, {"S1"}, "-", EmptyBill, 0},
        {"no warehouse", 0, {"G1", "G2"}, {"S1", ""}, "-", noStore, 0},
        {"no warehouse, bill type 500", 500, {"G1", "G2"}, {"S1", ""}, "-", noStore, 0},
        {"bill type 501 needs no warehouse", 501, {"G1"}, {""}, "-", {}, 1},
        {"receipt lines are related bills", 4, {"", ""}, {"", ""}, "-", {}, 2},
        {"empty bill number", 0, {"G1"}, {"S1"}, " ", QStringLiteral("单据号不能为空，不能保存单据"), 0},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are counted for each case by itself. The saved bills stay in the table, so rows
        // are counted by key.
        dialogs.clear();
        engine.NewBillDouble();
        const QString key = billId();
        master->setFieldValue(QStringLiteral("BILLTYPE"), c.billType);
        if (c.code != QLatin1String("-"))
            master->setFieldValue(QStringLiteral("CODE"), c.code);
        for (int i = 0; i < c.goods.size(); ++i) {
            if (i > 0)
                engine.AddDetailLine();
            fill(detail.get(), c.goods[i], c.stores[i]);
        }
        if (c.refusal.isEmpty()) {
            engine.SaveBillDouble();
            EXPECT_EQ(dialogs.count(), 0);
            EXPECT_FALSE(engine.NeedSaveFlag);
        } else {
            EXPECT_THROW(engine.SaveBillDouble(), SilentAbort);
            ASSERT_EQ(dialogs.count(), 1);
            EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
            EXPECT_EQ(dialogs.last().text, c.refusal);
            // Still the bill being entered, nothing stored.
            EXPECT_TRUE(engine.NeedSaveFlag);
            EXPECT_TRUE(engine.NewMasterFlag);
            EXPECT_TRUE(master->isEditing());
            EXPECT_EQ(rows(QStringLiteral("STOREQTRKM"), key), 0);
            // Without this the next case's NewBillDouble() would ask about the unsaved bill.
            engine.CancelBillDouble();
        }
        EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), c.linesSaved);
    }
}

TEST_P(DBOperationTest, CancelDiscardsEveryPendingChangeOfTheBill)
{
    openForm(Kind::Double);
    const QString kept = savedBill();

    // A new bill whose lines already stand in the cache.
    engine.NewBillDouble();
    fill(detail.get(), QStringLiteral("G7"));
    engine.AddDetailLine();
    fill(detail.get(), QStringLiteral("G8"));
    // AddDetailLine() has already moved off the G7 line; with this post both new lines wait in the
    // cache, where dropping the current edit alone would miss them.
    detail->post();
    engine.CancelBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(master->recordCount(), 1);
    EXPECT_EQ(billId(), kept);
    EXPECT_EQ(detail->recordCount(), 2);

    // A saved bill: a line added and posted, another changed and posted.
    engine.EditBillDouble();
    detail->first();
    detail->edit();
    fill(detail.get(), QStringLiteral("G9"));
    engine.AddDetailLine();
    fill(detail.get(), QStringLiteral("G10"));
    detail->post();
    engine.CancelBillDouble();
    expectBrowsingClean();
    detail->first();
    EXPECT_EQ(detail->fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(detail->recordCount(), 2);

    // Nothing of it comes back with the next save.
    engine.EditBillDouble();
    master->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("x"));
    // A save sends what waits in the cache, so a line that outlived a cancel would be stored here.
    engine.SaveBillDouble();
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM")), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREQTRKD WHERE GOODSID IN ('G7','G8','G9','G10')"))
                  .toInt(),
              0);
}

TEST_P(DBOperationTest, DeleteRemovesTheBillAndAllItsLinesInOneTransaction)
{
    openForm(Kind::Double);
    const QString first = savedBill();
    const QString second = savedBill();
    // A line the form never showed, stored by another workstation.
    conn->execCommand(QStringLiteral("INSERT INTO STOREQTRKD (BILLID, ITEMNO, GOODSID) VALUES (?, 'X1', 'G5')"),
                      {second});

    // No keeps the bill.
    engine.DeleteBillDouble();
    // No answer was queued, and the question then counts as refused.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("确定删除当前单据吗！"));
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM")), 2);

    // The line statement fails: the whole deletion is rolled back.
    engine.DetailTableName = QStringLiteral("STOREQTRKD; --");
    dialogs.answer(DialogButton::Yes);
    engine.DeleteBillDouble();
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM"), second), 1);
    // Two lines from the form and X1, which is in no dataset. Deleting the shown rows alone would
    // leave it without a head.
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), second), 3);
    EXPECT_TRUE(engine.NeedSaveFlag);
    // The failure leaves the deletion pending, not cancelled, and the retry below works from that.
    // The flag says that there is something to save, the key which bill's lines have to go, X1
    // included.
    EXPECT_EQ(engine.CurrentDeleteBillNo, second);

    // Saved again with a good table: master, shown and unshown lines go.
    engine.DetailTableName = QStringLiteral("STOREQTRKD");
    engine.SaveAfterDeleteDouble();
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM"), second), 0);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), second), 0);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), first), 2);
}

// A deletion that did not happen leaves no key behind for a later save to
// delete lines by.
TEST_P(DBOperationTest, RefusedDeletionLeavesNothingPending)
{
    openForm(Kind::Double);
    const QString first = savedBill();
    int deletes = 0;
    // The first line goes, the second throws, so the engine is stopped with the deletion half made
    // in the cache and has to take it all back.
    detail->beforeDelete = [&deletes](DataSet &) {
        if (++deletes == 2)
            throw DatabaseError(QStringLiteral("line is locked"));
    };
    dialogs.answer(DialogButton::Yes);
    engine.DeleteBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(billId(), first);
    EXPECT_EQ(detail->recordCount(), 2);
    // The hook holds a reference to a local variable, and the dataset outlives it.
    detail->beforeDelete = nullptr;

    // With the key of the refused deletion still set, this save would delete the first bill's
    // lines.
    savedBill();
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), first), 2);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM")), 2);
}

TEST_P(DBOperationTest, DeletingABillBeingEnteredStoresNothing)
{
    openForm(Kind::Double);
    const QString kept = savedBill();
    engine.NewBillDouble();
    // The line is still in insert state and neither it nor the head has reached the table, so the
    // deletion has nothing to remove there and must not take the stored bill instead.
    fill(detail.get(), QStringLiteral("G3"));
    dialogs.answer(DialogButton::Yes);
    engine.DeleteBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(master->recordCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM")), 1);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), kept), 2);
}

TEST_P(DBOperationTest, PostedBillIsNeitherEditedNorDeleted)
{
    openForm(Kind::Double);
    const QString key = savedBill();
    conn->execCommand(QStringLiteral("UPDATE STOREQTRKM SET FLAGPOST = 1"));
    master->refresh();

    EXPECT_THROW(engine.EditBillDouble(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐不能修改！"));
    EXPECT_THROW(engine.DeleteBillDouble(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐不能删除！"));
    // Two refusals and no question: the check for a posted bill comes before the one that asks
    // whether to delete.
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(master->state(), DataSetState::Browse);
    EXPECT_FALSE(engine.NeedSaveFlag);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), 2);
}

TEST_P(DBOperationTest, UnsavedChangesQuestion)
{
    openForm(Kind::Double);
    engine.AskSaveDouble(false);
    EXPECT_EQ(dialogs.count(), 0);

    engine.NewBillDouble();
    fill(detail.get(), QStringLiteral("G1"));
    const QString first = billId();

    // Cancel: the command ends, the bill stays as it was.
    dialogs.answer(DialogButton::Cancel);
    EXPECT_THROW(engine.NewBillDouble(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("当前数据资料已被修改，是否需要保存？"));
    EXPECT_EQ(dialogs.last().defaultButton, DialogButton::No);
    EXPECT_TRUE(engine.NeedSaveFlag);
    EXPECT_TRUE(engine.NewMasterFlag);
    EXPECT_EQ(billId(), first);
    EXPECT_TRUE(master->isEditing());

    // Yes runs the form's own save, with its checks.
    int formSaves = 0;
    // The handler takes the place of the engine's own save when the question is answered Yes. It
    // may do checks of its own and then call SaveBillDouble() itself.
    engine.setSaveHandler([&] {
        ++formSaves;
        engine.SaveBillDouble();
    });
    dialogs.answer(DialogButton::Yes);
    engine.NewBillDouble();
    EXPECT_EQ(formSaves, 1);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM"), first), 1);
    EXPECT_NE(billId(), first);

    // A refusing form save ends the command, the bill stays unsaved.
    engine.setSaveHandler([] { AbortWithWarning(QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据")); });
    const QString second = billId();
    dialogs.answer(DialogButton::Yes);
    // AbortWithWarning() throws SilentAbort and the engine passes it on, so no new bill is begun
    // over one that could not be saved.
    EXPECT_THROW(engine.NewBillDouble(), SilentAbort);
    EXPECT_EQ(billId(), second);
    EXPECT_TRUE(engine.NeedSaveFlag);

    // No drops the bill and goes on.
    dialogs.answer(DialogButton::No);
    engine.NewBillDouble();
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKM"), second), 0);
    // The first bill, saved above, and the third, just begun. The refusing handler is still set,
    // but No does not call it.
    EXPECT_EQ(master->recordCount(), 2);
}

TEST_P(DBOperationTest, DuplicateKeyIsRetriedThenLeftToTheUser)
{
    openForm(Kind::Double);
    engine.NewBillDouble();
    fill(detail.get(), QStringLiteral("G1"));
    const QString key = billId();
    auto other = db->connect();
    // A second connection stores the key first. The bill being entered is still in the cache, so
    // nothing collides until its save meets the primary key.
    other->execCommand(QStringLiteral("INSERT INTO STOREQTRKM (BILLID, CODE) VALUES (?, 'OTHER')"), {key});

    // Four failed sends (each with its error box), then the question.
    dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::Ok, DialogButton::Ok, DialogButton::Cancel});
    engine.SaveBillDouble();
    EXPECT_EQ(dialogs.count(), 5);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据号已被其他用户站用，是否继续存盘"));
    EXPECT_TRUE(engine.NeedSaveFlag);
    EXPECT_TRUE(engine.NewMasterFlag);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), 0);

    // OTHER is the one row in the table. With it gone the same bill is saved under the key and
    // number it drew at the start.
    other->execCommand(QStringLiteral("DELETE FROM STOREQTRKM"));
    engine.SaveBillDouble();
    expectBrowsingClean();
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("CODE"), key), QStringLiteral("QR") + key);
    EXPECT_EQ(rows(QStringLiteral("STOREQTRKD"), key), 1);
}

TEST_P(DBOperationTest, ThreeLevelBill)
{
    openForm(Kind::Three);
    engine.NewBillThree();
    ASSERT_EQ(sub->state(), DataSetState::Insert);
    sub->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("M1"));
    fill(detail.get(), QStringLiteral("G1"), QString());     // no warehouse check here
    const QString key = billId();
    engine.SaveBillThree();
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREQGDD"), key), 1);
    EXPECT_EQ(rows(QStringLiteral("STOREQGDS"), key), 1);

    // Cancel drops unsaved sub-lines too.
    engine.EditBillThree();
    // The dataset's own append is enough here, since the hook fills in the keys. Posted, the row
    // waits in the cache, which the cancel has to empty as for lines.
    sub->append();
    sub->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("M2"));
    sub->post();
    engine.CancelBillThree();
    expectBrowsingClean();
    EXPECT_EQ(sub->recordCount(), 1);

    // Yes to the question saves the sub-lines with the bill.
    engine.EditBillThree();
    sub->append();
    sub->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("M4"));
    dialogs.answer(DialogButton::Yes);
    // The Double question serves three-level bills too. Its save must take in the sub-lines, so
    // the count goes from 1 to 2, although M4 is still in insert state at this moment.
    engine.AskSaveDouble(engine.NeedSaveFlag);
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREQGDS"), key), 2);

    // Delete takes lines and sub-lines, also while sub-lines are pending.
    engine.EditBillThree();
    sub->append();
    sub->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("M3"));
    dialogs.answer(DialogButton::Yes);
    // One answer is queued: the deletion asks its own question and no unsaved-changes question
    // first. M3 was never stored and goes with the cache.
    engine.DeleteBillThree();
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREQGDM")), 0);
    EXPECT_EQ(rows(QStringLiteral("STOREQGDD")), 0);
    EXPECT_EQ(rows(QStringLiteral("STOREQGDS")), 0);
}

TEST_P(DBOperationTest, SingleTableBill)
{
    openForm(Kind::Single);
    engine.NewBillSingle();
    EXPECT_TRUE(engine.NewMasterFlag);
    EXPECT_TRUE(master->isEditing());
    const QString key = billId();
    master->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("存款"));
    engine.SaveBillSingle();
    expectBrowsingClean();
    EXPECT_EQ(stored(QStringLiteral("STOREMOVEM"), QStringLiteral("MEMO"), key), QStringLiteral("存款"));

    // A bill being entered and deleted takes no stored bill with it.
    engine.NewBillSingle();
    dialogs.answer(DialogButton::Yes);
    engine.DeleteBillSingle();
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREMOVEM")), 1);
    EXPECT_EQ(billId(), key);

    engine.EditBillSingle();
    // The number is checked for single-table bills as well. After the refusal the bill is still
    // being edited, so it has to be cancelled before the next command.
    master->setFieldValue(QStringLiteral("CODE"), QString());
    EXPECT_THROW(engine.SaveBillSingle(), SilentAbort);
    engine.CancelBillSingle();
    expectBrowsingClean();

    dialogs.answer(DialogButton::Yes);
    engine.DeleteBillSingle();
    expectBrowsingClean();
    EXPECT_EQ(rows(QStringLiteral("STOREMOVEM")), 0);
}

// --- posting ---

class DBOperationTallyTest : public DBOperationTest
{
protected:
    // The booking of the fixture kind: writes a memo, so that an undone
    // booking shows.
    TallyHandler handler()
    {
        // Builds one half of the handler. The memo is written before the failure or the answer, so
        // a booking that is refused or raises has left a change to undo. answer and fail are read
        // when the handler runs, so a test may set them after installing it.
        auto step = [this](const char *memo) {
            return [this, memo](const TallyBill &bill) {
                bills << bill.billId;
                // The write goes over the connection that comes with the bill, so it belongs to
                // the work that a failed posting takes back.
                bill.connection.execCommand(QStringLiteral("UPDATE STOREQTRKM SET MEMO = ? WHERE BILLID = ?"),
                                            {QString::fromLatin1(memo), bill.billId});
                if (fail)
                    throw SqlError(QStringLiteral("ledger is closed"));
                return answer;
            };
        };
        return {step("posted"), step("reversed")};
    }

    int flagpost(const QString &key)
    {
        return conn->scalar(QStringLiteral("SELECT FLAGPOST FROM STOREQTRKM WHERE BILLID = ?"), {key}).toInt();
    }

    // Keys the handler was called with, in order; a posting stopped earlier adds none.
    QStringList bills;
    TallyAnswer answer;
    bool fail = false;
};

TEST_P(DBOperationTallyTest, PostAndCancelPosting)
{
    ScopedTallyHandler installed(QStringLiteral("STOREQTRKM"), handler());
    openForm(Kind::Double);
    const QString key = savedBill();

    engine.TallyBillDouble();
    EXPECT_EQ(bills, QStringList{key});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Information);
    EXPECT_EQ(flagpost(key), 1);
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("POSTMAN"), key), QStringLiteral("张三"));
    EXPECT_EQ(master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);     // read back
    EXPECT_THROW(engine.EditBillDouble(), SilentAbort);

    engine.TallyBillDouble2();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐，不能重复记帐"));
    // The second posting is stopped before the handler, which still counts one call.
    EXPECT_EQ(bills.size(), 1);

    engine.USERNAME = QStringLiteral("李四");
    engine.CancelTallyDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(flagpost(key), 0);
    // Reversing does not clear POSTMAN but writes the user who reversed.
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("POSTMAN"), key), QStringLiteral("李四"));
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("MEMO"), key), QStringLiteral("reversed"));

    engine.CancelTallyDouble();
    // The expected text ends in a space. Reversing a bill that is not posted gives this answer and
    // no exception.
    EXPECT_EQ(dialogs.last().text, QStringLiteral("已经取消记帐（或者不是本会计期间的单据，不能取消记帐） "));
    expectBrowsingClean();
}

// A booking's answer and what the user then sees. With no box, icon and text are not looked at;
// text is compared as a beginning, so an empty one fits anything.
struct AnswerCase
{
    const char *name;
    TallyAnswer answer;
    bool fail;
    int boxes;
    DialogIcon icon;
    QString text;
};

// Only a booking that went through changes the bill; a failed call is
// never silent.
TEST_P(DBOperationTallyTest, RefusedOrFailedPostingChangesNothing)
{
    ScopedTallyHandler installed(QStringLiteral("STOREQTRKM"), handler());
    openForm(Kind::Double);
    const QString key = savedBill();
    // The answer 3 is neither success nor TallyRefused; it changes nothing and shows no box. In
    // the last case the box must start with the handler's message followed by EOleException.
    const AnswerCase cases[] = {
        {"refused", {TallyRefused, QStringLiteral("库存不足")}, false, 1, DialogIcon::Information,
         QStringLiteral("库存不足")},
        {"refused without a reason", {TallyRefused, {}}, false, 1, DialogIcon::Information, {}},
        {"unknown answer", {3, {}}, false, 0, DialogIcon::None, {}},
        {"the call raised", {}, true, 1, DialogIcon::Error, QStringLiteral("ledger is closed EOleException")},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        answer = c.answer;
        fail = c.fail;
        engine.TallyBillDouble();
        ASSERT_EQ(dialogs.count(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(dialogs.last().icon, c.icon);
            EXPECT_TRUE(dialogs.last().text.startsWith(c.text)) << dialogs.last().text.toStdString();
        }
        EXPECT_EQ(flagpost(key), 0);
        // The handler did write its memo in each case, so an empty one means that its work was
        // rolled back, after a refusal as well as after an error.
        EXPECT_TRUE(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("MEMO"), key).isEmpty());
        EXPECT_TRUE(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("POSTMAN"), key).isEmpty());
    }
}

TEST_P(DBOperationTallyTest, PostingAsksToSaveFirst)
{
    ScopedTallyHandler installed(QStringLiteral("STOREQTRKM"), handler());
    openForm(Kind::Double);
    const QString key = savedBill();
    engine.EditBillDouble();
    master->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("draft"));

    dialogs.answer(DialogButton::Cancel);
    EXPECT_THROW(engine.TallyBillDouble(), SilentAbort);
    EXPECT_TRUE(bills.isEmpty());

    // No: the changes go, the saved bill is posted.
    dialogs.answer(DialogButton::No);
    engine.TallyBillDouble();
    EXPECT_EQ(bills, QStringList{key});
    EXPECT_EQ(flagpost(key), 1);
    EXPECT_EQ(stored(QStringLiteral("STOREQTRKM"), QStringLiteral("MEMO"), key), QStringLiteral("posted"));
}

TEST_P(DBOperationTallyTest, ProcedureFrameRefusesWhatItCannotPost)
{
    openForm(Kind::Double);
    const QString key = savedBill();

    // A kind whose booking is not there yet says so.
    {
        // An empty handler stands for a kind without a booking. It is in force until the closing
        // brace.
        ScopedTallyHandler none(QStringLiteral("STOREQTRKM"), TallyHandler{});
        engine.TallyBillDouble();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("入库单的记帐功能尚未提供"));
        EXPECT_EQ(flagpost(key), 0);
    }

    // A table that is no bill never reaches SQL: the call fails, visibly.
    engine.MasterTableName = QStringLiteral("STOREQTRKM WHERE 1=1; --");
    engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_THROW(TallyHandlers::install(QStringLiteral("GOODS"), TallyHandler{}), DatabaseError);

    // A bill that is not there.
    const TallyCall::Out answer = TallyCall::Cancel.call(*conn, {.billId = QStringLiteral("NONE"), .table = QStringLiteral("storeqtrkm")});
    // A missing bill is an ordinary refusal with a reason, not an exception. The table's name was
    // given in small letters and is still known.
    EXPECT_EQ(answer.flag, TallyRefused);
    EXPECT_EQ(answer.reason, QStringLiteral("单据不存在"));
}

TEST_P(DBOperationTallyTest, SingleTableAndThreeLevelBillsArePosted)
{
    // Does nothing and answers with the default, success. FLAGPOST and POSTMAN below therefore
    // come from the posting itself, not from the handler.
    const auto done = [](const TallyBill &) { return TallyAnswer{}; };
    ScopedTallyHandler moves(QStringLiteral("STOREMOVEM"), {done, done});
    ScopedTallyHandler cuts(QStringLiteral("STOREQGDM"), {done, done});

    openForm(Kind::Single);
    engine.NewBillSingle();
    const QString single = billId();
    engine.SaveBillSingle();
    engine.TallyBillSingle();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("STOREMOVEM"), QStringLiteral("POSTMAN"), single), QStringLiteral("张三"));
    engine.CancelTallySingle();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次取消记帐成功"));
    EXPECT_EQ(master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 0);

    openForm(Kind::Three);
    engine.NewBillThree();
    fill(detail.get(), QStringLiteral("G1"));
    engine.SaveBillThree();
    engine.TallyBillDouble();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
    EXPECT_EQ(master->fieldValue(QStringLiteral("FLAGPOST")).toInt(), 1);
}

// --- the form's controls ---

TEST_P(DBOperationTest, ControlsFollowTheBillState)
{
    openForm(Kind::Double);
    // The form owns the controls made below, so deleting it at the end takes them along. The
    // engine gets just the form and finds the controls by their object names.
    auto *form = new QWidget;
    auto *newButton = new QToolButton(form);
    newButton->setObjectName(QStringLiteral("ToolButtonNEW"));
    auto *saveButton = new QToolButton(form);
    saveButton->setObjectName(QStringLiteral("ToolButtonPOST"));
    // A direct child would not show whether the search goes below the first level.
    auto *addLine = new QToolButton(new QWidget(form));     // nested in a panel
    addLine->setObjectName(QStringLiteral("ButtonADD"));
    auto *edit = new QAction(form);
    edit->setObjectName(QStringLiteral("ToolButtonEDIT"));
    auto *cancel = new QAction(form);
    cancel->setObjectName(QStringLiteral("ToolButtonCANCEL"));
    auto *header = new QLineEdit(form);
    header->setObjectName(QStringLiteral("wwDBComboDlg1"));
    auto *lineGrid = new QTableView(form);
    lineGrid->setModel(new DataSetModel(detail.get(), lineGrid));
    // The grid's own setting, which has to be remembered: the engine takes it away while browsing
    // and gives it back for editing.
    lineGrid->setEditTriggers(QAbstractItemView::DoubleClicked);
    auto *billList = new QTableView(form);
    billList->setModel(new DataSetModel(master.get(), billList));
    // This list shows the master and allows no editing from the start; it must not gain it when
    // the bill is edited.
    billList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *dsDetail = new DataSource(detail.get(), form);
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    engine.FORMCOM = form;

    const auto expectEditing = [&](bool editing) {
        engine.SetComboDlgState();
        EXPECT_EQ(newButton->isEnabled(), !editing);
        EXPECT_TRUE(edit->isEnabled());     // actions keep their shortcuts
        EXPECT_EQ(saveButton->isEnabled(), editing);
        EXPECT_EQ(addLine->isEnabled(), editing);
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_EQ(header->isReadOnly(), !editing);
        EXPECT_EQ(header->isEnabled(), editing);
        EXPECT_EQ(dsDetail->autoEdit(), editing);
        EXPECT_EQ(lineGrid->editTriggers(),
                  editing ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(billList->editTriggers(), QAbstractItemView::NoEditTriggers);
    };
    engine.SetBillControls();
    expectEditing(false);
    engine.NewBillDouble();
    expectEditing(true);
    fill(detail.get(), QStringLiteral("G1"));
    engine.SaveBillDouble();
    expectEditing(false);
    engine.EditBillDouble();
    expectEditing(true);
    engine.CancelBillDouble();
    expectEditing(false);

    // Gone form and datasets read as none.
    delete form;
    // The engine does not own the form or the datasets; its pointers turn null when these are
    // destroyed, and its commands have to bear that.
    EXPECT_TRUE(engine.FORMCOM.isNull());
    engine.SetBillControls();
    detail.reset();
    master.reset();
    EXPECT_TRUE(engine.dDataSet.isNull());
    EXPECT_TRUE(engine.mDataSet.isNull());
    // Set by hand, as there is no bill left to edit. The cancel has no dataset to work on and
    // still has to clear it.
    engine.NeedSaveFlag = true;
    engine.CancelBillDouble();
    EXPECT_FALSE(engine.NeedSaveFlag);
}

} // namespace

// TEST_P just defines tests; a suite runs once it is instantiated. The tally suite has its own
// line because a derived fixture does not take over its base's tests or parameters.
NORVIK_ENGINE_TESTS(DBOperationTest);
NORVIK_ENGINE_TESTS(DBOperationTallyTest);
