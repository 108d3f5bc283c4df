#include "StockMovementProcedures.h"

#include "BillKinds.h"
#include "HeldRows.h"
#include "ItemKeys.h"
#include "QueryTotals.h"
#include "ReportConditions.h"
#include "StockFigures.h"

#include "platform/DataSetCells.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/OneView.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The opening stock, which the ranges start from, and the transfer, which
// moves stock between stores and nothing in or out of the books.
int openingType()
{
    return BillKinds::onlyOf(BillKind::Posting::Opening).code;
}

int transferType()
{
    return BillKinds::onlyOf(BillKind::Posting::Transfer).code;
}

using namespace ReportConditions;
using Stock::text;

// Stock, weight and value held at a moment; the ledger keeps amounts to
// four decimals, so a sum is read back to them.
struct Figures
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;

    void add(const Decimal &m, const Decimal &q, const Decimal &a)
    {
        mqty += m;
        qty += q;
        amount = Stock::amountToScale(amount + a);
    }
    void subtract(const Decimal &m, const Decimal &q, const Decimal &a) { add(-m, -q, -a); }
    bool isNil() const { return mqty.isZero() && qty.isZero() && amount.isZero(); }
};

// A plain ISO day at the start of `text` ("2026-03-12", perhaps a time
// after it), else none. Read digit by digit: the detail reads one for each
// of a million rows.
QDate plainDay(QByteArrayView text)
{
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || (text.size() > 10 && text[10] >= '0' && text[10] <= '9'))
        return {};
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return {};
    const auto n = [&text](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    return QDate(n(0, 4), n(5, 2), n(8, 2));
}

// A date as the engines give it as text: ISO, a time perhaps after it.
QDate dateOf(QByteArrayView text)
{
    if (const QDate day = plainDay(text); day.isValid())
        return day;
    return QDate::fromString(QString::fromLatin1(text.data(), std::min<qsizetype>(text.size(), 10)), Qt::ISODate);
}

// An item's part of the ledger rows a call reads: mqty, qty and amount
// summed before the range and over its receipts and issues.
struct ItemLedger
{
    Decimal before[3];
    Decimal in[3];
    Decimal out[3];
    int moves = 0;
};

QDate dateParam(const ProcedureContext &c, const char *name, const QDate &fallback)
{
    const QDate d = QDate::fromString(c.text(QString::fromLatin1(name)).trimmed().left(10), Qt::ISODate);
    return d.isValid() ? d : fallback;
}

// An item of the call, in code order, that passed the conditions.
struct Item
{
    QString id;
    QString spec;       // read for the detail only
    Decimal salePriceTax;
    Decimal piecePrice;
};

// The items of a call that match its conditions and costing method (0:
// all methods), in code order; `all` tells whether none was left out.
// The size (规格) only when asked for: the detail shows it, the summary
// does not. SQLite orders text by its bytes: there the goods are read in
// the table's order and put in code order here, which spares a look-up of
// each row through the code index (the read alone: 16 against 60-100 ms at
// 50 000 items); their codes and keys are held in one buffer for the sort,
// not as a text each. PostgreSQL orders by its collation, so it sorts them
// itself.
QList<Item> itemsOf(SqlConnection &conn, const ProcedureContext &c, const GoodsConditions &goods, bool withSpec,
                    bool &all)
{
    const bool byBytes = !conn.isPostgres();
    QStringList select{QStringLiteral("g.GOODSID"), QStringLiteral("g.INF_COSTINGTYPEID"), QStringLiteral("g.SPECNAME"),
                       QStringLiteral("g.DSPRICETax"), QStringLiteral("g.MQTYSPRICE")};
    if (byBytes)
        select << QStringLiteral("g.CODE");
    const int conditions = int(select.size());
    select += goods.columns();
    SqlBulk::RowStream q(conn, QStringLiteral("SELECT %1 FROM GOODS g%2")
                                             .arg(select.join(QStringLiteral(", ")),
                                                  byBytes ? QString() : QStringLiteral(" ORDER BY g.CODE, g.GOODSID")));
    const int method = c.integer(QStringLiteral("@INF_COSTINGTYPEID"));
    QList<Item> items;
    // The code (null first, as SQLite's ORDER BY has it) and key as stored,
    // as places in `keys`.
    struct Order
    {
        bool hasCode;
        qsizetype code;
        qsizetype codeLength;
        qsizetype id;
        qsizetype idLength;
    };
    std::vector<Order> order;
    std::string keys;
    all = true;
    while (q.next()) {
        if ((method != 0 && q.integer(1) != method) || !goods.matches(q, conditions)) {
            all = false;
            continue;
        }
        // The prices are kept to four decimals: exact on the way through.
        items.append({q.text(0), withSpec ? q.text(2) : QString(), q.decimal(3), q.decimal(4)});
        if (byBytes) {
            const QByteArrayView code = q.bytes(5), id = q.bytes(0);
            order.push_back({!q.isNull(5), qsizetype(keys.size()), code.size(), qsizetype(keys.size()) + code.size(),
                             id.size()});
            keys.append(code.data(), std::size_t(code.size()));
            keys.append(id.data(), std::size_t(id.size()));
        }
    }
    if (!byBytes)
        return items;
    const auto view = [&keys](qsizetype at, qsizetype length) {
        return std::string_view(keys).substr(std::size_t(at), std::size_t(length));
    };
    std::vector<int> places(order.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = int(i);
    // By the bytes, as memcmp orders them.
    std::sort(places.begin(), places.end(), [&order, &view](int a, int b) {
        const Order &x = order[std::size_t(a)], &y = order[std::size_t(b)];
        if (x.hasCode != y.hasCode)
            return !x.hasCode;
        if (const int c = view(x.code, x.codeLength).compare(view(y.code, y.codeLength)); c != 0)
            return c < 0;
        return view(x.id, x.idLength) < view(y.id, y.idLength);
    });
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (const int place : places)
        sorted.append(std::move(items[place]));
    return sorted;
}

// The items' keys to their place in the list, found by the bytes an
// engine gives for a row: the ledger's rows come with items mixed. An item
// listed twice is found at its first place.
class KeyIndex
{
public:
    explicit KeyIndex(const QList<Item> &items)
        : m_keys(items.size())
    {
        m_places.reserve(std::size_t(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            if (m_keys.add(items[i].id.toUtf8()) == int(m_places.size()))
                m_places.push_back(int(i));
    }

    // The item's place, or -1 for a key of none of them.
    int find(QByteArrayView key) const
    {
        const int at = m_keys.find(key);
        return at < 0 ? -1 : m_places[std::size_t(at)];
    }

private:
    ItemKeys m_keys;
    std::vector<int> m_places;
};

// The ledger rows a call reads: from the carried balance's period up to the
// end of the range, of the store asked for and, when few items match, of
// those only. The opening is the carried balance of the last period that
// began before the range (the first period when the range starts earlier)
// plus the ledger rows of later periods dated before the range; rows of
// the opening-stock bill are part of that balance, never a movement.
// Transfers within the stores asked for leave the stock as it was; they
// are left out only over all stores, so that opening + in - out always
// gives the closing stock.
class Ledger
{
public:
    Ledger(SqlConnection &conn, const QString &store, const QDate &begin, const QDate &end, bool withTransfers,
           const QList<Item> &items, bool allItems)
        : m_conn(conn), m_begin(begin), m_items(items), m_count(items.size())
    {
        const QString month = begin.toString(QStringLiteral("yyyyMM"));
        m_base = m_conn.scalar(QStringLiteral("SELECT MAX(YYYYMM) FROM GOODSINIT WHERE YYYYMM <= ?"), {month}).toString();
        if (m_base.isEmpty())
            m_base = m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM GOODSINIT")).toString();
        if (!store.isEmpty())
            m_values << store;
        m_endBound = m_conn.toDb(end.addDays(1));
        // A long IN list costs more than it saves.
        if (!allItems && items.size() <= 500) {
            for (const Item &item : items)
                m_values << item.id;
            m_listed = int(items.size());
        } else if (!m_base.isEmpty()) {
            // Each period named, the date index reads only the rows up to
            // the range's end; when that is most of the ledger, reading the
            // table straight through beats any index.
            m_periods = periodsFrom(m_base);
            m_wholeTable = !m_conn.isPostgres() && mostOfTheLedger(end.addDays(1));
        }
        m_filter = filter(store, QString());
        m_transfers = withTransfers || !store.isEmpty() ? QString() : QStringLiteral(" AND BILLTYPE <> %1").arg(transferType());
        m_store = store;
    }

    bool isEmpty() const { return m_base.isEmpty(); }

    // The carried balances of the base period, by the items' places,
    // summed over the stores here: exact, and without the engine's sort or
    // hash of a row per item and store. `kept`, when given, gets in the same
    // read what the balance rows keep of the whole periods (keepWholePeriods()):
    // a month is then one read of its balance rows instead of two.
    std::vector<Figures> carried(std::vector<ItemLedger> *kept = nullptr) const
    {
        std::vector<Figures> opening(static_cast<std::size_t>(m_count));
        QStringList periods{m_base};
        QList<QByteArray> keptPeriods;
        if (kept)
            for (const QString &p : m_kept) {
                keptPeriods << p.toUtf8();
                if (p != m_base)
                    periods << p;
            }
        const bool withKept = !keptPeriods.isEmpty();
        SqlBulk::RowStream b(
            m_conn,
            QStringLiteral("SELECT GOODSID, BMQTY, BQTY, BAMOUNT%1 FROM GOODSINIT%2 WHERE YYYYMM IN (%3)%4")
                .arg(withKept ? QStringLiteral(", YYYYMM, INMQTY, INQTY, INAMOUNT, OUTMQTY, OUTQTY, OUTAMOUNT")
                              : QString(),
                     onlyBalancesOf(periods) ? QStringLiteral(" NOT INDEXED") : QString(),
                     QStringList(periods.size(), QStringLiteral("?")).join(QLatin1Char(',')), m_filter),
            QVariantList(periods.begin(), periods.end()) + m_values, SqlBulk::RowStream::Plan::AllRows);
        const QByteArray base = m_base.toUtf8();
        while (b.next()) {
            const int item = m_items.find(b.bytes(0).trimmed());
            if (item < 0)
                continue;
            const QByteArrayView period = withKept ? b.bytes(4).trimmed() : QByteArrayView(base);
            if (period == base)
                opening[std::size_t(item)].add(b.decimal(1), b.decimal(2), b.decimal(3));
            if (withKept && keptPeriods.contains(period)) {
                ItemLedger &sums = (*kept)[std::size_t(item)];
                for (int i = 0; i < 3; ++i) {
                    sums.in[i] += b.decimal(5 + i);
                    sums.out[i] += b.decimal(8 + i);
                }
                // A balance row of the period: posted to, or carried into it.
                ++sums.moves;
            }
        }
        return opening;
    }

    // What the rows up to the end of the range add per item, in one read
    // of the ledger (planned for all its rows: PostgreSQL would otherwise
    // scan the whole table for the first few of a day): the signed sums of the rows before the range (the
    // opening past the carried balance), the receipts and issues of the
    // range and how many rows it has. The sums are exact; the rows hold
    // values at their scale, so rounding a sum to that scale gives their
    // exact total.
    // `items` holds what carried() read of the whole periods.
    void read(std::vector<ItemLedger> &items) const
    {
        if (!m_periods.isEmpty() && m_periods.size() == m_kept.size())
            return;
        SqlBulk::RowStream q(m_conn,
                             QStringLiteral("SELECT GOODSID, CASE WHEN BILLDATE < ? THEN 1 ELSE 0 END, INOUTFLAG, MQTY, "
                                            "QTY, AMOUNT FROM DETAILBILLFLOW%1 %2")
                                 .arg(m_wholeTable ? QStringLiteral(" NOT INDEXED") : QString(), where()),
                             QVariantList{m_conn.toDb(m_begin)} + rangeValues(), SqlBulk::RowStream::Plan::AllRows);
        while (q.next()) {
            const int place = m_items.find(q.bytes(0).trimmed());
            if (place < 0)
                continue;
            ItemLedger *item = &items[std::size_t(place)];
            const Decimal mqty = q.decimal(3), qty = q.decimal(4), amount = q.decimal(5);
            const bool flagged = !q.isNull(2);
            const bool issue = flagged && q.integer(2) < 0;
            if (q.integer(1) == 1) {
                if (issue) {
                    item->before[0] -= mqty;
                    item->before[1] -= qty;
                    item->before[2] -= amount;
                } else {
                    item->before[0] += mqty;
                    item->before[1] += qty;
                    item->before[2] += amount;
                }
                continue;
            }
            ++item->moves;
            // A row without a direction counts neither way in the sums.
            if (flagged) {
                Decimal *sums = issue ? item->out : item->in;
                sums[0] += mqty;
                sums[1] += qty;
                sums[2] += amount;
            }
        }
    }

    // The periods from the base on whose every ledger row lies in the
    // range [begin, end] are read from the balance rows instead: what the
    // ledger's rows add per item and store is kept there as the period's
    // receipts and issues, transfers among them, so only where transfers
    // count (with them, or in one store). The periods with rows outside the
    // range are read from the ledger as before.
    void keepWholePeriods(const QDate &end)
    {
        if (!m_transfers.isEmpty() || m_base.isEmpty())
            return;
        const QStringList periods = m_periods.isEmpty() ? periodsFrom(m_base) : m_periods;
        for (const QString &p : periods) {
            // The date index holds a period's undated rows first.
            if (m_conn.scalar(QStringLiteral("SELECT 1 FROM DETAILBILLFLOW WHERE YYYYMM = ? AND BILLDATE IS NULL"), {p})
                    .isValid())
                continue;
            const QDate first = dateOf(
                m_conn.scalar(QStringLiteral("SELECT MIN(BILLDATE) FROM DETAILBILLFLOW WHERE YYYYMM = ?"), {p})
                    .toString()
                    .toLatin1());
            const QDate last = dateOf(
                m_conn.scalar(QStringLiteral("SELECT MAX(BILLDATE) FROM DETAILBILLFLOW WHERE YYYYMM = ?"), {p})
                    .toString()
                    .toLatin1());
            if (first.isValid() && last.isValid() && first >= m_begin && last <= end)
                m_kept << p;
        }
        if (m_kept.isEmpty())
            return;
        m_skipKept = QStringLiteral(" AND YYYYMM NOT IN (%1)")
                         .arg(QStringList(m_kept.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    }

    // One statement over the rows up to the end of the range in the
    // report's order: by item as the items are listed (code, key), each
    // item's rows by date and posting order, so that the rows before the
    // range (its opening past the carried balance) come before the rows of
    // the range. Its columns: the item, whether the row lies before the
    // range, INOUTFLAG, MQTY, QTY, AMOUNT, then the bill's; `values` gets what
    // it binds. Each item's rows are found through the index that holds
    // them in this order, one item after another.
    QString walk(QVariantList &values) const
    {
        const QStringList periods = periodsFrom(m_base);
        values = QVariantList{m_conn.toDb(m_begin)} + QVariantList(periods.begin(), periods.end());
        if (periods.isEmpty())
            values << m_base;
        values << m_endBound;
        values += m_values;
        const QString inPeriods = periods.isEmpty()
                                      ? QStringLiteral("f.YYYYMM >= ?")
                                      : QStringLiteral("f.YYYYMM IN (%1)")
                                            .arg(QStringList(periods.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        // CROSS JOIN: SQLite keeps the items outside, in their order; and
        // without the indexes named it would walk the date index, every row
        // of the periods for each item. The items' row number last tells
        // SQLite that no two items share a place in the order, so that one
        // period's rows need no sort.
        const bool sqlite = !m_conn.isPostgres();
        return QStringLiteral("SELECT f.GOODSID, CASE WHEN f.BILLDATE < ? THEN 1 ELSE 0 END, f.INOUTFLAG, f.MQTY, f.QTY, "
                              "f.AMOUNT, f.BILLDATE, f.BILLCODE, f.BILLID, f.BILLTYPE, f.DETAILBILLFLOWID "
                              "FROM GOODS g%5 CROSS JOIN DETAILBILLFLOW f%6 WHERE f.GOODSID = g.GOODSID AND %1 "
                              "AND f.BILLDATE < ? AND f.BILLTYPE <> %2%3%4 "
                              "ORDER BY g.CODE, g.GOODSID, %7f.BILLDATE, f.DETAILBILLFLOWID")
            .arg(inPeriods)
            .arg(openingType())
            .arg(filter(m_store, QStringLiteral("f.")),
                 m_transfers.isEmpty() ? QString() : QStringLiteral(" AND f.BILLTYPE <> %1").arg(transferType()),
                 sqlite ? QStringLiteral(" INDEXED BY GOODS_CODE_ORDER") : QString(),
                 sqlite ? QStringLiteral(" INDEXED BY DETAILBILLFLOW_MOVES") : QString(),
                 sqlite ? QStringLiteral("g.rowid, ") : QString());
    }

    // Whether moves() can read the rows: when the ledger is read by its
    // periods, not through a list of items.
    bool readsByPeriods() const { return !m_periods.isEmpty(); }

    // The rows the walk reads, in the table's order: the rows it keeps are
    // the walk's, without the items' order, so that the engine reads the
    // table straight through instead of looking up each row from the index
    // (SQLite 0.37 against 1.08 s for a month of a million rows, PostgreSQL
    // 0.3 against 1.5-2 s). Its columns: the item, INOUTFLAG, MQTY, QTY,
    // AMOUNT, then the bill's; whether a row lies before the range is told
    // from its date by the reader (SQLite 0.20 against 0.28 s asked of the
    // engine). Only when readsByPeriods().
    QString moves(QVariantList &values) const
    {
        values = rangeValues();
        return QStringLiteral("SELECT GOODSID, INOUTFLAG, MQTY, QTY, AMOUNT, BILLDATE, BILLCODE, BILLID, BILLTYPE, "
                              "DETAILBILLFLOWID FROM DETAILBILLFLOW%1 %2")
            .arg(m_wholeTable ? QStringLiteral(" NOT INDEXED") : QString(), where());
    }

    // The carried balances of the base period, a row per item and store,
    // in the walk's order of the items: the detail sums each item's as it
    // comes to it, so that its first rows need no read of every balance.
    // Its columns: the item, BMQTY, BQTY, BAMOUNT.
    QString balances(QVariantList &values) const
    {
        values = QVariantList{m_base} + m_values;
        const bool sqlite = !m_conn.isPostgres();
        return QStringLiteral("SELECT b.GOODSID, b.BMQTY, b.BQTY, b.BAMOUNT FROM GOODS g%1 CROSS JOIN GOODSINIT b "
                              "WHERE b.GOODSID = g.GOODSID AND b.YYYYMM = ?%2 ORDER BY g.CODE, g.GOODSID%3")
            .arg(sqlite ? QStringLiteral(" INDEXED BY GOODS_CODE_ORDER") : QString(), filter(m_store, QStringLiteral("b.")),
                 sqlite ? QStringLiteral(", g.rowid") : QString());
    }

private:
    // The store and the listed items, their columns under `of`.
    QString filter(const QString &store, const QString &of) const
    {
        QString text;
        if (!store.isEmpty())
            text += QStringLiteral(" AND %1STOREID = ?").arg(of);
        if (m_listed > 0)
            text += QStringLiteral(" AND %1GOODSID IN (%2)")
                        .arg(of, QStringList(m_listed, QStringLiteral("?")).join(QLatin1Char(',')));
        return text;
    }

    // The ledger's periods from `first` on, each found through the index.
    QStringList periodsFrom(const QString &first) const
    {
        QStringList periods;
        QString at = m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM DETAILBILLFLOW WHERE YYYYMM >= ?"), {first})
                         .toString();
        while (!at.isEmpty()) {
            periods << at;
            at = m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM DETAILBILLFLOW WHERE YYYYMM > ?"), {at}).toString();
        }
        return periods;
    }

    // Whether the rows dated before `endBound` are most of the ledger,
    // judged by the days they span: the rows of earlier periods are never
    // read, so then the ledger holds none.
    bool mostOfTheLedger(const QDate &endBound) const
    {
        if (m_periods.isEmpty()
            || m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM DETAILBILLFLOW")).toString() < m_periods.first())
            return false;
        const QDate first = dateOf(m_conn.scalar(QStringLiteral("SELECT MIN(BILLDATE) FROM DETAILBILLFLOW WHERE YYYYMM = ?"),
                                                 {m_periods.first()})
                                       .toString()
                                       .toLatin1());
        const QDate last = dateOf(m_conn.scalar(QStringLiteral("SELECT MAX(BILLDATE) FROM DETAILBILLFLOW WHERE YYYYMM = ?"),
                                                {m_periods.last()})
                                      .toString()
                                      .toLatin1());
        if (!first.isValid() || !last.isValid() || last < first)
            return true;
        return first.daysTo(endBound) * 2 > first.daysTo(last) + 1;
    }

    // Whether the balance rows are all of `periods` (SQLite, books in their
    // first period): then reading the table straight through beats a
    // look-up of each row through the key (40 against 85 ms for 100 000
    // rows). Books of several periods keep the key.
    bool onlyBalancesOf(const QStringList &periods) const
    {
        if (m_conn.isPostgres())
            return false;
        const QString first = m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM GOODSINIT")).toString();
        return !first.isEmpty() && periods.contains(first)
               && m_conn.scalar(QStringLiteral("SELECT MAX(YYYYMM) FROM GOODSINIT")).toString() == first;
    }

    QStringList readPeriods() const
    {
        QStringList periods;
        for (const QString &p : m_periods)
            if (!m_kept.contains(p))
                periods << p;
        return periods;
    }

    QString where() const
    {
        if (m_periods.isEmpty())
            return QStringLiteral("WHERE YYYYMM >= ?%1 AND BILLTYPE <> %2 AND BILLDATE < ?")
                       .arg(m_skipKept)
                       .arg(openingType())
                   + m_filter + m_transfers;
        QString range = QStringLiteral("YYYYMM IN (%1) AND BILLDATE < ?")
                            .arg(QStringList(readPeriods().size(), QStringLiteral("?")).join(QLatin1Char(',')));
        // SQLite would look each row up in the index's order, all over the
        // table when bills were entered out of date order; the keys first,
        // then the rows in the table's order.
        if (!m_conn.isPostgres() && !m_wholeTable)
            range = QStringLiteral("DETAILBILLFLOWID IN (SELECT DETAILBILLFLOWID FROM DETAILBILLFLOW WHERE %1)").arg(range);
        return QStringLiteral("WHERE ") + range + QStringLiteral(" AND BILLTYPE <> %1").arg(openingType()) + m_filter
               + m_transfers;
    }
    QVariantList rangeValues() const
    {
        QVariantList values;
        if (m_periods.isEmpty()) {
            values << m_base;
            for (const QString &p : m_kept)
                values << p;
        }
        for (const QString &p : readPeriods())
            values << p;
        return values + QVariantList{m_endBound} + m_values;
    }

    SqlConnection &m_conn;
    QDate m_begin;
    QString m_base;
    QStringList m_periods;      // from the base on, when all items are read
    QStringList m_kept;         // read from the balance rows
    QString m_skipKept;
    QString m_filter;
    QString m_store;
    int m_listed = 0;           // items named in the filter
    QVariantList m_values;
    QString m_transfers;
    QVariant m_endBound;
    bool m_wholeTable = false;
    KeyIndex m_items;
    qsizetype m_count = 0;
};

// Sums of mqty, qty and amount, each rounded to its scale.
Figures scaled(const Decimal (&sums)[3])
{
    Figures f;
    f.add(sums[0], sums[1], sums[2]);
    return f;
}

// Cost per tonne, or per unit for goods kept by count, to six decimals.
Decimal priceOf(const Decimal &mqty, const Decimal &qty, const Decimal &amount)
{
    return StockFigures::unitPrice(amount, qty.isZero() ? mqty : qty).value_or(Decimal());
}

QString typeName(int billType, int inOut)
{
    if (billType == transferType())
        return inOut > 0 ? QStringLiteral("调拨入库") : QStringLiteral("调拨出库");
    const BillKind *kind = BillKinds::byCode(billType);
    if (!kind)
        return QString();
    return kind->listName.isEmpty() ? kind->name : kind->listName;
}

// What both movement lists are asked for: the store condition, the dates
// and the items.
struct Asked
{
    Asked(ProcedureContext &c, SqlConnection &books, bool withSpec)
        : store(storeCondition(c)),
          begin(dateParam(c, "@Begin_Date", QDate(1900, 1, 1))),
          end(dateParam(c, "@End_date", QDate(9999, 12, 31))),
          goods(c, "@modelNAME", nullptr, nullptr),
          items(itemsOf(books, c, goods, withSpec, allItems))
    {
    }

    QString store;
    QDate begin;
    QDate end;
    GoodsConditions goods;
    bool allItems = true;
    QList<Item> items;
};

// A ledger row as the detail writes it, from the walk's statement or from
// the rows read in the table's order. The texts are trimmed and valid
// until the next row is read.
struct Move
{
    Decimal mqty;
    Decimal qty;
    Decimal amount;
    bool issue = false;     // without a direction: a receipt
    int billType = 0;
    QDate day;
    QByteArrayView code;
    QByteArrayView bill;
    // From the read in the table's order; there, of a row whose bill has
    // other rows: the bill's number among the read's bills.
    bool read = false;
    std::optional<quint32> sharedBill;
};

// The rows of the items from one place of the list on, read in the table's
// order and then set in the walk's: by item, each item's rows by date and
// posting order; the rows before the range summed per item. Held compact
// and in blocks, never copied to grow: a month is a million rows beside the
// report's cells. Set in order while the cells are still few, they are then
// taken one after another and each block let go once taken, so that the
// cells grow into what the rows give up.
class MovesByItem
{
public:
    // `begin`: the range's first day, the rows dated before it summed.
    MovesByItem(const KeyIndex &keys, int from, int count, const QDate &begin)
        : m_keys(keys), m_from(from), m_beginDay(qint32(begin.toJulianDay())),
          m_beginText(begin.toString(QStringLiteral("yyyy-MM-dd")).toLatin1()),
          m_before(std::size_t(std::max(count - from, 0)))
    {
    }

    // Reads up to `most` rows of `q` (Ledger::moves(); every row left for
    // a negative); true once it has read the last, when the rows are set in
    // order.
    bool read(SqlBulk::RowStream &q, qint64 most)
    {
        for (qint64 n = 0; most < 0 || n < most; ++n) {
            if (!q.next()) {
                order();
                return true;
            }
            const int place = m_keys.find(q.bytes(0).trimmed());
            if (place < m_from)
                continue;
            const int at = place - m_from;
            const Decimal mqty = q.decimal(2), qty = q.decimal(3), amount = q.decimal(4);
            const qint8 flag = q.isNull(1) ? 0 : q.integer(1) < 0 ? -1 : 1;
            // A plain ISO day is kept as its number, which orders as its
            // text does; what follows it (a time), or a text of another
            // shape, is kept as bytes. Before the range as the engine tells
            // texts apart: by their bytes.
            const QByteArrayView date = q.bytes(5);
            const QDate day = plainDay(date);
            const qint32 dayNumber = day.isValid() ? qint32(day.toJulianDay()) : std::numeric_limits<qint32>::min();
            if (day.isValid() ? dayNumber < m_beginDay : date < QByteArrayView(m_beginText)) {
                Decimal(&sums)[3] = m_before[std::size_t(at)].sums;
                sums[0] += flag < 0 ? -mqty : mqty;
                sums[1] += flag < 0 ? -qty : qty;
                sums[2] += flag < 0 ? -amount : amount;
                continue;
            }
            Row &row = m_read.add();
            row.mqty = mqty.units();
            row.qty = qty.units();
            row.amount = amount.units();
            row.id = q.integer(9);
            row.type = qint32(q.integer(8));
            row.flag = flag;
            row.day = dayNumber;
            const QByteArrayView dateText = day.isValid() ? date.sliced(10) : date;
            const QByteArrayView code = q.bytes(6).trimmed(), bill = q.bytes(7).trimmed();
            // A bill's lines lie one after another in the table: a row of
            // the bill before is told by the texts of the row before.
            row.sharedBill = 0;
            if (m_read.size() > 1) {
                Row &last = m_read.row(m_read.size() - 2);
                const char *text = m_read.text(last.text);
                if (QByteArrayView(text, last.codeLength) == code
                    && QByteArrayView(text + last.codeLength, last.billLength) == bill) {
                    last.sharedBill = 1;
                    row.sharedBill = 1;
                }
            }
            if (!row.sharedBill) {
                if (m_bills == std::numeric_limits<quint32>::max())
                    throw SqlError(QStringLiteral("The stock ledger's bills are more than the movement detail holds."));
                ++m_bills;
            }
            row.bill = m_bills - 1;
            row.codeLength = length(code);
            row.billLength = length(bill);
            row.dateLength = length(dateText);
            row.text = m_read.keep({code, bill, dateText});
            m_places.push_back(at);
        }
        return false;
    }

    // How many rows the item has, taken in order by next().
    std::size_t count(int place) const
    {
        const std::size_t at = std::size_t(place - m_from);
        return m_start[at + 1] - m_start[at];
    }

    // The next row in order; its texts are valid until the next call.
    Move next()
    {
        const std::size_t number = m_taken++;
        m_ordered.release(number);
        const Row &row = m_ordered.row(number);
        const char *text = m_ordered.text(row.text);
        Move m;
        m.mqty = Decimal::fromUnits(row.mqty);
        m.qty = Decimal::fromUnits(row.qty);
        m.amount = Decimal::fromUnits(row.amount);
        m.issue = row.flag < 0;
        m.billType = row.type;
        m.code = QByteArrayView(text, row.codeLength);
        m.bill = QByteArrayView(text + row.codeLength, row.billLength);
        m.read = true;
        if (row.sharedBill)
            m.sharedBill = row.bill;
        const QByteArrayView date(text + row.codeLength + row.billLength, row.dateLength);
        m.day = row.day == std::numeric_limits<qint32>::min() ? dateOf(date) : QDate::fromJulianDay(row.day);
        return m;
    }

    // How many bills the rows read are of (Move::sharedBill below it).
    quint32 bills() const { return m_bills; }

    // The item's rows before the range, signed: mqty, qty, amount.
    const Decimal (&before(int place) const)[3] { return m_before[std::size_t(place - m_from)].sums; }

private:
    struct Row
    {
        qint64 mqty;
        qint64 qty;
        qint64 amount;
        qint64 id;
        quint32 text;       // the code, bill and date bytes, one after the other
        qint32 type;
        qint32 day;         // Julian; the minimum: the date is all in the text
        quint16 codeLength;
        quint16 billLength;
        quint16 dateLength;
        qint8 flag;         // -1 issue, 1 receipt, 0 no direction
        quint8 sharedBill;  // 1: the bill has other rows
        quint32 bill;       // the bill's number, in the order read
    };

    // Rows and their texts in blocks.
    class Store
    {
    public:
        Row &row(std::size_t number) { return m_rows[number / BlockRows][number % BlockRows]; }
        Row &add()
        {
            // Not cleared first: every row and text is written whole
            // before it is read, and clearing touched every page twice.
            if (m_count % BlockRows == 0)
                m_rows.push_back(std::make_unique_for_overwrite<Row[]>(BlockRows));
            return m_rows.back()[m_count++ % BlockRows];
        }
        const Row &row(std::size_t number) const { return m_rows[number / BlockRows][number % BlockRows]; }
        std::size_t size() const { return m_count; }

        quint32 keep(std::initializer_list<QByteArrayView> texts)
        {
            std::size_t size = 0;
            for (const QByteArrayView &t : texts)
                size += std::size_t(t.size());
            if (m_texts.empty() || m_textUsed + size > BlockBytes) {
                if (quint64(m_texts.size() + 1) * BlockBytes > std::numeric_limits<quint32>::max())
                    throw SqlError(QStringLiteral("The stock ledger's texts are more than the movement detail holds."));
                m_texts.push_back(std::make_unique_for_overwrite<char[]>(BlockBytes));
                m_textUsed = 0;
            }
            const quint32 at = quint32((m_texts.size() - 1) * BlockBytes + m_textUsed);
            for (const QByteArrayView &t : texts) {
                std::copy(t.begin(), t.end(), m_texts.back().get() + m_textUsed);
                m_textUsed += std::size_t(t.size());
            }
            return at;
        }
        const char *text(quint32 at) const { return m_texts[at / BlockBytes].get() + at % BlockBytes; }

        // Lets go of the blocks wholly before row `number` and its texts.
        void release(std::size_t number)
        {
            if (number >= m_count)
                return;
            for (std::size_t b = m_rowsFreed; b < number / BlockRows; ++b)
                m_rows[b].reset();
            m_rowsFreed = std::max(m_rowsFreed, number / BlockRows);
            const std::size_t textBlock = row(number).text / BlockBytes;
            for (std::size_t b = m_textsFreed; b < textBlock; ++b)
                m_texts[b].reset();
            m_textsFreed = std::max(m_textsFreed, textBlock);
        }

    private:
        static constexpr std::size_t BlockRows = 1 << 16;
        static constexpr std::size_t BlockBytes = 1 << 20;
        std::vector<std::unique_ptr<Row[]>> m_rows;
        std::size_t m_count = 0;
        std::size_t m_rowsFreed = 0;
        std::vector<std::unique_ptr<char[]>> m_texts;
        std::size_t m_textUsed = 0;
        std::size_t m_textsFreed = 0;
    };

    static quint16 length(QByteArrayView text)
    {
        if (text.size() > std::numeric_limits<quint16>::max())
            throw SqlError(QStringLiteral("A stock ledger text is longer than the movement detail holds."));
        return quint16(text.size());
    }

    // By item (counted), each item's rows by date and posting order, copied
    // in that order; the rows as read are let go.
    void order()
    {
        m_start.assign(m_before.size() + 1, 0);
        for (const qint32 at : m_places)
            ++m_start[std::size_t(at) + 1];
        for (std::size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        std::vector<quint32> order(m_places.size());
        {
            std::vector<std::size_t> next(m_start.begin(), m_start.end() - 1);
            for (std::size_t r = 0; r < m_places.size(); ++r)
                order[next[std::size_t(m_places[r])]++] = quint32(r);
        }
        std::vector<qint32>().swap(m_places);
        // Each item's rows sorted by keys copied out of them: the rows as
        // read lie all over their blocks, and a sort that compared them
        // where they lie waited for memory at every comparison (0.4 s of a
        // month). Each row is then copied while still at hand.
        struct Key
        {
            qint32 day;
            quint32 row;
            qint64 id;
        };
        const auto dateText = [this](const Row &r) {
            const char *text = m_read.text(r.text) + r.codeLength + r.billLength;
            return std::string_view(text, r.dateLength);
        };
        const auto earlier = [&](const Key &a, const Key &b) {
            if (a.day != b.day)
                return a.day < b.day;
            const Row &x = m_read.row(a.row), &y = m_read.row(b.row);
            if (x.dateLength > 0 || y.dateLength > 0)
                if (const int c = dateText(x).compare(dateText(y)); c != 0)
                    return c < 0;
            return a.id < b.id;
        };
        std::vector<Key> keys;
        for (std::size_t i = 0; i + 1 < m_start.size(); ++i) {
            keys.clear();
            for (std::size_t k = m_start[i]; k < m_start[i + 1]; ++k) {
                const Row &row = m_read.row(order[k]);
                keys.push_back({row.day, order[k], row.id});
            }
            std::sort(keys.begin(), keys.end(), earlier);
            for (const Key &key : keys) {
                const Row &row = m_read.row(key.row);
                Row &copy = m_ordered.add();
                copy = row;
                copy.text = m_ordered.keep(
                    {QByteArrayView(m_read.text(row.text), row.codeLength + row.billLength + row.dateLength)});
            }
        }
        m_read = Store();
    }

    const KeyIndex &m_keys;
    int m_from;
    qint32 m_beginDay;
    QByteArray m_beginText;
    struct Before
    {
        Decimal sums[3];
    };
    std::vector<Before> m_before;
    Store m_read;                   // as read, until set in order
    std::vector<qint32> m_places;   // per row read, its item, until then
    std::vector<std::size_t> m_start;   // per item, where its rows start in order
    Store m_ordered;
    std::size_t m_taken = 0;
    quint32 m_bills = 0;
};

// The detail's rows in the report's order, written as they are asked for:
// per item of the list its opening (the carried balance and the rows
// before the range), then each row of the range with the running balance
// after it. An item with neither rows nor stock has no row.
//
// The first part comes from a walk of the ledger in that order, which
// gives its first rows at once; the rest, when the ledger is read by its
// periods, from one read of the ledger in the table's order, set in order
// here: the walk looks up each row through the index, which costs either
// engine several times a straight read. The walk ends its item, then the
// items after it are taken from that read. The walk, the read and the
// carried balances see the state of the books the report's view holds
// (OneView): on SQLite the read begins while the walk's statement is still
// open on the connection; on PostgreSQL all are declared in the view's
// transaction, and their cursors keep it open.
class DetailRows : public RowStream
{
public:
    // SQLite reads each item's carried balance as the walk comes to it, the
    // first rows without a read of every balance; PostgreSQL reads them all
    // first: its cursors fetch thousands of rows at a time, one after the
    // other on the connection, and a second one held the walk's first rows
    // back as long as the read of all. `walkFirst`: the first part from the
    // walk (a caller that takes the rows in parts).
    DetailRows(SqlConnection &connection, const Ledger &ledger, QList<Item> items, const QDate &begin,
               QList<QMetaType::Type> types, bool walkFirst)
        : m_connection(&connection), m_items(std::move(items)), m_keys(m_items), m_begin(begin),
          m_types(std::move(types)),
          m_carriedAll(connection.isPostgres() ? ledger.carried() : std::vector<Figures>())
    {
        if (StockMovementCall::betweenReads)
            StockMovementCall::betweenReads();
        if (ledger.readsByPeriods())
            m_movesSql = ledger.moves(m_movesValues);
        if (walkFirst || m_movesSql.isEmpty())
            m_ledger.emplace(connection, ledger.walk(m_values), m_values);
        // Read whole (COPY) at once where no walk shares the connection; behind
        // a walk it starts once the walk's part is written (more()).
        if (!m_movesSql.isEmpty() && connection.isPostgres() && !m_ledger)
            m_moves.emplace(connection, m_movesSql, m_movesValues, SqlBulk::RowStream::Plan::Whole);
        if (!connection.isPostgres())
            m_carried.emplace(connection, ledger.balances(m_carriedValues), m_carriedValues);
    }

    bool more(DataSetCells &cells, int most) override
    {
        if (m_end)
            return false;
        const int before = cells.rowCount();
        try {
            // The read in the table's order, a few parts' worth at a call,
            // so that a caller reading in parts is never held long.
            if (!m_byItem && !m_movesSql.isEmpty() && (m_parts > 0 || !m_ledger) && !m_ledgerDone) {
                if (!m_reading) {
                    if (!m_moves)
                        m_moves.emplace(*m_connection, m_movesSql, m_movesValues, SqlBulk::RowStream::Plan::Whole);
                    m_reading = std::make_unique<MovesByItem>(m_keys, int(m_next), int(m_items.size()), m_begin);
                }
                if (!m_reading->read(*m_moves, most < 0 ? -1 : qint64(std::max(most, 1)) * 4)) {
                    ++m_parts;
                    return true;
                }
                m_byItem = std::move(m_reading);
                m_moves.reset();
            }
            ++m_parts;
            // The bills' places name texts of these cells alone.
            if (&cells != m_placesOf) {
                m_billPlaces.clear();
                m_placesOf = &cells;
            }
            DataSetCells::RowWriter out(cells);
            for (int written = 0; most < 0 || written < most; ++written)
                if (!step(out)) {
                    end();
                    return false;
                }
        } catch (...) {
            while (cells.rowCount() > before)
                cells.removeRow(cells.rowCount() - 1);
            end();
            throw;
        }
        return true;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_types; }
    SqlConnection *connection() const override { return m_connection; }

private:
    // The statements let go at the end, however the rows are held after it:
    // on PostgreSQL their cursors keep the view's transaction, which a
    // later report on the connection would join and see old books in.
    void end()
    {
        m_end = true;
        m_ledger.reset();
        m_moves.reset();
        m_carried.reset();
    }

    // Writes the next row; false when none is left.
    bool step(DataSetCells::RowWriter &out)
    {
        for (;;) {
            if (m_place < 0) {
                if (m_next >= m_items.size())
                    return false;
                // The walk's item ended: the rest from the read.
                if (m_byItem && m_ledger) {
                    m_ledger.reset();
                    m_held = false;
                }
                m_place = int(m_next++);
                m_balance = carriedOf(m_place);
                for (Decimal &sum : m_before)
                    sum = Decimal();
                m_opened = false;
            }
            if (!m_ledger) {
                if (stepRead(out))
                    return true;
                continue;
            }
            if (!m_held && !m_ledgerDone) {
                if (m_ledger->next()) {
                    m_rowPlace = m_keys.find(m_ledger->bytes(0).trimmed());
                    // Rows of items left out by the conditions.
                    if (m_rowPlace < 0)
                        continue;
                    if (m_rowPlace < m_place)
                        throw SqlError(QStringLiteral("The stock ledger was not read in the order of the items."));
                    m_held = true;
                } else {
                    m_ledgerDone = true;
                }
            }
            const bool ofItem = m_held && m_rowPlace == m_place;
            if (ofItem && m_ledger->integer(1) == 1) {
                // Before the range: part of the opening.
                const Decimal mqty = m_ledger->decimal(3), qty = m_ledger->decimal(4), amount = m_ledger->decimal(5);
                const bool issue = !m_ledger->isNull(2) && m_ledger->integer(2) < 0;
                m_before[0] += issue ? -mqty : mqty;
                m_before[1] += issue ? -qty : qty;
                m_before[2] += issue ? -amount : amount;
                m_held = false;
                continue;
            }
            if (!m_opened) {
                m_opened = true;
                const Figures before = scaled(m_before);
                m_balance.add(before.mqty, before.qty, before.amount);
                if (ofItem || !m_balance.isNil()) {
                    writeOpening(out);
                    return true;
                }
            }
            if (!ofItem) {
                m_place = -1;
                continue;
            }
            Move m;
            m.mqty = m_ledger->decimal(3);
            m.qty = m_ledger->decimal(4);
            m.amount = m_ledger->decimal(5);
            m.issue = !m_ledger->isNull(2) && m_ledger->integer(2) < 0;
            m.billType = int(m_ledger->integer(9));
            m.day = dateOf(m_ledger->bytes(6));
            m.code = m_ledger->bytes(7).trimmed();
            m.bill = m_ledger->bytes(8).trimmed();
            writeMovement(out, m);
            m_held = false;
            return true;
        }
    }

    // The item's next row from the read in the table's order; false when
    // the item has none left (it is then ended).
    bool stepRead(DataSetCells::RowWriter &out)
    {
        if (!m_opened) {
            m_opened = true;
            m_left = m_byItem->count(m_place);
            const Figures before = scaled(m_byItem->before(m_place));
            m_balance.add(before.mqty, before.qty, before.amount);
            if (m_left > 0 || !m_balance.isNil()) {
                writeOpening(out);
                return true;
            }
        }
        if (m_left == 0) {
            m_place = -1;
            return false;
        }
        --m_left;
        writeMovement(out, m_byItem->next());
        return true;
    }

    // The item's carried balance, summed over its stores' rows.
    Figures carriedOf(int place)
    {
        if (!m_carried)
            return m_carriedAll[std::size_t(place)];
        Figures balance;
        for (;;) {
            if (!m_carriedHeld) {
                if (m_carriedDone || !m_carried->next()) {
                    m_carriedDone = true;
                    return balance;
                }
                m_carriedPlace = m_keys.find(m_carried->bytes(0).trimmed());
                if (m_carriedPlace < 0)
                    continue;
                if (m_carriedPlace < place)
                    throw SqlError(QStringLiteral("The stock balances were not read in the order of the items."));
                m_carriedHeld = true;
            }
            if (m_carriedPlace != place)
                return balance;
            balance.add(m_carried->decimal(1), m_carried->decimal(2), m_carried->decimal(3));
            m_carriedHeld = false;
        }
    }

    void writeOpening(DataSetCells::RowWriter &out)
    {
        const Item &item = m_items[m_place];
        out.integer(++m_id);
        out.text(item.id);
        out.text(QString());
        out.day(m_begin);
        out.text(m_openingName);
        out.text(QString());
        out.integer(0);
        out.text(item.spec);
        for (int k = 0; k < 8; ++k)
            out.number(Decimal());
        writeBalance(out);
        out.endRow();
    }

    // A row without a direction shows as a receipt and moves nothing.
    void writeMovement(DataSetCells::RowWriter &out, const Move &m)
    {
        const Item &item = m_items[m_place];
        const bool in = !m.issue;
        if (in)
            m_balance.add(m.mqty, m.qty, m.amount);
        else
            m_balance.subtract(m.mqty, m.qty, m.amount);
        const Decimal price = priceOf(m.mqty, m.qty, m.amount);
        out.integer(++m_id);
        out.text(item.id);
        if (m.read) {
            writeBill(out, m, in);
        } else {
            out.text(m.code.data(), m.code.size());
            out.day(m.day);
            out.text(typeNameOf(m.billType, in));
            out.text(m.bill.data(), m.bill.size());
        }
        out.integer(m.billType);
        out.text(item.spec);
        for (const Decimal *figure : {&m.mqty, &m.qty, &price, &m.amount})
            out.number(in ? *figure : Decimal());
        for (const Decimal *figure : {&m.mqty, &m.qty, &price, &m.amount})
            out.number(in ? Decimal() : *figure);
        writeBalance(out);
        out.endRow();
    }

    // A row's bill code, date, kind and bill number from the read in the
    // table's order. The code and number are kept once for a bill, as
    // their bytes: its rows come far apart, by item, where a column's
    // look-up of the bytes finds no text again.
    void writeBill(DataSetCells::RowWriter &out, const Move &m, bool in)
    {
        quint32 alone[2] = {0, 0};
        quint32 *places = alone;
        if (m.sharedBill) {
            if (m_billPlaces.empty())
                m_billPlaces.resize(std::size_t(m_byItem->bills()));
            places = m_billPlaces[*m.sharedBill].data();
        }
        out.text(m.code.data(), m.code.size(), places[0]);
        out.day(m.day);
        out.text(typeNameOf(m.billType, in));
        out.text(m.bill.data(), m.bill.size(), places[1]);
    }

    void writeBalance(DataSetCells::RowWriter &out) const
    {
        out.number(m_balance.mqty);
        out.number(m_balance.qty);
        out.number(priceOf(m_balance.mqty, m_balance.qty, m_balance.amount));
        out.number(m_balance.amount);
    }

    // One copy of each bill kind's name, held once by the column.
    const QString &typeNameOf(int billType, bool in)
    {
        const int key = billType * 2 + (in ? 1 : 0);
        auto it = m_typeNames.find(key);
        if (it == m_typeNames.end())
            it = m_typeNames.insert(key, typeName(billType, in ? 1 : -1));
        return *it;
    }

    SqlConnection *m_connection;
    QList<Item> m_items;
    KeyIndex m_keys;
    QDate m_begin;
    QList<QMetaType::Type> m_types;
    QVariantList m_values;
    QVariantList m_carriedValues;
    std::vector<Figures> m_carriedAll;
    std::optional<SqlBulk::RowStream> m_ledger;     // the walk, for the first part
    std::optional<SqlBulk::RowStream> m_carried;
    // The read in the table's order: its text, its statement while read,
    // the rows as read so far, then set in order.
    QString m_movesSql;
    QVariantList m_movesValues;
    std::optional<SqlBulk::RowStream> m_moves;
    std::unique_ptr<MovesByItem> m_reading;
    std::unique_ptr<MovesByItem> m_byItem;
    int m_parts = 0;            // calls of more() so far
    bool m_carriedHeld = false;     // the balance row read and not yet taken
    bool m_carriedDone = false;
    int m_carriedPlace = -1;
    QHash<int, QString> m_typeNames;
    // Per bill of the read whose rows are several: its code's and number's
    // places in their columns, 0 before its first row is written.
    std::vector<std::array<quint32, 2>> m_billPlaces;
    const DataSetCells *m_placesOf = nullptr;
    const QString m_openingName = QStringLiteral("期初结存");
    qsizetype m_next = 0;       // the next item of the list to begin
    int m_place = -1;           // the item being written
    std::size_t m_left = 0;     // of its rows from the read, those not written
    Figures m_balance;
    Decimal m_before[3];
    bool m_opened = false;
    bool m_held = false;        // the walk's row read and not yet taken
    int m_rowPlace = -1;
    bool m_ledgerDone = false;
    bool m_end = false;
    int m_id = 0;
};

// STOREINOUTMXBREP: per item an opening row, then each ledger row of the
// range with the running balance after it. A caller that takes the rows in
// parts gets the first at once and the rest as it reads on, on a connection
// of their own (DetailRows).
void movementDetail(ProcedureContext &c)
{
    // The rows come from the connection that reads them in parts, or from
    // the caller's; all of them of one state of the books.
    SqlConnection *reader = c.firstRows() > 0 ? c.connection().readingConnection() : nullptr;
    SqlConnection &books = reader ? *reader : c.connection();
    // The caller's connection is in one view for the call (a report); the
    // reading connection gets its own.
    std::optional<OneView> view;
    if (reader)
        view.emplace(*reader);
    const Asked q(c, books, true);

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("ID"),       QStringLiteral("GOODSID"),      QStringLiteral("BILLCODE"),
                               QStringLiteral("BILLDATE"), QStringLiteral("BILLTYPENAME"), QStringLiteral("BILLID"),
                               QStringLiteral("BILLTYPE"), QStringLiteral("SPECNAMED"),    QStringLiteral("MINQTY"),
                               QStringLiteral("INQTY"),    QStringLiteral("INPRICE"),      QStringLiteral("INAMOUNT"),
                               QStringLiteral("MOUTQTY"),  QStringLiteral("OUTQTY"),       QStringLiteral("OUTPRICE"),
                               QStringLiteral("OUTAMOUNT"), QStringLiteral("MEQTY"),       QStringLiteral("EQTY"),
                               QStringLiteral("EPRICE"),   QStringLiteral("EAMOUNT")};
    const auto s = QMetaType::QString;
    rows.types = {QMetaType::Int, s, s, QMetaType::QDate, s, s, QMetaType::Int, s};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);

    const Ledger ledger(books, q.store, q.begin, q.end, true, q.items, q.allItems);
    if (q.items.isEmpty() || ledger.isEmpty()) {
        c.setResult(rows);
        return;
    }
    // Written straight into the data set's cells: a month is a million rows.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    auto detail = std::make_shared<DetailRows>(books, ledger, q.items, q.begin, rows.types, reader != nullptr);
    if (detail->more(*rows.cells, reader ? c.firstRows() : -1) && reader)
        rows.rest = std::move(detail);
    c.setResult(std::move(rows));
}

// A row of the summary: the item's place and its figures.
struct SummaryRow
{
    int item;
    Figures opening, in, out, closing;
};

// STOREYYYYMMDD: per item the opening, receipts, issues and closing of
// the range, with its sales quotations. The figure columns' totals over
// every row go to whoever collects them (QueryTotals): a caller that takes
// the rows in parts gets the first at once and its footers from those.
void movementSummary(ProcedureContext &c)
{
    const Asked q(c, c.connection(), false);
    Ledger ledger(c.connection(), q.store, q.begin, q.end, c.integer(QStringLiteral("@DBFLAG")) == 1, q.items, q.allItems);
    ledger.keepWholePeriods(q.end);

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("MBQTY"),     QStringLiteral("BQTY"),
                               QStringLiteral("BAMOUNT"), QStringLiteral("MINQTY"),    QStringLiteral("INQTY"),
                               QStringLiteral("INAMOUNT"), QStringLiteral("MOUTQTY"),  QStringLiteral("OUTQTY"),
                               QStringLiteral("OUTAMOUNT"), QStringLiteral("MEQTY"),   QStringLiteral("EQTY"),
                               QStringLiteral("EAMOUNT"), QStringLiteral("DSPRICETax"), QStringLiteral("MQTYSPRICE")};
    rows.types = {QMetaType::QString};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);

    QueryTotals *totals = QueryTotals::collecting(c.connection());
    if (q.items.isEmpty() || ledger.isEmpty()) {
        if (totals)
            totals->rows = 0;
        c.setResult(rows);
        return;
    }
    // Per item: the opening, receipts and issues; the closing is their sum.
    std::vector<ItemLedger> sums(static_cast<std::size_t>(q.items.size()));
    const std::vector<Figures> carried = ledger.carried(&sums);
    if (StockMovementCall::betweenReads)
        StockMovementCall::betweenReads();
    ledger.read(sums);
    std::vector<SummaryRow> shown;
    shown.reserve(std::size_t(q.items.size()));
    Figures total[4];
    for (qsizetype i = 0; i < q.items.size(); ++i) {
        const ItemLedger &ofItem = sums[std::size_t(i)];
        SummaryRow r{int(i), carried[std::size_t(i)], scaled(ofItem.in), scaled(ofItem.out), {}};
        const Figures before = scaled(ofItem.before);
        r.opening.add(before.mqty, before.qty, before.amount);
        if (r.opening.isNil() && r.in.isNil() && r.out.isNil() && ofItem.moves == 0)
            continue;
        r.closing = r.opening;
        r.closing.add(r.in.mqty - r.out.mqty, r.in.qty - r.out.qty, r.in.amount - r.out.amount);
        const Figures *parts[] = {&r.opening, &r.in, &r.out, &r.closing};
        for (int k = 0; k < 4; ++k)
            total[k].add(parts[k]->mqty, parts[k]->qty, parts[k]->amount);
        shown.push_back(r);
    }
    if (totals) {
        for (int k = 0; k < 4; ++k) {
            totals->set(rows.columns[1 + 3 * k], total[k].mqty);
            totals->set(rows.columns[2 + 3 * k], total[k].qty);
            totals->set(rows.columns[3 + 3 * k], total[k].amount);
        }
        totals->rows = int(shown.size());
    }
    const std::size_t count = shown.size();
    handOverRows(rows, c.firstRows(), count,
                 [items = q.items, shown = std::make_shared<const std::vector<SummaryRow>>(std::move(shown))](
                     DataSetCells::RowWriter &out, std::size_t at) {
                     const SummaryRow &r = (*shown)[at];
                     const Item &item = items[r.item];
                     out.text(item.id);
                     for (const Figures *f : {&r.opening, &r.in, &r.out, &r.closing}) {
                         out.number(f->mqty);
                         out.number(f->qty);
                         out.number(f->amount);
                     }
                     out.number(item.salePriceTax);
                     out.number(item.piecePrice);
                     out.endRow();
                 });
    c.setResult(std::move(rows));
}

// GOODS_STOREMXB: the current stock of each item that the WHERE text
// keeps, one column per store in code order (quantity for @ShowFLAG 1,
// weight for 2), then the total; @LiuHuoShowFLAG 0 leaves the
// reserved-goods stores out. Items without stock in any column are left out.
void goodsByStore(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const bool byWeight = c.text(QStringLiteral("@ShowFLAG")).trimmed() == QLatin1String("2");
    const bool reserved = c.integer(QStringLiteral("@LiuHuoShowFLAG")) == 1;
    QStringList storeIds, storeNames;
    QSqlQuery s = conn.exec(QStringLiteral("SELECT STOREID, STORENAME, COALESCE(LIUHFlag, 0) FROM STORE ORDER BY CODE, STOREID"));
    while (s.next()) {
        if (!reserved && s.value(2).toInt() == 1)
            continue;
        storeIds << text(s.value(0));
        QString name = text(s.value(1));
        if (name.isEmpty() || storeNames.contains(name))
            name += QLatin1Char('(') + text(s.value(0)) + QLatin1Char(')');
        storeNames << name;
    }
    // The period's balance rows summed by item and listed store, read past
    // the per-cell variant: tens of thousands of items in a few stores.
    QList<QByteArray> storeKeys;
    for (const QString &id : std::as_const(storeIds))
        storeKeys << id.toUtf8();
    const auto storeAt = [&storeKeys](QByteArrayView id) {
        for (qsizetype i = 0; i < storeKeys.size(); ++i)
            if (storeKeys[i] == id)
                return i;
        return qsizetype(-1);
    };
    const std::size_t stores = std::size_t(storeIds.size());
    const qsizetype goods = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toLongLong();
    ItemKeys items(goods);
    std::vector<Decimal> stock;
    stock.reserve(std::size_t(goods) * stores);
    {
        SqlBulk::RowStream b(conn,
                             QStringLiteral("SELECT GOODSID, STOREID, %1 FROM GOODSINIT WHERE YYYYMM = ?")
                                 .arg(byWeight ? QStringLiteral("EQTY") : QStringLiteral("EMQTY")),
                             {Stock::currentPeriod(conn)}, SqlBulk::RowStream::Plan::AllRows);
        while (b.next()) {
            const std::size_t item = std::size_t(items.add(b.bytes(0).trimmed()));
            if (stock.size() < (item + 1) * stores)
                stock.resize((item + 1) * stores);
            if (const qsizetype store = storeAt(b.bytes(1).trimmed()); store >= 0)
                stock[item * stores + std::size_t(store)] += b.decimal(2);
        }
    }

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("钢材编号"), QStringLiteral("钢材名称"),
                               QStringLiteral("规格"), QStringLiteral("材质")}
                   + storeNames + QStringList{QStringLiteral("合计")};
    rows.types = {QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::QString};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);
    SqlBulk::RowStream g(conn, QStringLiteral("SELECT GOODSID, CODE, NAME, SPECNAME, modelNAME FROM GOODS WHERE 1 = 1 ")
                                   + c.text(QStringLiteral("@WHERESTING")) + QStringLiteral(" ORDER BY CODE, GOODSID"));
    // Straight into the data set's cells, at most one row per item held.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    rows.cells->reserve(items.size());
    DataSetCells::RowWriter out(*rows.cells);
    while (g.next()) {
        const int item = items.find(g.bytes(0).trimmed());
        if (item < 0)
            continue;
        const Decimal *figures = stock.data() + std::size_t(item) * stores;
        if (std::none_of(figures, figures + stores, [](const Decimal &d) { return !d.isZero(); }))
            continue;
        // A null as the driver reads one.
        for (int column = 0; column < 5; ++column)
            out.text(g.isNull(column) ? QString() : g.text(column));
        Decimal total;
        for (std::size_t i = 0; i < stores; ++i) {
            out.number(figures[i]);
            total += figures[i];
        }
        out.number(total);
        out.endRow();
    }
    c.setResult(rows);
}

} // namespace

void registerStockMovementProcedures(ProcedureRegistry &registry)
{
    registry.add(StockMovementCall::Detail.report(movementDetail));
    registry.add(StockMovementCall::Summary.report(movementSummary));
    registry.add(StockMovementCall::GoodsByStore.report(goodsByStore));
}
