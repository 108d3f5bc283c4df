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

namespace {

const char *const kMasterColumns[] = {"OLDBILLCODE", "VENDORID", "CLIENTID", "BUMENID", "EMPID", "MAKEMAN", "POSTMAN", "MEMO"};
constexpr int kMasterCount = int(std::size(kMasterColumns));

// Keys looked up per statement: a part of the list is thousands of bills.
constexpr int kKeysPerLookup = 500;

QString placeholders(int count)
{
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

QDate dayOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The period's bills in the order they were posted, a part at a time: the
// ledger rows of the period are walked in their number order (an index on
// period and number), a bill taken at its first row; each part's dates,
// numbers and master columns are then looked up for its bills alone. The
// first screen of a month of half a million bills waits for no grouping
// of the month.
class PostedBillRows : public RowStream
{
public:
    // `walk` reads the ledger; `lookups` the bills' figures and masters
    // (another connection on PostgreSQL while the walk is not at its end).
    PostedBillRows(SqlConnection &walk, SqlConnection &lookups, const QString &period)
        : m_walkConnection(&walk), m_lookups(&lookups), m_period(period),
          m_walk(std::make_unique<SqlBulk::RowStream>(
              walk,
              QStringLiteral("SELECT DETAILBILLFLOWID, BILLID, BILLTYPE FROM DETAILBILLFLOW WHERE YYYYMM = ? "
                             "ORDER BY DETAILBILLFLOWID"),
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
        if (!m_walk)
            return false;
        QList<Bill> bills;
        try {
            while (most < 0 || bills.size() < most) {
                if (!m_walk->next()) {
                    // Ends the statement before the look-ups: on PostgreSQL
                    // they may share its connection when all is read at once.
                    m_walk.reset();
                    break;
                }
                Bill bill{m_walk->integer(0), QString::fromUtf8(m_walk->bytes(1)), int(m_walk->integer(2))};
                if (!m_seen.contains(keyOf(bill.type, bill.id))) {
                    m_seen.insert(keyOf(bill.type, bill.id));
                    bills.append(std::move(bill));
                }
            }
            write(cells, bills);
        } catch (...) {
            m_walk.reset();
            throw;
        }
        return bool(m_walk);
    }
    QList<QMetaType::Type> shownTypes() const override { return types(); }
    SqlConnection *connection() const override { return m_walkConnection; }

private:
    struct Bill
    {
        qint64 firstRow;
        QString id;
        int type;
    };
    struct Figures
    {
        QVariant date;
        QVariant code;
    };
    // The master columns a table has, as its SELECT list ("NULL" for one it
    // lacks); nothing when the account set has no such table.
    struct Master
    {
        bool exists = false;
        QStringList columns;
    };

    static QString keyOf(int type, const QString &id) { return QString::number(type) + QLatin1Char('|') + id; }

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
        return *m_masters.insert(table, m);
    }

    // Each bill's first date and number of the period, as the list has
    // always shown them (a bill's rows may in principle differ).
    QHash<QString, Figures> figuresOf(const QList<Bill> &bills)
    {
        QHash<QString, Figures> byBill;
        QStringList ids;
        for (const Bill &b : bills)
            ids << b.id;
        ids.removeDuplicates();
        for (qsizetype at = 0; at < ids.size(); at += kKeysPerLookup) {
            const QStringList part = ids.mid(at, kKeysPerLookup);
            QVariantList values{m_period, m_period};
            for (const QString &id : part)
                values << id;
            // The period inside the sums, not beside the keys: SQLite would
            // walk every row of the period on its index instead of the bills'.
            QSqlQuery q = m_lookups->exec(
                QStringLiteral("SELECT BILLID, BILLTYPE, MIN(CASE WHEN YYYYMM = ? THEN BILLDATE END), "
                               "MIN(CASE WHEN YYYYMM = ? THEN BILLCODE END) FROM DETAILBILLFLOW "
                               "WHERE BILLID IN (%1) GROUP BY BILLID, BILLTYPE")
                    .arg(placeholders(int(part.size()))),
                values);
            while (q.next())
                byBill.insert(keyOf(q.value(1).toInt(), q.value(0).toString()), Figures{q.value(2), q.value(3)});
        }
        return byBill;
    }

    // The master columns of the bills kept in `table`, by bill.
    QHash<QString, QVariantList> mastersOf(const QString &table, const QStringList &ids)
    {
        QHash<QString, QVariantList> byBill;
        const Master &m = master(table);
        if (!m.exists)
            return byBill;
        for (qsizetype at = 0; at < ids.size(); at += kKeysPerLookup) {
            const QStringList part = ids.mid(at, kKeysPerLookup);
            QSqlQuery q = m_lookups->exec(QStringLiteral("SELECT m.BILLID, %1 FROM %2 m WHERE m.BILLID IN (%3)")
                                              .arg(m.columns.join(QStringLiteral(", ")), table,
                                                   placeholders(int(part.size()))),
                                          QVariantList(part.cbegin(), part.cend()));
            while (q.next()) {
                const QString id = q.value(0).toString();
                if (byBill.contains(id))
                    continue;
                QVariantList values;
                for (int i = 0; i < kMasterCount; ++i)
                    values << (m.columns[i] == QLatin1String("NULL") ? QVariant() : q.value(i + 1));
                byBill.insert(id, values);
            }
        }
        return byBill;
    }

    // The rows of `bills`, looked up in full before any is written: a
    // look-up that fails leaves the part unwritten.
    void write(DataSetCells &cells, const QList<Bill> &bills)
    {
        if (bills.isEmpty())
            return;
        const QHash<QString, Figures> figures = figuresOf(bills);
        QHash<QString, QStringList> idsByTable;
        for (const Bill &b : bills) {
            const BillKind *kind = BillKinds::byCode(b.type);
            if (kind && !kind->master.isEmpty())
                idsByTable[kind->master] << b.id;
        }
        QHash<QString, QHash<QString, QVariantList>> masters;
        for (auto it = idsByTable.begin(); it != idsByTable.end(); ++it) {
            it->removeDuplicates();
            masters.insert(it.key(), mastersOf(it.key(), *it));
        }
        DataSetCells::RowWriter out(cells);
        for (const Bill &b : bills) {
            const Figures f = figures.value(keyOf(b.type, b.id));
            out.text(QString::number(b.firstRow));
            if (f.date.isNull())
                out.null(QMetaType(QMetaType::QDate));
            else
                out.day(dayOf(f.date));
            out.text(b.id);
            out.integer(b.type);
            out.value(f.code);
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
    QSet<QString> m_seen;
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
