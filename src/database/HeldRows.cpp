/*
 * Splits rows held in memory into a first batch, written into the result at once, and a stream
 * that resumes where that batch stopped.
 */
#include "HeldRows.h"

#include <algorithm>
#include <memory>

namespace {

class HeldRows : public RowStream
{
public:
    HeldRows(std::size_t count, WriteHeldRow write, QList<QMetaType::Type> types)
        : m_count(count), m_write(std::move(write)), m_types(std::move(types))
    {
    }

    // A negative `most` writes all that is left; true means rows remain for another call.
    bool more(DataSetCells &cells, int most) override
    {
        DataSetCells::RowWriter out(cells);
        for (int written = 0; m_next < m_count && (most < 0 || written < most); ++written)
            m_write(out, m_next++);
        return m_next < m_count;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_types; }
    // Read from memory: no connection to lose.
    SqlConnection *connection() const override { return nullptr; }

private:
    std::size_t m_count;
    WriteHeldRow m_write;
    QList<QMetaType::Type> m_types;
    std::size_t m_next = 0;
};

} // namespace

void handOverRows(RowSet &rows, int firstRows, std::size_t count, WriteHeldRow write)
{
    auto held = std::make_shared<HeldRows>(count, std::move(write), rows.types);
    // Of 500 rows with firstRows 100, 100 go into the cells and 400 stay in the stream; zero or
    // less takes all, and rows.rest is not set.
    const std::size_t first = firstRows > 0 ? std::min(count, std::size_t(firstRows)) : count;
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    rows.cells->reserve(int(first));
    if (held->more(*rows.cells, int(first)))
        rows.rest = std::move(held);
}
