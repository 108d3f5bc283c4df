#include "QueryTotals.h"

namespace {

// The innermost Collect of this thread.
thread_local QueryTotals::Collect *t_collect = nullptr;

} // namespace

QueryTotals::Collect::Collect(SqlConnection &conn, std::shared_ptr<QueryTotals> into)
    : m_conn(&conn), m_into(std::move(into)), m_outer(t_collect)
{
    m_into->rows = -1;
    m_into->m_sums.clear();
    t_collect = this;
}

QueryTotals::Collect::~Collect()
{
    // Out of the chain wherever it stands in it.
    Collect **link = &t_collect;
    while (*link && *link != this)
        link = &(*link)->m_outer;
    if (*link)
        *link = m_outer;
}

QueryTotals *QueryTotals::collecting(SqlConnection &conn)
{
    for (Collect *scope = t_collect; scope; scope = scope->m_outer)
        if (scope->m_conn == &conn)
            return scope->m_into.get();
    return nullptr;
}
