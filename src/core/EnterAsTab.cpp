#include "EnterAsTab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::AltModifier);
}

// Controls that make something of an Enter of their own.
bool takesEnter(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractItemView *>(w)
            || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

class Filter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent *>(event)))
            return false;
        // A key press travels up the parents; count it once, at its first receiver.
        QWidget *first = QApplication::focusWidget();
        if (!first)
            first = QApplication::activeWindow();
        if (first && watched != first)
            return false;
        QMetaObject::invokeMethod(this, [] {
            if (QWidget *focus = QApplication::focusWidget())
                QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        }, Qt::QueuedConnection);
        // In a dialog an Enter in a field would press the default button.
        return first && qobject_cast<QDialog *>(first->window()) && !takesEnter(first);
    }
};

QPointer<Filter> g_filter;
int g_users = 0;

} // namespace

EnterAsTab::EnterAsTab()
{
    if (g_users++ == 0 && qApp) {
        g_filter = new Filter;
        qApp->installEventFilter(g_filter);
    }
}

EnterAsTab::~EnterAsTab()
{
    if (--g_users == 0 && g_filter) {
        if (qApp)
            qApp->removeEventFilter(g_filter);
        delete g_filter;
    }
}
