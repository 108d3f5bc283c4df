#pragma once

#include "platform/Decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class SqlConnection;

// A report procedure's column totals over every row it gives, summed in
// its own pass. A form that shows the first rows before the rest are read
// takes its footers from here rather than from every row: while a Collect
// stands for a connection (made for the span of one query, on the thread
// that calls), a procedure that keeps totals writes them into it; what it
// wrote before is let go when a Collect starts.
struct QueryTotals
{
    int rows = -1;                  // -1: no call wrote them
    // The columns the caller totals, any case: a procedure sums those it
    // can, and works out only for them what its rows do not hold.
    QStringList wanted;
    bool wants(const QString &column) const { return wanted.contains(column, Qt::CaseInsensitive); }

    // A column's total, its name in any case.
    void set(const QString &column, const Decimal &sum) { m_sums.insert(column.toUpper(), sum); }
    const Decimal *find(const QString &column) const
    {
        const auto at = m_sums.constFind(column.toUpper());
        return at == m_sums.constEnd() ? nullptr : &*at;
    }

    class Collect
    {
    public:
        Collect(SqlConnection &conn, std::shared_ptr<QueryTotals> into);
        ~Collect();
        Collect(const Collect &) = delete;
        Collect &operator=(const Collect &) = delete;

    private:
        friend struct QueryTotals;
        SqlConnection *m_conn;
        std::shared_ptr<QueryTotals> m_into;
        Collect *m_outer;
    };

    // Where a call on `conn` writes its totals now; nullptr when nobody
    // asked for them.
    static QueryTotals *collecting(SqlConnection &conn);

private:
    QHash<QString, Decimal> m_sums;
};
