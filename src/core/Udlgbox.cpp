#include "Udlgbox.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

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
    // Let the window be mapped and exposed, but take no user input yet.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window->repaint();
}
