/*
 * Drives the small dictionary windows through their action methods and compares the outcome with
 * the database and with the look-up datasets of the data module. A test takes conn, dm and dialogs
 * from the fixture, shows a form, runs its actions and mostly reads the row back through SQL, so
 * that a value held only in the form's dataset is not enough. Answers to dialogs have to be queued
 * before the action that asks. One table of cases runs the common row cycle over the dictionaries,
 * while the other tests take single forms for their special rules.
 */
#include "MasterDataFixture.h"

#include "core/FormRegistry.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/UFormBANK.h"
#include "masterdata/UFormBUMEN.h"
#include "masterdata/UFormPAYTYPE.h"
#include "masterdata/UFormSTORE.h"
#include "masterdata/UFormUNIT.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The look-up is a pointer to member, not to a dataset, because this table is static while dm
// belongs to the fixture. The test resolves it with dm.get()->*c.lookup.
struct DictionaryCase
{
    const char *className;
    const char *table;
    const char *keyField;
    const char *nameField;
    int keyLength;
    DataSet *TDmData::*lookup;      // where open documents find the rows
    bool renewedAtSave;             // false: only when the window closes
};

// className is the name handed to FormRegistry, and the table and field names go straight into SQL
// text, so a new row needs a registered class and real column names. keyLength is the size of the
// key that New draws: 4 for STORE, 2 for the others.
const DictionaryCase Dictionaries[] = {
    {"TFormEMPTYPE", "EMPTYPE", "EMPTYPEID", "NAME", 2, &TDmData::Look_EMPTYPE, true},
    {"TFormSTORE", "STORE", "STOREID", "STORENAME", 4, &TDmData::Look_Stock_All, true},
    {"TFormBUMEN", "BUMEN", "BUMENID", "BUMENNAME", 2, &TDmData::Look_BUMEN, true},
    {"TFormYunShuDW", "YunShuDW", "YunShuDWID", "YunShuDWNAME", 2, &TDmData::LOOK_YunShuDW, true},
    {"TFormUNIT", "UNIT", "UNITID", "UNITNAME", 2, &TDmData::AQryUNIT, false},
    {"TFormChanDi", "ChanDi", "ChanDiID", "ChanDiNAME", 2, &TDmData::AQryChanDi, false},
    {"TFormCaiZhi", "CaiZhi", "CaiZhiID", "CaiZhiNAME", 2, &TDmData::AQryCaiZhi, false},
    {"TFormRUKUTYPE", "RUKUTYPE", "RUKUTYPEID", "NAME", 2, &TDmData::Look_RUKUTYPE, true},
    {"TFormCHUKUTYPE", "chUKUTYPE", "CHUKUTYPEID", "NAME", 2, &TDmData::Look_chUKUTYPE, true},
    {"TFormPAYTYPE", "PAYTYPE", "PAYTYPEID", "PAYTYPENAME", 2, &TDmData::LOOK_PAYTYPE, true},
    {"TFormBANK", "BANK", "BANKID", "BANKNAME", 2, &TDmData::LOOK_BANK, true},
};

// Compared as a prefix only, so the rest of the message may differ between New, Edit and Delete.
// InUse is compared as a whole.
const QString Closed = QStringLiteral("单据数据资料表还没打开,不能");
const QString InUse = QStringLiteral("该记录已被其它资料或单据使用，不能删除！");

} // namespace

class DictionaryFormsTest : public MasterDataTest
{
protected:
    // Registration comes after the base set-up and is undone before the base tear-down. Creating a
    // form from its class name, as the first test does, depends on it.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        registerMasterDataForms();
    }
    void TearDown() override
    {
        unregisterMasterDataForms();
        MasterDataTest::TearDown();
    }

    TFormBUMEN *departments() { return show(new TFormBUMEN); }
};

// New, save, edit, cancel and delete in every dictionary, as the user runs
// them, and where open documents see the change.
TEST_P(DictionaryFormsTest, EveryDictionaryIsMaintainedRowByRow)
{
    // The dictionaries share one database and one dialog recorder, so each round must clear the
    // dialogs it caused. A failing ASSERT ends the whole test, not just the current dictionary.
    for (const DictionaryCase &c : Dictionaries) {
        SCOPED_TRACE(c.className);
        const QString table = QString::fromLatin1(c.table);
        const QString keyField = QString::fromLatin1(c.keyField);
        const QString nameField = QString::fromLatin1(c.nameField);
        // Asks the database rather than the form, which proves that a save arrived. Identifiers
        // are put in as text and the key is bound; a missing row gives an empty string.
        const auto nameOf = [&](const QString &key) {
            return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameField, table, keyField), {key})
                .toString();
        };
        // The cast also yields null when the created object is not a TFormDictionary, so the
        // assertion covers both the registration and the base class.
        auto *form = qobject_cast<TFormDictionary *>(FormRegistry::create(QString::fromLatin1(c.className)));
        ASSERT_NE(form, nullptr);
        show(form);
        DataSet *ds = form->ADOQuery1;
        const int rows = ds->recordCount();
        ASSERT_GT(rows, 0);

        form->ActionNewExecute();
        ASSERT_EQ(ds->state(), DataSetState::Insert);
        // The key exists as soon as New has run, before anything is saved, and CODE starts as a
        // copy of it. It is kept here because the later SQL checks need it.
        const QString key = ds->fieldByName(keyField)->asString();
        EXPECT_EQ(key.size(), c.keyLength);
        EXPECT_EQ(ds->fieldByName(QStringLiteral("CODE"))->asString(), key);
        EXPECT_FALSE(form->ToolButtonNEW->isEnabled());
        EXPECT_TRUE(form->ToolButtonPOST->isEnabled());
        // The list is locked while the new row is pending, so the user cannot move to another row
        // in the middle of an insert.
        EXPECT_FALSE(form->cxDBTreeList->isEnabled());
        typeInto(form->wwDBEdit8, QStringLiteral("NEW1"));
        form->ActionPostExecute();
        ASSERT_EQ(ds->state(), DataSetState::Browse);
        EXPECT_EQ(nameOf(key), QStringLiteral("NEW1"));
        EXPECT_EQ(ds->recordCount(), rows + 1);
        DataSet *lookup = dm.get()->*c.lookup;
        // For a dictionary with renewedAtSave false the row must still be absent here. AQryUNIT,
        // for instance, does not find the new unit until the window closes.
        EXPECT_EQ(lookup->locate(keyField, key), c.renewedAtSave);

        form->ActionEditExecute();
        typeInto(form->wwDBEdit8, QStringLiteral("X"));
        form->ActionCancelExecute();
        EXPECT_EQ(ds->fieldByName(nameField)->asString(), QStringLiteral("NEW1"));
        form->ActionEditExecute();
        // typeInto adds to the text already present: NEW1 and 2 give NEW12. A leftover from the
        // cancelled edit would show up as NEW1X2.
        typeInto(form->wwDBEdit8, QStringLiteral("2"));
        form->ActionPostExecute();
        EXPECT_EQ(nameOf(key), QStringLiteral("NEW12"));

        dialogs.answer(DialogButton::No);
        form->ActionDeleteExecute();
        EXPECT_EQ(nameOf(key), QStringLiteral("NEW12"));
        dialogs.answer(DialogButton::Yes);
        form->ActionDeleteExecute();
        // SELECT 1 returns an invalid value when no row matches, which tells a deleted row from
        // one whose name is merely empty.
        EXPECT_FALSE(scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyField), {key}).isValid());
        EXPECT_EQ(ds->recordCount(), rows);

        // Another new row: every look-up is renewed when the window closes.
        form->ActionNewExecute();
        const QString second = ds->fieldByName(keyField)->asString();
        typeInto(form->wwDBEdit8, QStringLiteral("NEW3"));
        form->ActionPostExecute();
        // The key of the row just deleted is not handed out again.
        EXPECT_NE(second, key);
        // The form is gone after this call, so the remaining check uses lookup, which belongs to
        // dm.
        closeAndFree(form);
        EXPECT_TRUE(lookup->locate(keyField, second));
        EXPECT_EQ(dialogs.count(), 2);  // the two delete questions
        dialogs.clear();
    }
}

// Calls the actions directly, so disabled buttons cannot hide a missing state check inside an
// action.
TEST_P(DictionaryFormsTest, CommandsTestTheStateThemselves)
{
    TFormBUMEN *form = departments();
    DataSet *ds = form->ADOQuery1;
    const int rows = ds->recordCount();

    // Ctrl+S in browse and Ctrl+C in browse do nothing; Ctrl+N twice inserts one row.
    form->ActionPostExecute();
    form->ActionCancelExecute();
    form->ActionNewExecute();
    form->ActionNewExecute();
    form->ActionEditExecute();
    form->ActionDeleteExecute();
    // The pending row already counts, hence rows + 1 before any save. The second New, the Edit and
    // the Delete during the insert changed nothing and asked nothing.
    EXPECT_EQ(ds->recordCount(), rows + 1);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(form->wwDBEdit1->isEnabled());

    // A drawn key already taken is refused at Save; the row stays for correction.
    ds->fieldByName(QStringLiteral("BUMENID"))->setAsString(QStringLiteral("01"));
    form->ActionPostExecute();
    EXPECT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(dialogs.count(), 1);
    form->ActionCancelExecute();
    EXPECT_EQ(ds->recordCount(), rows);
    EXPECT_FALSE(form->wwDBEdit1->isEnabled());

    // Ctrl+C inside the name edit cancels the edit.
    form->ActionEditExecute();
    // Qt matches shortcuts only in the active window, so the form has to be made active before the
    // key press is sent.
    QApplication::setActiveWindow(form);
    typeInto(form->wwDBEdit8, QStringLiteral("Q"));
    QTest::keyClick(form->wwDBEdit8, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_FALSE(ds->fieldByName(QStringLiteral("BUMENNAME"))->asString().endsWith(QLatin1Char('Q')));

    // A click on a row in browse saves it unchanged.
    form->cxDBTreeList->clickRow(1);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    // Still the one dialog from the refused save; neither the shortcut nor the click added
    // another.
    EXPECT_EQ(dialogs.count(), 1);
}

TEST_P(DictionaryFormsTest, AnEmptyListAndAClosedTableRefuseAsTheyShould)
{
    // The rows go before the form is shown, so it opens on an empty list. Edit, Delete and a click
    // on row 0 then have no record to work on and must stay silent.
    conn->exec(QStringLiteral("DELETE FROM BUMEN"));
    TFormBUMEN *empty = departments();
    empty->ActionEditExecute();
    empty->ActionDeleteExecute();
    empty->cxDBTreeList->clickRow(0);
    EXPECT_EQ(dialogs.count(), 0);
    closeAndFree(empty);

    // The failure is also written to the error log in the working folder.
    QTemporaryDir logDir;
    const QString previous = QDir::currentPath();
    // The working folder is process-wide, so it is moved to the temporary one just for the failing
    // open and put back at once.
    QDir::setCurrent(logDir.path());
    auto *broken = new TFormBUMEN;
    // The statement must be replaced before show, because showing the form opens the query and so
    // triggers the error.
    broken->ADOQuery1->setSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    show(broken);
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(logDir.filePath(QStringLiteral("errorlog.txt"))));
    ASSERT_EQ(dialogs.count(), 1);     // the database error
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    broken->ActionNewExecute();
    broken->ActionEditExecute();
    broken->ActionDeleteExecute();
    // One database error plus one refusal for each of the three commands. The assertion also
    // protects the indexing below, which starts at 1 to skip the database error.
    ASSERT_EQ(dialogs.count(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(dialogs.shown[i].text.startsWith(Closed)) << dialogs.shown[i].text.toStdString();
    EXPECT_FALSE(broken->ToolButtonNEW->isEnabled());
}

TEST_P(DictionaryFormsTest, ADeleteTheDatabaseRefusesIsReported)
{
    // The foreign key is what blocks the delete: the row inserted next refers to department 01, so
    // the database rejects its removal after the user has said Yes.
    conn->exec(QStringLiteral("CREATE TABLE BUMENUSE (ID INTEGER PRIMARY KEY, "
                              "BUMENID VARCHAR(20) REFERENCES BUMEN (BUMENID))"));
    conn->exec(QStringLiteral("INSERT INTO BUMENUSE (ID, BUMENID) VALUES (1, '01')"));
    TFormBUMEN *form = departments();
    ASSERT_TRUE(form->ADOQuery1->locate(QStringLiteral("BUMENID"), QStringLiteral("01")));
    const int rows = form->ADOQuery1->recordCount();
    dialogs.answer(DialogButton::Yes);
    form->ActionDeleteExecute();
    EXPECT_EQ(messages().last(), InUse);
    // The refused row must also remain in the form's list, not only in the table.
    EXPECT_EQ(form->ADOQuery1->recordCount(), rows);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM BUMEN WHERE BUMENID = '01'")).isValid());
}

TEST_P(DictionaryFormsTest, ClosingDuringAnEditDropsItAndRenewsTheLookups)
{
    TFormUNIT *form = show(new TFormUNIT);
    form->ActionEditExecute();
    typeInto(form->wwDBEdit8, QStringLiteral("Z"));
    const QString key = form->ADOQuery1->fieldByName(QStringLiteral("UNITID"))->asString();
    // Inserted through conn behind the form's back while its edit is open. The look-up can find 99
    // only if closing really reads the table again.
    conn->exec(QStringLiteral("INSERT INTO UNIT (UNITID, CODE, UNITNAME) VALUES ('99', '99', 'OTHER')"));
    closeAndFree(form);
    EXPECT_EQ(dialogs.count(), 0);
    // The Z typed above was dropped without a question, so the stored name is the one from before
    // the edit.
    EXPECT_EQ(scalar(QStringLiteral("SELECT UNITNAME FROM UNIT WHERE UNITID = ?"), {key}).toString(),
              QStringLiteral("吨"));
    EXPECT_TRUE(dm->AQryUNIT->locate(QStringLiteral("UNITID"), QStringLiteral("99")));
}

TEST_P(DictionaryFormsTest, WarehouseFlagsNameTheWarehouseAndHideItFromDocuments)
{
    TFormSTORE *form = show(new TFormSTORE);
    EXPECT_FALSE(form->CheckBoxLIUH->isEnabled());
    // YuShou decides the name when both flags are set, and LIUH alone decides whether Look_stock
    // leaves the warehouse out. The third case shows this: with only YuShou ticked, the warehouse
    // stays available to documents.
    struct { bool liuh, yushou; const char *name; bool inDocuments; } cases[] = {
        {true, true, "预售仓库", false},
        {true, false, "留货仓库", false},
        {false, true, "预售仓库", true},
    };
    for (const auto &c : cases) {
        form->ActionNewExecute();
        const QString key = form->ADOQuery1->fieldByName(QStringLiteral("STOREID"))->asString();
        typeInto(form->wwDBEdit8, QStringLiteral("W"));
        if (c.liuh)
            form->CheckBoxLIUH->click();
        if (c.yushou)
            form->CheckBoxYuShou->click();
        form->ActionPostExecute();
        // The typed W is replaced by the name that belongs to the flag.
        EXPECT_EQ(scalar(QStringLiteral("SELECT STORENAME FROM STORE WHERE STOREID = ?"), {key}).toString(),
                  QString::fromUtf8(c.name));
        EXPECT_EQ(dm->Look_stock->locate(QStringLiteral("STOREID"), key), c.inDocuments);
        EXPECT_TRUE(dm->Look_Stock_All->locate(QStringLiteral("STOREID"), key));
    }
    // Unticking a flag keeps the name it gave.
    form->ActionEditExecute();
    form->CheckBoxYuShou->click();
    form->ActionPostExecute();
    EXPECT_EQ(form->ADOQuery1->fieldByName(QStringLiteral("STORENAME"))->asString(), QStringLiteral("预售仓库"));
}

TEST_P(DictionaryFormsTest, OpeningBalanceIsTypedOnlyBeforeTheStockBooksStart)
{
    TFormBANK *form = show(new TFormBANK);
    EXPECT_FALSE(form->wwDBEditBEGINAMOUNT->isEnabled());
    EXPECT_TRUE(form->ToolButtonDataTo->isHidden());
    form->ActionEditExecute();
    EXPECT_TRUE(form->wwDBEditBEGINAMOUNT->isEnabled());
    form->ActionCancelExecute();

    // The status changes while the form is open, so the form has to look at it on every Edit, not
    // just once when it is shown.
    conn->exec(QStringLiteral("UPDATE ACCINFO SET STATUS = 1"));
    form->ActionEditExecute();
    EXPECT_FALSE(form->wwDBEditBEGINAMOUNT->isEnabled());
    form->ActionNewExecute();
    EXPECT_FALSE(form->wwDBEditBEGINAMOUNT->isEnabled());
}

TEST_P(DictionaryFormsTest, APaymentMethodTakesItsDefaultAccountFromTheDropDown)
{
    TFormPAYTYPE *form = show(new TFormPAYTYPE);
    EXPECT_TRUE(form->ToolButtonDataTo->isHidden());
    // choose returns false when the drop-down cannot be used, and the same call succeeds once New
    // has started a row.
    EXPECT_FALSE(form->wwDBLookupComboBANK->choose(QStringLiteral("03")));   // browse: not usable
    form->ActionNewExecute();
    const QString key = form->ADOQuery1->fieldByName(QStringLiteral("PAYTYPEID"))->asString();
    typeInto(form->wwDBEdit8, QStringLiteral("P"));
    ASSERT_TRUE(form->wwDBLookupComboBANK->choose(QStringLiteral("03")));
    // The drop-down shows the bank's name while the row stores its key, 03.
    EXPECT_EQ(form->wwDBLookupComboBANK->currentText(), QStringLiteral("建设银行"));
    form->ActionPostExecute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT BANKID FROM PAYTYPE WHERE PAYTYPEID = ?"), {key}).toString(),
              QStringLiteral("03"));
}

TEST_P(DictionaryFormsTest, ExportWritesTheChosenFileAndLeavesOthersAlone)
{
    QTemporaryDir dir;
    TFormBUMEN *form = departments();
    const QString xls = dir.filePath(QStringLiteral("bumen.xls"));

    // With no file answer queued the save dialog counts as cancelled, yet the request is recorded
    // and can be examined.
    form->ToolButtonDataToClick();      // dialog cancelled
    EXPECT_FALSE(QFile::exists(xls));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_TRUE(dialogs.saveRequests[0].fileName.startsWith(QStringLiteral("部门资料")));
    EXPECT_EQ(dialogs.saveRequests[0].filter, QStringLiteral("[*.xls]|*.xls|[*.html]|*.html"));

    dialogs.answerSaveFile(xls);
    form->ToolButtonDataToClick();
    QFile file(xls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sylk = file.readAll();
    file.close();
    // The content is SYLK text, which begins with ID;, although the file name ends in xls.
    EXPECT_TRUE(sylk.startsWith("ID;"));

    dialogs.answerSaveFile(xls);
    dialogs.answer(DialogButton::No);
    // Emptying the table makes a new export differ from the old one, so equal bytes prove that the
    // file was not overwritten after the No.
    conn->exec(QStringLiteral("DELETE FROM BUMEN"));
    form->ActionRefreshExecute();
    form->ToolButtonDataToClick();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sylk);
    file.close();

    const QString html = dir.filePath(QStringLiteral("bumen.html"));
    dialogs.answerSaveFile(html);
    form->ToolButtonDataToClick();
    // This is the static exists with a file name: it tests html, not the path that file was built
    // with.
    ASSERT_TRUE(file.exists(html));
}

NORVIK_ENGINE_TESTS(DictionaryFormsTest);
