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
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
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

// A date as the engines give it as text: ISO, a time perhaps after it.
// Read digit by digit: the detail reads one for each of a million rows.
QDate dateOf(QByteArrayView text)
{
    const auto digits = [&text](qsizetype from, qsizetype count) {
        int n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && (text.size() == 10 || !(text[10] >= '0' && text[10] <= '9'))) {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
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
QList<Item> itemsOf(const ProcedureContext &c, const GoodsConditions &goods, bool withSpec, bool &all)
{
    const bool byBytes = !c.connection().isPostgres();
    QStringList select{QStringLiteral("g.GOODSID"), QStringLiteral("g.INF_COSTINGTYPEID"), QStringLiteral("g.SPECNAME"),
                       QStringLiteral("g.DSPRICETax"), QStringLiteral("g.MQTYSPRICE")};
    if (byBytes)
        select << QStringLiteral("g.CODE");
    const int conditions = int(select.size());
    select += goods.columns();
    SqlBulk::RowStream q(c.connection(), QStringLiteral("SELECT %1 FROM GOODS g%2")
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
    Ledger(const ProcedureContext &c, const QString &store, const QDate &begin, const QDate &end, bool withTransfers,
           const QList<Item> &items, bool allItems)
        : m_conn(c.connection()), m_begin(begin), m_items(items), m_count(items.size())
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
    Asked(ProcedureContext &c, bool withSpec)
        : store(storeCondition(c)),
          begin(dateParam(c, "@Begin_Date", QDate(1900, 1, 1))),
          end(dateParam(c, "@End_date", QDate(9999, 12, 31))),
          goods(c, "@modelNAME", nullptr, nullptr),
          items(itemsOf(c, goods, withSpec, allItems))
    {
    }

    QString store;
    QDate begin;
    QDate end;
    GoodsConditions goods;
    bool allItems = true;
    QList<Item> items;
};

// The detail's rows from one walk of the ledger in the report's order,
// written as they are asked for: per item of the list its opening (the
// carried balance and the rows before the range), then each row of the
// range with the running balance after it. An item with neither rows nor
// stock has no row.
class DetailRows : public RowStream
{
public:
    // SQLite reads each item's carried balance as the walk comes to it, the
    // first rows without a read of every balance; PostgreSQL reads them all
    // first: its cursors fetch thousands of rows at a time, one after the
    // other on the connection, and a second one held the walk's first rows
    // back as long as the read of all.
    DetailRows(SqlConnection &connection, const Ledger &ledger, QList<Item> items, const QDate &begin,
               QList<QMetaType::Type> types)
        : m_connection(&connection), m_items(std::move(items)), m_keys(m_items), m_begin(begin),
          m_types(std::move(types)),
          m_carriedAll(connection.isPostgres() ? ledger.carried() : std::vector<Figures>()),
          m_ledger(connection, ledger.walk(m_values), m_values)
    {
        if (!connection.isPostgres())
            m_carried.emplace(connection, ledger.balances(m_carriedValues), m_carriedValues);
    }

    bool more(DataSetCells &cells, int most) override
    {
        if (m_end)
            return false;
        const int before = cells.rowCount();
        try {
            DataSetCells::RowWriter out(cells);
            for (int written = 0; most < 0 || written < most; ++written)
                if (!step(out)) {
                    m_end = true;
                    return false;
                }
        } catch (...) {
            while (cells.rowCount() > before)
                cells.removeRow(cells.rowCount() - 1);
            m_end = true;
            throw;
        }
        return true;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_types; }
    SqlConnection *connection() const override { return m_connection; }

private:
    // Writes the next row; false when none is left.
    bool step(DataSetCells::RowWriter &out)
    {
        for (;;) {
            if (m_place < 0) {
                if (m_next >= m_items.size())
                    return false;
                m_place = int(m_next++);
                m_balance = carriedOf(m_place);
                for (Decimal &sum : m_before)
                    sum = Decimal();
                m_opened = false;
            }
            if (!m_held && !m_ledgerDone) {
                if (m_ledger.next()) {
                    m_rowPlace = m_keys.find(m_ledger.bytes(0).trimmed());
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
            if (ofItem && m_ledger.integer(1) == 1) {
                // Before the range: part of the opening.
                const Decimal mqty = m_ledger.decimal(3), qty = m_ledger.decimal(4), amount = m_ledger.decimal(5);
                const bool issue = !m_ledger.isNull(2) && m_ledger.integer(2) < 0;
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
            writeMovement(out);
            m_held = false;
            return true;
        }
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

    void writeMovement(DataSetCells::RowWriter &out)
    {
        const Item &item = m_items[m_place];
        const Decimal mqty = m_ledger.decimal(3), qty = m_ledger.decimal(4), amount = m_ledger.decimal(5);
        // A row without a direction shows as a receipt and moves nothing.
        const bool flagged = !m_ledger.isNull(2);
        const bool in = !(flagged && m_ledger.integer(2) < 0);
        const int billType = int(m_ledger.integer(9));
        if (in)
            m_balance.add(mqty, qty, amount);
        else
            m_balance.subtract(mqty, qty, amount);
        const Decimal price = priceOf(mqty, qty, amount);
        out.integer(++m_id);
        out.text(item.id);
        const QByteArrayView code = m_ledger.bytes(7).trimmed();
        out.text(code.data(), code.size());
        out.day(dateOf(m_ledger.bytes(6)));
        out.text(typeNameOf(billType, in));
        const QByteArrayView bill = m_ledger.bytes(8).trimmed();
        out.text(bill.data(), bill.size());
        out.integer(billType);
        out.text(item.spec);
        for (const Decimal *figure : {&mqty, &qty, &price, &amount})
            out.number(in ? *figure : Decimal());
        for (const Decimal *figure : {&mqty, &qty, &price, &amount})
            out.number(in ? Decimal() : *figure);
        writeBalance(out);
        out.endRow();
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
    SqlBulk::RowStream m_ledger;
    std::optional<SqlBulk::RowStream> m_carried;
    bool m_carriedHeld = false;     // the balance row read and not yet taken
    bool m_carriedDone = false;
    int m_carriedPlace = -1;
    QHash<int, QString> m_typeNames;
    const QString m_openingName = QStringLiteral("期初结存");
    qsizetype m_next = 0;       // the next item of the list to begin
    int m_place = -1;           // the item being written
    Figures m_balance;
    Decimal m_before[3];
    bool m_opened = false;
    bool m_held = false;        // the ledger's row read and not yet taken
    int m_rowPlace = -1;
    bool m_ledgerDone = false;
    bool m_end = false;
    int m_id = 0;
};

// STOREINOUTMXBREP: per item an opening row, then each ledger row of the
// range with the running balance after it. A caller that takes the rows in
// parts gets the first at once and the rest as it reads on, from the same
// walk of the ledger on a connection of their own.
void movementDetail(ProcedureContext &c)
{
    const Asked q(c, true);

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

    const Ledger ledger(c, q.store, q.begin, q.end, true, q.items, q.allItems);
    if (q.items.isEmpty() || ledger.isEmpty()) {
        c.setResult(rows);
        return;
    }
    // Written straight into the data set's cells: a month is a million rows.
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    SqlConnection *reader = c.firstRows() > 0 ? c.connection().readingConnection() : nullptr;
    auto detail = std::make_shared<DetailRows>(reader ? *reader : c.connection(), ledger, q.items, q.begin, rows.types);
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
    const Asked q(c, false);
    Ledger ledger(c, q.store, q.begin, q.end, c.integer(QStringLiteral("@DBFLAG")) == 1, q.items, q.allItems);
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
    registry.add(StockMovementCall::Detail.procedure(movementDetail));
    registry.add(StockMovementCall::Summary.procedure(movementSummary));
    registry.add(StockMovementCall::GoodsByStore.procedure(goodsByStore));
}
