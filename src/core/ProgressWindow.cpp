/*
 * Shows progress for work that runs on the GUI thread and lets the user cancel it. The work calls
 * step regularly; that call repaints, handles waiting events and returns false once cancelled, so
 * stopping is up to the work. ProgressWhenLong wraps the same window and creates it only when the
 * work outlasts a delay.
 */
#include "ProgressWindow.h"

#include "Udlgbox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(ProgressWindow &, int)> ProgressWindow::stepHook;

namespace {
// How often the window is repainted and 取消 looked for.
constexpr int PaintEveryMs = 100;
} // namespace

ProgressWindow::ProgressWindow(const QString &text, int total, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("请稍候"));
    // The parent's own widgets rest; this window, a child of it, does not.
    if (parent)
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isEnabled()) {
                // Only widgets that were enabled are remembered, so the destructor does not enable
                // one that was already disabled.
                w->setEnabled(false);
                m_disabled << w;
            }
    label = new QLabel(text, this);
    bar = new QProgressBar(this);
    // At least 1, because a range of 0 to 0 turns the bar into a busy indicator.
    bar->setRange(0, std::max(1, total));
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%v / %m"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    setMinimumWidth(380);
    connect(btnCancel, &QPushButton::clicked, this, &ProgressWindow::cancel);
    ShowAndPaint(this);
    m_sincePaint.start();
}

ProgressWindow::~ProgressWindow()
{
    // A widget deleted during the work has become null here.
    for (const QPointer<QWidget> &w : std::as_const(m_disabled))
        if (w)
            w->setEnabled(true);
}

bool ProgressWindow::step(int done)
{
    m_done = done;
    if (stepHook) {
        stepHook(*this, done);
    } else if (m_sincePaint.elapsed() >= PaintEveryMs) {
        // Capped because QProgressBar ignores a value outside its range.
        bar->setValue(std::min(done, bar->maximum()));
        // A click on the cancel button arrives in here, so the value returned below already
        // reflects it.
        QCoreApplication::processEvents();
        m_sincePaint.restart();
    }
    return !m_cancelled;
}

void ProgressWindow::setTotal(int total)
{
    if (total > 0)
        bar->setRange(0, total);
    else
        bar->setRange(0, 0);
}

void ProgressWindow::setText(const QString &text)
{
    label->setText(text);
    // Repaints without taking clicks or keys; those wait for a later step.
    if (!stepHook)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::cancel()
{
    m_cancelled = true;
    btnCancel->setEnabled(false);
    label->setText(QStringLiteral("正在取消……"));
}

// Esc and the window's close button cancel the work; the work closes the window.
void ProgressWindow::reject()
{
    cancel();
}

int ProgressWhenLong::showAfterMs = 500;

ProgressWhenLong::ProgressWhenLong(const QString &text, QWidget *parent)
    : m_text(text), m_parent(parent ? parent->window() : nullptr)
{
    m_started.start();
}

ProgressWhenLong::~ProgressWhenLong() = default;

bool ProgressWhenLong::step(int done, int total)
{
    if (!m_window) {
        if (m_started.elapsed() < showAfterMs)
            return true;
        m_window = std::make_unique<ProgressWindow>(m_text, total, m_parent);
        // Forces setTotal below even though the constructor had the total: it made 0 into 1, while
        // setTotal shows 0 as busy.
        m_total = -1;
    }
    if (total != m_total) {
        m_window->setTotal(total);
        m_total = total;
    }
    return m_window->step(done);
}
