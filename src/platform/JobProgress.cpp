/*
 * Keeps one program-wide listener for report() to call; each Listening swaps its own in and
 * restores the former, so nested ones must end in reverse order.
 */
#include "JobProgress.h"

#include <utility>

namespace JobProgress {

namespace {
Listener &current()
{
    static Listener listener;
    return listener;
}
} // namespace

void report(const QString &step, int done, int total)
{
    if (const Listener &listener = current())
        listener(step, done, total);
}

Listening::Listening(Listener listener) : m_before(std::exchange(current(), std::move(listener))) {}

Listening::~Listening()
{
    current() = std::move(m_before);
}

} // namespace JobProgress
