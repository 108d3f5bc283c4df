#include "BulkRead.h"

#include "DataSetCells.h"
#include "Decimal.h"
#include "MetaTypes.h"
#include "Money.h"
#include "PgText.h"
#include "SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QPointer>
#include <QThread>
#include <QTime>

#include <libpq-fe.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// One copy of each text of a column: a list of 50 000 items names a few
// units, materials and origins over and over, a month of lines the same
// clients and items. A column whose texts hardly repeat (bill numbers,
// keys) stops being pooled once the pool is full and most looks missed.
class TextPool
{
public:
    QString text(const char *utf8, qsizetype length)
    {
        const std::string_view key(utf8, size_t(length));
        if (!m_pooling) {
            // Lines come by their bill: its number, day and partner repeat
            // in the rows after each other, and share one copy.
            if (!m_hasLast || key != m_lastKey) {
                m_hasLast = true;
                m_lastKey.assign(key);
                m_last = QString::fromUtf8(utf8, length);
            }
            return m_last;
        }
        ++m_seen;
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        QString text = QString::fromUtf8(utf8, length);
        // A column of its own texts (a bill's number, a key) shows itself
        // early; any other is judged on a full pool, so that a few thousand
        // clients or items keep theirs however they are spread over the rows.
        const bool ownTexts = m_seen >= kFirstLook && (m_seen - m_texts.size()) * 32 < m_seen;
        if (ownTexts || (m_texts.size() >= kMost && m_texts.size() * 2 > m_seen)) {
            m_pooling = false;
            m_texts = {};
            m_keys = {};
            return text;
        }
        if (m_texts.size() >= kMost)
            return text;
        m_keys.emplace_back(key);
        m_texts.emplace(std::string_view(m_keys.back()), text);
        return text;
    }

    // A text read before the pool (the first row, through the driver):
    // later rows of the same text share its copy.
    void seed(const QString &text)
    {
        if (text.isEmpty() || !m_texts.empty())
            return;
        m_keys.emplace_back(text.toStdString());
        m_texts.emplace(std::string_view(m_keys.back()), text);
    }

private:
    static constexpr size_t kFirstLook = 4096;
    static constexpr size_t kMost = size_t(1) << 16;
    std::deque<std::string> m_keys;     // a deque never moves what it holds
    std::unordered_map<std::string_view, QString> m_texts;
    size_t m_seen = 0;
    bool m_pooling = true;
    bool m_hasLast = false;
    std::string m_lastKey;
    QString m_last;
};

// A pool per column, holding the texts of the first row already kept (in
// `cells`, else in set.rows).
std::vector<TextPool> poolsFor(const RowSet &set, const DataSetCells *cells = nullptr)
{
    const auto columns = size_t(set.columns.size());
    std::vector<TextPool> pools(columns);
    if (!cells)
        cells = set.cells.get();
    for (size_t c = 0; c < columns; ++c) {
        if (cells) {
            if (cells->rowCount() > 0 && int(c) < cells->width())
                if (const QString *text = cells->text(0, int(c)))
                    pools[c].seed(*text);
        } else if (!set.rows.isEmpty() && set.rows[0].value(qsizetype(c)).typeId() == QMetaType::QString) {
            pools[c].seed(set.rows[0][qsizetype(c)].toString());
        }
    }
    return pools;
}

template <typename Handle>
Handle *driverHandle(const QVariant &handle, const char *typeName)
{
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

// The column facts read once, the columns that hold exact numbers, and
// what the values of each column have shown so far.
struct Shape
{
    QList<int> scales;
    QList<int> exact;
    QList<QMetaType::Type> shown;
    QList<bool> decided;
    int undecided = 0;

    // Each column's scale where it holds exact numbers, NotNumeric elsewhere.
    std::vector<int> exactScales(int columns) const
    {
        std::vector<int> out(static_cast<size_t>(columns), SqlConnection::NotNumeric);
        for (int c : exact)
            out[size_t(c)] = scales[c];
        return out;
    }
};

Shape describe(const QSqlQuery &query, RowSet &set)
{
    Shape shape;
    const QSqlRecord record = query.record();
    shape.scales = SqlConnection::numericScales(query);
    shape.shown.fill(QMetaType::UnknownType, record.count());
    shape.decided.fill(false, record.count());
    shape.undecided = int(record.count());
    for (int c = 0; c < record.count(); ++c) {
        const int scale = shape.scales.value(c, SqlConnection::NotNumeric);
        if (scale != SqlConnection::NotNumeric)
            shape.exact << c;
        set.scales << (scale >= 0 && scale <= Decimal::Scale ? scale : -1);
        set.columns << record.fieldName(c);
        set.types << QMetaType::Type(record.field(c).metaType().id());
    }
    return shape;
}

// Exact numbers made, and the values' types noted while the row is at hand
// (RowSet::shownTypes): the first that is not a whole number decides.
void finishRow(QVariantList &row, Shape &shape, bool exactMade = false)
{
    if (!exactMade)
        for (int c : std::as_const(shape.exact))
            row[c] = SqlConnection::exactNumber(row[c], shape.scales[c]);
    if (shape.undecided == 0)
        return;
    for (qsizetype c = 0; c < shape.shown.size(); ++c) {
        if (shape.decided[c])
            continue;
        const QVariant &v = row[c];
        if (!v.isValid() || v.isNull())
            continue;
        const int id = v.typeId();
        shape.shown[c] = QMetaType::Type(id);
        if (!isWholeNumberType(id)) {
            shape.decided[c] = true;
            --shape.undecided;
        }
    }
}

// What finishRow() notes of a value, for a value written without a variant.
inline void noteShown(Shape &shape, int c, int typeId)
{
    if (shape.undecided == 0 || shape.decided[c])
        return;
    shape.shown[c] = QMetaType::Type(typeId);
    if (!isWholeNumberType(typeId)) {
        shape.decided[c] = true;
        --shape.undecided;
    }
}

// A plain decimal text ("-12.3400") of at most `most` decimals as units,
// when it fits without rounding; else false, for the general way.
bool plainUnits(const char *text, int length, int most, qint64 *units)
{
    int i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (negative)
        ++i;
    qint64 whole = 0;
    int digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (++digits > 12)
            return false;
    }
    qint64 fraction = 0;
    int decimals = 0;
    if (i < length && text[i] == '.') {
        for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (++decimals > most)
                return false;
            fraction = fraction * 10 + (text[i] - '0');
        }
    }
    if (i != length || (digits == 0 && decimals == 0))
        return false;
    static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    const qint64 value = whole * Decimal::One + fraction * step[decimals];
    *units = negative ? -value : value;
    return true;
}

// Where the rows read go: the row list, or the columns of a dataset's
// cells (one row list reused, no list per row kept).
void keep(RowSet &set, QVariantList &row)
{
    if (set.cells) {
        set.cells->appendRow(std::move(row));
        row.clear();
    } else {
        set.rows.append(std::move(row));
        row = QVariantList();
    }
}

// The row the driver has already fetched, read through it.
QVariantList driverRow(const QSqlQuery &query, int columns, int width, Shape &shape)
{
    QVariantList row;
    row.reserve(width);
    for (int c = 0; c < columns; ++c)
        row.append(query.value(c));
    finishRow(row, shape);
    return row;
}

// --- SQLite ------------------------------------------------------------------

// A number of a NUMERIC column at its scale, as SqlConnection::exactNumber()
// makes it of the driver's value, without the value in between.
QVariant exactWhole(qlonglong whole, int scale)
{
    if (scale < 0 || scale > Decimal::Scale)
        return QVariant(whole);
    try {
        return QVariant::fromValue(Decimal::fromWhole(whole));
    } catch (const Exception &) {
        return QVariant(whole);
    }
}

// A stored real as a decimal of `scale` (0 to 6) places, in units, as
// SqlConnection::exactNumber() makes it; none beyond the decimal's range.
std::optional<qint64> exactRealUnits(double real, int scale)
{
    try {
        const Decimal d = Decimal::fromDouble(real);
        // Most stored numbers are at their column's scale already.
        static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
        return d.units() % step[scale] == 0 ? d.units() : Money::round(d, scale).units();
    } catch (const Exception &) {
        return std::nullopt;
    }
}

QVariant exactReal(double real, int scale)
{
    if (scale < 0 || scale > Decimal::Scale)
        return QVariant(real);
    const std::optional<qint64> units = exactRealUnits(real, scale);
    return units ? QVariant::fromValue(Decimal::fromUnits(*units)) : QVariant(real);
}

// After a step: true while rows are left, false at the end; a failure says why.
bool sqliteMore(sqlite3_stmt *stmt, int rc)
{
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))), QString::number(rc));
    return false;
}

// Values as the SQLite driver gives them: by the stored type of each value.
void readSqlite(sqlite3_stmt *stmt, RowSet &set, int width, Shape &shape)
{
    const int columns = int(set.columns.size());
    std::vector<TextPool> pools = poolsFor(set);
    const std::vector<int> scales = shape.exactScales(columns);
    int rc;
    QVariantList row;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        row.reserve(width);
        for (int c = 0; c < columns; ++c) {
            const int scale = scales[size_t(c)];
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                if (scale == SqlConnection::NotNumeric)
                    row.append(QVariant(qlonglong(sqlite3_column_int64(stmt, c))));
                else
                    row.append(exactWhole(sqlite3_column_int64(stmt, c), scale));
                break;
            case SQLITE_FLOAT:
                if (scale == SqlConnection::NotNumeric)
                    row.append(QVariant(sqlite3_column_double(stmt, c)));
                else
                    row.append(exactReal(sqlite3_column_double(stmt, c), scale));
                break;
            case SQLITE_NULL:
                row.append(QVariant(QMetaType::fromType<QString>()));
                break;
            case SQLITE_BLOB: {
                const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                row.append(QVariant(QByteArray(data, sqlite3_column_bytes(stmt, c))));
                if (scale != SqlConnection::NotNumeric)
                    row.back() = SqlConnection::exactNumber(row.back(), scale);
                break;
            }
            default: {
                // Stored as UTF-8: read as such, not through SQLite's UTF-16 copy.
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row.append(QVariant(pools[size_t(c)].text(data, sqlite3_column_bytes(stmt, c))));
                if (scale != SqlConnection::NotNumeric)
                    row.back() = SqlConnection::exactNumber(row.back(), scale);
                break;
            }
            }
        }
        finishRow(row, shape, true);
        keep(set, row);
    }
    sqliteMore(stmt, rc);
}

// A value as the SQLite driver makes it of the statement's current row.
QVariant sqliteDriverValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, c)));
    }
    default: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(stmt, c)));
    }
    }
}

// One value of an SQLite row written as BulkRead::writeAs() writes the
// driver's value into a column declared `declared`: texts, exact numbers,
// whole numbers and ISO days straight from the statement, anything else
// through the value the driver makes.
void sqliteDeclaredCell(DataSetCells::RowWriter &out, sqlite3_stmt *stmt, int c, QMetaType::Type declared, int scale)
{
    const int stored = sqlite3_column_type(stmt, c);
    if (stored == SQLITE_NULL) {
        out.null(QMetaType(declared));
        return;
    }
    switch (declared) {
    case QMetaType::QString:
        if (stored == SQLITE_TEXT) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            out.text(data, sqlite3_column_bytes(stmt, c));
            return;
        }
        break;
    case QMetaType::Double:
        if (scale >= 0 && scale <= Decimal::Scale) {
            // As SqlConnection::exactNumber() makes it; beyond the
            // decimal's range the driver's number as a double.
            if (stored == SQLITE_INTEGER) {
                const qint64 whole = sqlite3_column_int64(stmt, c);
                try {
                    out.number(Decimal::fromWhole(whole));
                } catch (const Exception &) {
                    out.real(double(whole));
                }
                return;
            }
            if (stored == SQLITE_FLOAT) {
                const double real = sqlite3_column_double(stmt, c);
                if (const std::optional<qint64> units = exactRealUnits(real, scale))
                    out.numberUnits(*units);
                else
                    out.real(real);
                return;
            }
        } else if (stored == SQLITE_FLOAT) {
            out.real(sqlite3_column_double(stmt, c));
            return;
        } else if (stored == SQLITE_INTEGER) {
            out.real(double(sqlite3_column_int64(stmt, c)));
            return;
        }
        break;
    case QMetaType::Int:
        if (stored == SQLITE_INTEGER) {
            const qint64 whole = sqlite3_column_int64(stmt, c);
            if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()) {
                out.integer(int(whole));
                return;
            }
        }
        break;
    case QMetaType::QDate:
        // A stored day; a text that is not plain ASCII where the day is
        // read goes the driver's way, whose characters may differ.
        if (stored == SQLITE_TEXT) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            const int length = sqlite3_column_bytes(stmt, c);
            if (length >= 10 && std::all_of(data, data + 10, [](char ch) { return ch > 0; })) {
                out.day(BulkRead::isoDay(QLatin1StringView(data, length)));
                return;
            }
        }
        break;
    default:
        break;
    }
    BulkRead::writeAs(out, sqliteDriverValue(stmt, c), declared, scale);
}

// What a read into cells keeps between its parts: each column's texts
// and exact scales, and on PostgreSQL the columns' types.
struct CellState
{
    std::vector<TextPool> pools;
    std::vector<int> scales;
    std::vector<Oid> oids;
    // The types a report declares for its first columns, each written as
    // BulkRead::writeAs() writes it; none: every column as the driver types it.
    QList<QMetaType::Type> declared;

    // `firstRow`: cells holding the row read before (else set.cells).
    CellState(const RowSet &set, const Shape &shape, const DataSetCells *firstRow = nullptr)
        : pools(poolsFor(set, firstRow)), scales(shape.exactScales(int(set.columns.size())))
    {
    }
};

// The same, written straight into the columns of `cells`: at most `most`
// rows (negative: all). False once the statement has no row left.
bool readSqliteCells(sqlite3_stmt *stmt, DataSetCells &cells, const RowSet &set, Shape &shape, CellState &state,
                     qint64 most = -1)
{
    const int columns = int(set.columns.size());
    std::vector<TextPool> &pools = state.pools;
    const std::vector<int> &scales = state.scales;
    DataSetCells::RowWriter out(cells);
    int rc = SQLITE_ROW;
    if (const QList<QMetaType::Type> &declared = state.declared; !declared.isEmpty()) {
        const auto kept = int(declared.size());
        for (qint64 read = 0; (most < 0 || read < most) && (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++read) {
            for (int c = 0; c < kept; ++c)
                sqliteDeclaredCell(out, stmt, c, declared[c], shape.scales.value(c, SqlConnection::NotNumeric));
            out.endRow();
        }
        return sqliteMore(stmt, rc);
    }
    for (qint64 read = 0; (most < 0 || read < most) && (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++read) {
        for (int c = 0; c < columns; ++c) {
            const int scale = scales[size_t(c)];
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: {
                const qint64 whole = sqlite3_column_int64(stmt, c);
                qint64 units;
                if (scale >= 0 && scale <= Decimal::Scale && !__builtin_mul_overflow(whole, Decimal::One, &units)) {
                    out.numberUnits(units);
                    noteShown(shape, c, qMetaTypeId<Decimal>());
                } else {
                    out.whole(whole);
                    noteShown(shape, c, QMetaType::LongLong);
                }
                break;
            }
            case SQLITE_FLOAT: {
                // As exactReal() makes it.
                const double real = sqlite3_column_double(stmt, c);
                if (scale >= 0 && scale <= Decimal::Scale) {
                    if (const std::optional<qint64> units = exactRealUnits(real, scale)) {
                        out.numberUnits(*units);
                        noteShown(shape, c, qMetaTypeId<Decimal>());
                        break;
                    }
                }
                out.real(real);
                noteShown(shape, c, QMetaType::Double);
                break;
            }
            case SQLITE_NULL:
                out.nullText();
                break;
            case SQLITE_BLOB: {
                const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                QVariant v(QByteArray(data, sqlite3_column_bytes(stmt, c)));
                if (scale != SqlConnection::NotNumeric)
                    v = SqlConnection::exactNumber(v, scale);
                out.value(v);
                noteShown(shape, c, v.typeId());
                break;
            }
            default: {
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                if (scale == SqlConnection::NotNumeric) {
                    out.text(data, sqlite3_column_bytes(stmt, c));
                    noteShown(shape, c, QMetaType::QString);
                    break;
                }
                QString text = pools[size_t(c)].text(data, sqlite3_column_bytes(stmt, c));
                const QVariant v = SqlConnection::exactNumber(QVariant(text), scale);
                out.value(v);
                noteShown(shape, c, v.typeId());
                break;
            }
            }
        }
        out.endRow();
    }
    return sqliteMore(stmt, rc);
}

// --- PostgreSQL --------------------------------------------------------------

constexpr Oid kNumericOid = 1700;
constexpr Oid kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kTextOid = 25, kVarcharOid = 1043,
              kDateOid = 1082;

// One value of the text result as the PostgreSQL driver turns it into a
// variant for a column of type `type` (exact numbers read as text).
// A row of a text result: libpq's, or a COPY row's fields.
struct PgRow
{
    const PGresult *result;
    int r;
    bool isNull(int c) const { return PQgetisnull(result, r, c); }
    const char *value(int c) const { return PQgetvalue(result, r, c); }
    int length(int c) const { return PQgetlength(result, r, c); }
};
struct CopyRowValues
{
    const PgText::CopyRow *row;
    bool isNull(int c) const { return row->isNull(c); }
    const char *value(int c) const { return row->field(c).data(); }
    int length(int c) const { return int(row->field(c).size()); }
};

template<typename Row>
QVariant pgValue(const Row &row, int c, QMetaType::Type type, Oid oid, TextPool &pool)
{
    if (row.isNull(c))
        return QVariant(QMetaType(type));
    const char *val = row.value(c);
    const int length = row.length(c);
    switch (type) {
    case QMetaType::Bool:
        return QVariant(bool(val[0] == 't'));
    case QMetaType::Int:
        return QVariant(std::atoi(val));
    case QMetaType::LongLong:
        if (val[0] == '-')
            return QVariant(QByteArray::fromRawData(val, length).toLongLong());
        return QVariant(QByteArray::fromRawData(val, length).toULongLong());
    case QMetaType::Double: {
        if (oid == kNumericOid)
            return QVariant(QString::fromLatin1(val, length));
        bool ok = false;
        double number = QByteArray::fromRawData(val, length).toDouble(&ok);
        if (!ok) {
            if (qstricmp(val, "NaN") == 0)
                number = qQNaN();
            else if (qstricmp(val, "Infinity") == 0)
                number = qInf();
            else if (qstricmp(val, "-Infinity") == 0)
                number = -qInf();
            else
                return QVariant();
        }
        return QVariant(number);
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(val, length), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(val, length), Qt::ISODate));
    case QMetaType::QDateTime: {
        QString text = QString::fromLatin1(val, length);
        if (!text.endsWith(QLatin1Char('Z')))
            text += QLatin1Char('Z');
        return QVariant(QDateTime::fromString(text, Qt::ISODate));
    }
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *data = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &size);
        QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        PQfreemem(data);
        return QVariant(bytes);
    }
    default:
        return QVariant(pool.text(val, length));
    }
}

bool pgTypeRead(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

// The driver reads a forward-only result one row per libpq result: the rows
// after the first are taken from the connection here, until the end.
void readPostgres(PGconn *conn, RowSet &set, int width, Shape &shape)
{
    const int columns = int(set.columns.size());
    std::vector<TextPool> pools = poolsFor(set);
    QString failure;
    QString state;
    while (PGresult *result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && failure.isEmpty()) {
            QVariantList row;
            for (int r = 0; r < PQntuples(result); ++r) {
                row.reserve(width);
                for (int c = 0; c < columns; ++c)
                    row.append(pgValue(PgRow{result, r}, c, set.types[c], PQftype(result, c), pools[size_t(c)]));
                finishRow(row, shape);
                keep(set, row);
            }
        } else if (failure.isEmpty()) {
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        }
        PQclear(result);
    }
    if (!failure.isEmpty())
        throw SqlError(failure, state);
}

// One value of the text result written into the next column, as pgValue()
// and finishRow() would make it.
template<typename Row>
void pgCell(DataSetCells::RowWriter &out, Shape &shape, const Row &row, int c,
            QMetaType::Type type, Oid oid, int scale, TextPool &pool)
{
    if (row.isNull(c)) {
        out.nullOf(type);
        return;
    }
    const char *val = row.value(c);
    const int length = row.length(c);
    switch (type) {
    case QMetaType::Int:
        if (scale == SqlConnection::NotNumeric) {
            out.integer(std::atoi(val));
            noteShown(shape, c, QMetaType::Int);
            return;
        }
        break;
    case QMetaType::Double:
        if (oid == kNumericOid) {
            qint64 units;
            if (scale != SqlConnection::NotNumeric && scale <= Decimal::Scale
                && plainUnits(val, length, scale < 0 ? Decimal::Scale : scale, &units)) {
                out.numberUnits(units);
                noteShown(shape, c, qMetaTypeId<Decimal>());
                return;
            }
        }
        break;
    case QMetaType::QString:
        if (scale == SqlConnection::NotNumeric) {
            out.text(val, length);
            noteShown(shape, c, QMetaType::QString);
            return;
        }
        break;
    case QMetaType::QDate:
        // A day as the server writes it in ISO style, read without the
        // date parser; any other form as the driver reads it.
        if (oid == kDateOid && length == 10 && val[4] == '-' && val[7] == '-' && scale == SqlConnection::NotNumeric) {
            out.day(BulkRead::isoDay(QLatin1StringView(val, length)));
            noteShown(shape, c, QMetaType::QDate);
            return;
        }
        break;
    default:
        break;
    }
    QVariant v = pgValue(row, c, type, oid, pool);
    if (scale != SqlConnection::NotNumeric)
        v = SqlConnection::exactNumber(v, scale);
    out.value(v);
    if (v.isValid() && !v.isNull())
        noteShown(shape, c, v.typeId());
}

// One value of the text result written as BulkRead::writeAs() writes the
// driver's value into a column declared `declared`: the usual kinds read
// straight from the text, any other through the value the driver makes
// (`type`).
template<typename Row>
void pgDeclaredCell(DataSetCells::RowWriter &out, const Row &row, int c, QMetaType::Type declared,
                    QMetaType::Type type, Oid oid, int scale, TextPool &pool)
{
    if (row.isNull(c)) {
        out.null(QMetaType(declared));
        return;
    }
    const char *val = row.value(c);
    const int length = row.length(c);
    switch (declared) {
    case QMetaType::Double:
        if (oid == kNumericOid) {
            qint64 units;
            if (scale >= 0 && scale <= Decimal::Scale) {
                if (plainUnits(val, length, scale, &units)) {
                    out.numberUnits(units);
                    return;
                }
            } else {
                out.real(QByteArray::fromRawData(val, length).toDouble());
                return;
            }
        }
        break;
    case QMetaType::Int:
        if (oid == kInt4Oid || oid == kInt2Oid) {
            out.integer(std::atoi(val));
            return;
        }
        break;
    case QMetaType::QDate:
        if (oid == kDateOid) {
            out.day(BulkRead::isoDay(QLatin1StringView(val, length)));
            return;
        }
        break;
    case QMetaType::QString:
        switch (oid) {
        case kTextOid:
        case kVarcharOid:
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
        case kNumericOid:
            out.text(val, length);
            return;
        default:
            break;
        }
        break;
    default:
        break;
    }
    BulkRead::writeAs(out, pgValue(row, c, type, oid, pool), declared, scale);
}

// One row of a text result into the next row of `out`.
template<typename Row>
void writePgRow(DataSetCells::RowWriter &out, const Row &row, const RowSet &set, Shape &shape, CellState &cellState)
{
    std::vector<TextPool> &pools = cellState.pools;
    const std::vector<Oid> &oids = cellState.oids;
    const QList<QMetaType::Type> &declared = cellState.declared;
    if (!declared.isEmpty()) {
        for (int c = 0; c < declared.size(); ++c)
            pgDeclaredCell(out, row, c, declared[c], set.types[c], oids[size_t(c)],
                           shape.scales.value(c, SqlConnection::NotNumeric), pools[size_t(c)]);
    } else {
        const int columns = int(set.columns.size());
        for (int c = 0; c < columns; ++c)
            pgCell(out, shape, row, c, set.types[c], oids[size_t(c)], cellState.scales[size_t(c)], pools[size_t(c)]);
    }
    out.endRow();
}

// Rows `from` to `to` (not included) of a result into the next rows of `out`.
void writePgRows(DataSetCells::RowWriter &out, const PGresult *result, int from, int to, const RowSet &set,
                 Shape &shape, CellState &cellState)
{
    std::vector<Oid> &oids = cellState.oids;
    if (oids.empty())
        for (int c = 0; c < int(set.columns.size()); ++c)
            oids.push_back(PQftype(result, c));
    for (int r = from; r < to; ++r)
        writePgRow(out, PgRow{result, r}, set, shape, cellState);
}

// At most `most` rows (negative: all); false once the result has no row left.
bool readPostgresCells(PGconn *conn, DataSetCells &cells, const RowSet &set, Shape &shape, CellState &cellState,
                       qint64 most = -1)
{
    DataSetCells::RowWriter out(cells);
    QString failure;
    QString state;
    qint64 read = 0;
    // Single-row results: each holds one row, so a part ends between them.
    while (PGresult *result = (most >= 0 && read >= most && failure.isEmpty()) ? nullptr : PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && failure.isEmpty()) {
            writePgRows(out, result, 0, PQntuples(result), set, shape, cellState);
            read += PQntuples(result);
        } else if (failure.isEmpty()) {
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        }
        PQclear(result);
    }
    if (!failure.isEmpty())
        throw SqlError(failure, state);
    return PQtransactionStatus(conn) == PQTRANS_ACTIVE;
}

void readRows(QSqlQuery &query, RowSet &set, Shape &shape, int spareColumns)
{
    const int columns = int(set.columns.size());
    const int width = columns + spareColumns;
    if (!query.next()) {
        // No row, or a failure on the first: nothing read either way.
        if (query.lastError().isValid())
            SqlConnection::raise(query.lastError(), query.lastQuery());
        return;
    }
    QVariantList first = driverRow(query, columns, width, shape);
    keep(set, first);

    const QSqlResult *result = query.result();
    if (auto *stmt = driverHandle<sqlite3_stmt>(result ? result->handle() : QVariant(), "sqlite3_stmt*")) {
        if (set.cells) {
            set.cells->shareTexts(0);
            CellState state(set, shape);
            readSqliteCells(stmt, *set.cells, set, shape, state);
        } else
            readSqlite(stmt, set, width, shape);
        query.finish();
        return;
    }
    bool pgReadable = std::all_of(set.types.begin(), set.types.end(), pgTypeRead);
    auto *conn = pgReadable && query.driver() ? driverHandle<PGconn>(query.driver()->handle(), "pg_conn*") : nullptr;
    if (conn && PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        if (set.cells) {
            set.cells->shareTexts(0);
            CellState state(set, shape);
            readPostgresCells(conn, *set.cells, set, shape, state);
        } else
            readPostgres(conn, set, width, shape);
        query.finish();
        return;
    }
    // Any other driver or state: the ordinary way. A row the driver could
    // not make ends its loop like the last one: only its error tells.
    while (query.next()) {
        QVariantList row = driverRow(query, columns, width, shape);
        keep(set, row);
    }
    if (query.lastError().isValid())
        SqlConnection::raise(query.lastError(), query.lastQuery());
}

} // namespace

namespace {

template <typename Text>
QDate isoDayOf(Text text)
{
    const auto digit = [&text](int i) {
        const char16_t c = char16_t(text.at(i).unicode());
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
    };
    if (text.size() >= 10 && text.at(4).unicode() == u'-' && text.at(7).unicode() == u'-') {
        int parts[8];
        bool ok = true;
        for (int i = 0, k = 0; i < 10; ++i)
            if (i != 4 && i != 7)
                ok = ok && (parts[k++] = digit(i)) >= 0;
        if (ok)
            return QDate(parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3], parts[4] * 10 + parts[5],
                         parts[6] * 10 + parts[7]);
    }
    return QDate::fromString(text.left(10).toString(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QDate BulkRead::isoDay(QStringView text)
{
    return isoDayOf(text);
}

QDate BulkRead::isoDay(QLatin1StringView text)
{
    return isoDayOf(text);
}

void BulkRead::writeAs(DataSetCells::RowWriter &out, const QVariant &value, QMetaType::Type type, int scale)
{
    if (value.isNull()) {
        out.null(QMetaType(type));
        return;
    }
    switch (type) {
    case QMetaType::Double:
        if (scale >= 0 && scale <= Decimal::Scale) {
            const QVariant exact = SqlConnection::exactNumber(value, scale);
            if (exact.metaType() == QMetaType::fromType<Decimal>()) {
                out.number(exact.value<Decimal>());
                return;
            }
        }
        out.real(value.toDouble());
        return;
    case QMetaType::Int: out.integer(value.toInt()); return;
    case QMetaType::QDate:
        if (value.typeId() == QMetaType::QDate)
            out.day(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            out.day(value.toDateTime().date());
        else
            out.day(isoDay(value.toString()));
        return;
    default: out.text(value.toString()); return;
    }
}

RowSet BulkRead::rows(SqlConnection &connection, const QString &sql, int spareColumns, Into into)
{
    // Sent as it stands, without the driver's prepare and release around it:
    // on PostgreSQL one round trip instead of three. Exact numbers as text.
    QSqlQuery query = connection.exec(sql);
    if (connection.isPostgres())
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return rest(query, spareColumns, into);
}

RowSet BulkRead::rest(QSqlQuery &query, int spareColumns, Into into)
{
    RowSet set;
    Shape shape = describe(query, set);
    if (into == Into::Cells) {
        set.cells = std::make_shared<DataSetCells>();
        set.cells->reset(int(set.columns.size()) + spareColumns);
    }
    readRows(query, set, shape, spareColumns);
    set.shownTypes = shape.shown;
    return set;
}

// --- BulkCursor ----------------------------------------------------------------

struct BulkCursor::State
{
    enum class Way { Sqlite, Postgres, Driver, Whole };
    // PostgreSQL: the rest taken at once, one COPY (SqlConnection::startWhole()).
    QByteArray wholeRead;
    PgText::CopyRow copyRow;
    SqlConnection *connection = nullptr;
    QSqlQuery query;
    // PostgreSQL: the server's cursor, read a FETCH a part.
    QByteArray cursor;
    // The text for the rest taken whole, its values, and the rows read.
    QString whole;
    QVariantList values;
    qint64 read = 0;
    // The types of the columns kept, as a report declares them; none:
    // every column as the driver types it.
    QList<QMetaType::Type> declared;
    RowSet head;                    // columns, types and scales; no rows
    Shape shape;
    std::optional<CellState> cells;
    Way way = Way::Driver;
    sqlite3_stmt *stmt = nullptr;
    PGconn *pg = nullptr;
    int width = 0;
    bool end = false;
    bool started = false;

    bool readPart(DataSetCells &into, qint64 most)
    {
        bool left = false;
        if (takesWhole())
            readRestWhole();
        if (!cursor.isEmpty()) {
            left = readFetch(into, most);
        } else {
            switch (way) {
            case Way::Sqlite:
                left = readSqliteCells(stmt, into, head, shape, *cells, most);
                break;
            case Way::Postgres:
                left = readPostgresCells(pg, into, head, shape, *cells, most);
                break;
            case Way::Whole:
                left = readWholeCells(into, most);
                break;
            case Way::Driver: {
                left = true;
                for (qint64 read = 0; left && (most < 0 || read < most); ++read) {
                    left = query.next();
                    if (left)
                        appendDriverRow(into);
                    else if (query.lastError().isValid())
                        SqlConnection::raise(query.lastError(), query.lastQuery());
                }
                break;
            }
            }
        }
        if (!left)
            finish();
        return left;
    }

    // The row the driver stands on, into the next row of `into`.
    void appendDriverRow(DataSetCells &into)
    {
        if (declared.isEmpty()) {
            into.appendRow(driverRow(query, int(head.columns.size()), width, shape));
            return;
        }
        DataSetCells::RowWriter out(into);
        for (int c = 0; c < declared.size(); ++c)
            BulkRead::writeAs(out, query.value(c), declared[c], shape.scales.value(c, SqlConnection::NotNumeric));
        out.endRow();
    }

    // Whether the rows behind the first come from the whole text: read in
    // the cursor's view, every column readable off a COPY. A reader with a
    // whole text reads every row behind the first screen, and the cursor,
    // planned to start soon, costs several times the whole read over a
    // month (a month's sales lines 9 s against 3 s on the server), so the
    // first part asked for already starts it.
    bool takesWhole() const
    {
        return !cursor.isEmpty() && !whole.isEmpty() && connection->inOneView(cursor) && cells
               && cells->oids.size() == size_t(head.columns.size())
               && std::all_of(head.types.begin(), head.types.end(), pgTypeRead);
    }

    // The rows after those read, from the whole text in the cursor's view:
    // the cursor gives way to a COPY of it past those rows.
    void readRestWhole()
    {
        QList<std::optional<QByteArray>> texts;
        for (const QVariant &raw : std::as_const(values)) {
            QByteArray text;
            switch (PgText::text(connection->toDb(raw), text)) {
            case PgText::Form::Text: texts << text; break;
            case PgText::Form::Null: texts << std::nullopt; break;
            case PgText::Form::Other: texts << raw.toString().toUtf8(); break;
            }
        }
        texts << QByteArray::number(read);
        // Begun in the cursor's view, then the cursor let go: the
        // transaction ends with the read.
        wholeRead = connection->startWhole(whole + QStringLiteral(" OFFSET ?"), texts);
        dropChunk();
        connection->closeCursor(std::exchange(cursor, QByteArray()));
        way = Way::Whole;
    }

    bool readWholeCells(DataSetCells &into, qint64 most)
    {
        DataSetCells::RowWriter out(into);
        for (qint64 n = 0; most < 0 || n < most; ++n) {
            char *row = nullptr;
            const qsizetype length = connection->takeWholeRow(wholeRead, &row);
            if (length < 0)
                return false;
            copyRow.read(row, length);
            writePgRow(out, CopyRowValues{&copyRow}, head, shape, *cells);
            ++read;
        }
        return true;
    }

    // The rows of the FETCH `query` ran, after the first one read: straight
    // off the connection where the driver hands them over one by one.
    void restOfFetch(DataSetCells &into)
    {
        if (way == Way::Postgres && PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
            readPostgresCells(pg, into, head, shape, *cells);
        } else {
            while (query.next())
                appendDriverRow(into);
        }
        if (query.lastError().isValid())
            SqlConnection::raise(query.lastError(), query.lastQuery());
        SqlConnection::release(query);
    }

    // The next `most` rows of the cursor (negative: all); false when they
    // were fewer: the end is read.
    bool readFetch(DataSetCells &into, qint64 most)
    {
        if (most == 0)
            return true;    // FETCH 0 would give the current row again
        if (way == Way::Postgres)
            return readChunks(into, most);
        const int before = into.rowCount();
        query = connection->fetchCursor(cursor, most);
        if (query.next()) {
            appendDriverRow(into);
            restOfFetch(into);
        } else if (query.lastError().isValid()) {
            SqlConnection::raise(query.lastError(), query.lastQuery());
        }
        read += into.rowCount() - before;
        return most >= 0 && into.rowCount() - before >= most;
    }

    // The cursor's rows a FETCH of kPart at a time through libpq, the next
    // FETCH sent before this one's rows are written: the server makes the
    // next part while the cells are filled, and while the grid is shown
    // between parts. A part asked for smaller than a FETCH is served from
    // the rows kept.
    static constexpr int kPart = 20000;
    PGresult *chunk = nullptr;
    int chunkRow = 0;
    bool lastChunk = false;

    bool readChunks(DataSetCells &into, qint64 most)
    {
        DataSetCells::RowWriter out(into);
        qint64 wanted = most < 0 ? std::numeric_limits<qint64>::max() : most;
        while (wanted > 0) {
            if (!chunk || chunkRow >= PQntuples(chunk)) {
                if (chunk && lastChunk)
                    return false;
                dropChunk();
                chunk = connection->takeFetch(cursor, kPart);
                const ExecStatusType status = chunk ? PQresultStatus(chunk) : PGRES_FATAL_ERROR;
                if (status != PGRES_TUPLES_OK) {
                    const QString failure = chunk ? QString::fromUtf8(PQresultErrorMessage(chunk)).trimmed()
                                                  : QStringLiteral("The connection was lost");
                    const QString state = chunk ? QString::fromLatin1(PQresultErrorField(chunk, PG_DIAG_SQLSTATE))
                                                : QString();
                    dropChunk();
                    throw SqlError(failure, state);
                }
                lastChunk = PQntuples(chunk) < kPart;
                if (!lastChunk)
                    connection->sendFetch(cursor, kPart);
                if (PQntuples(chunk) == 0)
                    return false;
            }
            const int n = int(std::min<qint64>(wanted, PQntuples(chunk) - chunkRow));
            writePgRows(out, chunk, chunkRow, chunkRow + n, head, shape, *cells);
            chunkRow += n;
            read += n;
            wanted -= n;
        }
        return !(lastChunk && chunkRow >= PQntuples(chunk));
    }

    void dropChunk()
    {
        if (chunk)
            PQclear(std::exchange(chunk, nullptr));
        chunkRow = 0;
    }

    void finish()
    {
        if (end)
            return;
        end = true;
        dropChunk();
        // A statement the driver reads is let go; one released already is
        // not: what is on the connection now is another reader's FETCH.
        if (query.isActive())
            SqlConnection::release(query);
        if (!cursor.isEmpty())
            connection->closeCursor(std::exchange(cursor, QByteArray()));
        if (!wholeRead.isEmpty())
            connection->closeCursor(std::exchange(wholeRead, QByteArray()));
    }

    // The rest is not wanted: the server is asked to stop, and what it
    // sent meanwhile is dropped.
    void abandon()
    {
        if (end)
            return;
        if (cursor.isEmpty() && way == Way::Postgres)
            connection->stopStatement();
        // A cursor's part still on its way is stopped as the cursor closes.
        if (!cursor.isEmpty()) {
            end = true;
            dropChunk();
            connection->closeCursor(std::exchange(cursor, QByteArray()));
            query = QSqlQuery();
            return;
        }
        finish();
    }

    ~State() { dropChunk(); }

    QList<QMetaType::Type> shownTypes() const { return declared.isEmpty() ? shape.shown : declared; }
};

namespace {

// What a server's cursor can read: a query, not a command or a call.
bool isQueryText(const QString &sql)
{
    const QString text = sql.trimmed();
    for (const char *word : {"SELECT", "WITH", "VALUES"})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive)
            && (text.size() == qsizetype(qstrlen(word)) || !text[qstrlen(word)].isLetterOrNumber()))
            return true;
    return false;
}

} // namespace

BulkCursor::BulkCursor(SqlConnection &connection, const QString &sql, const QVariantList &values,
                       const QString &whole, const QList<QMetaType::Type> &declared)
    : m(std::make_unique<State>())
{
    m->connection = &connection;
    m->declared = declared;
    // On PostgreSQL a statement is planned for all of its rows, so a list
    // in an index's order would sort the whole result before its first
    // row; a cursor is planned to start soon, and frees the connection
    // between parts.
    if (connection.isPostgres() && isQueryText(sql)) {
        m->cursor = connection.declareCursor(sql, values,
                                             isQueryText(whole) ? SqlConnection::CursorPlan::ListInOneView
                                                                : SqlConnection::CursorPlan::List);
        if (isQueryText(whole)) {
            m->whole = whole;
            m->values = values;
        }
        return;
    }
    m->query = connection.prepareExact(sql);
    for (int i = 0; i < values.size(); ++i)
        m->query.bindValue(i, connection.toDb(values[i]));
    connection.execPrepared(m->query);
}

BulkCursor::~BulkCursor()
{
    try {
        m->abandon();
    } catch (...) {
    }
}

RowSet BulkCursor::first(int most, int spareColumns)
{
    Q_ASSERT(!m->started);
    m->started = true;
    most = std::max(most, 1);
    if (!m->cursor.isEmpty())
        m->query = m->connection->fetchCursor(m->cursor, most);
    RowSet set;
    m->shape = describe(m->query, set);
    m->head.columns = set.columns;
    m->head.types = set.types;
    m->head.scales = set.scales;
    if (!m->declared.isEmpty()) {
        // Only the columns declared, as declared.
        const qsizetype kept = m->declared.size();
        if (set.columns.size() < kept) {
            m->finish();
            throw SqlError(QStringLiteral("The text gives %1 columns of the %2 declared")
                               .arg(set.columns.size())
                               .arg(kept));
        }
        set.columns = set.columns.first(kept);
        set.types = m->declared;
        set.scales = set.scales.first(kept);
    }
    m->width = int(set.columns.size()) + spareColumns;
    set.cells = std::make_shared<DataSetCells>();
    set.cells->reset(m->width);
    if (!m->query.next()) {
        const QSqlError error = m->query.lastError();
        m->finish();
        if (error.isValid())
            SqlConnection::raise(error, m->query.lastQuery());
        set.shownTypes = m->shownTypes();
        return set;
    }
    m->appendDriverRow(*set.cells);
    const QSqlResult *result = m->query.result();
    auto *stmt = driverHandle<sqlite3_stmt>(result ? result->handle() : QVariant(), "sqlite3_stmt*");
    if (stmt) {
        m->way = State::Way::Sqlite;
        m->stmt = stmt;
    } else if (std::all_of(m->head.types.begin(), m->head.types.end(), pgTypeRead) && m->query.driver()) {
        auto *conn = driverHandle<PGconn>(m->query.driver()->handle(), "pg_conn*");
        if (conn && PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
            m->way = State::Way::Postgres;
            m->pg = conn;
        }
    }
    set.cells->shareTexts(0);
    m->cells.emplace(m->head, m->shape, set.cells.get());
    m->cells->declared = m->declared;
    if (!m->cursor.isEmpty()) {
        m->restOfFetch(*set.cells);
        m->read = set.cells->rowCount();
        if (set.cells->rowCount() < most)
            m->finish();
        else if (m->way == State::Way::Postgres && !m->takesWhole())
            m->connection->sendFetch(m->cursor, State::kPart);
    } else if (most > 1) {
        m->readPart(*set.cells, most - 1);
    }
    set.shownTypes = m->shownTypes();
    return set;
}

bool BulkCursor::more(DataSetCells &cells, int most)
{
    if (m->end || !m->started)
        return false;
    const int before = cells.rowCount();
    try {
        return m->readPart(cells, most);
    } catch (...) {
        while (cells.rowCount() > before)
            cells.removeRow(cells.rowCount() - 1);
        m->abandon();
        throw;
    }
}

bool BulkCursor::atEnd() const
{
    return m->end;
}

QList<QMetaType::Type> BulkCursor::shownTypes() const
{
    return m->shownTypes();
}

SqlConnection *BulkCursor::connection() const
{
    return m->connection;
}

void BulkDataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    DataSet::addCalculatedField(name, type, size);
    ++m_calculated;
}

RowSet BulkDataSet::fetch()
{
    SqlConnection *conn = connection();
    if (!conn || !conn->isOpen() || !paramNames().isEmpty() || masterSource())
        return DataSet::fetch();
    return BulkRead::rows(*conn, sql(), m_calculated, BulkRead::Into::Cells);
}

// --- PartedRead ----------------------------------------------------------------

namespace {

// SQLite counts every allocation of every connection under one lock of
// the process, unless told otherwise before it starts: the parts of a read
// in parts, each decoding on its own thread, took turns at that lock.
// Nothing here reads the counts.
[[maybe_unused]] const int g_uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// A value of the leading order key as SQLite orders it (BINARY): nulls,
// then numbers, then texts, then blobs.
struct OrderKey
{
    int type = SQLITE_NULL;
    qint64 whole = 0;
    double real = 0;
    QByteArray bytes;

    static OrderKey of(sqlite3_stmt *stmt, int c)
    {
        OrderKey key;
        key.type = sqlite3_column_type(stmt, c);
        switch (key.type) {
        case SQLITE_INTEGER:
            key.whole = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            key.real = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
            key.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                   sqlite3_column_bytes(stmt, c));
            break;
        case SQLITE_BLOB:
            key.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c));
            break;
        default:
            break;
        }
        return key;
    }
    static OrderKey text(const QByteArray &bytes)
    {
        OrderKey key;
        key.type = SQLITE_TEXT;
        key.bytes = bytes;
        return key;
    }
    static OrderKey number(qint64 whole)
    {
        OrderKey key;
        key.type = SQLITE_INTEGER;
        key.whole = whole;
        return key;
    }

    static int rank(int type)
    {
        switch (type) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return 1;
        case SQLITE_TEXT:
            return 2;
        default:
            return 3;
        }
    }
    void bind(sqlite3_stmt *stmt, int at) const
    {
        switch (type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(stmt, at, whole);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(stmt, at, real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(stmt, at);
            break;
        }
    }
};

int compareBytes(const char *a, qsizetype an, const char *b, qsizetype bn)
{
    const int c = std::memcmp(a, b, size_t(std::min(an, bn)));
    return c != 0 ? c : (an < bn ? -1 : an > bn ? 1 : 0);
}

int compareNumbers(int at, qint64 aw, double ar, int bt, qint64 bw, double br)
{
    if (at == SQLITE_INTEGER && bt == SQLITE_INTEGER)
        return aw < bw ? -1 : aw > bw ? 1 : 0;
    const long double a = at == SQLITE_INTEGER ? (long double)aw : (long double)ar;
    const long double b = bt == SQLITE_INTEGER ? (long double)bw : (long double)br;
    return a < b ? -1 : a > b ? 1 : 0;
}

int compare(const OrderKey &a, const OrderKey &b)
{
    const int ra = OrderKey::rank(a.type), rb = OrderKey::rank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1)
        return compareNumbers(a.type, a.whole, a.real, b.type, b.whole, b.real);
    return compareBytes(a.bytes.constData(), a.bytes.size(), b.bytes.constData(), b.bytes.size());
}

// Whether the key of the statement's row comes before `limit`, read
// without a copy (and before any other read of the row's values).
bool keyBefore(sqlite3_stmt *stmt, int c, const OrderKey &limit)
{
    const int type = sqlite3_column_type(stmt, c);
    const int rank = OrderKey::rank(type), limitRank = OrderKey::rank(limit.type);
    if (rank != limitRank)
        return rank < limitRank;
    switch (rank) {
    case 0:
        return false;
    case 1:
        return compareNumbers(type, type == SQLITE_INTEGER ? sqlite3_column_int64(stmt, c) : 0,
                              type == SQLITE_FLOAT ? sqlite3_column_double(stmt, c) : 0, limit.type, limit.whole,
                              limit.real)
               < 0;
    case 2:
        return compareBytes(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c),
                            limit.bytes.constData(), limit.bytes.size())
               < 0;
    default:
        return compareBytes(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c),
                            limit.bytes.constData(), limit.bytes.size())
               < 0;
    }
}

// A day of an ISO text ("2026-03-12", what SQLite keeps of a date), or none.
std::optional<qint64> isoDayNumber(const QByteArray &bytes)
{
    if (bytes.size() != 10)
        return std::nullopt;
    const QDate day = QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day.toJulianDay();
}

// `parts` - 1 keys from `low` to `high`, each after `low`, in order and
// each once: the lines of a month spread over its days, the codes of
// partners over their numbers. A split needs to be no key of the list;
// how evenly it spreads the rows is all that rides on it. The first part
// is read where the parts are appended, so it is given two shares of
// rows to each other part's three.
std::vector<OrderKey> splitsBetween(const OrderKey &low, const OrderKey &high, int parts)
{
    std::vector<OrderKey> splits;
    if (compare(low, high) >= 0)
        return splits;
    const int shares = 2 + 3 * (parts - 1);
    const auto at = [&](qint64 from, qint64 to, int i) {
        return from + qint64((__int128(to) - from) * (2 + 3 * (i - 1)) / shares);
    };
    if (low.type == SQLITE_INTEGER && high.type == SQLITE_INTEGER) {
        for (int i = 1; i < parts; ++i)
            splits.push_back(OrderKey::number(at(low.whole, high.whole, i)));
    } else if (low.type == SQLITE_TEXT && high.type == SQLITE_TEXT) {
        const std::optional<qint64> lowDay = isoDayNumber(low.bytes), highDay = isoDayNumber(high.bytes);
        if (lowDay && highDay) {
            for (int i = 1; i < parts; ++i)
                splits.push_back(OrderKey::text(
                    QDate::fromJulianDay(at(*lowDay, *highDay, i)).toString(Qt::ISODate).toLatin1()));
        } else {
            qsizetype common = 0;
            while (common < low.bytes.size() && common < high.bytes.size() && low.bytes[common] == high.bytes[common])
                ++common;
            const QByteArray lowTail = low.bytes.mid(common), highTail = high.bytes.mid(common);
            const auto digits = [](const QByteArray &t) {
                return !t.isEmpty() && t.size() <= 18 && std::all_of(t.begin(), t.end(), [](char ch) {
                    return ch >= '0' && ch <= '9';
                });
            };
            if (digits(lowTail) && digits(highTail) && lowTail.size() == highTail.size()) {
                // Numbered codes: spread over their numbers.
                for (int i = 1; i < parts; ++i)
                    splits.push_back(OrderKey::text(
                        low.bytes.left(common)
                        + QByteArray::number(at(lowTail.toLongLong(), highTail.toLongLong(), i))
                              .rightJustified(lowTail.size(), '0')));
            } else {
                // Any other texts: over their first characters after the
                // common start as a number, each split a text of whole
                // characters (UTF-8 orders as the characters' numbers do).
                const QList<uint> lowChars = QString::fromUtf8(low.bytes).toUcs4();
                const QList<uint> highChars = QString::fromUtf8(high.bytes).toUcs4();
                qsizetype same = 0;
                while (same < lowChars.size() && same < highChars.size() && lowChars[same] == highChars[same])
                    ++same;
                constexpr int kChars = 3;
                constexpr qint64 kBase = 0x110000;
                const auto number = [&](const QList<uint> &chars) {
                    qint64 n = 0;
                    for (int i = 0; i < kChars; ++i)
                        n = n * kBase + (same + i < chars.size() ? qint64(chars[same + i]) : 0);
                    return n;
                };
                const QString start = QString::fromUcs4(reinterpret_cast<const char32_t *>(lowChars.constData()), same);
                for (int i = 1; i < parts; ++i) {
                    qint64 n = at(number(lowChars), number(highChars), i);
                    char32_t tail[kChars];
                    for (int c = kChars - 1; c >= 0; --c, n /= kBase) {
                        char32_t ch = char32_t(std::max<qint64>(n % kBase, 1));
                        if (ch >= 0xD800 && ch <= 0xDFFF)
                            ch = 0xE000;
                        tail[c] = ch;
                    }
                    splits.push_back(OrderKey::text((start + QString::fromUcs4(tail, kChars)).toUtf8()));
                }
            }
        }
    }
    std::sort(splits.begin(), splits.end(), [](const OrderKey &a, const OrderKey &b) { return compare(a, b) < 0; });
    splits.erase(std::unique(splits.begin(), splits.end(),
                             [](const OrderKey &a, const OrderKey &b) { return compare(a, b) == 0; }),
                 splits.end());
    splits.erase(std::remove_if(splits.begin(), splits.end(), [&](const OrderKey &k) { return compare(k, low) <= 0; }),
                 splits.end());
    return splits;
}

bool execRaw(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first row's first value of a text run straight on `db`; none when
// it gives no row or fails.
std::optional<OrderKey> firstValue(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<OrderKey> value;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        value = OrderKey::of(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

// The connections parts are read on, kept with the connection whose books
// they read and closed with it: one that holds the books' write lock while
// the parts start (no write can come between), and one per part.
class PartConnections : public QObject
{
public:
    static constexpr const char *Name = "partedReadConnections";

    explicit PartConnections(SqlConnection &owner) : QObject(&owner), m_owner(&owner)
    {
        setObjectName(QLatin1String(Name));
        connect(&owner, &SqlConnection::closing, this, [this] { closeAll(); });
    }
    ~PartConnections() override { closeAll(); }

    static PartConnections &of(SqlConnection &owner)
    {
        if (auto *found = owner.findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
            return *static_cast<PartConnections *>(found);
        return *new PartConnections(owner);
    }

    // The `i`th connection (0: the one that locks), opened; null when it
    // cannot be.
    SqlConnection *at(int i)
    {
        while (m_connections.size() <= i)
            m_connections.append(nullptr);
        SqlConnection *&c = m_connections[i];
        if (!c) {
            c = new SqlConnection(m_owner->params(), this);
            // The owner has looked the file over already.
            c->setCheckOnOpen(false);
        }
        if (!c->isOpen()) {
            try {
                c->open();
            } catch (const Exception &) {
                return nullptr;
            }
            // A part reads its range once: pages it will not read again
            // are not worth keeping, and a month's peak holds one cache
            // per part.
            if (sqlite3 *db = c->sqliteHandle(); db && i > 0)
                execRaw(db, "PRAGMA cache_size=-4096");
        }
        return c;
    }

    void enter(PartedRead::State *read) { m_reading.append(read); }
    void leave(PartedRead::State *read) { m_reading.removeAll(read); }

private:
    void closeAll();

    SqlConnection *m_owner;
    QList<SqlConnection *> m_connections;
    // The reads whose parts are on their way: stopped before a close.
    QList<PartedRead::State *> m_reading;
};

struct PartedRead::State
{
    // A run of a part's rows, written by its thread, appended by more().
    struct Part
    {
        OrderKey from;
        std::optional<OrderKey> to;
        SqlConnection *connection = nullptr;
        sqlite3 *db = nullptr;
        std::thread thread;
        std::deque<std::unique_ptr<DataSetCells>> runs;
        bool done = false;
        QString failure;
        QString failureCode;
    };
    // Rows a part's thread hands over at a time: fewer runs hold fewer
    // copies of the texts they repeat until they are appended.
    static constexpr int kRun = 32768;

    QPointer<PartConnections> pool;
    int most = 1;
    qint64 version = -1;
    std::shared_ptr<BulkCursor> head;
    Plan plan;
    bool started = false;
    std::optional<OrderKey> headEnd;       // the first split: the head reads up to it
    bool headDone = false;
    std::vector<std::unique_ptr<Part>> parts;
    size_t at = 0;                          // 0: the head; i: parts[i - 1]
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<bool> stop{false};
    std::unique_ptr<DataSetCells> run;      // the run being appended
    int runTaken = 0;
    DataSetCells::TextPlaces places;
    bool ended = false;

    ~State() { halt(); }

    // Every part's thread stopped and its connection's read ended.
    void halt() noexcept
    {
        stop = true;
        {
            const std::lock_guard<std::mutex> held(lock);
            for (auto &p : parts)
                if (p->db && p->thread.joinable() && !p->done)
                    sqlite3_interrupt(p->db);
        }
        for (auto &p : parts) {
            if (p->thread.joinable())
                p->thread.join();
            if (p->db) {
                execRaw(p->db, "COMMIT");
                p->db = nullptr;
            }
        }
        if (pool)
            pool->leave(this);
    }

    static bool sqliteHead(const BulkCursor::State &h)
    {
        return h.way == BulkCursor::State::Way::Sqlite && h.stmt && !h.declared.isEmpty() && !h.end;
    }

    // The parts started, when the books allow it: each part's connection
    // takes its view of the books while no write can be made, and only
    // when none was made since the head's statement took its own.
    void start()
    {
        started = true;
        BulkCursor::State &h = *head->m;
        if (most < 2 || !pool || version < 0 || !sqliteHead(h) || plan.keyColumn < 0
            || plan.keyColumn >= sqlite3_column_count(h.stmt) || !plan.part)
            return;
        SqlConnection *locking = pool->at(0);
        sqlite3 *lockDb = locking ? locking->sqliteHandle() : nullptr;
        if (!lockDb)
            return;
        std::vector<std::unique_ptr<Part>> made;
        for (int i = 1; i < most; ++i) {
            auto part = std::make_unique<Part>();
            part->connection = pool->at(i);
            if (!part->connection || !(part->db = part->connection->sqliteHandle()))
                break;
            made.push_back(std::move(part));
        }
        if (made.empty())
            return;
        // A writer busy for long leaves the rest to the head alone.
        sqlite3_busy_timeout(lockDb, 200);
        if (!execRaw(lockDb, "BEGIN IMMEDIATE"))
            return;
        const std::optional<OrderKey> now = firstValue(lockDb, "PRAGMA data_version");
        if (!now || now->type != SQLITE_INTEGER || now->whole != version) {
            execRaw(lockDb, "ROLLBACK");
            return;
        }
        std::vector<std::unique_ptr<Part>> reading;
        for (auto &p : made) {
            if (execRaw(p->db, "BEGIN") && firstValue(p->db, "SELECT 1 FROM sqlite_master LIMIT 1")) {
                reading.push_back(std::move(p));
            } else {
                execRaw(p->db, "ROLLBACK");
                break;
            }
        }
        execRaw(lockDb, "ROLLBACK");
        if (reading.empty())
            return;
        const OrderKey low = OrderKey::of(h.stmt, plan.keyColumn);
        const std::optional<OrderKey> high = firstValue(reading.front()->db, plan.lastKey.toUtf8());
        std::vector<OrderKey> splits;
        if (high)
            splits = splitsBetween(low, *high, int(reading.size()) + 1);
        while (reading.size() > splits.size()) {
            execRaw(reading.back()->db, "COMMIT");
            reading.pop_back();
        }
        if (reading.empty())
            return;
        headEnd = splits.front();

        for (size_t i = 0; i < reading.size(); ++i) {
            reading[i]->from = splits[i];
            if (i + 1 < splits.size())
                reading[i]->to = splits[i + 1];
        }
        parts = std::move(reading);
        pool->enter(this);
        const QString bounded = plan.part(plan.keyExpression + QStringLiteral(" >= ? AND ") + plan.keyExpression
                                          + QStringLiteral(" < ?"));
        const QString open = plan.part(plan.keyExpression + QStringLiteral(" >= ?"));
        for (auto &p : parts) {
            Part *part = p.get();
            const QByteArray sql = (part->to ? bounded : open).toUtf8();
            part->thread = std::thread([this, part, sql] { readPart(*part, sql); });
        }
    }

    // A part's rows, a run at a time, on its own thread and connection.
    void readPart(Part &part, const QByteArray &sql)
    {
        const BulkCursor::State &h = *head->m;
        sqlite3_stmt *stmt = nullptr;
        try {
            if (sqlite3_prepare_v2(part.db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
                throw SqlError(QString::fromUtf8(sqlite3_errmsg(part.db)), QString::number(sqlite3_errcode(part.db)));
            part.from.bind(stmt, 1);
            if (part.to)
                part.to->bind(stmt, 2);
            Shape shape = h.shape;
            CellState cells(h.head, shape);
            cells.declared = h.declared;
            const int width = int(h.declared.size());
            for (bool left = true; left && !stop;) {
                auto run = std::make_unique<DataSetCells>();
                run->reset(width);
                // Grown once: each step of a column's growing left a block
                // behind in the thread's own heap.
                run->reserve(kRun);
                left = readSqliteCells(stmt, *run, h.head, shape, cells, kRun);
                // A run waits for the parts before it: not with the index
                // of its texts, as large as they are.
                run->settle();
                {
                    const std::lock_guard<std::mutex> held(lock);
                    if (run->rowCount() > 0)
                        part.runs.push_back(std::move(run));
                }
                ready.notify_all();
            }
        } catch (const Exception &e) {
            const std::lock_guard<std::mutex> held(lock);
            part.failure = e.message();
            if (const auto *sql = dynamic_cast<const SqlError *>(&e))
                part.failureCode = sql->nativeCode();
        } catch (const std::exception &e) {
            const std::lock_guard<std::mutex> held(lock);
            part.failure = QString::fromLocal8Bit(e.what());
        }
        sqlite3_finalize(stmt);
        {
            const std::lock_guard<std::mutex> held(lock);
            part.done = true;
        }
        ready.notify_all();
    }

    // Up to `most` rows of the head, up to the first split.
    int readHead(DataSetCells &into, qint64 wanted)
    {
        BulkCursor::State &h = *head->m;
        if (!headEnd)
            return readWhole(into, wanted);
        sqlite3_stmt *stmt = h.stmt;
        const QList<QMetaType::Type> &declared = h.declared;
        const auto kept = int(declared.size());
        DataSetCells::RowWriter out(into);
        int read = 0;
        int rc = SQLITE_ROW;
        while (read < wanted) {
            rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW || !keyBefore(stmt, plan.keyColumn, *headEnd)) {
                headDone = true;
                break;
            }
            for (int c = 0; c < kept; ++c)
                sqliteDeclaredCell(out, stmt, c, declared[c], h.shape.scales.value(c, SqlConnection::NotNumeric));
            out.endRow();
            ++read;
        }
        if (rc != SQLITE_ROW)
            sqliteMore(stmt, rc);
        return read;
    }

    // A head the parts cannot follow, read on as it reads.
    int readWhole(DataSetCells &into, qint64 wanted)
    {
        const int before = into.rowCount();
        headDone = !head->more(into, int(std::min<qint64>(wanted, std::numeric_limits<int>::max())));
        return into.rowCount() - before;
    }

    // Up to `wanted` rows of the current part; 0 once it is read.
    int readPartRows(DataSetCells &into, qint64 wanted)
    {
        Part &part = *parts[at - 1];
        if (!run || runTaken >= run->rowCount()) {
            std::unique_lock<std::mutex> held(lock);
            ready.wait(held, [&] { return !part.runs.empty() || part.done || failed(); });
            raiseFailure();
            if (part.runs.empty())
                return 0;
            run = std::move(part.runs.front());
            part.runs.pop_front();
            runTaken = 0;
        }
        const int n = int(std::min<qint64>(wanted, run->rowCount() - runTaken));
        into.appendRows(*run, runTaken, n, places);
        runTaken += n;
        if (runTaken >= run->rowCount()) {
            // Let go at once: the month is not held twice. What the run
            // held is in its thread's heap, which the rows appended here do
            // not take from: given back, or the peak held both.
            run.reset();
            places = {};
#ifdef __GLIBC__
            malloc_trim(0);
#endif
        }
        return n;
    }

    bool failed() const
    {
        for (const auto &p : parts)
            if (!p->failure.isEmpty())
                return true;
        return false;
    }
    // Under `lock`.
    void raiseFailure()
    {
        for (const auto &p : parts)
            if (!p->failure.isEmpty())
                throw SqlError(p->failure, p->failureCode);
    }
};

void PartConnections::closeAll()
{
    for (PartedRead::State *read : std::exchange(m_reading, {}))
        read->halt();
    for (SqlConnection *c : std::as_const(m_connections))
        if (c)
            c->close();
}

PartedRead::PartedRead(std::unique_ptr<State> state) : m(std::move(state))
{
}

PartedRead::~PartedRead() = default;

std::shared_ptr<PartedRead> PartedRead::before(SqlConnection &connection, int parts)
{
    if (!connection.isSQLite() || !connection.isOpen())
        return nullptr;
    const QString file = connection.params().database;
    if (file.isEmpty() || file.startsWith(QLatin1Char(':')))
        return nullptr;
    if (parts <= 0)
        parts = std::clamp(QThread::idealThreadCount(), 1, 4);
    auto state = std::make_unique<State>();
    state->pool = &PartConnections::of(connection);
    state->most = parts;
    if (parts > 1) {
        // What the books are now: the parts start only where no write has
        // come since (see State::start()).
        if (SqlConnection *first = state->pool->at(0); sqlite3 *db = first ? first->sqliteHandle() : nullptr)
            if (const std::optional<OrderKey> v = firstValue(db, "PRAGMA data_version"); v && v->type == SQLITE_INTEGER)
                state->version = v->whole;
    }
    return std::shared_ptr<PartedRead>(new PartedRead(std::move(state)));
}

void PartedRead::take(std::shared_ptr<BulkCursor> head, Plan plan)
{
    m->head = std::move(head);
    m->plan = std::move(plan);
}

bool PartedRead::more(DataSetCells &cells, int most)
{
    if (m->ended || !m->head)
        return false;
    const int before = cells.rowCount();
    try {
        if (!m->started)
            m->start();
        const qint64 wanted = most < 0 ? std::numeric_limits<qint64>::max() : most;
        qint64 read = 0;
        while (read < wanted) {
            if (m->at == 0) {
                read += m->readHead(cells, wanted - read);
                if (m->headDone)
                    m->at = 1;
            } else if (m->at <= m->parts.size()) {
                {
                    const std::lock_guard<std::mutex> held(m->lock);
                    m->raiseFailure();
                }
                const int n = m->readPartRows(cells, wanted - read);
                read += n;
                if (n == 0 && !m->run)
                    ++m->at;
            } else {
                break;
            }
        }
        if (m->at > m->parts.size()) {
            m->ended = true;
            m->halt();
            return false;
        }
        return true;
    } catch (...) {
        while (cells.rowCount() > before)
            cells.removeRow(cells.rowCount() - 1);
        m->ended = true;
        m->halt();
        throw;
    }
}

QList<QMetaType::Type> PartedRead::shownTypes() const
{
    return m->head ? m->head->shownTypes() : QList<QMetaType::Type>();
}

SqlConnection *PartedRead::connection() const
{
    return m->head ? m->head->connection() : nullptr;
}

int PartedRead::partsRead() const
{
    return 1 + int(m->parts.size());
}
