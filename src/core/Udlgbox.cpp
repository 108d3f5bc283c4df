#include "Udlgbox.h"

#include "platform/JobProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

Tdlgbox::Tdlgbox(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Panel1(new QLabel(QStringLiteral("正在准备数据......"), this))
{
    setObjectName(QStringLiteral("dlgbox"));
    // Shown without taking the activation from the job's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(305, 50);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setAutoFillBackground(true);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    Panel1->setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    CentreOnScreen(this);
}

namespace {

// Gives the activation back to `owner` when something else took it.
void handBack(const QPointer<QWidget> &owner)
{
    if (owner && owner->isVisible() && QApplication::activeWindow() != owner)
        owner->activateWindow();
}

// While a job blocks, the keys and clicks given meanwhile wait in the queue;
// let through afterwards they would land on the job's window and press its
// buttons again. They are eaten, up to the end of the job and the turn of
// the queue after it, except in a modal window the job opens itself.
class InputEater : public QObject
{
public:
    InputEater() : m_modalBefore(QApplication::activeModalWidget())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputEater() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Takes the input that came in while the job ran.
    void drain() { QCoreApplication::processEvents(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_modalBefore)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as overridden, so no shortcut fires either.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

private:
    // The job's own window can be a modal one.
    const QPointer<QWidget> m_modalBefore;
};

} // namespace

void RunWithWaitBox(const QString &text, const std::function<void()> &job)
{
    // The job's window stays the active one throughout: a message box goes
    // over the active window, and one over the wait window (or over the
    // window the window manager activates once the wait window is gone)
    // can open under the job's window when that stays on top.
    const QPointer<QWidget> owner = QApplication::activeWindow();
    InputEater eater;
    const auto closeAndFree = [owner, &eater](Tdlgbox *box) {
        eater.drain();
        box->close();
        delete box;
        handBack(owner);
    };
    const std::unique_ptr<Tdlgbox, decltype(closeAndFree)> box(new Tdlgbox, closeAndFree);
    ShowAndPaint(box.get());
    box->Panel1->setText(text);
    ShowAndPaint(box.get());
    // A platform that activates every window it shows.
    if (owner && QApplication::activeWindow() == box.get()) {
        handBack(owner);
        box->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The step the job tells goes under its name, painted at once: the job
    // blocks, and no event may run inside it.
    const JobProgress::Listening progress([&box, text](const QString &step, int done, int total) {
        const QString shown = total > 0 ? QStringLiteral("%1（%2/%3）").arg(step).arg(done).arg(total) : step;
        box->Panel1->setText(text + QLatin1Char('\n') + shown);
        box->Panel1->repaint();
    });
    job();
}

void RunQueryWithWaitBox(const QString &caption, const std::function<void()> &job)
{
    RunWithWaitBox(caption.isEmpty() ? QStringLiteral("正在查询数据，请稍候......")
                                     : QStringLiteral("正在查询%1，请稍候......").arg(caption),
                   job);
}

void CentreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window->move(frame.topLeft());
}

void ShowAndPaint(QWidget *window)
{
    window->show();
    // A window manager maps the window a moment later; a paint before that
    // is dropped, and the job after it would block with nothing on screen.
    // Wait for the exposure (not for ever: a window manager may not map it
    // at all), taking no user input meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    window->repaint();
    // Hands the painted window to the window system before the job blocks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
