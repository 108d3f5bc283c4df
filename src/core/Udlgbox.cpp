#include "Udlgbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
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

void RunWithWaitBox(const QString &text, const std::function<void()> &job)
{
    const auto closeAndFree = [](Tdlgbox *box) {
        box->close();
        delete box;
    };
    const std::unique_ptr<Tdlgbox, decltype(closeAndFree)> box(new Tdlgbox, closeAndFree);
    ShowAndPaint(box.get());
    box->Panel1->setText(text);
    ShowAndPaint(box.get());
    job();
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
