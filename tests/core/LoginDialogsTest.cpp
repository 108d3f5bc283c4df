/*
 * Exercises the server settings dialog and the about box by calling their handlers or sending them
 * events, without a modal loop. The settings tests fill the form through prefill, run the OK or
 * test handler, and then compare what SystemIni reads back or what ScriptedDialogs recorded. The
 * fixture points SystemIni at a file in a temporary folder, so each test starts without saved
 * settings.
 */
#include "core/SystemIni.h"
#include "core/UAboutBox.h"
#include "core/UFrmServerName.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class ServerDialog : public testing::Test
{
protected:
    // The ini subfolder does not exist yet, so a save has to create it.
    void SetUp() override { SystemIni::setPath(m_dir.filePath(QStringLiteral("ini/System.ini"))); }
    void TearDown() override { SystemIni::setPath({}); }

    QString folder() const { return m_dir.path(); }
    const ServerSettings stored{QStringLiteral("db.example:5433"), QStringLiteral("norvik"),
                                QStringLiteral("s3cret"), QStringLiteral("NJ01")};

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ServerDialog, OpensWithTheLoginAndWithoutThePassword)
{
    TFrmServerName dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zembric软件服务器设置"));
    dialog.prefill(QStringLiteral("云服务器"), stored);
    EXPECT_EQ(dialog.edtServer->text(), QStringLiteral("云服务器"));
    EXPECT_EQ(dialog.edtUser->text(), QStringLiteral("norvik"));
    // The stored password is not shown, yet the dialog must hold on to it: the next test confirms
    // with this field blank and expects it saved.
    EXPECT_EQ(dialog.edtPassword->text(), QString());
    EXPECT_TRUE(dialog.rbSqlLogin->isChecked());
    EXPECT_TRUE(dialog.edtPassword->isEnabled());
    EXPECT_TRUE(dialog.rbStandAlone->isChecked());

    dialog.prefill(QStringLiteral("云服务器"), ServerSettings{});
    // Settings without a login name fall back to Sa.
    EXPECT_EQ(dialog.edtUser->text(), QStringLiteral("Sa"));
    dialog.rbIntegrated->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly.
    dialog.rbIntegratedClick();
    EXPECT_FALSE(dialog.edtUser->isEnabled());
    EXPECT_FALSE(dialog.edtPassword->isEnabled());
}

TEST_F(ServerDialog, ConfirmWritesTheSettingsKeepingWhatWasNotRetyped)
{
    ScriptedDialogs dialogs;
    TFrmServerName dialog;
    dialog.prefill(QStringLiteral("云服务器"), stored);
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ServerSettings read = SystemIni::read();
    EXPECT_EQ(read.serverName, stored.serverName);
    EXPECT_EQ(read.sqlUserId, stored.sqlUserId);
    EXPECT_EQ(read.sqlPassword, stored.sqlPassword);
    EXPECT_EQ(read.companyCode, stored.companyCode);

    TFrmServerName changed;
    changed.prefill(QStringLiteral("云服务器"), stored);
    changed.edtServer->setText(folder());
    // With integrated login a blank password no longer means keep the old one: name and password
    // are both saved empty. The folder path as server name is what makes usesDataFolder true.
    changed.rbIntegrated->setChecked(true);
    changed.btnOKClick();
    read = SystemIni::read();
    EXPECT_EQ(read.serverName, folder());
    EXPECT_EQ(read.sqlUserId, QString());
    EXPECT_EQ(read.sqlPassword, QString());
    EXPECT_TRUE(read.usesDataFolder());
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(ServerDialog, TestConnectionReportsWhetherTheServerAnswers)
{
    ScriptedDialogs dialogs;
    TFrmServerName dialog;
    dialog.prefill(QStringLiteral("云服务器"), stored);
    dialog.edtServer->setText(folder());
    dialog.btnTestClick();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("服务器连接成功"));
    // An existing folder answers like a server, while a path below it that does not exist must
    // fail.
    dialog.edtServer->setText(folder() + QStringLiteral("/missing/folder"));
    dialog.btnTestClick();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("服务器连接失败，请重新设置！"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
}

TEST(AboutBox, ShowsTheVersionAndClosesOnAClick)
{
    QPointer<TAboutBox> box = new TAboutBox;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("关于"));
    EXPECT_TRUE(box->Version->text().startsWith(QStringLiteral("版本：")));
    EXPECT_TRUE(box->Version->text().contains(QStringLiteral(" SQL XP [")));
    box->show();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(box, &click);
    // A deferred deletion waits for an event loop, which this test does not run, so it is
    // delivered by hand. The QPointer then turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}
