#pragma once

#include <QString>

#include <functional>

// How far a long job is, told by the job as it goes and shown by whatever
// waits on it (the wait window): a job knows its steps, the waiting window
// knows nothing of the job. Without a listener a report costs nothing.
namespace JobProgress {

// `step` of the job, the `done`-th of `total` (total 0: not counted).
using Listener = std::function<void(const QString &step, int done, int total)>;

void report(const QString &step, int done = 0, int total = 0);

// Listens for its lifetime; the listener before it listens again after.
class Listening
{
public:
    explicit Listening(Listener listener);
    ~Listening();
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;

private:
    Listener m_before;
};

} // namespace JobProgress
