#pragma once

#include "ItemKeys.h"

#include "platform/Decimal.h"

#include <QString>
#include <QVariantList>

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
    struct Item
    {
        Figures closing;
        Figures opening;    // read only when asked for
    };
    ItemKeys items;
    std::vector<Item> of;   // by the item's place

    const Item *find(QByteArrayView item) const
    {
        const int at = items.find(item);
        return at < 0 ? nullptr : &of[std::size_t(at)];
    }

    // `storeCondition` follows "WHERE YYYYMM = ?" with `values` for its
    // marks (empty: every store).
    enum class Opening { Leave, Read };
    static ItemBalances read(SqlConnection &conn, const QString &period, const QString &storeCondition = {},
                             const QVariantList &values = {}, Opening opening = Opening::Leave);
};
