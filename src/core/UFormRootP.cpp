/*
 * Ties a child form's life to the window bar and the MDI area. The main window hands both to
 * MdiHost, which connects activation in both directions; a form built afterwards gets its bar
 * button in the constructor and has the user's rights applied when shown. A close ends in
 * closeEvent, which asks canCloseWithoutLoss and then marks the form as closing. An event filter
 * on the application lets a form's shortcuts win over its text fields.
 */
#include "UFormRootP.h"

#include "UDMSystem.h"
#include "UDmData.h"
#include "platform/WindowBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
// Guarded pointers turn null when the area or bar is destroyed, so forms test them before use.
QPointer<QMdiArea> g_area;
QPointer<WindowBar> g_bar;

// A form's command keys win over a text field's own keys, except the edit
// keys every desktop shares: under X11 a line edit claims Ctrl+E (end of
// line) and Ctrl+D (delete), which are 修改 and 删除 here.
class FormCommandKeys : public QObject
{
public:
    static void install()
    {
        // Each form constructor calls this, but one filter serves the whole application.
        static FormCommandKeys *filter = nullptr;
        if (!filter && qApp) {
            filter = new FormCommandKeys(qApp);
            qApp->installEventFilter(filter);
        }
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        for (QKeySequence::StandardKey shared : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                 QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
            if (key->matches(shared))
                return false;
        const QKeySequence pressed(key->keyCombination());
        // The nearest enclosing form alone decides; the walk ends there or at the window's edge.
        for (auto *w = static_cast<QWidget *>(watched); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (!qobject_cast<TFormRoot *>(w))
                continue;
            for (const QAction *a : w->actions())
                if (a->isEnabled() && a->shortcutContext() == Qt::WidgetWithChildrenShortcut
                    && a->shortcuts().contains(pressed)) {
                    // Consumed but left ignored: the field cannot claim the key, so Qt goes on to
                    // trigger the action. A disabled action does not match, and the field keeps
                    // its key.
                    event->ignore();
                    return true;
                }
            return false;
        }
        return false;
    }
};
} // namespace

void MdiHost::install(QMdiArea *area, WindowBar *bar)
{
    g_area = area;
    g_bar = bar;
    if (!area || !bar)
        return;
    QObject::connect(area, &QMdiArea::subWindowActivated, bar, [](QMdiSubWindow *sub) {
        if (auto *form = sub ? qobject_cast<TFormRoot *>(sub->widget()) : nullptr)
            form->FormActivate();
    });
    QObject::connect(bar, &WindowBar::activated, area, [area](QObject *bound) {
        auto *form = qobject_cast<QWidget *>(bound);
        if (!form)
            return;
        // A form inside the area has its MDI frame as parent; a plain window is raised directly.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
            sub->show();
            area->setActiveSubWindow(sub);
            sub->raise();
        } else {
            form->show();
            form->raise();
        }
    });
}

QMdiArea *MdiHost::area() { return g_area; }
WindowBar *MdiHost::bar() { return g_bar; }

TFormRoot::TFormRoot(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    FormCommandKeys::install();
    if (WindowBar *bar = MdiHost::bar())
        bar->addButton(this);
}

bool TFormRoot::canCloseWithoutLoss()
{
    return true;
}

bool TFormRoot::closeForm()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return close();
}

void TFormRoot::FormActivate()
{
    if (WindowBar *bar = MdiHost::bar())
        bar->press(this);
}

void TFormRoot::FormShow()
{
    if (DmData)
        DmData->ZembricADOSecurity1.ApplySecurity(this);
}

void TFormRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, do not apply the rights again.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TFormRoot::closeEvent(QCloseEvent *event)
{
    // A form already closing is not asked a second time.
    if (m_closing) {
        event->accept();
        return;
    }
    // Stays false unless the question completes, so an error in it keeps the form open.
    bool canClose = false;
    runGuarded([&] { canClose = canCloseWithoutLoss(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}
