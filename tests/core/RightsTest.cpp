/*
 * Checks how user rights are catalogued and applied, from the database rows through to what a user
 * sees. The catalogue run writes the menu items and form commands into FunctionM and one right for
 * each user and function into Security. The tests then withdraw rights by SQL, log in again and
 * look at the menu, the messages and a probe form. The order matters: the form must be registered
 * before the catalogue run, and a changed right is looked at only after a new login.
 */
#include "MainWindowTestFixture.h"

#include "core/RightsCatalogue.h"

#include <QSqlQuery>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");

// The sales delivery as rights see it: the post command with its button, a
// print command and a navigation command.
class DeliveryProbe : public ProbeForm
{
public:
    DeliveryProbe()
        : ProbeForm(QStringLiteral("销售出库"))
    {
        // The object name is what counts for rights, because the catalogue stores it as
        // Control_Name. The caption is for the user alone.
        const auto action = [this](const char *name, const char *text) {
            auto *a = new QAction(QString::fromUtf8(text), this);
            a->setObjectName(QString::fromLatin1(name));
            addAction(a);
            return a;
        };
        post = action("ActionAccount", "记帐");
        print = action("ActionPrint", "打印");
        action("ActionNext", "后单");
        // Nothing but the caption ties this button to the post action, and its own name gets no
        // row in the catalogue. It still has to disappear together with the action.
        postButton = new QToolButton(this);
        postButton->setObjectName(QStringLiteral("ToolButton1"));
        postButton->setText(QStringLiteral("记帐"));
    }
    QAction *post;
    QAction *print;
    QToolButton *postButton;
};

} // namespace

class RightsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Registered before a test calls sync, so that the catalogue can pick up the form's
        // commands.
        FormRegistry::registerForm(QStringLiteral("TFormXSCKBILL"), [] { return new DeliveryProbe; });
        // A second user beside 0001, whose rights can be withdrawn while the administrator's stay
        // as they are.
        conn->execCommand(QStringLiteral("INSERT INTO Users (UserID, User_Name) VALUES ('0002', '张三')"));
    }
    void TearDown() override
    {
        FormRegistry::unregisterForm(QStringLiteral("TFormXSCKBILL"));
        MainWindowFixture::TearDown();
    }

    // Gives the Function_Id of a control. Ids are trimmed here and wherever the tests compare
    // them, so that blanks padding the column do not make equal ids differ.
    QString functionOf(const char *owner, const char *control)
    {
        return conn->scalar(QStringLiteral("SELECT Function_Id FROM FunctionM WHERE Control_Owner = ? AND Control_Name = ?"),
                            {QString::fromLatin1(owner), QString::fromLatin1(control)})
            .toString()
            .trimmed();
    }

    // Reads any single integer, not just a COUNT: the first test also fetches CanAccess through
    // it.
    int count(const QString &sql, const QVariantList &values = {})
    {
        return conn->scalar(sql, values).toInt();
    }

    // The old main window is closed before the user changes, and the new one is built after the
    // login. Without this order the menu would still show the previous user's rights.
    void logInAs(const QString &user, const QString &name)
    {
        closeMain();
        dm->ZembricADOSecurity1.UserID = user;
        login(user, name);
        showMain();
    }
};

TEST_P(RightsTest, TheCatalogueHoldsTheMenuAndTheFormCommandsForEveryUser)
{
    RightsCatalogue::sync(*conn, QStringLiteral("NORVIKXP"));
    // Each menu item and each top menu has one row owned by FrmMain.
    const int items = int(TFrmMain::menuItemNames().size() + TFrmMain::topMenus().size());
    // The delivery's post and print commands, under the menu item that opens it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FunctionM WHERE Control_Owner = 'FrmMain'")), items);
    // The two further rows are post and print. The navigation command ActionNext and the button
    // are left out.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FunctionM")), items + 2);
    const QString deliveryItem = functionOf("FrmMain", "N27");
    const QString post = functionOf("FormXSCKBILL", "ActionAccount");
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Parent_Function_Id FROM FunctionM WHERE Function_Id = ?"), {post})
                  .toString()
                  .trimmed(),
              deliveryItem);
    // The catalogue tells kinds of command apart: posting is stored as J, printing as P.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Control_Type FROM FunctionM WHERE Function_Id = ?"), {post}).toString(),
              QStringLiteral("J"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Control_Type FROM FunctionM WHERE Control_Name = 'ActionPrint'")).toString(),
              QStringLiteral("P"));
    // This closes the chain of parents: ActionAccount lies under N27, and N27 under the top menu
    // fahuochuli.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Parent_Function_Id FROM FunctionM WHERE Control_Name = 'N27'"))
                  .toString()
                  .trimmed(),
              functionOf("FrmMain", "fahuochuli"));
    // Every user is allowed everything until the rights are edited.
    for (const char *user : {"0001", "0002"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Security WHERE UserID = ? AND CanAccess = 1"),
                        {QString::fromLatin1(user)}),
                  items + 2);

    // A withdrawn right survives the next catalogue run, which adds no row twice.
    conn->execCommand(QStringLiteral("UPDATE Security SET CanAccess = 0 WHERE UserID = '0002' AND Function_Id = ?"), {post});
    // The second run must leave both the number of functions and the 0 set above alone; rewriting
    // the rights would give the post command back.
    RightsCatalogue::sync(*conn, QStringLiteral("NORVIKXP"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FunctionM")), items + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT CanAccess FROM Security WHERE UserID = '0002' AND Function_Id = ?"), {post}), 0);
}

TEST_P(RightsTest, AWithdrawnRightHidesTheItemAndTheCommandAfterTheNextLogin)
{
    RightsCatalogue::sync(*conn, QStringLiteral("NORVIKXP"));
    // Both the menu item and the command are withdrawn, since each is checked by itself below: the
    // item in the menu, the command on the form.
    conn->execCommand(QStringLiteral("UPDATE Security SET CanAccess = 0 WHERE UserID = '0002' AND Function_Id IN (?, ?)"),
                      {functionOf("FrmMain", "N27"), functionOf("FormXSCKBILL", "ActionAccount")});

    logInAs(QStringLiteral("0002"), QStringLiteral("张三"));
    EXPECT_FALSE(item("N27")->isVisible());
    EXPECT_TRUE(item("N50")->isVisible());
    // Messages from the login are dropped, so the count below covers the click alone.
    dialogs.clear();
    // Click() is called by name and reaches the item although it is hidden. The right is therefore
    // checked again on the click, and the user gets the refusal.
    main->Click(QStringLiteral("N27"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, kNoRight);
    // Opened another way, the delivery shows no posting to this user: neither the command nor its button.
    auto *form = dynamic_cast<DeliveryProbe *>(OpenFormByName(QStringLiteral("FormXSCKBILL"), {}, {}, 0));
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->post->isVisible());
    // isVisibleTo(form) asks whether the button itself was hidden, whether or not the form is on
    // the screen at the moment.
    EXPECT_FALSE(form->postButton->isVisibleTo(form));
    EXPECT_TRUE(form->print->isVisible());

    // The administrator keeps them.
    logInAs(QStringLiteral("0001"), QStringLiteral("系统管理员"));
    EXPECT_TRUE(item("N27")->isVisible());
    // The form is opened anew and the pointer replaced, because the earlier probe belongs to the
    // session that logInAs closed.
    form = dynamic_cast<DeliveryProbe *>(OpenFormByName(QStringLiteral("FormXSCKBILL"), {}, {}, 0));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->post->isVisible());
    EXPECT_TRUE(form->postButton->isVisibleTo(form));
}

NORVIK_ENGINE_TESTS(RightsTest);
