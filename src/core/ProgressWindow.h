#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// Long work on the GUI thread with a bar and 取消: the work calls step() as
// it goes; step() repaints the window a few times a second and takes the
// user's click on 取消, after which it returns false and the work stops.
// The window it works for (its parent) takes no input meanwhile, so that
// nothing else starts while the work runs.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    ProgressWindow(const QString &text, int total, QWidget *parent = nullptr);
    ~ProgressWindow() override;

    // `done` of the total; false once cancelled.
    bool step(int done);
    // A total found out as the work goes; 0: not known (the bar only moves).
    void setTotal(int total);
    void setText(const QString &text);
    void cancel();
    bool cancelled() const { return m_cancelled; }
    int done() const { return m_done; }

    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
    QPushButton *btnCancel = nullptr;

    // Tests: runs at each step in place of the event loop's turn, with the
    // window and how far the work is.
    static std::function<void(ProgressWindow &, int done)> stepHook;

protected:
    void reject() override;

private:
    QList<QPointer<QWidget>> m_disabled;
    QElapsedTimer m_sincePaint;
    int m_done = 0;
    bool m_cancelled = false;
};

// Work on the GUI thread that may be long, telling each step: the
// ProgressWindow (with 取消) appears once the work has gone on for
// showAfterMs, over the window `parent` is in, so that short work shows
// nothing.
class ProgressWhenLong
{
public:
    ProgressWhenLong(const QString &text, QWidget *parent);
    ~ProgressWhenLong();

    // `done` of `total` (0: not known); false once cancelled.
    bool step(int done, int total);
    ProgressWindow *window() const { return m_window.get(); }

    // Tests: 0 shows the window at the first step.
    static int showAfterMs;

private:
    QString m_text;
    QPointer<QWidget> m_parent;
    QElapsedTimer m_started;
    std::unique_ptr<ProgressWindow> m_window;
    int m_total = -1;
};
