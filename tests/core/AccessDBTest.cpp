/*
 * Runs TAccessDB against a real test database through a master and a detail dataset, and checks
 * what reaches the tables, what stays pending and which boxes came up. The fixture creates BILLM
 * and BILLD and opens a cached dataset on each, so a post changes the dataset and a save is what
 * writes the rows. Tests enter a bill, hand both datasets over through SetSaveParams, save, and
 * count rows over the same connection. Boxes take their answers from a queue, and a hook that runs
 * while a box is up plays the other user.
 */
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/b_AccessDB.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"

#include <algorithm>
#include <functional>

namespace {

// Scripted boxes that can also act while a box is up, as another user
// would while this one reads the message. Unscripted boxes answer Cancel,
// so a wrong count of re-sends fails instead of retrying for ever.
class ReactingDialogs : public ScriptedDialogs
{
public:
    // The hook runs before the answer is taken, so whatever it changes in the database is in place
    // when the code under test goes on. The number passed is count() + 1 because this request is
    // not recorded until the base class shows it.
    DialogButton show(const DialogRequest &request) override
    {
        if (onShow)
            onShow(request, count() + 1);
        // With nothing queued, an answer is added for the base class to take. A box without a
        // Cancel button, such as a plain message, gets its default button instead.
        if (unusedAnswers() == 0)
            answer(request.buttons.contains(DialogButton::Cancel) ? DialogButton::Cancel : request.defaultButton);
        return ScriptedDialogs::show(request);
    }
    // The request and its 1-based number.
    std::function<void(const DialogRequest &, int)> onShow;

    // Tells the error boxes of a save from the question whether to go on, which carries the icon
    // None.
    int countOf(DialogIcon icon) const
    {
        return int(std::count_if(shown.begin(), shown.end(), [&](const DialogRequest &r) { return r.icon == icon; }));
    }
};

class AccessDBTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The tests lean on these constraints: the primary key makes a second B1 fail, and NOT
        // NULL on CODE makes a cleared master row fail.
        conn->exec(QStringLiteral("CREATE TABLE BILLM (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(20) NOT NULL)"));
        // NOT NULL on QTY lets a null quantity fail a line. NUMERIC(18,4) leaves 18 - 4 = 14
        // digits before the decimal point, the limit the number test checks.
        conn->exec(QStringLiteral("CREATE TABLE BILLD (BILLID VARCHAR(20) NOT NULL, ITEMNO INTEGER NOT NULL,"
                                  " QTY NUMERIC(18,4) NOT NULL, PRIMARY KEY (BILLID, ITEMNO))"));
        master = bill(QStringLiteral("SELECT * FROM BILLM ORDER BY BILLID"), QStringLiteral("BILLM"), {QStringLiteral("BILLID")});
        detail = bill(QStringLiteral("SELECT * FROM BILLD ORDER BY BILLID, ITEMNO"), QStringLiteral("BILLD"),
                      {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")});
    }

    // Builds and opens a dataset whose changes go to the given table, with rows found again by the
    // key fields. Table and write mode are set before the open. The caller owns the result.
    std::unique_ptr<DataSet> bill(const QString &sql, const QString &table, const QStringList &keys,
                                  WriteMode mode = WriteMode::Cached)
    {
        auto ds = std::make_unique<DataSet>(conn.get(), sql);
        ds->setUpdateTable(table, keys);
        ds->setWriteMode(mode);
        ds->open();
        return ds;
    }

    // A new bill B1 with the given lines; the last line stays in insert.
    void enterBill(const QVariantList &quantities, const QString &code = QStringLiteral("XK001"))
    {
        // The master row is posted here, so it is already pending when the save begins. In cached
        // mode that sends nothing to the table yet.
        master->append();
        master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B1"));
        master->setFieldValue(QStringLiteral("CODE"), code);
        master->post();
        // Starting a line ends the entry of the one before it, so just the last line is left for
        // the save to post. Items are numbered from 1, and a null quantity is accepted here and
        // fails when the line is sent.
        for (int i = 0; i < quantities.size(); ++i) {
            detail->append();
            detail->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B1"));
            detail->setFieldValue(QStringLiteral("ITEMNO"), i + 1);
            detail->setFieldValue(QStringLiteral("QTY"), quantities[i]);
        }
    }

    // The parameters are set again for each save because a test may have replaced the detail
    // dataset or passed nulls since the last one.
    bool saveBill()
    {
        access.SetSaveParams(master.get(), detail.get(), conn.get());
        return access.SaveMasterDetail();
    }

    // The condition is pasted into the SQL as text, and the default counts the whole table. The
    // count runs on the saving connection and so would also see rows not yet committed, which is
    // why the tests check separately that no transaction is open.
    int rows(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where).toInt();
    }

    // On SQLite only the saving connection may write while its transaction
    // is open, so "the other user" removes the conflicting row through it.
    void removeConflictOnBox(int number, const QString &table = QStringLiteral("BILLM"))
    {
        // The lambda runs long after this method has returned, so it copies the number and the
        // table name. Boxes with other numbers pass without effect.
        dialogs.onShow = [this, number, table](const DialogRequest &, int n) {
            if (n == number)
                conn->execCommand(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE BILLID = ?"), {QStringLiteral("B1")});
        };
    }

    // Holds after a save whether it succeeded, failed or was aborted: the transaction is closed,
    // the re-send counter is back at its full value for the next save, and both datasets update
    // their controls again.
    void expectSaveEnded()
    {
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_EQ(access.RetriesLeft, access.RetryCount);
        EXPECT_FALSE(master->controlsDisabled());
        EXPECT_FALSE(detail->controlsDisabled());
    }

    ReactingDialogs dialogs;
    GlobalScope global;
    // One object serves the whole test, so a re-send counter left low by one save would shorten
    // the next.
    TAccessDB access;
    std::unique_ptr<DataSet> master;
    std::unique_ptr<DataSet> detail;
};

TEST_P(AccessDBTest, SavesMasterAndDetailInOneTransaction)
{
    enterBill({2.5, 4});
    EXPECT_TRUE(saveBill());
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 1);
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 2);
    EXPECT_FALSE(master->hasPendingUpdates());
    EXPECT_FALSE(detail->hasPendingUpdates());
    // The second line was still being entered when the save began, so Browse shows that the save
    // posted it before sending.
    EXPECT_EQ(detail->state(), DataSetState::Browse);
    expectSaveEnded();
}

TEST_P(AccessDBTest, FailedMasterSendsNoDetailAndRollsBack)
{
    enterBill({QVariant(), QVariant()});    // lines that would fail as well
    // The cached dataset takes the row without a CODE; the failure comes when the save sends it.
    // Both lines have null quantities, so a second error box would appear if the lines were sent
    // after the master had failed.
    master->edit();
    master->fieldByName(QStringLiteral("CODE"))->clear();
    master->post();

    EXPECT_FALSE(saveBill());
    ASSERT_EQ(dialogs.count(), 1);           // the master's error only
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    // The box ends with the class name of the error. An error from the database reads
    // EOleException here, while a refusal by the dataset itself reads EDatabaseError in the tests
    // below.
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral(" EOleException"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 0);
    expectSaveEnded();
}

// The master went through, the lines did not: the rollback must leave the
// master row pending so that the corrected bill saves whole.
TEST_P(AccessDBTest, FailedDetailKeepsTheSentMasterPending)
{
    enterBill({1, QVariant()});
    EXPECT_FALSE(saveBill());
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 0);
    // If the master lost its pending insert when it was sent, the second save would write two
    // lines with no bill above them.
    EXPECT_EQ(master->pendingUpdateCount(), 1);
    EXPECT_EQ(master->updateStatus(), UpdateStatus::Inserted);
    EXPECT_EQ(detail->pendingUpdateCount(), 2);
    expectSaveEnded();

    // The missing quantity is in the last line. It is corrected but not posted, so the save has to
    // finish an edit as well as an insert.
    detail->last();
    detail->edit();
    detail->setFieldValue(QStringLiteral("QTY"), 3);
    EXPECT_TRUE(saveBill());
    EXPECT_EQ(rows(QStringLiteral("BILLM"), QStringLiteral("CODE = 'XK001'")), 1);
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 2);
    EXPECT_FALSE(master->hasPendingUpdates());
}

TEST_P(AccessDBTest, DuplicateKeyGoneByTheFirstResendCommits)
{
    conn->execCommand(QStringLiteral("INSERT INTO BILLM (BILLID, CODE) VALUES ('B1', 'OTHER')"));
    enterBill({1, 2});
    // The first send fails on the existing B1 and brings up box 1. The hook deletes that row while
    // the box is up, and the first re-send goes through, so one box is all the user sees.
    removeConflictOnBox(1);

    EXPECT_TRUE(saveBill());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    // The key alone would not tell the two rows apart; the code shows that the stored B1 is the
    // one entered here and not the old one.
    EXPECT_EQ(rows(QStringLiteral("BILLM"), QStringLiteral("CODE = 'XK001'")), 1);
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 2);
    EXPECT_FALSE(master->hasPendingUpdates());
    expectSaveEnded();
}

// Three re-sends without asking, then the question as often as the user
// says Retry.
struct QuestionCase
{
    const char *name;
    QList<DialogButton> answers;    // to the questions, in order
    int removeAtBox;                // number of the box; 0: the conflict stays
    // The result expected from the save. It also decides which B1 is left in the table and whether
    // the master is still pending.
    bool saved;
    // Each question follows one more failed send, so the error boxes number 3 + questions.
    int questions;
};

TEST_P(AccessDBTest, DuplicateKeyAsksAfterThreeResends)
{
    // The first send and three re-sends fail with boxes 1 to 4, and box 5 is the question. Retry
    // sends once more: if the conflict is still there, box 6 is an error and box 7 the next
    // question. In the last case the row goes while box 5 is up, so Retry succeeds after 4 errors
    // and 1 question.
    const QuestionCase cases[] = {
        {"cancel", {DialogButton::Cancel}, 0, false, 1},
        {"retry then cancel", {DialogButton::Retry, DialogButton::Cancel}, 0, false, 2},
        {"retry after the conflict went", {DialogButton::Retry}, 5, true, 1},
    };
    for (const QuestionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A case that was not saved leaves its bill pending in both datasets, and the next case
        // could not enter B1 afresh on top of it.
        master->cancelUpdates();
        detail->cancelUpdates();
        // BILLD needs no clearing between cases, because only the last case stores a line.
        conn->execCommand(QStringLiteral("DELETE FROM BILLM"));
        conn->execCommand(QStringLiteral("INSERT INTO BILLM (BILLID, CODE) VALUES ('B1', 'OTHER')"));
        dialogs.clear();
        dialogs.onShow = nullptr;
        if (c.removeAtBox)
            removeConflictOnBox(c.removeAtBox);
        // These answer the error boxes of the first three failed sends, which bring no question.
        dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::Ok});
        for (DialogButton answer : c.answers)
            dialogs.answer({DialogButton::Ok, answer});     // each question follows an error box
        enterBill({1});

        EXPECT_EQ(saveBill(), c.saved);
        EXPECT_EQ(dialogs.countOf(DialogIcon::Error), 3 + c.questions);
        ASSERT_EQ(dialogs.countOf(DialogIcon::None), c.questions);
        EXPECT_EQ(dialogs.unusedAnswers(), 0);
        // Four error boxes come first, so index 4 is the first question in each of the cases.
        const DialogRequest &question = dialogs.shown[4];
        EXPECT_EQ(question.icon, DialogIcon::None);
        EXPECT_EQ(question.caption, QStringLiteral("多用户操作"));
        EXPECT_EQ(question.text, QStringLiteral("此单据号已被其他用户站用，是否继续存盘"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(question.buttons, (QList<DialogButton>{DialogButton::Retry, DialogButton::Cancel}));
        EXPECT_EQ(rows(QStringLiteral("BILLM"), QStringLiteral("CODE = 'OTHER'")), c.saved ? 0 : 1);
        EXPECT_EQ(rows(QStringLiteral("BILLD")), c.saved ? 1 : 0);
        EXPECT_EQ(master->hasPendingUpdates(), !c.saved);
        expectSaveEnded();
    }
}

TEST_P(AccessDBTest, ResendsAreSharedByMasterAndDetail)
{
    conn->execCommand(QStringLiteral("INSERT INTO BILLM (BILLID, CODE) VALUES ('B1', 'OTHER')"));
    conn->execCommand(QStringLiteral("INSERT INTO BILLD (BILLID, ITEMNO, QTY) VALUES ('B1', 1, 9)"));
    enterBill({1});
    // The master fails twice, using two of the three re-sends, and its conflict goes at box 2. The
    // third send gets the master through, but the line fails with box 3 and uses the last re-send.
    // The fourth send fails on the line again with box 4, and box 5 is the question, answered
    // Cancel.
    removeConflictOnBox(2);         // the master goes on its second re-send
    dialogs.answer({DialogButton::Ok, DialogButton::Ok, DialogButton::Ok, DialogButton::Ok, DialogButton::Cancel});

    EXPECT_FALSE(saveBill());
    // Two master failures used two re-sends; the line had one left.
    EXPECT_EQ(dialogs.countOf(DialogIcon::Error), 4);
    EXPECT_EQ(dialogs.countOf(DialogIcon::None), 1);
    EXPECT_EQ(dialogs.shown.last().icon, DialogIcon::None);
    // The hook deleted this row inside the save's own transaction, so the rollback after Cancel
    // brings it back.
    EXPECT_EQ(rows(QStringLiteral("BILLM"), QStringLiteral("CODE = 'OTHER'")), 1);
    EXPECT_EQ(master->pendingUpdateCount(), 1);
    expectSaveEnded();
}

TEST_P(AccessDBTest, ImmediateDataSetIsWrittenByItsPost)
{
    auto dict = bill(QStringLiteral("SELECT * FROM BILLM"), QStringLiteral("BILLM"), {QStringLiteral("BILLID")},
                     WriteMode::Immediate);
    dict->append();
    dict->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("D1"));
    dict->setFieldValue(QStringLiteral("CODE"), QStringLiteral("X"));
    // The row is still in insert. The save posts it, and in immediate mode that post writes it to
    // the table, so no update is left to send.
    EXPECT_TRUE(access.SaveDataSet(dict.get(), conn.get()));
    EXPECT_EQ(dict->state(), DataSetState::Browse);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 1);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(conn->inTransaction());
}

TEST_P(AccessDBTest, SaveInsideAnOpenTransactionDoesNothing)
{
    enterBill({1});
    conn->beginTransaction();
    // An open transaction is noticed before anything is posted or sent, and the save answers false
    // without a box. The states checked below show that the bill is as it was entered.
    EXPECT_FALSE(saveBill());
    EXPECT_FALSE(access.SaveDataSet(master.get(), conn.get()));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(conn->inTransaction());     // the caller's transaction is left alone
    // The transaction has to be over before the next calls, or they would be refused because of it
    // and not because of the missing argument.
    conn->rollback();
    EXPECT_EQ(detail->state(), DataSetState::Insert);
    EXPECT_EQ(master->pendingUpdateCount(), 1);

    // Not a connection at all, or a dataset missing.
    access.SetSaveParams(master.get(), nullptr, conn.get());
    EXPECT_FALSE(access.SaveMasterDetail());
    access.SetSaveParams(master.get(), detail.get(), nullptr);
    EXPECT_FALSE(access.SaveMasterDetail());
    EXPECT_FALSE(access.SaveDataSet(nullptr, conn.get()));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 0);
}

TEST_P(AccessDBTest, SilentAbortInAPostEndsTheSaveAndItsTransaction)
{
    enterBill({1});
    // The only line is still in insert, so it is the save that sets off this beforePost. The
    // exception must reach the caller without a box, but not before the transaction is closed and
    // the counter and displays are restored.
    detail->beforePost = [](DataSet &) { throw SilentAbort(); };
    EXPECT_THROW(saveBill(), SilentAbort);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 0);
    expectSaveEnded();
}

TEST_P(AccessDBTest, GuardedCommandsRunOnlyInTheirState)
{
    // Commands whose goal is already met answer true: nothing to post, nothing to cancel, already
    // open.
    EXPECT_TRUE(access.PostRecord(master.get()));       // nothing to post
    EXPECT_TRUE(access.CancelRecord(master.get()));
    EXPECT_TRUE(access.OpenDataSet(master.get()));      // already open
    EXPECT_TRUE(access.AppendRecord(master.get()));
    EXPECT_EQ(master->state(), DataSetState::Insert);
    master->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B1"));
    // A second append would end the entry of the current row, so it is refused while a row is
    // being entered, as are edit and refresh.
    EXPECT_FALSE(access.AppendRecord(master.get()));    // the row being entered stays
    EXPECT_FALSE(access.EditRecord(master.get()));
    EXPECT_FALSE(access.RefreshDataSet(master.get()));
    EXPECT_EQ(master->state(), DataSetState::Insert);
    EXPECT_EQ(master->fieldByName(QStringLiteral("BILLID"))->asString(), QStringLiteral("B1"));
    EXPECT_EQ(dialogs.count(), 0);

    // A refusal of the dataset is shown with its class name.
    master->beforePost = [](DataSet &) { throw DatabaseError(QStringLiteral("缺少单据号")); };
    // The error is caught and shown, and the command answers false. The row stays in insert so
    // that the user can correct it.
    EXPECT_FALSE(access.PostRecord(master.get()));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("缺少单据号 EDatabaseError"));
    EXPECT_EQ(master->state(), DataSetState::Insert);
    EXPECT_TRUE(access.CancelRecord(master.get()));
    EXPECT_TRUE(access.CloseDataSet(master.get()));
    EXPECT_FALSE(access.AppendRecord(master.get()));    // closed
    access.FirstRecord(master.get());                   // closed: nothing happens

    // With no transaction open there is nothing to commit or roll back, and a second start is
    // refused instead of being nested.
    EXPECT_FALSE(access.CommitTransaction(conn.get()));
    EXPECT_FALSE(access.RollbackTransaction(conn.get()));
    EXPECT_TRUE(access.StartTransaction(conn.get()));
    EXPECT_FALSE(access.StartTransaction(conn.get()));
    EXPECT_TRUE(access.RollbackTransaction(conn.get()));
    EXPECT_FALSE(access.StartTransaction(nullptr));
    // Still the one box from the refused post: commands called in the wrong state answer false
    // without a message.
    EXPECT_EQ(dialogs.count(), 1);
}

TEST_P(AccessDBTest, DeleteRecordOnAnEmptyDataSet)
{
    EXPECT_FALSE(access.DeleteRecord(master.get()));    // BILLID blank
    EXPECT_EQ(dialogs.count(), 0);

    // Without a BILLID column the look-up of that field raises an error, which is shown. An empty
    // dataset that has the column is refused in silence.
    auto noBillId = bill(QStringLiteral("SELECT ITEMNO FROM BILLD"), QStringLiteral("BILLD"), {QStringLiteral("ITEMNO")});
    EXPECT_FALSE(access.DeleteRecord(noBillId.get()));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral(" EDatabaseError")));
}

// Saved bill B1 with lines 1 to 3; `refuse` names the line whose delete
// fails (0: none).
struct DeleteCase
{
    const char *name;
    int refuse;
    bool result;
    // Rows left in the datasets, not in the tables, since the deletes are only cached.
    int linesLeft;
    int mastersLeft;
};

TEST_P(AccessDBTest, DeleteMasterDetailStopsAtTheFirstRefusedLine)
{
    const DeleteCase cases[] = {
        {"all go", 0, true, 0, 0},
        {"second line refused", 2, false, 2, 1},
        {"first line refused", 1, false, 3, 1},
    };
    enterBill({1, 2, 3});
    ASSERT_TRUE(saveBill());
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Brings back the rows that the case before deleted, so each case starts with three lines
        // and one master.
        master->cancelUpdates();
        detail->cancelUpdates();
        master->first();
        // The hook holds the loop's case by reference. It is replaced in the next round, and after
        // the loop before anything is deleted again.
        detail->beforeDelete = [&c](DataSet &ds) {
            if (ds.fieldByName(QStringLiteral("ITEMNO"))->asInteger() == c.refuse)
                throw DatabaseError(QStringLiteral("refused"));
        };
        EXPECT_EQ(access.DeleteMasterDetail(master.get(), detail.get()), c.result);
        EXPECT_EQ(detail->recordCount(), c.linesLeft);
        EXPECT_EQ(master->recordCount(), c.mastersLeft);
        EXPECT_FALSE(master->controlsDisabled());
        EXPECT_FALSE(detail->controlsDisabled());
        // A refusal by a line is reported through the result alone, unlike a refused post, which
        // brings up a box.
        EXPECT_EQ(dialogs.count(), 0);
    }
    // Nothing was sent: the deletes wait for the save.
    EXPECT_EQ(rows(QStringLiteral("BILLD")), 3);

    // A silent abort from a line passes through; the display comes back.
    master->cancelUpdates();
    detail->cancelUpdates();
    detail->beforeDelete = [](DataSet &) { throw SilentAbort(); };
    EXPECT_THROW(access.DeleteMasterDetail(master.get(), detail.get()), SilentAbort);
    EXPECT_FALSE(master->controlsDisabled());
    EXPECT_FALSE(detail->controlsDisabled());
}

// As on the bill forms: the lines follow the master row, and the bill
// after the deleted one shows its own lines.
TEST_P(AccessDBTest, DeletedBillIsSavedWithItsLines)
{
    enterBill({1, 2});
    ASSERT_TRUE(saveBill());
    conn->execCommand(QStringLiteral("INSERT INTO BILLM (BILLID, CODE) VALUES ('B2', 'XK002')"));
    conn->execCommand(QStringLiteral("INSERT INTO BILLD (BILLID, ITEMNO, QTY) VALUES ('B2', 1, 7)"));
    // B2 was inserted past the dataset, so the master has to be read again to see it.
    master->refresh();
    DataSource link(master.get());
    // :BILLID takes its value from the current master row through the link, so this dataset holds
    // the lines of one bill at a time.
    detail = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM BILLD WHERE BILLID = :BILLID ORDER BY ITEMNO"));
    detail->setUpdateTable(QStringLiteral("BILLD"), {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")});
    detail->setWriteMode(WriteMode::Cached);
    detail->setMasterSource(&link);
    detail->open();
    ASSERT_EQ(detail->recordCount(), 2);
    auto sub = bill(QStringLiteral("SELECT * FROM BILLD"), QStringLiteral("BILLD"), {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")});
    // Put on its last row so that being on row 0 afterwards proves it was moved.
    sub->last();

    EXPECT_TRUE(access.DeleteMasterDetailSub(master.get(), detail.get(), sub.get()));
    EXPECT_EQ(sub->recNo(), 0);             // only moved to its first row
    EXPECT_EQ(sub->recordCount(), 3);
    EXPECT_EQ(master->fieldByName(QStringLiteral("BILLID"))->asString(), QStringLiteral("B2"));
    // The detail has already followed the master to B2 while the deletes of B1's lines are still
    // pending. They must be sent all the same, without touching the line of B2.
    EXPECT_TRUE(saveBill());
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLM")), 1);
    EXPECT_EQ(rows(QStringLiteral("BILLD"), QStringLiteral("BILLID = 'B1'")), 0);
    EXPECT_EQ(rows(QStringLiteral("BILLD"), QStringLiteral("BILLID = 'B2'")), 1);
    EXPECT_EQ(detail->recordCount(), 1);
    // The detail was given the address of link, which is local to this test, so it has to go
    // before link does.
    detail.reset();
}

// A text longer than its column is refused with the field and its limit
// before any row of the save is written, on both engines alike.
TEST_P(AccessDBTest, TextLongerThanItsColumnIsRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        qsizetype length;
        bool refused;
    };
    // The column holds 20 characters: 20 fits exactly, 21 is one too many. The character used
    // takes three bytes in UTF-8, so the first case also shows that the limit counts characters
    // and not bytes.
    const Case cases[] = {{20, false}, {21, true}, {10000, true}};
    master->fieldByName(QStringLiteral("CODE"))->setDisplayLabel(QStringLiteral("单据号"));
    for (const Case &k : cases) {
        // The case before may have stored B1. The tables are emptied and both datasets read again,
        // so the same key can be entered once more.
        conn->exec(QStringLiteral("DELETE FROM BILLD"));
        conn->exec(QStringLiteral("DELETE FROM BILLM"));
        master->refresh();
        detail->refresh();
        enterBill({1, 2}, QString(k.length, QChar(0x94A2)));     // 钢…
        dialogs.clear();
        const bool saved = saveBill();
        EXPECT_EQ(saved, !k.refused) << k.length;
        EXPECT_EQ(rows(QStringLiteral("BILLM")), k.refused ? 0 : 1);
        EXPECT_EQ(rows(QStringLiteral("BILLD")), k.refused ? 0 : 2);
        if (k.refused) {
            ASSERT_EQ(dialogs.count(), 1);
            EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
            EXPECT_EQ(dialogs.last().text, QStringLiteral("“单据号”最多只能输入20个字符，现在有%1个字符，请缩短后再保存！")
                                               .arg(k.length));
            // A refused bill stays pending for correction and would get in the way of the next
            // case.
            master->cancelUpdates();
            detail->cancelUpdates();
        }
        expectSaveEnded();
    }

    // A record written at once: refused the same way, and kept for correction.
    auto list = bill(QStringLiteral("SELECT * FROM BILLM"), QStringLiteral("BILLM"), {QStringLiteral("BILLID")},
                     WriteMode::Immediate);
    list->fieldByName(QStringLiteral("CODE"))->setDisplayLabel(QStringLiteral("单据号"));
    list->append();
    list->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
    list->setFieldValue(QStringLiteral("CODE"), QString(21, QLatin1Char('x')));
    EXPECT_FALSE(access.PostRecord(list.get()));
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("“单据号”最多只能输入20个字符")));
    // The post failed before writing, and the row is still open with what was typed.
    EXPECT_TRUE(list->isEditing());
    EXPECT_EQ(rows(QStringLiteral("BILLM"), QStringLiteral("BILLID = 'B9'")), 0);
}

// A number its column cannot hold, or none at all, is refused with the
// field and the reason like an over-long text, on both engines alike:
// SQLite would keep it and PostgreSQL refuse it in words of its own.
TEST_P(AccessDBTest, NumberItsColumnCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    auto lines = bill(QStringLiteral("SELECT * FROM BILLD"), QStringLiteral("BILLD"),
                      {QStringLiteral("BILLID"), QStringLiteral("ITEMNO")}, WriteMode::Immediate);
    lines->fieldByName(QStringLiteral("QTY"))->setDisplayLabel(QStringLiteral("数量"));
    struct Case
    {
        QVariant qty;
        QString refusal;        // empty: stored
    };
    const QString beyond = QStringLiteral("”超出范围，整数部分最多14位，请改正后再保存！");
    // The column takes 14 digits before the point. 1e15 has 16 and -1e+14 has 15, the latter given
    // as text with an exponent and a sign. 99999999999999.5 has exactly 14 and is stored.
    const Case cases[] = {
        {1e15, beyond},
        {QStringLiteral("-1e+14"), beyond},
        {QStringLiteral("99999999999999.5"), QString()},
    };
    int item = 0;
    for (const Case &k : cases) {
        dialogs.clear();
        lines->append();
        lines->setFieldValue(QStringLiteral("BILLID"), QStringLiteral("B9"));
        // A new item number for each case keeps the keys apart and lets the count below find this
        // case's row alone.
        lines->setFieldValue(QStringLiteral("ITEMNO"), ++item);
        lines->setFieldValue(QStringLiteral("QTY"), k.qty);
        EXPECT_EQ(access.PostRecord(lines.get()), k.refusal.isEmpty()) << k.qty.toString().toStdString();
        EXPECT_EQ(rows(QStringLiteral("BILLD"), QStringLiteral("ITEMNO = %1").arg(item)), k.refusal.isEmpty() ? 1 : 0);
        if (!k.refusal.isEmpty()) {
            ASSERT_EQ(dialogs.count(), 1);
            EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("“数量”“"))) << dialogs.last().text.toStdString();
            EXPECT_TRUE(dialogs.last().text.endsWith(k.refusal)) << dialogs.last().text.toStdString();
            // The refused line is still being entered and has to be dropped before the next
            // append.
            lines->cancel();
        }
    }
}

NORVIK_ENGINE_TESTS(AccessDBTest);

} // namespace
