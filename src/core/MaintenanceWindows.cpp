/*
 * Keeps one window per instance name by searching the application's top-level widgets instead of
 * holding a list of its own. Opening searches first and builds through FormRegistry when nothing
 * usable is found; the object name set then is what the next search matches, ignoring case. An
 * event filter marks closed windows so that the search passes them over.
 */
#include "MaintenanceWindows.h"

#include "FormRegistry.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

const char *const kClosed = "norvikClosed";

// Marks a window that was closed: it stays hidden until it is freed, and a
// show clears the mark again.
class CloseWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    // Runs before the window handles the event itself, so a window that refuses to close is marked
    // too; that is why the search also asks whether it is hidden.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            watched->setProperty(kClosed, true);
        else if (event->type() == QEvent::Show)
            watched->setProperty(kClosed, false);
        return false;
    }
};

} // namespace

QWidget *FindStayOnTopWindow(const QString &instanceName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName().compare(instanceName, Qt::CaseInsensitive) != 0)
            continue;
        // A closed window is freed later, from the event loop, and can still be listed here. One
        // that is merely hidden is returned and shown again.
        if (w->isHidden() && w->property(kClosed).toBool())
            continue;
        return w;
    }
    return nullptr;
}

QWidget *OpenStayOnTopWindow(const QString &instanceName, const QString &functionName)
{
    QWidget *window = FindStayOnTopWindow(instanceName);
    if (!window) {
        const QString className = QLatin1Char('T') + instanceName;
        if (!FormRegistry::isRegistered(className))
            RefuseNotYetAvailable(functionName);
        window = FormRegistry::create(className);
        if (!window)
            throw Exception(QStringLiteral("窗体%1无法创建").arg(instanceName));
        window->setParent(nullptr);
        window->setObjectName(instanceName);
        window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                               | Qt::WindowTitleHint);
        // After the flags: re-parenting drops the attribute.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->installEventFilter(new CloseWatch(window));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
