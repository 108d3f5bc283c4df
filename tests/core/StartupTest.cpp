#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UFormSplash.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"

#include "platform/Exceptions.h"
#include "platform/JobProgress.h"
#include "support/ScriptedDialogs.h"
#include "support/WaitBoxPaints.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <stdexcept>

namespace {

const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 401);
const QEvent::Type PlainEvent = QEvent::Type(QEvent::User + 402);

// A receiver whose event handler lets an exception escape.
class Thrower : public QObject
{
public:
    std::function<void()> raise = [] { throw Exception(QStringLiteral("单据已被删除")); };
    int plainEvents = 0;

    bool event(QEvent *e) override
    {
        if (e->type() == ThrowEvent)
            raise();
        if (e->type() == PlainEvent) {
            ++plainEvents;
            return true;
        }
        return QObject::event(e);
    }
};

bool plainNotify(QObject *receiver, QEvent *event)
{
    return qApp->QApplication::notify(receiver, event);
}

QList<Tdlgbox *> waitBoxes()
{
    QList<Tdlgbox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<Tdlgbox *>(w))
            boxes.append(box);
    return boxes;
}

bool centredOnScreen(const QWidget &w)
{
    return w.frameGeometry().center() == QGuiApplication::primaryScreen()->geometry().center();
}

} // namespace

TEST(DMSystem, OwnsGlobalForItsLifetime)
{
    ASSERT_EQ(Global, nullptr);
    {
        TDMSystem module;
        ASSERT_NE(Global, nullptr);
        EXPECT_EQ(TDMSystem::instance(), &module);
        Global->OpenMasterSQL = QStringLiteral("1=1");
    }
    EXPECT_EQ(Global, nullptr);
    EXPECT_EQ(TDMSystem::instance(), nullptr);
}

TEST(DMSystem, ExceptionHandlerShowsTheMessageAloneAndIgnoresSilentAbort)
{
    TDMSystem module;
    ScriptedDialogs dialogs;
    const struct { std::function<void()> raise; const char16_t *shown; } cases[] = {
        {[] { throw Exception(QStringLiteral("单据已被删除")); }, u"单据已被删除"},
        {[] { throw SqlError(QStringLiteral("违反了 PRIMARY KEY 约束"), QStringLiteral("2627")); }, u"违反了 PRIMARY KEY 约束"},
        {[] { throw std::runtime_error("disk full"); }, u"disk full"},
        {[] { throw 42; }, u"未知错误"},
        {[] { throw SilentAbort(); }, nullptr},
    };
    for (const auto &c : cases) {
        dialogs.clear();
        runGuarded(c.raise);
        if (!c.shown) {
            EXPECT_EQ(dialogs.count(), 0);
            continue;
        }
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().text, QString::fromUtf16(c.shown));
        EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
        EXPECT_EQ(dialogs.last().caption, ApplicationTitle());
    }
}

// The catch that NorvikApplication::notify wraps around Qt's own delivery.
TEST(DMSystem, EventHandlerExceptionStopsAtTheDeliveryAndTheAppGoesOn)
{
    TDMSystem module;
    ScriptedDialogs dialogs;
    Thrower thrower;

    QEvent throwing(ThrowEvent);
    EXPECT_FALSE(NorvikApplication::deliverGuarded(&thrower, &throwing, plainNotify));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("单据已被删除"));

    QEvent plain(PlainEvent);
    EXPECT_TRUE(NorvikApplication::deliverGuarded(&thrower, &plain, plainNotify));
    EXPECT_EQ(thrower.plainEvents, 1);

    thrower.raise = [] { throw SilentAbort(); };
    NorvikApplication::deliverGuarded(&thrower, &throwing, plainNotify);
    EXPECT_EQ(dialogs.count(), 1);
}

// The real application object, in a process of its own (there can be one
// application object per process): posted events whose handlers throw.
TEST(DMSystemDeathTest, NorvikApplicationCatchesPostedEventExceptions)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        // This process exists for this check only: replace the test
        // runner's application object by the program's.
        static_cast<QApplication *>(qApp)->~QApplication();
        static int argc = 1;
        static char name[] = "startup";
        static char *argv[] = {name, nullptr};
        NorvikApplication app(argc, argv);
        TDMSystem module;
        ScriptedDialogs dialogs;
        Thrower thrower;

        QCoreApplication::postEvent(&thrower, new QEvent(ThrowEvent));
        QCoreApplication::postEvent(&thrower, new QEvent(PlainEvent));
        QCoreApplication::processEvents();
        if (dialogs.count() != 1 || dialogs.last().text != QStringLiteral("单据已被删除"))
            std::_Exit(2);
        if (thrower.plainEvents != 1)
            std::_Exit(3);

        thrower.raise = [] { throw SilentAbort(); };
        QCoreApplication::postEvent(&thrower, new QEvent(ThrowEvent));
        QCoreApplication::postEvent(&thrower, new QEvent(PlainEvent));
        QCoreApplication::processEvents();
        std::_Exit(dialogs.count() == 1 && thrower.plainEvents == 2 ? 0 : 4);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST(DMSystem, GuardedCallbacksReportAndReturnToTheEventLoop)
{
    TDMSystem module;
    ScriptedDialogs dialogs;
    int after = 0;
    QMetaObject::invokeMethod(qApp, guarded([] { throw Exception(QStringLiteral("库存不足")); }),
                              Qt::QueuedConnection);
    QMetaObject::invokeMethod(qApp, [&] { ++after; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("库存不足"));
    EXPECT_EQ(after, 1);

    // Arguments reach the wrapped slot.
    int got = 0;
    auto slot = guarded([&](int v) { got = v; });
    slot(7);
    EXPECT_EQ(got, 7);
}

TEST(WaitBox, IsASmallSilverStayOnTopWindowCentredOnScreen)
{
    Tdlgbox box;
    EXPECT_EQ(box.Panel1->text(), QStringLiteral("正在准备数据......"));
    EXPECT_EQ(box.size(), QSize(305, 50));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(box.Panel1->font().pixelSize(), 12);
    EXPECT_TRUE(centredOnScreen(box));
}

TEST(WaitBox, ShowsItsTextDuringTheJobAndIsGoneAfterwardsEvenWhenTheJobThrows)
{
    const QString text = QStringLiteral("正在进行重算本期成本工作，请稍候......");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        int ran = 0;
        WaitBoxPaints paints;
        const auto job = [&] {
            ++ran;
            const auto boxes = waitBoxes();
            ASSERT_EQ(boxes.size(), 1);
            const Tdlgbox *box = boxes.first();
            EXPECT_TRUE(box->isVisible());
            EXPECT_TRUE(box->windowHandle() && box->windowHandle()->isExposed());
            EXPECT_EQ(box->Panel1->text(), text);
            // Painted before the job blocks: first the general text, then the job's.
            EXPECT_EQ(paints.texts.value(0), QStringLiteral("正在准备数据......"));
            EXPECT_EQ(paints.texts.value(paints.texts.size() - 1), text);
            if (fails)
                throw SqlError(QStringLiteral("存储过程执行失败"));
        };
        if (fails)
            EXPECT_THROW(RunWithWaitBox(text, job), SqlError);
        else
            RunWithWaitBox(text, job);
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(waitBoxes().isEmpty());
    }
}

// The window a job was started from stays the active one while the wait
// window is up and after it: a box the job opens belongs over that window,
// not over the wait window that is about to go or over whatever the window
// manager activates next.
TEST(WaitBox, LeavesTheJobsWindowActive)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("重算本期成本"));
    owner.show();
    owner.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    RunWithWaitBox(QStringLiteral("正在进行重算本期成本工作，请稍候......"), [&] {
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &owner);
    });
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
}

// Keys and clicks given while the job blocks wait in the queue; replayed on
// the job's window afterwards they would press its buttons again (执行重算
// run twice). They are dropped; a box the job itself asks still takes them.
TEST(WaitBox, DropsTheInputGivenDuringTheJob)
{
    // The job's window a plain one and a modal one (a maintenance dialog).
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal);
        QWidget owner;
        if (modal)
            owner.setWindowModality(Qt::ApplicationModal);
        auto *again = new QPushButton(QStringLiteral("执行重算"), &owner);
        int pressed = 0;
        QObject::connect(again, &QPushButton::clicked, [&] { ++pressed; });
        owner.show();
        owner.activateWindow();
        QApplication::processEvents();
        again->setFocus();
        const auto queueSpace = [](QWidget *to) {
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        };
        // The same keys outside a job do press the button.
        queueSpace(again);
        QApplication::processEvents();
        ASSERT_EQ(pressed, 1);

        RunWithWaitBox(QStringLiteral("正在进行重算本期成本工作，请稍候......"), [&] { queueSpace(again); });
        QApplication::processEvents();
        EXPECT_EQ(pressed, 1);

        // A modal window the job opens (a question) takes its input.
        RunWithWaitBox(QStringLiteral("正在进行重算本期成本工作，请稍候......"), [&] {
            QDialog question;
            question.setWindowModality(Qt::ApplicationModal);
            auto *yes = new QPushButton(QStringLiteral("是"), &question);
            int answered = 0;
            QObject::connect(yes, &QPushButton::clicked, [&] { ++answered; });
            question.show();
            QApplication::processEvents();
            yes->setFocus();
            queueSpace(yes);
            QApplication::processEvents();
            EXPECT_EQ(answered, 1);
        });
        QApplication::processEvents();
        EXPECT_EQ(pressed, 1);
    }
}

// A job that tells its steps has each shown under its name and painted
// before it goes on, with no event let in between; told outside a wait
// window, a step goes nowhere.
TEST(WaitBox, PaintsTheStepsTheJobTells)
{
    JobProgress::report(QStringLiteral("无人等候"), 1, 2);
    const QString text = QStringLiteral("正在进行数据结转工作，请稍候......");
    WaitBoxPaints paints;
    int plainEvents = 0;
    Thrower receiver;
    RunWithWaitBox(text, [&] {
        // Posted now, it would run if the step let events in.
        QCoreApplication::postEvent(&receiver, new QEvent(PlainEvent));
        JobProgress::report(QStringLiteral("计算出入库成本"), 2, 5);
        EXPECT_EQ(paints.texts.value(paints.texts.size() - 1), text + QStringLiteral("\n计算出入库成本（2/5）"));
        JobProgress::report(QStringLiteral("结转下期结存"));
        EXPECT_EQ(paints.texts.value(paints.texts.size() - 1), text + QStringLiteral("\n结转下期结存"));
        plainEvents = receiver.plainEvents;
    });
    EXPECT_EQ(plainEvents, 0);
    const int paintsAfter = int(paints.texts.size());
    JobProgress::report(QStringLiteral("无人等候"), 1, 2);
    EXPECT_EQ(paints.texts.size(), paintsAfter);
}

TEST(Splash, FillsABorderlessCentredWindowWithAPicture)
{
    TFormSplash splash;
    EXPECT_EQ(splash.size(), QSize(502, 402));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(centredOnScreen(splash));
    EXPECT_TRUE(splash.Image1->hasScaledContents());
    const QImage image = splash.Image1->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_NE(image.pixel(0, 0), image.pixel(image.width() - 1, image.height() - 1));
}

TEST(Session, ClearForgetsTheLogin)
{
    SystemInfo.LoginUserID = QStringLiteral("0001");
    SystemInfo.LoginUserName = QStringLiteral("系统管理员");
    SystemInfo.LoginDate = QDateTime(QDate(2016, 5, 31), QTime(0, 0));
    SystemInfo.CurYYYYMM = QStringLiteral("201605");
    SystemInfo.CurCWYYYYMM = QStringLiteral("201604");
    EXPECT_TRUE(SystemInfo.isAdministrator());
    SystemInfo.clear();
    EXPECT_TRUE(SystemInfo.LoginUserID.isEmpty());
    EXPECT_FALSE(SystemInfo.LoginDate.isValid());
    EXPECT_TRUE(SystemInfo.CurYYYYMM.isEmpty() && SystemInfo.CurCWYYYYMM.isEmpty());
    EXPECT_FALSE(SystemInfo.isAdministrator());
}
