/*
 * Drives the login form against a scratch database, once per engine parameter: server page,
 * account-set page, user page, then confirmation. The fixture sets up the books and a catalogue
 * that lists them, and leads the form to both through the overrides in the security object; a good
 * login writes the session back into that same object. Messages go to ScriptedDialogs, whose count
 * and texts show which step spoke. The click handlers are mostly called directly, while the
 * keyboard tests need a shown, active window and pumped events.
 */
#include "core/FrmLoginP.h"
#include "core/SystemIni.h"
#include "core/UFrmServerName.h"
#include "core/ZembricADOSecurity.h"
#include "database/Catalogue.h"
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "platform/PasswordHash.h"
#include "platform/SqlFileCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The demo account set in the scratch database, listed by a scratch
// catalogue; the settings file and the remembered user in a scratch folder.
class LoginDb : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because db and conn are used below.
        EngineTest::SetUp();
        m_organisation = QCoreApplication::organizationName();
        // The separate organisation name keeps the remembered user apart from the program's real
        // one, also on platforms where QSettings ignores setPath for the native format.
        QCoreApplication::setOrganizationName(QStringLiteral("norvik-login-tests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        SystemIni::setPath(m_dir.filePath(QStringLiteral("System.ini")));

        info = DemoData::accountSetInfo();
        // The catalogue lists books by bare name. For SQLite that is the file name without folder
        // and extension, so a file books.db is listed as books; a server database is listed under
        // its own name.
        info.dbName = db->params().engine == SqlEngine::SQLite
            ? QFileInfo(db->params().database).completeBaseName()
            : db->params().database;
        catalogue = db->sibling(QStringLiteral("cat"));
        DemoData::ensureDemo(catalogue, db->params(), info);
        security.DatabaseConnection = conn.get();
        security.ProgName = QStringLiteral("NORVIKXP");
        security.PassWordOption.UseEncrypt = true;
        security.ServerOverride = db->params();
        security.CatalogueOverride = catalogue;
    }

    void TearDown() override
    {
        SystemIni::setPath({});
        QCoreApplication::setOrganizationName(m_organisation);
        EngineTest::TearDown();
    }

    // Writes the value exactly as given, without hashing, so that a test can plant any stored form
    // for user 0001.
    void setPassword(const QString &stored)
    {
        conn->execCommand(QStringLiteral("UPDATE Users SET PSWord = ? WHERE UserID = '0001'"), {stored});
    }

    // Walks the server and account-set pages to the user page.
    static void toUserPage(TFrmLogin &form)
    {
        // Called directly, so the form need not be visible. A failing ASSERT in this helper leaves
        // the helper alone; the calling test goes on.
        form.FormShow();
        form.btnServerOKClick();
        ASSERT_EQ(form.PageControl1->currentWidget(), form.TabAccount);
        ASSERT_TRUE(form.btnSelect->isEnabled());
        form.btnSelectClick();
        ASSERT_EQ(form.PageControl1->currentWidget(), form.TabUser);
    }

    static void enter(TFrmLogin &form, const QString &user, const QString &password)
    {
        // The edit text may be a name the box does not list, which lets tests try unknown and
        // blank users.
        form.cmbUser->setEditText(user);
        form.edtPassword->setText(password);
        form.btnUserOKClick();
    }

    AccountSetInfo info;
    ConnectionParams catalogue;
    // Input and output of the form at once: SetUp fills in options and overrides, a login fills in
    // UserID, DbName and the rest. Forms opened one after another in a test share it, so values of
    // an earlier login are still there.
    TZembricADOSecurity security;

private:
    QTemporaryDir m_dir;
    QString m_organisation;
};

} // namespace

TEST_P(LoginDb, GoodLoginFillsTheSessionAndRemembersTheUser)
{
    ScriptedDialogs dialogs;
    {
        // The form is gone when the checks below run, so they see what outlives it in the security
        // object and in the settings.
        TFrmLogin form(security);
        toUserPage(form);
        EXPECT_EQ(form.gridAccount->item(0, 1)->text(), info.fullName);
        EXPECT_EQ(form.edtServerName->text(), QStringLiteral("云服务器"));
        EXPECT_EQ(form.cmbUser->currentText(), QString());
        enter(form, QStringLiteral("0001"), QString());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(security.UserID, QStringLiteral("0001"));
    EXPECT_EQ(security.UserName, QStringLiteral("系统管理员"));
    EXPECT_EQ(security.DbName, info.dbName);
    EXPECT_EQ(security.FullName, info.fullName);
    EXPECT_EQ(security.SYSDATE.date(), QDate::currentDate());
    // Parsing the link string back checks where it leads without fixing how its parts are written.
    EXPECT_EQ(ConnectionParams::fromLinkString(security.LinkStr).database, db->params().database);
    EXPECT_EQ(LoadLastLoginUser(), QStringLiteral("0001"));

    TFrmLogin again(security);
    toUserPage(again);
    EXPECT_EQ(again.cmbUser->currentText(), QStringLiteral("0001"));

    // A user of other books is not offered on books that do not hold them.
    SaveLastLoginUser(QStringLiteral("0002"));
    TFrmLogin other(security);
    toUserPage(other);
    EXPECT_EQ(other.cmbUser->currentText(), QString());
}

// Enter in a field moves on; only a deliberate Enter on the button logs in.
TEST_P(LoginDb, EnterInTheUserFieldMovesOnInsteadOfLoggingIn)
{
    ScriptedDialogs dialogs;
    TFrmLogin form(security);
    form.show();
    // A widget has the focus only while its window is the active one, so this must come before the
    // focus and key steps.
    QApplication::setActiveWindow(&form);
    toUserPage(form);
    form.cmbUser->setFocus();
    form.cmbUser->setEditText(QStringLiteral("0001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The Tab follows the Enter through the event queue.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.cmbUser->hasFocus());
    EXPECT_EQ(dialogs.count(), 0);
    // Moving on is neither a login nor a failed attempt, so all three attempts remain.
    EXPECT_EQ(form.attemptsLeft(), 3);

    // The same key on the focused button does log in; the demo user 0001 has an empty password, so
    // the blank field is right.
    form.btnUserOK->setFocus();
    QTest::keyClick(form.btnUserOK, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The account list takes the keys: Enter on the set chosen goes on to the
// user page, which keeps the user's field and presses nothing.
TEST_P(LoginDb, EnterInTheAccountListSelectsTheSet)
{
    ScriptedDialogs dialogs;
    TFrmLogin form(security);
    form.show();
    QApplication::setActiveWindow(&form);
    form.FormShow();
    form.btnServerOKClick();
    ASSERT_EQ(form.PageControl1->currentWidget(), form.TabAccount);
    // The page change itself must put the focus on the list, or the Return below would go to
    // another widget.
    ASSERT_TRUE(form.gridAccount->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabUser);
    // The database name is set when the books are selected, ahead of any login.
    EXPECT_EQ(security.DbName, info.dbName);
    EXPECT_TRUE(form.cmbUser->hasFocus());
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.attemptsLeft(), 3);
    EXPECT_EQ(dialogs.count(), 0);
}

// The first look over an SQLite account set runs while the user page is
// filled in; 确认 waits for it. Damaged books are named and go back to the
// list without logging in; sound books log in and are not looked at again.
TEST_P(LoginDb, TheLookOverTheBooksRunsBesideTheUserPageAndDamagedBooksGoBackToTheList)
{
    if (GetParam() != SqlEngine::SQLite)
        GTEST_SKIP() << "a file of books is SQLite's";
    // Damaged books beside the sound ones: a copy with a table whose pages
    // are broken, so that its users can still be read.
    conn->exec(QStringLiteral("CREATE TABLE Filler (ID INTEGER PRIMARY KEY, T VARCHAR(200))"));
    // 200 rows of 150 characters are about 30,000 bytes, at least eight of SQLite's usual
    // 4096-byte pages, so the table's root page leads to further pages.
    for (int i = 0; i < 200; ++i)
        conn->execCommand(QStringLiteral("INSERT INTO Filler (ID, T) VALUES (?, ?)"), {i, QString(150, QLatin1Char('x'))});
    const QString broken = QFileInfo(db->params().database).dir().filePath(QStringLiteral("broken.db"));
    // VACUUM INTO writes a fresh copy and leaves the sound books as they are. It may number the
    // pages anew, which is why the root page is read from the copy and not from the source.
    conn->exec(QStringLiteral("VACUUM INTO '%1'").arg(broken));
    qsizetype fillerRoot = 0;
    {
        SqlConnection copy(ConnectionParams::sqlite(broken));
        // With the check on opening switched off, the first look at this file is left to the login
        // form.
        copy.setCheckOnOpen(false);
        copy.open();
        fillerRoot = copy.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Filler'")).toInt();
    }
    // Page 1 holds the file header and the schema, and damage there would make the users
    // unreadable too. A missing row gives 0 and also stops here.
    ASSERT_GT(fillerRoot, 1);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // SQLite keeps the page size in bytes 16 and 17 of the file, high byte first: 0x10 and
        // 0x00 give 4096.
        const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
        // Pages count from 1, so root page 5 of 4096 bytes starts at byte 16384. The overwritten
        // bytes begin with the page type, for which 0xFF is not valid. Sixteen bytes replace
        // sixteen, so the file keeps its length and every other page its place.
        bytes.replace((fillerRoot - 1) * pageSize, 16, QByteArray(16, '\xff'));
        ASSERT_TRUE(f.seek(0));
        f.write(bytes);
    }
    {
        // The damaged copy is listed like sound books, under its file name without extension, so
        // nothing in the list gives it away.
        Catalogue list(catalogue);
        list.open();
        list.add({QStringLiteral("broken"), QStringLiteral("坏帐套"), info.softFlag, info.companyCode});
    }
    // Finds the row by name, so the order of the list does not matter, and checks the current row
    // in case the name is missing. Reaching the user page even with damaged books shows that
    // selecting does not wait for the result of the look.
    const auto select = [](TFrmLogin &form, const QString &dbName) {
        for (int row = 0; row < form.gridAccount->rowCount(); ++row)
            if (form.gridAccount->item(row, 0)->text() == dbName)
                form.gridAccount->selectRow(row);
        ASSERT_EQ(form.gridAccount->item(form.gridAccount->currentRow(), 0)->text(), dbName);
        form.btnSelectClick();
        ASSERT_EQ(form.PageControl1->currentWidget(), form.TabUser);
    };

    ScriptedDialogs dialogs;
    TFrmLogin form(security);
    form.FormShow();
    form.btnServerOKClick();
    // The count runs for the whole process, so the checks below compare with its value at this
    // point.
    const int looksBefore = SqlFileCheck::looks();
    select(form, QStringLiteral("broken"));
    enter(form, QStringLiteral("0001"), QString());
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("已损坏"))) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("broken.db"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabAccount);
    // A look that found damage must not mark the file as checked, or the next login would open it
    // without a warning.
    EXPECT_TRUE(SqlFileCheck::needsCheck(broken));
    EXPECT_EQ(SqlFileCheck::looks(), looksBefore + 1);

    select(form, info.dbName);
    enter(form, QStringLiteral("0001"), QString());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(security.DbName, info.dbName);
    // Books this process found sound before are not looked at again.
    EXPECT_EQ(SqlFileCheck::looks(), looksBefore + 1);
    EXPECT_FALSE(SqlFileCheck::needsCheck(db->params().database));

    // Other books chosen before 确认: the look over the damaged ones is
    // called off, says nothing about the books chosen after, and does not
    // count them as sound.
    TFrmLogin again(security);
    again.FormShow();
    again.btnServerOKClick();
    select(again, QStringLiteral("broken"));
    select(again, info.dbName);
    enter(again, QStringLiteral("0001"), QString());
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(SqlFileCheck::needsCheck(broken));

    // Leaving the login with a look under way: nothing is told.
    {
        TFrmLogin left(security);
        left.FormShow();
        left.btnServerOKClick();
        select(left, QStringLiteral("broken"));
        // The scope ends right after this, so the form is destroyed while its look may still be
        // running; the checks below therefore cover the destructor as well.
        left.reject();
    }
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(SqlFileCheck::needsCheck(broken));
}

TEST_P(LoginDb, OlderBooksAreUpgradedWhenTheUserAgreesAndANewerProgramsAreNotOpened)
{
    // Books of an older program: one file not run yet (on SQLite its index
    // gone with it).
    const int number = 481;
    // With the record of this one script gone, the books count as one step behind, which the
    // pending count of 1 confirms before any form is opened.
    conn->execCommand(QStringLiteral("DELETE FROM SchemaScript WHERE Component = 'accountset' AND Number = ?"), {number});
    if (GetParam() == SqlEngine::SQLite)
        conn->exec(QStringLiteral("DROP INDEX GOODSINIT_CLOSING"));
    // Asks the database anew on each call, so it shows what the form has changed in between.
    const auto pending = [this] { return Schema::state(*conn, AccountSet::component()).pending; };
    ASSERT_EQ(pending(), 1);

    ScriptedDialogs dialogs;
    {
        // Declined: nothing is run and nobody logs in.
        dialogs.answer(DialogButton::No);
        TFrmLogin form(security);
        form.FormShow();
        form.btnServerOKClick();
        form.btnSelectClick();
        EXPECT_EQ(form.PageControl1->currentWidget(), form.TabAccount);
        // The first dialog is the upgrade question, the second the error that follows the refusal.
        ASSERT_EQ(dialogs.count(), 2);
        EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("未升级"))) << dialogs.last().text.toStdString();
        EXPECT_EQ(pending(), 1);
    }
    {
        dialogs.clear();
        dialogs.answer(DialogButton::Yes);
        TFrmLogin form(security);
        toUserPage(form);
        // Just the question this time; after a Yes the form goes on to the user page by itself.
        EXPECT_EQ(dialogs.count(), 1);
        EXPECT_EQ(pending(), 0);
        if (GetParam() == SqlEngine::SQLite) {
            // The index is back, so the script was really run and not merely recorded as run.
            EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'GOODSINIT_CLOSING'")).toInt(), 1);
        }
        enter(form, QStringLiteral("0001"), QString());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    {
        // A file this program does not know: a newer program ran it.
        dialogs.clear();
        // One above the highest number known here cannot come from this program. Upgrading is no
        // way out in this case, so a single dialog refuses the books and no question is asked.
        conn->execCommand(QStringLiteral("INSERT INTO SchemaScript (Component, Number) VALUES ('accountset', ?)"),
                          {Schema::latestVersion(AccountSet::component()) + 1});
        TFrmLogin form(security);
        form.FormShow();
        form.btnServerOKClick();
        form.btnSelectClick();
        EXPECT_EQ(form.PageControl1->currentWidget(), form.TabAccount);
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("较新版本"))) << dialogs.last().text.toStdString();
    }
}

TEST_P(LoginDb, ThreeFailedAttemptsMakeLoginReturnFalse)
{
    ScriptedDialogs dialogs;
    setPassword(PasswordHash::hash(QStringLiteral("right")));
    // Drives the modal window from inside its event loop; the watchdog
    // closes it should a step not.
    QTimer::singleShot(0, [this] {
        // Login blocks in its modal loop, so the form can be reached only as the active modal
        // widget.
        auto *form = qobject_cast<TFrmLogin *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->btnServerOKClick();
        form->btnSelectClick();
        // Five entries use up three attempts: the wrong password leaves 2, the blank user and the
        // refused date cost nothing, the unknown user leaves 1, and the last wrong password ends
        // the login.
        enter(*form, QStringLiteral("0001"), QStringLiteral("wrong"));
        enter(*form, QStringLiteral("  "), QStringLiteral("right"));
        // A date edit clamps to its minimum. Lowering it lets the widget take 2002-06-30, so that
        // the refusal comes from the form's own check; 2002-07-01, one day later, passes that
        // check.
        form->dtpLoginDate->setMinimumDate(QDate(2000, 1, 1));
        form->dtpLoginDate->setDate(QDate(2002, 6, 30));
        enter(*form, QStringLiteral("0001"), QStringLiteral("right"));
        form->dtpLoginDate->setDate(QDate(2002, 7, 1));
        enter(*form, QStringLiteral("9999"), QStringLiteral("right"));
        EXPECT_EQ(form->attemptsLeft(), 1);
        // Differs from the right password in the capital letter alone, since case counts.
        enter(*form, QStringLiteral("0001"), QStringLiteral("Right"));
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            modal->reject();
    });
    watchdog.start(30000);

    EXPECT_FALSE(security.Login());
    QStringList texts;
    for (const DialogRequest &r : std::as_const(dialogs.shown))
        texts << r.text;
    // Comparing the whole list also fixes the order of the messages and rules out extra ones.
    EXPECT_EQ(texts, QStringList({QStringLiteral("密码错,请重新输入!您还有2次机会。"),
                                  QStringLiteral("请输入用户代码信息！"), QStringLiteral("请重新输入日期！"),
                                  QStringLiteral("操作员名错,请重新输入!您还有1次机会。"),
                                  QStringLiteral("非法用户！系统将终止运行！")}));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_EQ(dialogs.shown.first().icon, DialogIcon::Warning);
    // A refused login leaves no user in the session and none remembered.
    EXPECT_TRUE(security.UserID.isEmpty());
    EXPECT_EQ(LoadLastLoginUser(), QString());
}

TEST_P(LoginDb, HashedAndOlderStoredPasswordsAreChecked)
{
    ScriptedDialogs dialogs;
    const TPassWordOption &o = security.PassWordOption;
    const QString pw = QStringLiteral("steel");
    struct Case
    {
        QString stored;
        QString typed;
        bool accepted;
    };
    // The hash and both scrambled forms accept the right password. Plain text in the column is
    // refused even when typed exactly, so reading the column is not enough to log in that way; an
    // empty column goes with an empty password.
    const Case cases[] = {
        {PasswordHash::hash(pw), pw, true},
        {PasswordHash::hash(pw), QStringLiteral("Steel"), false},
        {o.Encrypt(pw), pw, true},
        {o.EncryptPassWordEx(pw), pw, true},
        {pw, pw, false},
        {QString(), QString(), true},
    };
    for (const Case &c : cases) {
        // Set anew for each case, because a good login may replace the stored value. The new form
        // also starts with its full number of attempts.
        setPassword(c.stored);
        TFrmLogin form(security);
        toUserPage(form);
        enter(form, QStringLiteral("0001"), c.typed);
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << qPrintable(c.stored);
    }
}

// Stored plain or scrambled forms give way to the salted hash at the first
// good login; a failed login changes nothing.
TEST_P(LoginDb, OlderStoredPasswordIsHashedAtTheNextGoodLogin)
{
    ScriptedDialogs dialogs;
    const QString pw = QStringLiteral("steel");
    const QString scrambled = security.PassWordOption.Encrypt(pw);
    // Reads the column afresh on each call, so the same expression serves before and after a
    // login.
    const auto stored = [&] {
        return conn->scalar(QStringLiteral("SELECT PSWord FROM Users WHERE UserID = '0001'")).toString();
    };
    setPassword(scrambled);
    {
        TFrmLogin form(security);
        toUserPage(form);
        enter(form, QStringLiteral("0001"), QStringLiteral("iron"));
        EXPECT_NE(form.result(), QDialog::Accepted);
        // The wrong password must leave the stored value alone, since nothing has yet proved who
        // is typing. The same form then takes the right one as its second attempt.
        EXPECT_EQ(stored(), scrambled);
        enter(form, QStringLiteral("0001"), pw);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(PasswordHash::isHash(stored()));
    EXPECT_TRUE(PasswordHash::verify(pw, stored()));
    // A second login shows that the replaced value is also accepted, not just stored.
    TFrmLogin again(security);
    toUserPage(again);
    enter(again, QStringLiteral("0001"), pw);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST_P(LoginDb, CompanyCodeIsBoundIntoTheListQuery)
{
    ScriptedDialogs dialogs;
    // The apostrophe would end a string literal early if the code were pasted into the SQL text,
    // so an empty list without any message shows that it travels as a value.
    const QString code = QStringLiteral("O'Brien");
    // The company code reaches the form by way of the settings file; the other fields stay empty
    // because the overrides lead to the database.
    SystemIni::write(ServerSettings{{}, {}, {}, code});
    TFrmLogin form(security);
    form.FormShow();
    form.btnServerOKClick();
    EXPECT_EQ(dialogs.count(), 0);
    // The demo books are listed under another company code, so nothing matches and there is
    // nothing to select.
    EXPECT_EQ(form.gridAccount->rowCount(), 0);
    EXPECT_FALSE(form.btnSelect->isEnabled());

    Catalogue listed(catalogue);
    listed.open();
    listed.add({QStringLiteral("obrien"), QStringLiteral("奥布赖恩"), QStringLiteral("NORVIKXP"), code});
    // Same company code but another program than the ProgName set in the fixture, so only one of
    // the two new entries may appear.
    listed.add({QStringLiteral("obrienpro"), QStringLiteral("其他版本"), QStringLiteral("NORVIKPRO"), code});
    form.FormShow();
    form.btnServerOKClick();
    ASSERT_EQ(form.gridAccount->rowCount(), 1);
    EXPECT_EQ(form.gridAccount->item(0, 0)->text(), QStringLiteral("obrien"));
}

TEST_P(LoginDb, UnreachableCatalogueOpensTheServerSettings)
{
    ScriptedDialogs dialogs;
    // This sibling is named but never created, so connecting to it must fail.
    security.CatalogueOverride = db->sibling(QStringLiteral("none"));
    TFrmLogin form(security);
    int settingsShown = 0;
    // Takes the place of the modal run of the settings dialog. Returning Rejected acts as a user
    // who cancels, and nothing blocks the test.
    form.runServerDialog = [&](TFrmServerName &) {
        ++settingsShown;
        return int(QDialog::Rejected);
    };
    form.FormShow();
    form.btnServerOKClick();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("连接失败，请重新设置！11"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Information);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabServer);
    // SQLite by default creates a missing file when it is opened, so a failed connection must be
    // shown not to have left an empty catalogue behind.
    EXPECT_FALSE(SqlConnection::databaseExists(*security.CatalogueOverride));
}

// GoogleTest runs the TEST_P bodies only for a suite that is instantiated with parameters;
// GetParam then tells them the engine.
NORVIK_ENGINE_TESTS(LoginDb);
