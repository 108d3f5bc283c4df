/*
 * Tests how forms are opened by name in an MDI area, how the window bar follows them, and how
 * stay-on-top windows live beside them. The fixture installs its own area and bar, registers probe
 * forms, and opens them through the same function the program uses. Forms are deleted with a
 * delay, so the tests let pending deletions run before they count windows or buttons. The last
 * test sends real key strokes to find out whether the form or a focused text field gets a command
 * key.
 */
#include "MainWindowTestFixture.h"

#include "core/MaintenanceWindows.h"
#include "platform/Exceptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// An MDI area with its window bar, as the main window installs them.
class RootFormTest : public testing::Test
{
protected:
    RootFormTest()
    {
        frame.resize(800, 600);
        frame.show();
        // MdiHost keeps the addresses of these two members, which is why the destructor has to
        // take them out again.
        MdiHost::install(&area, &bar);
        forms.add(QStringLiteral("TFormAlpha"), QStringLiteral("甲表"));
        forms.add(QStringLiteral("TFormBeta"), QStringLiteral("乙表"));
        forms.add(QStringLiteral("TFormQGDBILL"), QStringLiteral("切割单"));
    }
    ~RootFormTest() override
    {
        // The host lets go of the area and bar first. Pending deletions then run while the frame
        // and the registered forms still exist.
        MdiHost::install(nullptr, nullptr);
        processDeletes();
    }

    // The cast holds only for names registered through ProbeForms. The name is given without the
    // leading T of its class, and M and D are passed in every mode, so a test can see whether they
    // were handed over.
    ProbeForm *open(const char *name, int mode = 0)
    {
        return static_cast<ProbeForm *>(OpenFormByName(QString::fromLatin1(name), QStringLiteral("M"),
                                                       QStringLiteral("D"), mode));
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    ProbeForms forms;
    QWidget frame;
    // The area and the bar are members as well as children of the frame. They must stay declared
    // after it: members are destroyed in reverse order, so both are gone before the frame would
    // delete its remaining children.
    QMdiArea area{&frame};
    WindowBar bar{&frame};
};

} // namespace

TEST_F(RootFormTest, OpeningByNameReplacesTheOpenInstanceWithAFreshMaximisedOne)
{
    ProbeForm *first = open("FormAlpha");
    EXPECT_EQ(first->objectName(), QStringLiteral("FormAlpha"));
    // The parent of an opened form is its MDI subwindow, and that is what gets maximised.
    EXPECT_TRUE(first->parentWidget()->isMaximized());
    EXPECT_EQ(bar.buttonFor(first)->text(), QStringLiteral("甲表"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("甲表"));

    // Names are compared without case; the old window goes with its button.
    ProbeForm *second = open("formALPHA");
    EXPECT_NE(second, first);
    // The old form is asked once whether it may close. It can still be read here because its
    // deletion is only pending; after processDeletes() the pointer must not be used.
    EXPECT_EQ(first->questions, 1);
    processDeletes();
    EXPECT_EQ(openChildren(&area), QList<QWidget *>{second});
    EXPECT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.buttonFor(second)->text(), QStringLiteral("甲表"));
    EXPECT_EQ(FindOpenForm(QStringLiteral("FORMALPHA")), second);
}

TEST_F(RootFormTest, HandsQueriesOverOnlyInModeOne)
{
    // Mode 1 passes the caller's master and detail conditions on through Global. The sub-detail
    // text stays empty for an ordinary form.
    open("FormAlpha", 1);
    EXPECT_EQ(Global->OpenMasterSQL, QStringLiteral("M"));
    EXPECT_EQ(Global->OpenDetailSQL, QStringLiteral("D"));
    EXPECT_TRUE(Global->OpenSubDetailSQL.isEmpty());

    // The cutting bill has a third level, so opening it in mode 1 also sets a sub-detail query,
    // with BILLID left as a parameter.
    open("FormQGDBILL", 1);
    EXPECT_EQ(Global->OpenSubDetailSQL, QStringLiteral(" select * from STOREQGDS where BILLID=:BILLID ORDER BY ITEMNO "));

    // A menu opening after a drill-down: nothing handed over, the sub-detail text stays.
    open("FormBeta", 0);
    // M and D were passed here too, but mode 0 puts the neutral condition 1=1 in their place.
    EXPECT_EQ(Global->OpenMasterSQL, QStringLiteral("1=1"));
    EXPECT_EQ(Global->OpenDetailSQL, QStringLiteral("1=1"));
    EXPECT_FALSE(Global->OpenSubDetailSQL.isEmpty());
}

TEST_F(RootFormTest, ButtonsFollowActivationAndDestruction)
{
    ProbeForm *alpha = open("FormAlpha");
    ProbeForm *beta = open("FormBeta");
    EXPECT_EQ(bar.pressedObject(), beta);
    // The bar keeps the order of opening, whichever form is active.
    EXPECT_EQ(bar.boundObjects(), (QList<QObject *>{alpha, beta}));

    // Pressing the button of the form behind brings it to the front.
    bar.buttonFor(alpha)->click();
    EXPECT_EQ(area.activeSubWindow()->widget(), alpha);
    EXPECT_EQ(bar.pressedObject(), alpha);

    // Closing the active child presses the button of the one that becomes active.
    ASSERT_TRUE(alpha->closeForm());
    // The button goes with the form's destruction, so the pending deletion has to run before the
    // bar is counted.
    processDeletes();
    EXPECT_EQ(bar.count(), 1);
    EXPECT_EQ(area.activeSubWindow()->widget(), beta);
    EXPECT_EQ(bar.pressedObject(), beta);
}

TEST_F(RootFormTest, AFormWhoseUserCancelsItsSaveQuestionIsNotReplaced)
{
    ProbeForm *alpha = open("FormAlpha");
    // The probe now answers its closing question with cancel. The refused close must also stop the
    // opening, or two instances would stand side by side.
    alpha->unsavedAndCancel = true;
    EXPECT_THROW(open("FormAlpha"), SilentAbort);
    processDeletes();
    EXPECT_EQ(openChildren(&area), QList<QWidget *>{alpha});
    EXPECT_EQ(alpha->questions, 1);

    // The frame's close button asks the same question.
    EXPECT_FALSE(alpha->parentWidget()->close());
    // close() returns false and the counter goes from 1 to 2, so this way out does not bypass the
    // question either.
    EXPECT_EQ(alpha->questions, 2);
    EXPECT_EQ(bar.count(), 1);
}

TEST_F(RootFormTest, UnbuiltFormsAndWindowsRefuseAsNotYetAvailable)
{
    // The title passed in is used for the message, since no form exists that could supply its own.
    EXPECT_THROW(OpenFormByName(QStringLiteral("FormXSCKBILL"), {}, {}, 0, QStringLiteral("销售出库")), SilentAbort);
    EXPECT_THROW(OpenStayOnTopWindow(QStringLiteral("FrmYueJie"), QStringLiteral("月末结帐")), SilentAbort);
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("“销售出库”功能尚未提供"));
    EXPECT_EQ(dialogs.shown[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("“月末结帐”功能尚未提供"));
    // A refused opening leaves neither a button nor an empty subwindow behind.
    EXPECT_EQ(bar.count(), 0);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(RootFormTest, AStayOnTopWindowIsCreatedOnceAndBroughtBack)
{
    int created = 0;
    // The registered name and the requested one differ in the case of DEL, and the lookup still
    // finds it. The lambda refers to the local counter, so the name must be unregistered before
    // the test ends.
    FormRegistry::registerForm(QStringLiteral("TFrmYueJieDel"), [&] {
        ++created;
        return new QWidget;
    });
    QWidget *window = OpenStayOnTopWindow(QStringLiteral("FrmYueJieDEL"), QStringLiteral("取消结帐"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // The window stands outside the MDI area and therefore gets no button in the bar.
    EXPECT_EQ(bar.count(), 0);

    EXPECT_EQ(OpenStayOnTopWindow(QStringLiteral("FrmYueJieDEL"), QString()), window);
    EXPECT_EQ(created, 1);

    // Closed, it frees itself and the next choice makes a new one.
    EXPECT_TRUE(window->close());
    // The old pointer is only compared after the close, not used. The counter shows that the
    // factory really ran a second time.
    QWidget *next = OpenStayOnTopWindow(QStringLiteral("FrmYueJieDEL"), QString());
    EXPECT_NE(next, window);
    EXPECT_EQ(created, 2);
    next->close();
    FormRegistry::unregisterForm(QStringLiteral("TFrmYueJieDel"));
}

namespace {

// A text field that claims Ctrl+E, Ctrl+D and Ctrl+C as its own editing keys
// (end of line, delete, copy), as a line edit does under X11.
class X11LineEdit : public QLineEdit
{
protected:
    bool event(QEvent *e) override
    {
        // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut.
        // Accepting it claims the key, which then arrives as an ordinary key press and triggers no
        // action.
        if (e->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(e);
            // The modifiers must be exactly Ctrl; with Shift added, the key is left to the base
            // class.
            if (key->modifiers() == Qt::ControlModifier
                && (key->key() == Qt::Key_E || key->key() == Qt::Key_D || key->key() == Qt::Key_C)) {
                e->accept();
                return true;
            }
        }
        return QLineEdit::event(e);
    }
};

} // namespace

// The form's command keys reach the form while a text field has the focus;
// copy stays the field's.
TEST_F(RootFormTest, CommandKeysWinOverATextFieldsOwnKeys)
{
    ProbeForm *form = open("FormAlpha");
    ASSERT_NE(form, nullptr);
    QStringList fired;
    for (const auto &[name, key] : {std::pair{"修改", Qt::Key_E}, std::pair{"删除", Qt::Key_D}, std::pair{"取消", Qt::Key_C}}) {
        auto *a = new QAction(QString::fromUtf8(name), form);
        a->setShortcut(QKeySequence(Qt::CTRL | key));
        // The shortcut has to work while the focus is in a child of the form, as it is here in the
        // text field.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        form->addAction(a);
        QObject::connect(a, &QAction::triggered, form, [&fired, a] { fired << a->text(); });
    }
    auto *field = new X11LineEdit;
    // The layout makes the field a child of the form, which the shortcut context above relies on.
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(field);
    field->setText(QStringLiteral("C0001"));
    QApplication::setActiveWindow(&frame);
    field->setFocus();
    // Focus may arrive only after some events have been handled. Keys sent earlier would not show
    // which side wins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));

    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // E and D fire in the order pressed. C has an action with the same kind of shortcut and must
    // still not fire.
    EXPECT_EQ(fired, (QStringList{QStringLiteral("修改"), QStringLiteral("删除")}));
    // Unchanged text shows that Ctrl+D did not also delete a character in the field.
    EXPECT_EQ(field->text(), QStringLiteral("C0001"));
}
