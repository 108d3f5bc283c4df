#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>

#include <functional>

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
