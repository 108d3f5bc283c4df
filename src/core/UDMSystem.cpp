/*
 * Keeps exceptions from unwinding into Qt and shows them to the user. NorvikApplication::notify()
 * and runGuarded() catch whatever a handler or callback throws and call HandleCurrentException(),
 * which passes it to the current TDMSystem, whose dialog shows it. Without a module the text goes
 * to the log.
 */
#include "UDMSystem.h"

#include "b_Global.h"
#include "platform/ChineseUi.h"
#include "platform/ProgramIcon.h"
#include "platform/Exceptions.h"

#include <QtDebug>

namespace {
TDMSystem *g_instance = nullptr;

// Our own exceptions carry a QString; what() of others is read in the local 8-bit encoding.
QString messageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

TDMSystem::TDMSystem(QObject *parent)
    : QObject(parent),
      m_global(std::make_unique<TGlobal>()),
      m_previousGlobal(Global),
      m_previousInstance(g_instance)
{
    setObjectName(QStringLiteral("DMSystem"));
    Global = m_global.get();
    g_instance = this;
}

TDMSystem::~TDMSystem()
{
    // Each pointer is put back only if it is still this module's, so a module created later and
    // still in use is not displaced.
    if (g_instance == this)
        g_instance = m_previousInstance;
    if (Global == m_global.get())
        Global = m_previousGlobal;
}

TDMSystem *TDMSystem::instance()
{
    return g_instance;
}

void TDMSystem::ApplicationEvents1Exception(const std::exception &e)
{
    if (dynamic_cast<const SilentAbort *>(&e))
        return;
    m_global->Dialog.ShowError(messageOf(e));
}

void HandleCurrentException() noexcept
{
    try {
        try {
            // Rethrows the current exception to find its type. With none in flight, this would end
            // the program.
            throw;
        } catch (const std::exception &e) {
            if (TDMSystem *module = TDMSystem::instance())
                module->ApplicationEvents1Exception(e);
            else if (!dynamic_cast<const SilentAbort *>(&e))
                qCritical().noquote() << "Unhandled exception:" << messageOf(e);
        } catch (...) {
            // Not one of ours nor the library's: nothing to tell but that.
            const Exception unknown(QStringLiteral("未知错误"));
            if (TDMSystem *module = TDMSystem::instance())
                module->ApplicationEvents1Exception(unknown);
            else
                qCritical() << "Unhandled exception of unknown type";
        }
    } catch (...) {
        // The error box itself failed; the event loop must still go on.
        qCritical() << "The exception handler failed";
    }
}

void runGuarded(const std::function<void()> &job) noexcept
{
    try {
        job();
    } catch (...) {
        HandleCurrentException();
    }
}

NorvikApplication::NorvikApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    ChineseUi::install();
    applyProgramLook(*this);
}

bool NorvikApplication::notify(QObject *receiver, QEvent *event)
{
    return deliverGuarded(receiver, event, [this](QObject *r, QEvent *e) {
        return QApplication::notify(r, e);
    });
}

bool NorvikApplication::deliverGuarded(QObject *receiver, QEvent *event, const Delivery &deliver) noexcept
{
    try {
        return deliver(receiver, event);
    } catch (...) {
        // The event then counts as not handled, and the event loop continues.
        HandleCurrentException();
        return false;
    }
}
