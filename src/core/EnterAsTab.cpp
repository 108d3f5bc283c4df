#include "EnterAsTab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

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

bool ownsEnter(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(EnterAsTab::OwnEnterProperty).toBool())
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

// The field is the dialog's last one: the next stop of Tab is a button,
// and the dialog has a default button to press.
bool lastFieldOfDialog(QWidget *field, QDialog *dialog)
{
    const auto buttons = dialog->findChildren<QPushButton *>();
    const bool hasDefault = std::any_of(buttons.begin(), buttons.end(), [](const QPushButton *b) {
        return b->isDefault() && b->isVisible() && b->isEnabled();
    });
    if (!hasDefault)
        return false;
    for (QWidget *w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        // The field's own parts (the text of a date or combo box) are not stops.
        if (w->window() != dialog || field->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        return qobject_cast<QAbstractButton *>(w) != nullptr;
    }
    return false;
}

// A date field takes Tab to its next part (year, month, day), so Enter would
// need three presses to leave it; its parent moves the focus on at once.
QWidget *tabReceiver(QWidget *focus)
{
    for (QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QDateTimeEdit *>(w))
            return w->parentWidget() ? w->parentWidget() : w;
    return focus;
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
        if (first && ownsEnter(first))
            return false;
        auto *dialog = first ? qobject_cast<QDialog *>(first->window()) : nullptr;
        if (dialog && !takesEnter(first) && lastFieldOfDialog(first, dialog))
            return false;       // the dialog presses its default button
        QMetaObject::invokeMethod(this, [] {
            if (QWidget *focus = QApplication::focusWidget())
                QCoreApplication::postEvent(tabReceiver(focus), new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        }, Qt::QueuedConnection);
        // In a dialog an Enter in a field would press the default button.
        return dialog && !takesEnter(first);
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
