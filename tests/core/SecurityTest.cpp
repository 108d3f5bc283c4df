/*
 * Covers the whole path of passwords and rights: the scramblers and stored password forms, the
 * settings file with the server login, the hiding of forbidden controls, and the password dialog.
 * The first tests need no database. The SecurityDb tests create an account set and point one
 * security object at it, then add functions and rights row by row and apply them to a small
 * window. The dialog tests fill in the fields and press OK, then check the messages shown, the
 * dialog's result and, where a password was saved, the stored value.
 */
#include "core/SystemIni.h"
#include "core/ZembricADOSecurity.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "platform/PasswordHash.h"
#include "platform/StoredProc.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

// --- password scramblers --------------------------------------------------

TEST(PassWordOption, ScramblersMatchTheirByteRules)
{
    TPassWordOption option;
    // The bytes are 0x61 0x62 0x31. With 0xD9 they give 0x61 XOR 0xD9 = 0xB8, 0x62 XOR 0xD9 = 0xBB
    // and 0x31 XOR 0xD9 = 0xE8, the string expected next.
    const QString typed = QStringLiteral("ab1");
    // Simple: every byte XOR 0xD9; key-evolving: the key moves with each output byte.
    EXPECT_EQ(option.Encrypt(typed), QString::fromLatin1("\xb8\xbb\xe8"));
    // Both forms begin with 0xB8, because the key has not moved yet. From the second byte on they
    // part: 0x30 here against 0xBB above.
    EXPECT_EQ(option.EncryptPassWordEx(typed), QString::fromLatin1("\xb8\x30\xcd"));
    EXPECT_EQ(option.Decrypt(option.Encrypt(typed)), typed);
    // The scrambled text holds one character for each byte, so three Chinese characters of two
    // bytes each have size 6. The second pass works on those bytes and must not widen them again.
    EXPECT_EQ(option.Encrypt(option.Encrypt(QStringLiteral("管理员"))).size(), 6);   // GBK bytes
    // A single byte comes out the same in both forms, since the key moves only after it.
    EXPECT_EQ(option.EncryptPassWordEx(QStringLiteral("x")), option.Encrypt(QStringLiteral("x")));
}

TEST(PassWordOption, SettersFollowUseEncrypt)
{
    TPassWordOption option;
    option.setDecryptPassWord(QStringLiteral("secret"));
    EXPECT_EQ(option.EncryptPassWord(), QString());     // UseEncrypt off: unchanged
    option.UseEncrypt = true;
    // The setter reads UseEncrypt when it is called. Switching the flag on does not convert a
    // value set earlier, so the password is set once more.
    option.setDecryptPassWord(QStringLiteral("secret"));
    EXPECT_EQ(option.EncryptPassWord(), option.Encrypt(QStringLiteral("secret")));
    // The other direction: giving the scrambled text fills in the plain one.
    option.setEncryptPassWord(option.Encrypt(QStringLiteral("other")));
    EXPECT_EQ(option.DecryptPassWord(), QStringLiteral("other"));
    // Blanks alone are kept as they are on both sides, even with UseEncrypt on.
    option.setDecryptPassWord(QStringLiteral("  "));
    EXPECT_EQ(option.DecryptPassWord(), QStringLiteral("  "));
    EXPECT_EQ(option.EncryptPassWord(), QStringLiteral("  "));
}

TEST(Security, PasswordMatchesHashesAndTheOlderStoredForms)
{
    TZembricADOSecurity security;
    // A reference to the member itself, used only to build the stored forms. Encrypt does not
    // depend on UseEncrypt, so the table can be built before the loop sets the flag.
    const TPassWordOption &o = security.PassWordOption;
    const QString pw = QStringLiteral("steel8");
    struct Case
    {
        bool useEncrypt;
        QString typed;
        QString stored;
        bool accepted;
    };
    // A hash is accepted whatever the setting. The two scrambled forms count only with UseEncrypt
    // on and plain text only with it off. The last row shows that capitals matter: STEEL8 does not
    // match steel8.
    const Case cases[] = {
        {true, pw, PasswordHash::hash(pw), true},
        {true, QStringLiteral("steel9"), PasswordHash::hash(pw), false},
        {false, pw, PasswordHash::hash(pw), true},
        {true, pw, o.Encrypt(pw), true},
        {true, pw, o.EncryptPassWordEx(pw), true},
        {true, pw, pw, false},                          // plain only without scrambling
        {false, pw, pw, true},
        {false, pw, o.Encrypt(pw), false},
        {true, QString(), QString(), true},
        {true, QStringLiteral("  "), QStringLiteral("  "), true},   // blanks compared as typed
        {true, QStringLiteral("  "), QString(), false},
        {true, QStringLiteral("STEEL8"), o.Encrypt(pw), false},
    };
    for (const Case &c : cases) {
        // PasswordMatches reads the flag from the object, so it is set before each comparison.
        security.PassWordOption.UseEncrypt = c.useEncrypt;
        EXPECT_EQ(security.PasswordMatches(c.typed, c.stored), c.accepted)
            << qPrintable(c.typed) << " encrypt " << c.useEncrypt;
    }
    // Blank input is stored as the empty string, meaning no password, and not as a hash. Any other
    // password goes in as a hash that verify() accepts.
    EXPECT_EQ(TZembricADOSecurity::StoredPassword(QStringLiteral(" ")), QStringLiteral(""));
    EXPECT_TRUE(PasswordHash::verify(pw, TZembricADOSecurity::StoredPassword(pw)));
}

// --- the settings file ------------------------------------------------------

TEST(SystemIni, WritesPrivateEncipheredValuesAndReadsThemBack)
{
    QTemporaryDir dir;
    // The ini folder does not exist yet in the fresh directory, so write() has to create it.
    const QString file = dir.filePath(QStringLiteral("ini/System.ini"));
    // A file that is not there reads as empty settings and raises no error, which is the state of
    // a first start.
    EXPECT_EQ(SystemIni::read(file).serverName, QString());
    // The values contain a colon, a blank and a quote, which must all come back unchanged from the
    // file.
    const ServerSettings written{QStringLiteral("db.example:5433"), QStringLiteral("norvik"),
                                 QStringLiteral("pa ss'word"), QStringLiteral("NJ01")};
    SystemIni::write(written, file);
    // Neither the group nor other users of the machine may read the file.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.contains("[Net]"));
    // The server name and the password must not be readable in the raw bytes. The company code is
    // written as plain text.
    EXPECT_FALSE(text.contains("db.example"));
    EXPECT_FALSE(text.contains("pa ss"));
    EXPECT_TRUE(text.contains("CompanyCode=NJ01"));

    const ServerSettings read = SystemIni::read(file);
    EXPECT_EQ(read.serverName, written.serverName);
    EXPECT_EQ(read.sqlUserId, written.sqlUserId);
    EXPECT_EQ(read.sqlPassword, written.sqlPassword);
    EXPECT_EQ(read.companyCode, written.companyCode);

    // A value that is not our cipher text is refused, not taken as a server.
    QFile garbled(file);
    ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
    // WriteOnly has emptied the file, so this plain host name is all it holds. It must be closed
    // before reading, or the text could still sit in the buffer.
    garbled.write("[Net]\nSqlServerName=plain-host\n");
    garbled.close();
    // An exception, in contrast to the missing file above, which simply gives empty settings.
    EXPECT_THROW(SystemIni::read(file), Exception);
}

TEST(SystemIni, ServerNameChoosesTheEngine)
{
    QTemporaryDir dir;
    // Without a server name the data lies in an SQLite file below the default data folder.
    ServerSettings s;
    EXPECT_EQ(s.serverParams().engine, SqlEngine::SQLite);
    EXPECT_TRUE(s.serverParams().database.startsWith(SystemIni::defaultDataFolder()));
    // A server name that is an existing folder also means SQLite, with the database file inside
    // that folder.
    s.serverName = dir.path();
    EXPECT_EQ(s.serverParams().engine, SqlEngine::SQLite);
    EXPECT_EQ(s.serverParams().database, dir.filePath(QStringLiteral("zivadevav.db")));

    // A host with a port selects PostgreSQL, and the port is split off at the colon.
    s = {QStringLiteral("db.example:5433"), QStringLiteral("norvik"), QStringLiteral("a b'c"), {}};
    const ConnectionParams pg = s.serverParams();
    EXPECT_EQ(pg.engine, SqlEngine::PostgreSQL);
    // Each value stands in single quotes, so the blank in the password does not end it. The quote
    // inside is escaped with a backslash, written doubled here only because of the C++ literal.
    EXPECT_EQ(pg.pgOptions, QStringLiteral("host='db.example' port='5433' user='norvik' password='a b\\'c'"));
    // Clearing the user drops the password from the options as well, although it is still set in
    // s.
    s.sqlUserId.clear();
    EXPECT_EQ(s.serverParams().pgOptions, QStringLiteral("host='db.example' port='5433'"));
}

// --- rights ------------------------------------------------------------------

namespace {

class SecurityDb : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::create(db->params(), AccountSetInfo{});
        // ApplySecurity needs the connection, the user, the edition and the link string together.
        // The tests below change one of them at a time and start from this complete set.
        security.DatabaseConnection = conn.get();
        security.UserID = QStringLiteral("0002");
        security.ProgName = QStringLiteral("NORVIKXP");
        security.LinkStr = db->params().toLinkString();
    }

    // Adds one catalogue row. The edition goes into Program_Name, and only rows of the security
    // object's own ProgName apply. The parent and control type are the same for all rows, since
    // these tests do not depend on them.
    void function(const char *id, const char *owner, const char *name, const char *edition = "NORVIKXP")
    {
        conn->execCommand(QStringLiteral("INSERT INTO FunctionM (Function_Id, Parent_Function_Id, Program_Name, "
                                         "Control_Owner, Control_Name, Control_Type) VALUES (?, '-1', ?, ?, ?, 'E')"),
                          {id, edition, owner, name});
    }

    // A canAccess of 0 withdraws the function from the user, and 1 allows it.
    void right(const char *user, const char *id, int canAccess)
    {
        conn->execCommand(QStringLiteral("INSERT INTO Security (UserID, Function_Id, CanAccess) VALUES (?, ?, ?)"),
                          {user, id, canAccess});
    }

    TZembricADOSecurity security;
};

// A window with a button, an action, a menu with an item, and an embedded
// form that owns controls of the same names.
struct TestWindow
{
    TestWindow()
    {
        window.setObjectName(QStringLiteral("FormTest"));
        // The buttons are members and not made with new. They are declared after the window, so
        // they are destroyed first and leave their parent before it would delete its children.
        for (QPushButton *b : {&btnEdit, &btnPost})
            b->setParent(&window);
        btnEdit.setObjectName(QStringLiteral("btnEdit"));
        btnPost.setObjectName(QStringLiteral("btnPost"));
        actPrint = new QAction(&window);
        actPrint->setObjectName(QStringLiteral("actPrint"));
        menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("mnuExport"));
        itemExcel = menu->addAction(QStringLiteral("Excel"));
        itemExcel->setObjectName(QStringLiteral("itemExcel"));
        embedded = new QWidget(&window);
        embedded->setObjectName(QStringLiteral("FormTest"));
        // The embedded form has the same object name as the window around it. The mark makes it
        // the owner of what lies inside, so a right for the outer btnPost must not reach the inner
        // one.
        TZembricADOSecurity::MarkAsOwner(embedded);
        innerPost = new QPushButton(embedded);
        innerPost->setObjectName(QStringLiteral("btnPost"));
        // isVisible() is false for any widget whose window is not shown, so without this line the
        // checks for hidden buttons would prove nothing.
        window.show();
    }

    QWidget window;
    QPushButton btnEdit;
    QPushButton btnPost;
    QAction *actPrint;
    QMenu *menu;
    QAction *itemExcel;
    QWidget *embedded;
    QPushButton *innerPost;
};

} // namespace

TEST_P(SecurityDb, ApplySecurityHidesTheOwnersForbiddenItemsAndNothingElse)
{
    // Functions 01 to 03 are withdrawn and 04 is allowed. Functions 05 and 06 are withdrawn too,
    // but belong to another window and another edition, so they must have no effect here.
    function("01", "FormTest", "btnPost");
    function("02", "FormTest", "actPrint");
    function("03", "FormTest", "mnuExport");
    function("04", "FormTest", "btnEdit");
    function("05", "FormOther", "itemExcel");           // another window's name
    function("06", "FormTest", "btnEdit", "NORVIKPRO"); // another edition
    right("0002", "01", 0);
    right("0002", "02", 0);
    right("0002", "03", 0);
    right("0002", "04", 1);
    right("0002", "05", 0);
    right("0002", "06", 0);
    // The same function as the allowed 04, withdrawn for somebody else. If the user were left out
    // of the query, btnEdit would vanish.
    right("0003", "04", 0);                             // another user

    TestWindow w;
    security.ApplySecurity(&w.window);
    EXPECT_FALSE(w.btnPost.isVisible());
    EXPECT_FALSE(w.actPrint->isVisible());
    // A menu is hidden through the action that opens it, because the popup itself is not visible
    // anyway.
    EXPECT_FALSE(w.menu->menuAction()->isVisible());
    EXPECT_TRUE(w.btnEdit.isVisible());
    EXPECT_TRUE(w.itemExcel->isVisible());
    EXPECT_TRUE(w.innerPost->isVisible());              // owned by the embedded form
    // By default a forbidden control is only hidden; its enabled state stays untouched.
    EXPECT_TRUE(w.btnPost.isEnabled());

    // Disabling instead of hiding; an owner of another name gets nothing.
    TestWindow second;
    security.SecurityOptions = SecurityOption::ControlEnabled;
    security.ApplySecurity(&second.window);
    EXPECT_TRUE(second.btnPost.isVisible());
    EXPECT_FALSE(second.btnPost.isEnabled());
    TestWindow renamed;
    // The owner is matched by its full name, so FormTest_1 gets none of the rights stored for
    // FormTest.
    renamed.window.setObjectName(QStringLiteral("FormTest_1"));
    security.ApplySecurity(&renamed.window);
    EXPECT_TRUE(renamed.btnPost.isEnabled());
}

TEST_P(SecurityDb, ApplySecurityLeavesAllWithoutRowsOrSettingsAndReportsFailures)
{
    function("01", "FormTest", "btnPost");
    right("0002", "01", 0);
    {
        TestWindow w;
        // Rights work by exclusion: a user without rows keeps every control.
        security.UserID = QStringLiteral("0003");       // no rows: everything allowed
        security.ApplySecurity(&w.window);
        EXPECT_TRUE(w.btnPost.isVisible());
    }
    {
        TestWindow w;
        security.UserID = QStringLiteral("0002");
        security.DatabaseConnection = nullptr;          // not configured: silently nothing
        security.ApplySecurity(&w.window);
        EXPECT_TRUE(w.btnPost.isVisible());
    }
    TestWindow w;
    security.DatabaseConnection = conn.get();
    // The connection is valid again, but the link string cannot be used. This counts as a failure
    // and is reported, unlike the missing connection above, which is passed over in silence.
    security.LinkStr = QStringLiteral("nonsense");
    // Caught by hand, not with EXPECT_THROW, so that the message can be compared too. FAIL()
    // covers the case that nothing is thrown.
    try {
        security.ApplySecurity(&w.window);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("There are some error, pls contact Zembric！"));
    }
}

TEST_P(SecurityDb, InsertToSecurityAddsTheMissingFunctionsAllowed)
{
    function("01", "FormTest", "btnPost");
    function("02", "FormTest", "btnEdit");
    right("0002", "01", 0);
    StoredProc proc(conn.get(), QStringLiteral("INSERTTOSecurity"));
    proc.addParam(QStringLiteral("@USERID"), ParamDirection::Input, QMetaType::QString, 10);
    proc.addParam(QStringLiteral("@IsSuccess"), ParamDirection::Output, QMetaType::Int);
    // The second run must add nothing: the functions that already have a row for this user are
    // left alone.
    for (int run = 0; run < 2; ++run) {
        proc.paramByName(QStringLiteral("@USERID"))->value = QStringLiteral("0002");
        proc.execProc();
    }
    EXPECT_EQ(proc.paramByName(QStringLiteral("@IsSuccess"))->value.toInt(), 1);
    QSqlQuery q = conn->exec(QStringLiteral("SELECT Function_Id, CanAccess FROM Security WHERE UserID = ? "
                                            "ORDER BY Function_Id"),
                             {QStringLiteral("0002")});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    // 01 keeps its withdrawn state, and 02, which had no row, is added as allowed. A duplicate
    // from the second run would show up as a further entry.
    EXPECT_EQ(rows, QStringList({QStringLiteral("01=0"), QStringLiteral("02=1")}));
}

NORVIK_ENGINE_TESTS(SecurityDb);

// --- password change ---------------------------------------------------------

#include "core/EnterAsTab.h"
#include "core/UFrmPassword.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

struct PasswordTyping
{
    QString old;
    QString fresh;
    QString confirm;
};

// Fills the three fields and calls the OK handler directly, so one call is one attempt and no
// event loop is needed.
void type(TFrmPassword &dialog, const PasswordTyping &t)
{
    dialog.edtOld->setText(t.old);
    dialog.edtNew->setText(t.fresh);
    dialog.edtConfirm->setText(t.confirm);
    dialog.btnOKClick();
}

} // namespace

TEST_P(SecurityDb, PasswordDialogChecksAndStoresTheNewPasswordHashed)
{
    ScriptedDialogs dialogs;
    security.UserID = QStringLiteral("0001");
    security.PassWordOption.UseEncrypt = true;
    // Ten letters and ten digits, exactly the 20 characters allowed. One more character, as in the
    // second refused step, is too many.
    const QString twenty = QStringLiteral("abcdefghij0123456789");
    TFrmPassword dialog(security);
    // The dialog is not shown on the screen, so its show handler is called by hand.
    dialog.FormShow();
    struct Step
    {
        PasswordTyping typing;
        QString notice;
    };
    // Each step breaks one rule. User 0001 has no password yet, so an empty old password is right
    // and x is wrong; the third differs from its confirmation only in capitals.
    const Step refused[] = {
        {{QStringLiteral("x"), twenty, twenty}, QStringLiteral("旧密码输错了.请重新输入.")},
        {{{}, twenty + QLatin1Char('!'), twenty + QLatin1Char('!')},
         QStringLiteral("你笨不笨？设这么长密码，记得住吗？（密码设置不能多于20个字符，请重新设置。）")},
        {{{}, twenty, twenty.toUpper()}, QStringLiteral("新密码与确认密码不一样.请重新输入.")},
        // Blanks alone would be stored as no password.
        {{{}, QStringLiteral("   "), QStringLiteral("   ")}, QStringLiteral("密码不能只由空格组成，请重新输入！（不要密码时请留空。）")},
    };
    for (const Step &step : refused) {
        type(dialog, step.typing);
        EXPECT_EQ(dialogs.last().text, step.notice);
        // A result of 0 means the dialog has been neither accepted nor rejected. Four refusals in
        // a row leave it usable, so wrong input does not use up the three attempts that failed
        // saves are given.
        EXPECT_EQ(dialog.result(), 0);
    }
    type(dialog, {{}, twenty, twenty});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("密码更改成功."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString stored = conn->scalar(QStringLiteral("SELECT PSWord FROM Users WHERE UserID = '0001'")).toString();
    EXPECT_TRUE(PasswordHash::verify(twenty, stored));
    // After the save the security object holds the new plain password, which the next dialog
    // compares with the old one typed there.
    EXPECT_EQ(security.PassWordOption.DecryptPassWord(), twenty);
    // No message may repeat the password to whoever is looking at the screen.
    for (const DialogRequest &shown : std::as_const(dialogs.shown))
        EXPECT_FALSE(shown.text.contains(twenty));

    // The old password is now the new one; a blank new one clears PSWord.
    TFrmPassword clearing(security);
    clearing.FormShow();
    // The old password is compared with capitals taken into account, so the upper-case form is
    // refused and the dialog stays open for the next try.
    type(clearing, {twenty.toUpper(), {}, {}});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("旧密码输错了.请重新输入."));
    type(clearing, {twenty, {}, {}});
    EXPECT_EQ(clearing.result(), QDialog::Accepted);
    // An empty new password is stored as an empty string and not as the hash of one.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT PSWord FROM Users WHERE UserID = '0001'")).toString(), QString());
    EXPECT_EQ(security.PassWordOption.DecryptPassWord(), QString());
}

// With Enter moving on as everywhere, Enter in the last field presses 确定.
TEST_P(SecurityDb, EnterInThePasswordDialogMovesOnAndPressesOkAtTheEnd)
{
    ScriptedDialogs dialogs;
    security.UserID = QStringLiteral("0001");
    // Enter moves the focus on for as long as this object lives, so it must be there before the
    // first key is sent.
    const EnterAsTab enterMovesOn;
    TFrmPassword dialog(security);
    // This time the dialog is really shown, because focus and key events need a visible, active
    // window.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Handling one event can post others, such as a focus change after a key, so the queue is
    // worked through several times.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    dialog.edtOld->setFocus();
    QTest::keyClick(dialog.edtOld, Qt::Key_Return);
    settle();
    EXPECT_TRUE(dialog.edtNew->hasFocus());
    // Enter in the first field must only move on. If it pressed the default button, the dialog
    // would already try to save here.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    QTest::keyClicks(dialog.edtNew, QStringLiteral("neu"));
    QTest::keyClick(dialog.edtNew, Qt::Key_Return);
    settle();
    ASSERT_TRUE(dialog.edtConfirm->hasFocus());
    QTest::keyClicks(dialog.edtConfirm, QStringLiteral("neu"));
    // In the last field the same key presses OK. The old password was left empty, which is right
    // for this user, so the save succeeds.
    QTest::keyClick(dialog.edtConfirm, Qt::Key_Return);
    settle();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("密码更改成功."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_P(SecurityDb, PasswordDialogShowsAFailedSaveAndStopsAfterThreeAttempts)
{
    ScriptedDialogs dialogs;
    // All the typing is valid, but the update finds no row to change, and this must be shown as an
    // error and not pass for success.
    security.UserID = QStringLiteral("0009");           // no such row
    TFrmPassword dialog(security);
    dialog.FormShow();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        type(dialog, {{}, QStringLiteral("new"), QStringLiteral("new")});
        // Each failed save shows one error of its own, so attempt 1 is entry 0 of the list.
        EXPECT_EQ(dialogs.shown.at(attempt - 1).icon, DialogIcon::Error);
    }
    // Three errors and the closing warning make four messages. The third failure shows both, and
    // the dialog then rejects itself.
    ASSERT_EQ(dialogs.count(), 4);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("非法用户;系统将停止设置密码!"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(Security, ChangePassWordNeedsAConnectionAndAUser)
{
    ScriptedDialogs dialogs;
    TZembricADOSecurity security;
    // With neither a connection nor a user set, the call ends with a single notice. No password
    // dialog opens, which would otherwise wait for input in this test.
    security.ChangePassWord();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先给控件设置正确的属性"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Information);
}
