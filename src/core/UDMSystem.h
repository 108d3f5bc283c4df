#pragma once

#include <QApplication>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class TGlobal;

// The global module: created before every other window and module and
// destroyed after them. It owns `Global` and is the application's exception
// handler for as long as it exists.
class TDMSystem : public QObject
{
    Q_OBJECT
public:
    explicit TDMSystem(QObject *parent = nullptr);
    ~TDMSystem() override;

    // Shows an exception that reached the event loop: our own exceptions by
    // their message, others by what(); SilentAbort shows nothing.
    void ApplicationEvents1Exception(const std::exception &e);

    // The module handling exceptions now, if any.
    static TDMSystem *instance();

private:
    std::unique_ptr<TGlobal> m_global;
    TGlobal *m_previousGlobal;
    TDMSystem *m_previousInstance;
};

// Hands the exception being thrown (call only inside a catch block) to the
// global module's handler; without one it is written to the log.
void HandleCurrentException() noexcept;

// Runs code of ours that Qt calls (queued lambdas, timers) so that no
// exception unwinds into Qt: it goes to the exception handler instead.
void runGuarded(const std::function<void()> &job) noexcept;

// Wraps a slot or callback in runGuarded, for connect() and QTimer.
template<typename F>
auto guarded(F slot)
{
    return [slot = std::move(slot)](auto &&...args) mutable {
        runGuarded([&] { slot(std::forward<decltype(args)>(args)...); });
    };
}

// The application object of the program. Every event goes through
// notify(); an exception that a handler lets escape stops there and goes
// to the exception handler, and the program carries on.
class NorvikApplication : public QApplication
{
    Q_OBJECT
public:
    NorvikApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    using Delivery = std::function<bool(QObject *, QEvent *)>;
    // One guarded delivery through `deliver` (the base class's notify in
    // the program). Returns false when the handler threw.
    static bool deliverGuarded(QObject *receiver, QEvent *event, const Delivery &deliver) noexcept;
};
