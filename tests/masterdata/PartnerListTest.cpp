/*
 * Drives the client and vendor list forms against the demo account set and checks what they show
 * and what they leave in the database. Both forms are reached through one base type, so a table of
 * per-kind names lets the same test body run for each. A test shows a form, calls its action
 * handlers in place of clicks, then compares the form's data set with direct SQL on the fixture's
 * connection. The employee picker and the search window are replaced through static registrations,
 * which have to be taken back before the base fixture is torn down.
 */
#include "MasterDataFixture.h"

#include "core/Pickers.h"
#include "masterdata/UFormClient.h"
#include "masterdata/UFormVENDOR.h"
#include "masterdata/UFormListFilter.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

// The employee picker: confirms on the first employee, or on no row at all.
class FakeEmployPick : public PickDialog
{
public:
    // The list is given no SQL here, so the rows it holds at confirmation come from the code that
    // runs the picker.
    FakeEmployPick(SqlConnection *connection, bool withRow) : m_list(connection, QString()), m_withRow(withRow) {}
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &) override {}
    bool execPick() override
    {
        // Closing the list leaves no current row while the dialog still reports acceptance. That
        // is a different case from a cancelled pick, which would return false.
        if (!m_withRow)
            m_list.close();
        return true;
    }

private:
    DataSet m_list;
    bool m_withRow;
};

// What differs between the two partner forms, so that a loop over the kinds needs no branches.
struct Kind
{
    const char *name;
    std::function<TFormPartner *()> make;
    // lockTable is a bill table of the opposite kind: its lockField column holds this partner's
    // key, and lockFlag = 1 says that the key was taken from this partner's table.
    QString table, key, lockTable, lockField, lockFlag, areaMessage, nextCode;
};

// The kinds cross over: a client is locked through VENDORID in STORECGRKM, a vendor through
// CLIENTID in STOREXSCKM. The next codes depend on how many partners the demo data creates, so
// they change with it.
const Kind Kinds[] = {
    {"client", [] { return new TFormClient; }, "CLIENT", "CLIENTID", "STORECGRKM", "VENDORID", "VendorFlag",
     QStringLiteral("客户所属区域不能为空"), QStringLiteral("C0013")},
    {"vendor", [] { return new TFormVENDOR; }, "VENDOR", "VENDORID", "STOREXSCKM", "CLIENTID", "ClientFlag",
     QStringLiteral("供应商所属区域不能为空"), QStringLiteral("V0007")},
};

} // namespace

class PartnerListTest : public MasterDataTest
{
protected:
    void TearDown() override
    {
        // The registered factory holds a raw pointer to this test's connection, so it must be gone
        // before the base fixture ends.
        PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmYewuyuan"));
        TFormListFilter::setPresenter({});
        MasterDataTest::TearDown();
    }

    // Moves the area data set to the row and then calls the tree's double-click handler, which
    // filters the partner list by the current area. A failed locate ends this helper and not the
    // calling test, because ASSERT returns from the function it stands in.
    void chooseArea(TFormPartner *form, const QString &code)
    {
        ASSERT_TRUE(form->AQryArea->locate(QStringLiteral("LCODE"), code));
        form->cxDBTreeListDblClick();
    }

    // Can be called again within a test: the salesman test switches from the empty pick to the
    // real one this way.
    void fakeEmployPick(bool withRow)
    {
        // The factory runs after this function has returned, so it captures the plain pointer and
        // the flag by value.
        SqlConnection *c = conn.get();
        PickDialogs::registerDialog(QStringLiteral("TDlgFrmYewuyuan"),
                                    [c, withRow] { return std::make_unique<FakeEmployPick>(c, withRow); });
    }
};

TEST_P(PartnerListTest, NewPartnerGetsTheNextCodeAndTheTreeAreaAndIsCheckedBeforeSave)
{
    // Both kinds run in one test because the look-ups are checked for both new partners after the
    // loop.
    for (const Kind &k : Kinds) {
        SCOPED_TRACE(k.name);
        TFormPartner *form = show(k.make());
        DataSet *ds = form->AQryPartner;
        chooseArea(form, QStringLiteral("0003"));
        form->ActionNewExecute();
        ASSERT_EQ(ds->state(), DataSetState::Insert);
        // The key is kept because CODE is overwritten below; it is what finds the saved row again.
        const QString key = ds->fieldValue(k.key).toString();
        EXPECT_FALSE(key.isEmpty());
        // The demo's codes run C0001..C0012 and V0001..V0006: the next one
        // goes on in their pattern, not the internal key.
        EXPECT_EQ(ds->fieldValue(QStringLiteral("CODE")).toString(), k.nextCode);
        // The area comes from the tree row chosen before the insert.
        EXPECT_EQ(ds->fieldValue(QStringLiteral("AREAID")).toString(), QStringLiteral("0003"));
        // The tree cannot change the area while the row is edited.
        EXPECT_FALSE(form->cxDBTreeList->isEnabled());
        EXPECT_FALSE(form->ToolButtonClose->isEnabled());

        ds->setFieldValue(QStringLiteral("NAME"), QStringLiteral("新伙伴"));
        ds->setFieldValue(QStringLiteral("CODE"), QStringLiteral("P-NEW"));
        // Two blanks instead of an empty text: a blank area has to count as missing too.
        ds->setFieldValue(QStringLiteral("AREAID"), QStringLiteral("  "));
        form->ActionPostExecute();
        EXPECT_EQ(messages().last(), k.areaMessage);
        // The refused save leaves the row in Insert, so the name and code already typed survive
        // and the second post can store them.
        EXPECT_EQ(ds->state(), DataSetState::Insert);

        ds->setFieldValue(QStringLiteral("AREAID"), QStringLiteral("0003"));
        form->ActionPostExecute();
        EXPECT_EQ(ds->state(), DataSetState::Browse);
        EXPECT_EQ(scalar(QStringLiteral("SELECT CODE FROM %1 WHERE %2 = ?").arg(k.table, k.key), {key}).toString(),
                  QStringLiteral("P-NEW"));
        // The form's own row carries the area's name after the save, without reopening the list.
        EXPECT_EQ(ds->fieldValue(QStringLiteral("AREAName")).toString(), QStringLiteral("浙江"));
        closeAndFree(form);
    }
    // The look-ups of the bill forms see the new partners.
    EXPECT_TRUE(dm->Look_CLIENT->locate(QStringLiteral("CODE"), QStringLiteral("P-NEW")));
    EXPECT_TRUE(dm->Look_VENDOR->locate(QStringLiteral("CODE"), QStringLiteral("P-NEW")));
}

TEST_P(PartnerListTest, AnAreaListsThePartnersOfItselfAndTheAreasBelow)
{
    auto *form = show(new TFormClient);
    chooseArea(form, QStringLiteral("0001"));
    // The expected areas are written out instead of being read from the tree tables, so the count
    // does not depend on the data the form filters with.
    const int east = scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE AREAID IN ('0001', '0002', '0003', '0004')")).toInt();
    // Without a non-zero count, a list that came back empty would pass the next comparison.
    ASSERT_GT(east, 0);
    EXPECT_EQ(form->AQryClient()->recordCount(), east);
    // Rules out a form that ignores the area and lists everybody.
    EXPECT_LT(east, scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT")).toInt());
    chooseArea(form, QStringLiteral("0006"));
    EXPECT_EQ(form->AQryClient()->recordCount(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE AREAID = '0006'")).toInt());
}

// A ticked partner used by a bill as "the partner from the other table"
// keeps its tick; a bill naming it as its own kind does not lock it.
TEST_P(PartnerListTest, AccountingFlagIsLockedByBillsThatTookThePartnerAsTheOtherKind)
{
    for (const Kind &k : Kinds) {
        for (int billFlag : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("%1, flag %2").arg(QLatin1String(k.name)).arg(billFlag).toStdString());
            // Removes B1 of the previous round and any other bills, so the row inserted below is
            // the single one that can lock the partner through this table.
            conn->execCommand(QStringLiteral("DELETE FROM %1").arg(k.lockTable));
            TFormPartner *form = show(k.make());
            DataSet *ds = form->AQryPartner;
            ds->first();
            const QString key = ds->fieldValue(k.key).toString();
            // The tick is set behind the form's back. The form still holds the old row, hence the
            // refresh and the new locate before editing.
            conn->execCommand(QStringLiteral("UPDATE %1 SET HeSuanFlag = 1 WHERE %2 = ?").arg(k.table, k.key), {key});
            conn->execCommand(QStringLiteral("INSERT INTO %1 (BILLID, %2, %3) VALUES ('B1', ?, ?)")
                                  .arg(k.lockTable, k.lockField, k.lockFlag),
                              {key, billFlag});
            form->ActionRefreshExecute();
            ASSERT_TRUE(ds->locate(k.key, key));
            form->ActionEditExecute();
            ASSERT_EQ(ds->state(), DataSetState::Edit);
            // Flag 1 means the bill took the partner from this table, so the box is disabled; with
            // flag 0 the same key belongs to the other table and the box stays enabled.
            EXPECT_EQ(form->DBCheckBox1->isEnabled(), billFlag == 0);
            // The edit must be left before a new row can be started on the same data set.
            form->ActionCancelExecute();
            // A new partner's tick can always be set.
            form->ActionNewExecute();
            EXPECT_TRUE(form->DBCheckBox1->isEnabled());
            form->ActionCancelExecute();
            closeAndFree(form);
        }
    }
}

// One form stays open while STATUS changes from 0 to 1 underneath it, so the form has to look at
// the status when an edit or insert begins, not just when it opens.
TEST_P(PartnerListTest, OpeningBalanceIsClosedOnceTheStockBooksAreStarted)
{
    auto *form = show(new TFormVENDOR);
    for (int started : {0, 1}) {
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET STATUS = ? WHERE GUID = '0001'"), {started});
        form->ActionEditExecute();
        EXPECT_EQ(form->beginAmountEdit->isEnabled(), started == 0);
        form->ActionCancelExecute();
        form->ActionNewExecute();
        EXPECT_EQ(form->beginAmountEdit->isEnabled(), started == 0);
        form->ActionCancelExecute();
        // Outside of editing the field is closed in both rounds, whatever the status.
        EXPECT_FALSE(form->beginAmountEdit->isEnabled());
    }
}

TEST_P(PartnerListTest, SalesmanPickerWritesTheEmployeeAndAnEmptyPickKeepsTheOtherEdits)
{
    auto *form = show(new TFormClient);
    DataSet *ds = form->AQryClient();
    form->ActionEditExecute();
    ds->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("typed"));
    // Emptied first, so that an employee found here later can only have come from the picker.
    ds->setFieldValue(QStringLiteral("EMPID"), QVariant());
    fakeEmployPick(false);
    form->wwDBComboDlg3Click();
    // Accepting without a row must neither post nor cancel the edit: the typed memo and the empty
    // salesman both stay.
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    EXPECT_EQ(ds->fieldValue(QStringLiteral("MEMO")).toString(), QStringLiteral("typed"));
    EXPECT_TRUE(ds->fieldValue(QStringLiteral("EMPID")).toString().isEmpty());

    fakeEmployPick(true);
    form->wwDBComboDlg3Click();
    // The fake confirms on whichever row is current after opening, so this expects the picker's
    // list to be in code order.
    const QString first = scalar(QStringLiteral("SELECT EMPID FROM EMPLOY ORDER BY CODE LIMIT 1")).toString();
    EXPECT_EQ(ds->fieldValue(QStringLiteral("EMPID")).toString(), first);
    form->ActionPostExecute();
    // The name is compared after the post, when the row shows the employee that belongs to the
    // stored id.
    EXPECT_EQ(ds->fieldValue(QStringLiteral("EMPNAME")).toString(),
              scalar(QStringLiteral("SELECT NAME FROM EMPLOY WHERE EMPID = ?"), {first}).toString());
    EXPECT_EQ(ds->fieldValue(QStringLiteral("MEMO")).toString(), QStringLiteral("typed"));
}

TEST_P(PartnerListTest, SearchBindsTheTypedTextAndACancelledSearchListsAll)
{
    auto *form = show(new TFormVENDOR);
    // The presenter runs in place of the modal window and goes through the steps a user would:
    // pick a condition, open its page, type, press find. Its return value is the window's result.
    TFormListFilter::setPresenter([](TFormListFilter &d) {
        d.chooseItem(0);
        d.enterPage();
        // The quotes are part of the search text. Bound as a value, the text matches no vendor;
        // pasted into the statement, it would change the condition.
        d.pageEdit()->setText(QStringLiteral("x' OR '1'='1"));
        d.FindClick();
        return int(QDialog::Accepted);
    });
    form->ToolButtonSearchClick();
    // Checked first so that the count of zero is the answer of a query that ran, not of a closed
    // data set.
    ASSERT_TRUE(form->AQryVENDOR()->isActive());
    EXPECT_EQ(form->AQryVENDOR()->recordCount(), 0);
    // The previous search left no rows, so a full list shows that cancelling drops the old
    // condition.
    TFormListFilter::setPresenter([](TFormListFilter &d) { d.CancelClick(); return int(QDialog::Rejected); });
    form->ToolButtonSearchClick();
    EXPECT_EQ(form->AQryVENDOR()->recordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR")).toInt());
}

// The credit limit is a number: its text condition matches its digits on
// both engines.
TEST_P(PartnerListTest, CreditConditionFindsTheLimitOnEveryEngine)
{
    // "2345" lies inside 123456, neither at its start nor at its end, so the condition has to
    // match anywhere in the digits.
    conn->exec(QStringLiteral("UPDATE CLIENT SET CREDIT = 123456 WHERE CLIENTID = '00000002'"));
    TFormClientFilter d;
    // The index is the position in the list of conditions; the caption check below catches a shift
    // when conditions are added or reordered.
    d.chooseItem(17);
    d.enterPage();
    d.pageEdit()->setText(QStringLiteral("2345"));
    d.FindClick();
    ASSERT_EQ(d.rows().size(), 1);
    EXPECT_EQ(d.rows()[0].caption, QStringLiteral("信誉额度"));
    const ListFilter f = d.filter();
    // The filter supplies the condition text and its values separately, so the parameters must be
    // set before the query is opened.
    DataSet rows(conn.get(), QStringLiteral("SELECT CLIENTID FROM CLIENT WHERE ") + f.where);
    for (auto it = f.params.begin(); it != f.params.end(); ++it)
        rows.setParam(it.key(), it.value());
    rows.open();
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.fieldValue(QStringLiteral("CLIENTID")).toString(), QStringLiteral("00000002"));
}

// A client with a bill stays, with the reason; one without goes.
TEST_P(PartnerListTest, AClientWithBillsIsNotDeleted)
{
    conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, CLIENTID) VALUES ('B1', 'XK1', '00000001')"));
    auto *form = show(new TFormClient);
    // Both clients have to be in the listed area, since the deletion below locates them among the
    // form's rows.
    chooseArea(form, QStringLiteral("0002"));
    // EXPECT is used inside because ASSERT cannot stand in a function that returns a value.
    // Clearing the dialogs first limits the returned texts to this one deletion.
    const auto remove = [&](const char *client) {
        EXPECT_TRUE(form->AQryClient()->locate(QStringLiteral("CLIENTID"), QString::fromLatin1(client)));
        dialogs.clear();
        dialogs.answer(DialogButton::Yes);
        form->ActionDeleteExecute();
        return messages();
    };
    // The use is reported after the question was answered with yes, so a refused deletion shows
    // two boxes and a successful one shows one.
    EXPECT_EQ(remove("00000001"), (QStringList{QStringLiteral("如果删除, 记录不能恢复,  是否继续?"),
                                                QStringLiteral("该记录已被其它资料或单据使用，不能删除！")}));
    EXPECT_EQ(remove("00000005"), QStringList{QStringLiteral("如果删除, 记录不能恢复,  是否继续?")});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM CLIENT WHERE CLIENTID = '00000001'")).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT 1 FROM CLIENT WHERE CLIENTID = '00000005'")).isValid());
}

NORVIK_ENGINE_TESTS(PartnerListTest);
