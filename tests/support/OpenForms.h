#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

// Closes every form a test left open. Deleting a form also deletes the
// windows it owns, so each is held by a guard.
inline void deleteOpenForms()
{
    QList<QPointer<QWidget>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("TFormRoot"))
            forms.append(w);
    for (const QPointer<QWidget> &w : forms)
        delete w.data();
}
