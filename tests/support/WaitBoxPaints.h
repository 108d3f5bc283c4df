#pragma once

// The wait window as a test sees it: the texts its panel is painted with
// while it stands, and the text it shows now.
#include "core/Udlgbox.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>

class WaitBoxPaints : public QObject
{
public:
    WaitBoxPaints() { qApp->installEventFilter(this); }
    ~WaitBoxPaints() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *panel = qobject_cast<QLabel *>(watched); panel && qobject_cast<Tdlgbox *>(panel->window()))
                texts << panel->text();
        return false;
    }
};

// The text of the wait window shown now; empty when none is.
inline QString shownWaitText()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<Tdlgbox *>(w); box && box->isVisible())
            return box->Panel1->text();
    return QString();
}
