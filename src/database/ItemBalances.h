#pragma once

#include "ItemKeys.h"

#include "platform/Decimal.h"

#include <QString>
#include <QVariantList>

#include <map>
#include <memory>
#include <vector>

class SqlConnection;

// The period's balance rows (GOODSINIT) summed by item over the stores a
// condition picks. The rows are read as they lie and summed here, exactly:
// a GROUP BY over the period costs either engine several times the read.
struct ItemBalances
{
    struct Figures
    {
        Decimal mqty;
        Decimal qty;
        Decimal amount;     // at the ledger's four decimals
    };
    // The period's receipts by each measure: the weight and the value of
    // the rows in with weight, the quantity and the value of those with
    // quantity.
    struct Received
    {
        Decimal qty;
        Decimal qtyAmount;
        Decimal mqty;
        Decimal mqtyAmount;
    };
    struct Item
    {
        Figures closing;
        Figures opening;    // read only when asked for
        Received received;  // read with the opening
    };
    ItemKeys items;
    std::vector<Item> of;   // by the item's place

    const Item *find(QByteArrayView item) const
    {
        const int at = items.find(item);
        return at < 0 ? nullptr : &of[std::size_t(at)];
    }

    // `storeCondition` follows "WHERE YYYYMM = ?" with `values` for its
    // marks (empty: every store). Opening::Read reads the opening and the
    // receipts too: what a valuation of the period's stock needs.
    enum class Opening { Leave, Read };
    static ItemBalances read(SqlConnection &conn, const QString &period, const QString &storeCondition = {},
                             const QVariantList &values = {}, Opening opening = Opening::Leave);

    // The same, shared with the reads before it on `conn` while a
    // ReadOnce stands there: the rows are read once for every asker.
    using Shared = std::shared_ptr<const ItemBalances>;
    static Shared readShared(SqlConnection &conn, const QString &period, const QString &storeCondition = {},
                             const QVariantList &values = {}, Opening opening = Opening::Leave);

    // While one stands for a connection, the balances read there for the
    // same period and stores are read once: a report that asks for the
    // stock and then for its cost prices (two procedures) reads the
    // balances once, and both see the books as they were at that read.
    // For the span of one report query, on the thread that made it.
    class ReadOnce
    {
    public:
        explicit ReadOnce(SqlConnection &conn);
        ~ReadOnce();
        ReadOnce(const ReadOnce &) = delete;
        ReadOnce &operator=(const ReadOnce &) = delete;

    private:
        friend struct ItemBalances;
        SqlConnection *m_conn;
        ReadOnce *m_outer;
        std::map<QString, Shared> m_read;
    };

    // Works the kept receipts of every balance row out again from the
    // ledger: for books whose ledger rows were written past posting.
    static void rebuildReceipts(SqlConnection &conn);
};
