// The real boxes come up over every window of ours that stays on top.
#include "platform/DialogService.h"
#include "platform/ProgramIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

struct Seen
{
    bool shown = false;
    bool visible = false;
    bool staysOnTop = false;
    QWidget *parent = nullptr;
    int width = 0;
};

// Looks at the modal window as it comes up, then closes it. A posted call
// runs before any timer, so the suite's watchdog never finds it waiting.
class ModalLook : public QObject
{
public:
    Seen seen;
    ModalLook() { qApp->installEventFilter(this); }
    ~ModalLook() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isModal() || seen.shown)
            return false;
        seen.shown = true;
        seen.visible = dialog->isVisible();
        seen.staysOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.parent = dialog->parentWidget();
        // Measured once shown: a message box settles its size as it shows.
        QMetaObject::invokeMethod(
            dialog,
            [this, dialog] {
                seen.width = dialog->width();
                dialog->reject();
            },
            Qt::QueuedConnection);
        return false;
    }
};

Seen closeTheModalWindow(const std::function<void()> &open)
{
    ModalLook look;
    open();
    return look.seen;
}

} // namespace

TEST(MessageBoxDialogService, BoxesComeUpOverAWindowThatStaysOnTop)
{
    // Windows other tests left up would count as ours.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    // With the program's style sheet, as in the program.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(programStyleSheet());
    MessageBoxDialogService boxes;
    QWidget main;
    main.show();
    main.activateWindow();
    const std::pair<const char *, std::function<void()>> opens[] = {
        {"message box",
         [&] {
             boxes.show({DialogIcon::Warning, QStringLiteral("【ZembricNorvik2016专业版】"), QStringLiteral("重算本期成本完毕，将退出！")});
         }},
        {"save file", [&] { boxes.saveFileName({QStringLiteral("保存"), QStringLiteral("execl file|*.xls"), QStringLiteral("xls"), {}, {}}); }},
        {"open file", [&] { boxes.openFileName({QStringLiteral("打开"), QStringLiteral("backup|*.bak"), QStringLiteral("bak"), {}}); }},
    };
    for (const bool alarmShown : {false, true}) {
        QWidget alarm(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        alarm.setWindowTitle(QStringLiteral("库存报警"));
        if (alarmShown)
            alarm.show();
        for (const auto &[what, open] : opens) {
            const Seen seen = closeTheModalWindow(open);
            ASSERT_TRUE(seen.shown) << what;
            EXPECT_TRUE(seen.visible) << what;
            // Over the alarm when it is up; not over other programs' windows otherwise.
            EXPECT_EQ(seen.staysOnTop, alarmShown) << what << (alarmShown ? " with" : " without") << " the alarm";
            // Wide enough for the whole caption in a bold title beside the
            // window manager's buttons, over such a window too.
            if (what == std::string("message box")) {
                QFont title = QApplication::font();
                title.setBold(true);
                EXPECT_GE(seen.width, QFontMetrics(title).horizontalAdvance(QStringLiteral("【ZembricNorvik2016专业版】")) + 100)
                    << (alarmShown ? "with" : "without") << " the alarm";
            }
        }
    }
    qApp->setStyleSheet(sheet);
}

// A window just closed (the wait window after a long job) can still count as
// the active one until the window manager says otherwise: the box belongs to
// the window the user sees on top, not over the one that went, under which
// it would drop below a window that stays on top.
TEST(MessageBoxDialogService, ABoxBelongsToAWindowStillShown)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    MessageBoxDialogService boxes;
    QWidget main;
    main.show();
    QWidget start(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    start.setWindowTitle(QStringLiteral("启用财务帐套"));
    start.show();
    QWidget wait(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    wait.show();
    wait.hide();
    QApplication::setActiveWindow(&wait);
    const Seen seen = closeTheModalWindow(
        [&] { boxes.show({DialogIcon::Warning, QStringLiteral("【ZembricNorvik2016专业版】"), QStringLiteral("启用帐套成功，将退出！")}); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.parent, &start);
    EXPECT_TRUE(seen.staysOnTop);
}
