#pragma once

#include "platform/SqlConnection.h"

#include <functional>
#include <memory>
#include <utility>

// Another workstation's work between every two statements a report runs:
// `work` runs before each statement on any connection but the first after
// begin() (before that one it would come before the report), with `other`
// in `conn`'s place, so that the fixture's helpers post on it. Off when it
// goes out of scope.
class WorkBetweenStatements
{
public:
    WorkBetweenStatements(std::unique_ptr<SqlConnection> &conn, std::unique_ptr<SqlConnection> other,
                          std::function<void()> work)
        : m_conn(conn), m_other(std::move(other)), m_work(std::move(work))
    {
        SqlConnection::beforeStatement = [this] {
            if (m_working || std::exchange(m_first, false))
                return;
            m_working = true;
            std::swap(m_conn, m_other);
            m_work();
            std::swap(m_conn, m_other);
            ++m_times;
            m_working = false;
        };
    }
    ~WorkBetweenStatements() { stop(); }
    WorkBetweenStatements(const WorkBetweenStatements &) = delete;
    WorkBetweenStatements &operator=(const WorkBetweenStatements &) = delete;

    // A report begins.
    void begin() { m_first = true; }
    void stop() { SqlConnection::beforeStatement = nullptr; }
    // How many times the work ran.
    int times() const { return m_times; }

private:
    std::unique_ptr<SqlConnection> &m_conn;
    std::unique_ptr<SqlConnection> m_other;
    std::function<void()> m_work;
    bool m_first = true;
    bool m_working = false;
    int m_times = 0;
};
