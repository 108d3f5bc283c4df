#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// The wait window of long server jobs: a small borderless window that stays
// on top, its whole area one sunken panel carrying the text.
class Tdlgbox : public QWidget
{
    Q_OBJECT
public:
    explicit Tdlgbox(QWidget *parent = nullptr);

    QLabel *Panel1;
};

// Shows the wait window with `text`, painted before the job starts (the job
// blocks the event loop), runs the job and closes and frees the window
// whether the job returns or throws; an exception then goes on.
void RunWithWaitBox(const QString &text, const std::function<void()> &job);

// A window's query under the wait window, named by the window's caption
// ("正在查询……，请稍候......"): a month of lines takes seconds.
void RunQueryWithWaitBox(const QString &caption, const std::function<void()> &job);

// Centres a top-level window on the screen it is on.
void CentreOnScreen(QWidget *window);
// Shows a window and paints it at once, for windows that must be seen
// before work that processes no events.
void ShowAndPaint(QWidget *window);
