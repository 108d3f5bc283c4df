#include "PostingSequence.h"

#include "BillKinds.h"
#include "ProcedureRegistry.h"
#include "platform/DataSetCells.h"
#include "platform/Exceptions.h"
#include "platform/SqlBulk.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <string_view>

namespace {

const char *const kMasterColumns[] = {"OLDBILLCODE", "VENDORID", "CLIENTID", "BUMENID", "EMPID", "MAKEMAN", "POSTMAN", "MEMO"};
constexpr int kMasterCount = int(std::size(kMasterColumns));

// Bills looked up per statement: a part of the list is thousands of
// bills. Each look-up names a stretch of the ledger walk, not its bills:
// a statement of a few bound values is prepared once and kept, and a
// stretch this short keeps PostgreSQL on the bills' indexes.
constexpr int kBillsPerLookup = 1000;

// Ledger rows walked per part behind the first screen, before any is
// written.
constexpr int kRowsPerWalk = 100000;

// The bills whose ledger rows of the period lie in a stretch of ledger row
// numbers (period, from, to).
const QString kBillsOfStretch = QStringLiteral(
    "SELECT f.BILLID FROM DETAILBILLFLOW f WHERE f.YYYYMM = ? AND f.DETAILBILLFLOWID BETWEEN ? AND ?");

// A day as the engines store or send it ("yyyy-MM-dd", maybe with a
// time behind): a million rows are read, and QDate::fromString's parser
// took a tenth of the time.
inline int unit(char c) { return static_cast<unsigned char>(c); }
inline int unit(QChar c) { return c.unicode(); }

template <typename Text>
QDate dayOfText(const Text &t)
{
    const auto digits = [&t](qsizetype from, qsizetype count) {
        int n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const int d = unit(t[i]) - '0';
            if (d < 0 || d > 9)
                return -1;
            n = n * 10 + d;
        }
        return n;
    };
    if (t.size() >= 10 && unit(t[4]) == '-' && unit(t[7]) == '-') {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return {};
}

QDate dayOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return dayOfText(value.toString());
}

// The period's bills in the order they were posted, a part at a time: the
// ledger rows of the period are walked in their number order (an index on
// period and number), a bill taken at its first row with the day and
// number of its rows walked. The first screen looks up its bills' rows
// further on and shows them without waiting for the month; the rest is
// walked to the end before it is written, so that no bill's rows need a
// look-up of their own (a million look-ups took three times a grouping of
// the month). Master columns are looked up by stretches of the walk.
class PostedBillRows : public RowStream
{
public:
    // `walk` reads the ledger; `lookups` the first bills' later rows and
    // the masters (another connection while the walk is not at its end).
    PostedBillRows(SqlConnection &walk, SqlConnection &lookups, const QString &period)
        : m_walkConnection(&walk), m_lookups(&lookups), m_period(period),
          m_walk(std::make_unique<SqlBulk::RowStream>(
              walk,
              QStringLiteral("SELECT DETAILBILLFLOWID, BILLID, BILLTYPE, BILLDATE, BILLCODE FROM DETAILBILLFLOW "
                             "WHERE YYYYMM = ? ORDER BY DETAILBILLFLOWID"),
              QVariantList{period}))
    {
    }

    static QStringList columns()
    {
        QStringList names{QStringLiteral("ID"), QStringLiteral("BILLDATE"), QStringLiteral("BILLID"),
                          QStringLiteral("BILLTYPE"), QStringLiteral("BILLCODE")};
        for (const char *name : kMasterColumns)
            names << QLatin1String(name);
        return names;
    }
    static QList<QMetaType::Type> types()
    {
        QList<QMetaType::Type> t{QMetaType::QString, QMetaType::QDate, QMetaType::QString, QMetaType::Int,
                                 QMetaType::QString};
        for (int i = 0; i < kMasterCount; ++i)
            t << QMetaType::QString;
        return t;
    }

    bool more(DataSetCells &cells, int most) override
    {
        try {
            if (m_walk && !m_firstDone && most > 0) {
                // The first screen: its bills' rows further on are looked up,
                // the rest of the period not walked for them.
                m_firstDone = true;
                const qint64 lastRow = walk(most, -1);
                if (m_walk)
                    takeLaterRows(lastRow);
                return writeHeld(cells, most);
            }
            m_firstDone = true;
            // The rest: the period walked to its end first, every bill's rows
            // then seen without a look-up per bill (a stretch of the walk per
            // call, so that a reader behind the screen keeps its turns short);
            // the bills are written after.
            if (m_walk) {
                walk(-1, most < 0 ? -1 : std::max(most, kRowsPerWalk));
                if (m_walk)
                    return true;
            }
            return writeHeld(cells, most);
        } catch (...) {
            m_walk.reset();
            throw;
        }
    }
    QList<QMetaType::Type> shownTypes() const override { return types(); }
    SqlConnection *connection() const override { return m_walkConnection; }

private:
    // A bill of the list: its first row of the period and, over its rows
    // of the period, the earliest day and the least number (as the list has
    // always shown them: a bill's rows may in principle differ).
    struct Bill
    {
        qint64 firstRow;
        QString id;
        int type;
        QDate date;
        QByteArray code;        // as stored, compared as SQL compares it
        bool hasCode = false;

        void takeDate(const QDate &day)
        {
            if (day.isValid() && (!date.isValid() || day < date))
                date = day;
        }
        void takeCode(QByteArrayView number)
        {
            if (!hasCode || std::string_view(number.data(), size_t(number.size()))
                                < std::string_view(code.constData(), size_t(code.size()))) {
                code = number.toByteArray();
                hasCode = true;
            }
        }
    };

    static QByteArray keyOf(int type, QByteArrayView id)
    {
        QByteArray key = QByteArray::number(type);
        key += '|';
        key += id;
        return key;
    }

    void takeWalked(Bill &bill)
    {
        if (!m_walk->isNull(3))
            bill.takeDate(dayOfText(m_walk->bytes(3)));
        if (!m_walk->isNull(4))
            bill.takeCode(m_walk->bytes(4));
    }

    // The held bill of a number in the list, or null (written already).
    Bill *held(qint64 number)
    {
        const qint64 at = number - m_heldFrom;
        return at >= m_heldAt && at < m_held.size() ? &m_held[at] : nullptr;
    }

    // Walks on until `bills` more bills are held or `rows` ledger rows are
    // walked (-1: no bound); the number of the last row walked.
    qint64 walk(qint64 bills, qint64 rows)
    {
        qint64 lastRow = 0;
        const qsizetype heldBefore = m_held.size();
        for (qint64 walked = 0; (bills < 0 || m_held.size() - heldBefore < bills) && (rows < 0 || walked < rows);
             ++walked) {
            if (!m_walk->next()) {
                // Ends the statement before the look-ups: on SQLite they
                // share its connection when all is read at once. Every
                // bill's rows are seen now.
                m_walk.reset();
                m_seen = {};
                break;
            }
            lastRow = m_walk->integer(0);
            const QByteArrayView id = m_walk->bytes(1);
            const int type = int(m_walk->integer(2));
            QByteArray key = keyOf(type, id);
            const auto seen = m_seen.constFind(key);
            if (seen == m_seen.cend()) {
                m_seen.insert(std::move(key), m_heldFrom + m_held.size());
                m_held.append(Bill{lastRow, QString::fromUtf8(id), type, {}, {}});
                takeWalked(m_held.back());
            } else if (Bill *bill = held(*seen)) {
                takeWalked(*bill);
            }
            // A bill written already was settled with it.
        }
        return lastRow;
    }

    // Writes up to `most` held bills (-1: all); whether any is left.
    bool writeHeld(DataSetCells &cells, int most)
    {
        const qsizetype left = m_held.size() - m_heldAt;
        const qsizetype count = most < 0 ? left : std::min<qsizetype>(most, left);
        write(cells, m_held.mid(m_heldAt, count));
        m_heldAt += count;
        if (m_heldAt == m_held.size()) {
            m_heldFrom += m_held.size();
            m_held.clear();
            m_heldAt = 0;
        }
        return m_walk || !m_held.isEmpty();
    }

    // The master columns a table has, as its SELECT list ("NULL" for one it
    // lacks); nothing when the account set has no such table.
    struct Master
    {
        bool exists = false;
        QStringList columns;
        QString select;     // its look-up by a stretch of the walk
    };

    const Master &master(const QString &table)
    {
        auto it = m_masters.find(table);
        if (it != m_masters.end())
            return *it;
        Master m;
        // PostgreSQL's catalogue spells a table made with an unquoted name
        // in lower case.
        const QSqlRecord record = m_lookups->database().record(m_lookups->isPostgres() ? table.toLower() : table);
        m.exists = !record.isEmpty();
        for (const char *name : kMasterColumns) {
            const int index = record.indexOf(QLatin1String(name));
            m.columns << (index < 0 ? QStringLiteral("NULL") : QStringLiteral("m.") + record.fieldName(index));
        }
        // Only the bills of the kinds kept there: the others' keys are not
        // looked for in it.
        QStringList kinds;
        for (const BillKind &kind : BillKinds::all())
            if (kind.master.compare(table, Qt::CaseInsensitive) == 0)
                kinds << QString::number(kind.code);
        m.select = QStringLiteral("SELECT m.BILLID, %1 FROM %2 m WHERE m.BILLID IN (%3 AND f.BILLTYPE IN (%4))")
                       .arg(m.columns.join(QStringLiteral(", ")), table, kBillsOfStretch, kinds.join(QLatin1Char(',')));
        return *m_masters.insert(table, m);
    }

    // A stretch of the ledger walk: from the first row of a run of a
    // part's bills to the first row of the last of them.
    struct Stretch
    {
        qint64 firstRow;
        qint64 lastRow;
    };

    // Calls `each` with the stretches of runs of kBillsPerLookup bills.
    template <typename Each>
    static void forEachStretch(const QList<Bill> &bills, const Each &each)
    {
        for (qsizetype at = 0; at < bills.size(); at += kBillsPerLookup) {
            const qsizetype to = std::min(bills.size(), at + kBillsPerLookup);
            each(Stretch{bills[at].firstRow, bills[to - 1].firstRow}, at, to);
        }
    }

    // The rows of the period past `lastRow` of the part's bills: their day
    // and number count as those walked do.
    void takeLaterRows(qint64 lastRow)
    {
        forEachStretch(m_held, [&](const Stretch &stretch, qsizetype, qsizetype) {
            // The period inside the sums, not beside the keys: SQLite would
            // walk every row of the period on its index instead of the
            // bills'; the row number beside them is read off that index.
            QSqlQuery &q = m_lookups->execCached(
                QStringLiteral("SELECT g.BILLID, g.BILLTYPE, MIN(CASE WHEN g.YYYYMM = ? THEN g.BILLDATE END), "
                               "MIN(CASE WHEN g.YYYYMM = ? THEN g.BILLCODE END) FROM DETAILBILLFLOW g "
                               "WHERE g.BILLID IN (%1) AND g.DETAILBILLFLOWID > ? GROUP BY g.BILLID, g.BILLTYPE")
                    .arg(kBillsOfStretch),
                {m_period, m_period, m_period, stretch.firstRow, stretch.lastRow, lastRow});
            while (q.next()) {
                const auto seen = m_seen.constFind(keyOf(q.value(1).toInt(), q.value(0).toString().toUtf8()));
                Bill *bill = seen == m_seen.cend() ? nullptr : held(*seen);
                if (!bill)
                    continue;
                if (!q.isNull(2))
                    bill->takeDate(dayOf(q.value(2)));
                if (!q.isNull(3))
                    bill->takeCode(q.value(3).toString().toUtf8());
            }
            q.finish();
        });
    }

    // The master columns of the bills of a stretch kept in `table`, by bill.
    void mastersOf(const QString &table, const Stretch &stretch, QHash<QString, QVariantList> &byBill)
    {
        const Master &m = master(table);
        if (!m.exists)
            return;
        QSqlQuery &q = m_lookups->execCached(m.select, {m_period, stretch.firstRow, stretch.lastRow});
        while (q.next()) {
            const QString id = q.value(0).toString();
            if (byBill.contains(id))
                continue;
            QVariantList values;
            values.reserve(kMasterCount);
            for (int i = 0; i < kMasterCount; ++i)
                values << (m.columns[i] == QLatin1String("NULL") ? QVariant() : q.value(i + 1));
            byBill.insert(id, values);
        }
        q.finish();
    }

    // The rows of `bills`, their masters looked up in full before any is
    // written: a look-up that fails leaves the part unwritten.
    void write(DataSetCells &cells, const QList<Bill> &bills)
    {
        if (bills.isEmpty())
            return;
        QHash<QString, QHash<QString, QVariantList>> masters;
        forEachStretch(bills, [&](const Stretch &stretch, qsizetype from, qsizetype to) {
            QSet<QString> tables;
            for (qsizetype b = from; b < to; ++b)
                if (const BillKind *kind = BillKinds::byCode(bills[b].type); kind && !kind->master.isEmpty())
                    tables.insert(kind->master);
            for (const QString &table : std::as_const(tables))
                mastersOf(table, stretch, masters[table]);
        });
        DataSetCells::RowWriter out(cells);
        for (const Bill &b : bills) {
            out.text(QString::number(b.firstRow));
            if (b.date.isValid())
                out.day(b.date);
            else
                out.null(QMetaType(QMetaType::QDate));
            out.text(b.id);
            out.integer(b.type);
            if (b.hasCode)
                out.text(b.code.constData(), b.code.size());
            else
                out.null(QMetaType(QMetaType::QString));
            const BillKind *kind = BillKinds::byCode(b.type);
            const QVariantList values = kind && !kind->master.isEmpty()
                                            ? masters.value(kind->master).value(b.id)
                                            : QVariantList();
            for (int i = 0; i < kMasterCount; ++i)
                out.value(values.value(i));
            out.endRow();
        }
    }

    SqlConnection *m_walkConnection;
    SqlConnection *m_lookups;
    QString m_period;
    std::unique_ptr<SqlBulk::RowStream> m_walk;
    // Every bill walked so far (type and key as stored) and its number in
    // the list, while the walk is under way.
    QHash<QByteArray, qint64> m_seen;
    // The bills walked and not yet written, from m_heldAt on; m_held[0] is
    // the list's bill number m_heldFrom.
    QList<Bill> m_held;
    qsizetype m_heldAt = 0;
    qint64 m_heldFrom = 0;
    bool m_firstDone = false;
    QHash<QString, Master> m_masters;
};

void postedBills(ProcedureContext &ctx)
{
    RowSet rows;
    rows.columns = PostedBillRows::columns();
    rows.types = PostedBillRows::types();
    rows.cells = std::make_shared<DataSetCells>();
    rows.cells->reset(int(rows.columns.size()));
    const QString period = ctx.text(QStringLiteral("@YYYYMM"));
    // A caller that takes the rows in parts gets the first bills at once
    // and the rest read behind them, the ledger walked on a connection of
    // its own.
    if (const int first = ctx.firstRows(); first > 0) {
        if (SqlConnection *reader = ctx.connection().readingConnection()) {
            std::shared_ptr<PostedBillRows> rest;
            try {
                rest = std::make_shared<PostedBillRows>(*reader, ctx.connection(), period);
            } catch (const Exception &) {
                // What that connection cannot run is read here, whole.
            }
            if (rest) {
                if (rest->more(*rows.cells, first))
                    rows.rest = std::move(rest);
                ctx.setResult(std::move(rows));
                return;
            }
        }
    }
    PostedBillRows all(ctx.connection(), ctx.connection(), period);
    all.more(*rows.cells, -1);
    ctx.setResult(std::move(rows));
}

} // namespace

void registerPostingSequenceProcedures(ProcedureRegistry &registry)
{
    registry.add(PostingSequenceCall::PostedBills.procedure(postedBills));
}
