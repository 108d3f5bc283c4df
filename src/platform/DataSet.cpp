#include "DataSet.h"

#include <atomic>

#include "BulkRead.h"
#include "ColumnRules.h"
#include "DataSetCells.h"
#include "Decimal.h"
#include "Money.h"
#include "MoneyText.h"
#include "SqlConnection.h"
#include "TextKeyTable.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

QString key(const QString &name) { return name.toLower(); }

bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

double roundCurrency(double v)
{
    return Money::roundLedger(Decimal::fromDouble(v)).toDouble();
}

bool parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed().toLower();
    *ok = true;
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t")
        || t == QLatin1String("y") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f")
        || t == QLatin1String("n") || t == QLatin1String("no"))
        return false;
    *ok = false;
    return false;
}

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

// A number exactly, when the value is a Decimal or a plain decimal text of
// at most six decimals; other values are left to double.
std::optional<Decimal> exactNumber(const QVariant &in)
{
    if (isDecimal(in))
        return in.value<Decimal>();
    if (in.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = in.toString().trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > Decimal::Scale)
        return std::nullopt;
    for (QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    try {
        return Decimal::parse(text);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

// Converts a value to the given field type. Returns false when a non-empty
// value cannot be read as that type. Empty text counts as null for every
// type but String. `exact` keeps a number that is a Decimal (or a decimal
// text) as a Decimal: the form rows store; without it numbers are doubles,
// the form value() hands out.
bool toFieldType(FieldType type, int size, const QVariant &in, QVariant *out, bool exact = false)
{
    if (isBlank(in)) {
        *out = QVariant();
        return true;
    }
    const bool isText = in.typeId() == QMetaType::QString;
    if (type != FieldType::String && type != FieldType::Unknown && isText && in.toString().trimmed().isEmpty()) {
        *out = QVariant();
        return true;
    }
    bool ok = true;
    switch (type) {
    case FieldType::Unknown:
        *out = in;
        return true;
    case FieldType::String: {
        // Text that fits is kept as it is: no copy of its characters.
        if (isText && (size <= 0 || static_cast<const QString *>(in.constData())->size() <= size)) {
            *out = in;
            return true;
        }
        QString s;
        if (in.typeId() == QMetaType::QDate)
            s = in.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (in.typeId() == QMetaType::QDateTime)
            s = in.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else
            s = in.toString();
        if (size > 0 && s.size() > size)
            s.truncate(size);
        *out = s;
        return true;
    }
    case FieldType::Integer: {
        qlonglong v = 0;
        if (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float)
            v = qRound64(in.toDouble());
        else if (in.typeId() == QMetaType::Bool)
            v = in.toBool() ? 1 : 0;
        else if (isText) {
            const QString t = in.toString().trimmed();
            v = t.toLongLong(&ok);
            if (!ok) {
                const double dv = t.toDouble(&ok);
                ok = ok && std::isfinite(dv) && std::fabs(dv) < 9.2e18;
                v = ok ? qRound64(dv) : 0;
            }
        } else
            v = in.toLongLong(&ok);
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        if (exact) {
            if (const auto d = exactNumber(in)) {
                *out = QVariant::fromValue(type == FieldType::Currency ? Money::roundLedger(*d) : *d);
                return true;
            }
        }
        // A Decimal's double without the converter registry's look-up.
        double v = isText ? in.toString().trimmed().toDouble(&ok)
                   : isDecimal(in) ? static_cast<const Decimal *>(in.constData())->toDouble()
                                   : in.toDouble(&ok);
        // A number box takes amounts only: no inf or nan.
        ok = ok && std::isfinite(v);
        if (ok && type == FieldType::Currency)
            v = roundCurrency(v);
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    case FieldType::Date: {
        QDate d;
        if (in.typeId() == QMetaType::QDate)
            d = in.toDate();
        else if (in.typeId() == QMetaType::QDateTime)
            d = in.toDateTime().date();
        else
            d = parseDateTime(in.toString()).date();
        *out = d.isValid() ? QVariant(d) : QVariant();
        return d.isValid();
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (in.typeId() == QMetaType::QDateTime)
            dt = in.toDateTime();
        else if (in.typeId() == QMetaType::QDate)
            dt = in.toDate().startOfDay();
        else
            dt = parseDateTime(in.toString());
        *out = dt.isValid() ? QVariant(dt) : QVariant();
        return dt.isValid();
    }
    case FieldType::Boolean: {
        bool v = false;
        if (isText)
            v = parseBool(in.toString(), &ok);
        else
            v = in.toBool();
        *out = ok ? QVariant(v) : QVariant();
        return ok;
    }
    }
    return false;
}

} // namespace

bool ConvertToFieldType(FieldType type, const QVariant &in, QVariant *out)
{
    return toFieldType(type, 0, in, out, true);
}

namespace {

// The form a row stores: numbers that are Decimals stay exact, and a
// number of a NUMERIC column is rounded to the column's scale, so that
// SQLite stores what PostgreSQL would (and by the amounts' rule).
QVariant storedForm(const Field *field, const QVariant &value)
{
    // The usual cells of a report as they stand: an exact number, or a
    // finite double, of a number column without a scale.
    if (field->dataType() == FieldType::Float && field->scale() < 0
        && (isDecimal(value)
            || (value.typeId() == QMetaType::Double && std::isfinite(*static_cast<const double *>(value.constData())))))
        return value;
    // An exact number already at its column's scale.
    if (field->dataType() == FieldType::Float && field->scale() >= 0 && field->scale() <= Decimal::Scale
        && isDecimal(value)) {
        static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
        if (static_cast<const Decimal *>(value.constData())->units() % step[field->scale()] == 0)
            return value;
    }
    QVariant out;
    toFieldType(field->dataType(), field->size(), value, &out, true);
    const FieldType type = field->dataType();
    if (field->scale() < 0 || isBlank(out) || (type != FieldType::Float && type != FieldType::Currency))
        return out;
    try {
        const Decimal d = isDecimal(out) ? out.value<Decimal>() : Decimal::fromDouble(out.toDouble());
        return QVariant::fromValue(Money::round(d, field->scale()));
    } catch (const Exception &) {
        return out;     // beyond the decimal's range: left to the database
    }
}

// A number's text: exact for a Decimal; a double as the decimal of at most
// six places it stands for when it is that within 1e-9 (what binary
// arithmetic leaves: 1.0000000002 is 1), else to fifteen digits.
QString numberText(const QVariant &v)
{
    if (isDecimal(v))
        return v.value<Decimal>().toString();
    const double x = v.toDouble();
    if (std::isfinite(x) && std::fabs(x) < 9e12) {
        const Decimal d = Decimal::fromDouble(x);
        if (std::fabs(d.toDouble() - x) <= 1e-9 * std::max(1.0, std::fabs(x)))
            return d.toString();
    }
    return QString::number(x, 'g', 15);
}


FieldType typeFromMeta(int metaType)
{
    if (metaType == qMetaTypeId<Decimal>())
        return FieldType::Float;
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QString:
        return FieldType::String;
    default:
        return FieldType::Unknown;
    }
}

// Display masks ("0.00", "#,##0.00", "##,###.00;-##,###.00;#") are written
// by Money::text. A double is taken as the decimal it stands for (its own
// rounding would write 136463.555 as 136463.55); one beyond any column is
// written as zero, as before.
QString formatNumber(const QVariant &number, const QString &mask)
{
    if (isDecimal(number))
        return Money::text(number.value<Decimal>(), mask);
    const double value = number.toDouble();
    WideDecimal wide;
    if (std::isfinite(value) && std::fabs(value) < 1e18)
        wide = WideDecimal::fromDouble(value);
    return Money::text(wide, mask);
}

// Delphi date masks use m for month and n for minutes.
QString qtDateMask(const QString &mask)
{
    QString out = mask;
    for (QChar &c : out) {
        if (c == QLatin1Char('m'))
            c = QLatin1Char('M');
        else if (c == QLatin1Char('n'))
            c = QLatin1Char('m');
    }
    return out;
}

QString notEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }

} // namespace

// ---------------------------------------------------------------------------

struct DataSet::Private
{
    // A live row's state; its values are in `cells`, in the same place.
    struct Row
    {
        QVector<QVariant> original;     // as stored in the database; empty when unchanged
        qint64 id = 0;
        UpdateStatus status = UpdateStatus::Unmodified;
        quint32 version = 0;            // bumped by every local change
    };
    // A deleted row waiting to be sent, with its values.
    struct Gone
    {
        QVector<QVariant> values;
        QVector<QVariant> original;
        qint64 id = 0;
        UpdateStatus status = UpdateStatus::Deleted;
        quint32 version = 0;
    };
    // A row written by applyUpdates(), waiting for the transaction's end.
    struct Sent
    {
        qint64 id;
        UpdateStatus status;
        quint32 version;
        QVector<QVariant> values;
    };
    struct Param
    {
        QString name;
        QVariant value;
    };
    struct CalcDef
    {
        QString name;
        FieldType type;
        int size;
    };
    // Writes through statements the connection prepares once per column set.
    struct Writer
    {
        SqlConnection &conn;

        QSqlQuery &run(const QString &sql, const QVariantList &values)
        {
            QSqlQuery &query = conn.prepared(sql);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, conn.toDb(values[i]));
            conn.execPrepared(query);
            return query;
        }
    };
    enum class Link { Follow, Drop };

    explicit Private(DataSet *owner) : q(owner) {}

    DataSet *q;
    QPointer<SqlConnection> connection;
    QMetaObject::Connection transactionWatch;
    std::vector<Row> rows;
    DataSetCells cells;
    std::vector<Gone> deleted;
    QVector<QVariant> buffer;
    bool newRow = false;
    bool modified = false;
    // The row calculated fields are written to; with calcStored >= 0 it
    // holds only the calculated cells, the stored ones are read from that
    // row of `cells`.
    QVector<QVariant> *calcRow = nullptr;
    int calcStored = -1;
    QVector<QVariant> calcScratch;
    DataSetState stateBeforeCalc = DataSetState::Browse;

    QList<Param> params;
    QStringList paramOrder;             // one per placeholder, lower case
    QString runSql;                     // the text with '?' placeholders
    QList<CalcDef> calcDefs;
    QHash<QString, QPair<FieldType, int>> typeOverrides;
    QHash<QString, int> fieldIndex;
    // Names as callers spell them, to spare lower-casing on every look-up;
    // -1: no such field.
    mutable QHash<QString, int> spelledIndex;
    // The last names asked for, by where their characters lie: a literal
    // asked for row after row is found without hashing its text. The text
    // is compared too, so a buffer used again for another name misses.
    // Made on first use; QString names in the first half, Latin-1 ones in
    // the second; a name is looked for in four slots from its own.
    struct NameSlot
    {
        const void *data = nullptr;
        qsizetype size = -1;
        int index = -1;
        QString name;
        QByteArray latin1;
    };
    static constexpr int NameSlots = 64;
    static constexpr int NameProbes = 4;
    mutable std::unique_ptr<std::array<NameSlot, 2 * NameSlots>> nameSlots;
    mutable unsigned nameEvictions = 0;
    template <typename Same>
    NameSlot &nameSlot(const void *data, bool latin1, const Same &same) const
    {
        if (!nameSlots)
            nameSlots = std::make_unique<std::array<NameSlot, 2 * NameSlots>>();
        const int home = int((quintptr(data) * quint64(0x9E3779B97F4A7C15ULL)) >> 58);
        const int base = latin1 ? NameSlots : 0;
        NameSlot *empty = nullptr;
        for (int i = 0; i < NameProbes; ++i) {
            NameSlot &slot = (*nameSlots)[size_t(base + (home + i) % NameSlots)];
            if (slot.data == data && same(slot))
                return slot;
            if (!slot.data && !empty)
                empty = &slot;
        }
        NameSlot &taken = empty ? *empty : (*nameSlots)[size_t(base + (home + int(nameEvictions++ % NameProbes)) % NameSlots)];
        taken = NameSlot();
        return taken;
    }
    void forgetNames()
    {
        spelledIndex.clear();
        nameSlots.reset();
    }
    qint64 nextId = 1;
    RowOrder rowOrder;
    mutable QHash<qint64, int> positions;
    mutable bool positionsDirty = true;
    // Exact-match look-ups by key columns ("3;7;", field positions): the rows of
    // each key, in row order. Built on first use, dropped by any change to
    // the rows, so a look-up list answers in constant time.
    struct KeyIndex
    {
        QList<int> columns;
        QHash<QString, QList<int>> rows;
        // One text column, the usual key: the first row of each value, found
        // without building a key text or checking the row again.
        bool byText = false;
        TextKeyTable firstByText;
        int firstBlank = -1;
    };
    struct KeyIndexes
    {
        std::unordered_map<QString, KeyIndex> byName;     // nodes stay put: `last` points into it
        KeyIndex *last = nullptr;                          // a fill-in asks the same index row after row
        void clear()
        {
            byName.clear();
            last = nullptr;
        }
    };
    mutable KeyIndexes keyIndexes;
    // Changes whenever the fields are made again; never shared by two sets.
    quint64 layout = nextLayout();
    static quint64 nextLayout()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }
    std::optional<bool> readOnly;
    int pendingRows = 0;                // live rows not Unmodified
    std::vector<Sent> sent;
    QList<int> writable;
    QHash<int, ColumnRule> columnRules;         // field index -> what the column takes
    bool writableKnown = false;

    QList<QPointer<DataSource>> sources;
    QPointer<DataSource> master;
    QVariantList linkValues;
    bool linkStale = false;

    bool quiet() const { return q->m_disableCount > 0; }
    int count() const { return int(rows.size()); }

    void checkActive() const
    {
        if (q->m_state == DataSetState::Inactive)
            throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    void checkModifiable() const
    {
        if (q->isReadOnly())
            throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    }

    // The current row's values whole (master/detail links), if any.
    std::optional<QVector<QVariant>> currentValues() const
    {
        if (q->m_state == DataSetState::CalcFields) {
            if (!calcRow)
                return std::nullopt;
            if (calcStored < 0)
                return *calcRow;
            QVector<QVariant> values = cells.row(calcStored);
            for (int i = firstCalculated(); i < values.size() && i < calcRow->size(); ++i)
                values[i] = calcRow->at(i);
            return values;
        }
        if (q->isEditing())
            return buffer;
        if (q->m_current >= 0 && q->m_current < count())
            return cells.row(q->m_current);
        return std::nullopt;
    }
    int firstCalculated() const { return q->fieldCount() - int(calcDefs.size()); }
    QVariant raw(int index) const
    {
        if (q->m_state == DataSetState::CalcFields) {
            if (!calcRow)
                return QVariant();
            if (calcStored >= 0 && index < firstCalculated())
                return cells.value(calcStored, index);
            return index < calcRow->size() ? calcRow->at(index) : QVariant();
        }
        if (q->isEditing())
            return index < buffer.size() ? buffer.at(index) : QVariant();
        if (q->m_current >= 0 && q->m_current < count())
            return cells.value(q->m_current, index);
        return QVariant();
    }

    void setStatus(Row &row, UpdateStatus status)
    {
        if ((row.status == UpdateStatus::Unmodified) != (status == UpdateStatus::Unmodified))
            pendingRows += status == UpdateStatus::Unmodified ? -1 : 1;
        row.status = status;
    }

    int position(qint64 id) const
    {
        if (positionsDirty) {
            positions.clear();
            positions.reserve(count());
            for (int i = 0; i < count(); ++i)
                positions.insert(rows[size_t(i)].id, i);
            positionsDirty = false;
        }
        return positions.value(id, -1);
    }

    // --- rows and fields -------------------------------------------------

    void runCalc(QVector<QVariant> &values)
    {
        if (!q->onCalcFields || calcDefs.isEmpty())
            return;
        const int first = q->fieldCount() - int(calcDefs.size());
        for (int i = first; i < values.size(); ++i)
            values[i] = QVariant();
        QVector<QVariant> *savedRow = calcRow;
        const DataSetState savedState = q->m_state;
        calcRow = &values;
        q->m_state = DataSetState::CalcFields;
        try {
            q->onCalcFields(*q);
        } catch (...) {
            q->m_state = savedState;
            calcRow = savedRow;
            throw;
        }
        q->m_state = savedState;
        calcRow = savedRow;
    }

    // The calculated fields of a stored row: the handler reads the row's
    // stored cells where they are and writes into a scratch row, copied
    // back into the cells after it (also when it fails part-way). `keep`:
    // the calculated fields start from what the row holds, not empty.
    void runCalc(int row, const Event *handler = nullptr, bool keep = false)
    {
        const Event &calc = handler ? *handler : q->onCalcFields;
        if (!calc || calcDefs.isEmpty())
            return;
        const int first = firstCalculated();
        const int width = q->fieldCount();
        QVector<QVariant> values;
        values.swap(calcScratch);
        values.resize(width);
        for (int i = first; i < width; ++i)
            values[i] = keep ? cells.value(row, i) : QVariant();
        QVector<QVariant> *savedRow = calcRow;
        const int savedStored = calcStored;
        const DataSetState savedState = q->m_state;
        calcRow = &values;
        calcStored = row;
        q->m_state = DataSetState::CalcFields;
        const auto restore = [&] {
            q->m_state = savedState;
            calcRow = savedRow;
            calcStored = savedStored;
            for (int i = first; i < width; ++i)
                cells.setValue(row, i, values[i]);
            values.swap(calcScratch);
        };
        try {
            calc(*q);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }

    // After the rows are read and each calculated: the whole-column pass.
    bool inColumnPass = false;
    void runCalcColumns()
    {
        if (!q->onCalcColumns || calcDefs.isEmpty())
            return;
        inColumnPass = true;
        try {
            q->onCalcColumns(*q);
        } catch (...) {
            inColumnPass = false;
            throw;
        }
        inColumnPass = false;
    }

    struct FieldSpec
    {
        QString name;
        FieldType type;
        int size;
    };

    // The stored fields, then the calculated ones.
    void makeFields(const QList<FieldSpec> &stored)
    {
        // Fields that keep their name keep their object, so pointers and
        // handlers held by forms survive a re-open.
        std::unordered_map<QString, std::unique_ptr<Field>> old;
        for (auto &f : q->m_fields)
            old[key(f->fieldName())] = std::move(f);
        q->m_fields.clear();
        fieldIndex.clear();
        forgetNames();
        auto addField = [&](const QString &name, FieldType type, int size, bool calculated) {
            const QString k = key(name);
            const auto override = typeOverrides.constFind(k);
            if (override != typeOverrides.constEnd()) {
                type = override->first;
                size = override->second;
            }
            const int index = int(q->m_fields.size());
            auto kept = old.find(k);
            if (kept != old.end() && kept->second) {
                std::unique_ptr<Field> f = std::move(kept->second);
                f->m_index = index;
                f->m_type = type;
                f->m_size = size;
                f->m_calculated = calculated;
                q->m_fields.push_back(std::move(f));
            } else {
                q->m_fields.push_back(std::make_unique<Field>(q, index, name, type, size, calculated));
            }
            fieldIndex.insert(k, index);
        };
        for (const FieldSpec &f : stored)
            addField(f.name, f.type, f.size, false);
        for (const CalcDef &def : calcDefs)
            addField(def.name, def.type, def.size, true);
        writableKnown = false;
        layout = nextLayout();
    }

    void buildFields(const RowSet &set)
    {
        QList<FieldSpec> stored;
        for (int c = 0; c < set.columns.size(); ++c) {
            const int meta = c < set.types.size() ? set.types[c] : QMetaType::UnknownType;
            FieldType type = typeFromMeta(meta);
            if ((type == FieldType::String || type == FieldType::Unknown) && meta != QMetaType::QByteArray)
                type = typeFromData(set, c);
            // SQLite types an expression by its first value: a sum of 3
            // then 0.5 must not read as whole numbers.
            else if (type == FieldType::Integer && typeFromData(set, c) == FieldType::Float)
                type = FieldType::Float;
            stored.append({set.columns[c], type, 0});
        }
        makeFields(stored);
        for (int c = 0; c < q->fieldCount(); ++c)
            q->m_fields[size_t(c)]->m_scale = c < set.columns.size() ? std::clamp(set.scales.value(c, -1), -1, int(Decimal::Scale)) : -1;
    }

    // SQLite names no type for expressions and loosely declared columns, and
    // stores 12.0 as 12: numbers are Integer only when every value is whole.
    static FieldType typeFromData(const RowSet &set, int column)
    {
        // What the reader saw on its way, when it noted it.
        if (set.shownTypes.size() == set.columns.size()) {
            const int shown = set.shownTypes[column];
            if (shown == QMetaType::UnknownType)
                return FieldType::String;
            if (shown == QMetaType::QByteArray)
                return FieldType::Unknown;
            const FieldType seen = typeFromMeta(shown);
            return seen == FieldType::Float || seen == FieldType::Integer ? seen : FieldType::String;
        }
        FieldType type = FieldType::String;
        const auto look = [&type](const QVariant &v) -> std::optional<FieldType> {
            if (isBlank(v))
                return std::nullopt;
            // Pictures and other binary values are kept as they are.
            if (v.typeId() == QMetaType::QByteArray)
                return FieldType::Unknown;
            const FieldType seen = typeFromMeta(v.typeId());
            if (seen == FieldType::Float)
                return seen;
            if (seen != FieldType::Integer)
                return FieldType::String;
            type = FieldType::Integer;
            return std::nullopt;
        };
        if (set.cells && set.rows.isEmpty()) {
            for (int r = 0; r < set.cells->rowCount(); ++r)
                if (const auto decided = look(set.cells->value(r, column)))
                    return *decided;
            return type;
        }
        for (const QVariantList &r : set.rows)
            if (column < r.size())
                if (const auto decided = look(r[column]))
                    return *decided;
        return type;
    }

    // Rows let go of a long result are freed beside the next read: freeing
    // a month of lines takes as long as a good part of reading it.
    static void releaseLater(DataSetCells &&gone)
    {
        if (gone.rowCount() < 20000) {
            gone = DataSetCells();
            return;
        }
        // Held by the task alone, so that the task frees them.
        auto *held = new DataSetCells(std::move(gone));
        gone = DataSetCells();
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([held] { delete held; });
        else
            delete held;        // the application is past its end
    }

    // Frees the rows a read hands over beside the next read, as the rows
    // of a long result are.
    static void releaseLater(QList<QVariantList> &&gone)
    {
        if (gone.size() < 20000) {
            gone.clear();
            return;
        }
        auto *held = new QList<QVariantList>(std::move(gone));
        gone.clear();
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([held] { delete held; });
        else
            delete held;
    }

    void dropRows()
    {
        releaseLater(std::move(cells));
        rows.clear();
    }

    void loadRows(RowSet &&set)
    {
        buildFields(set);
        const int width = q->fieldCount();
        dropRows();
        if (set.cells && set.rows.isEmpty()) {
            // Taken as they are; columns a caller still holds are shared.
            if (set.cells.use_count() == 1)
                cells = std::move(*set.cells);
            else
                cells = *set.cells;
            set.cells.reset();
            cells.setWidth(width);
        } else {
            cells.reset(width);
            cells.reserve(int(set.rows.size()));
            for (const QVariantList &r : std::as_const(set.rows))
                cells.appendRow(r);
            releaseLater(std::move(set.rows));
        }
        rows.resize(size_t(cells.rowCount()));
        if (rowOrder) {
            const std::vector<int> order = rowOrder(*q);
            if (order.size() == rows.size())
                cells.reorder(order);
        }
        for (Row &row : rows)
            row.id = nextId++;
        for (int r = 0; r < count(); ++r)
            runCalc(r);
        runCalcColumns();
        deleted.clear();
        sent.clear();
        pendingRows = 0;
        positionsDirty = true;
        keyIndexes.clear();
    }

    RowSet fetchRows()
    {
        pullMasterParams();
        return q->fetch();
    }

    void clearRows()
    {
        dropRows();
        deleted.clear();
        sent.clear();
        buffer.clear();
        newRow = false;
        pendingRows = 0;
        positionsDirty = true;
        keyIndexes.clear();
    }

    // After the rows of an open: browsing from the first row.
    void opened()
    {
        q->m_state = DataSetState::Browse;
        placeCursor(0);
        q->m_bof = true;
        emitReset();
        relinkDetails(Link::Drop, true);
        q->fire(q->afterOpen);
        q->fire(q->afterScroll);
    }

    void placeCursor(int row)
    {
        q->m_current = count() == 0 ? -1 : std::clamp(row, 0, count() - 1);
        q->m_bof = q->m_eof = count() == 0;
    }

    void emitReset()
    {
        if (quiet())
            return;
        Q_EMIT q->rowsReset();
        Q_EMIT q->stateChanged();
    }
    void emitState()
    {
        if (!quiet())
            Q_EMIT q->stateChanged();
    }
    void emitMoved()
    {
        if (quiet())
            return;
        Q_EMIT q->currentRowChanged(q->m_current);
        Q_EMIT q->recordChanged(nullptr);
    }
    void emitRowChanged(Field *field)
    {
        if (quiet())
            return;
        if (q->m_current >= 0)
            Q_EMIT q->rowChanged(q->m_current);
        Q_EMIT q->recordChanged(field);
    }

    // Inserts a row at pos and makes it the edited new row.
    void insertRow(int pos)
    {
        Row row;
        row.id = nextId++;
        if (!quiet())
            Q_EMIT q->aboutToInsertRow(pos);
        if (cells.width() != q->fieldCount() && cells.rowCount() == 0)
            cells.reset(q->fieldCount());
        rows.insert(rows.begin() + pos, std::move(row));
        cells.insertRow(pos, {});
        positionsDirty = true;
        keyIndexes.clear();
        q->m_current = pos;
        q->m_bof = q->m_eof = false;
        newRow = true;
        modified = false;
        buffer = cells.row(pos);
        q->m_state = DataSetState::Insert;
        if (!quiet())
            Q_EMIT q->rowInserted(pos);
        emitMoved();
    }

    // append() and insert(): a new row with null fields in insert state.
    void addRow(bool atEnd)
    {
        checkActive();
        checkModifiable();
        if (q->isEditing())
            q->post();
        checkDetails(nullptr);
        q->fire(q->beforeInsert);
        q->fire(q->beforeScroll);
        insertRow(atEnd ? count() : std::max(q->m_current, 0));
        runCalc(buffer);
        emitState();
        relinkDetails(Link::Follow);
        q->fire(q->afterInsert);
        modified = false;
        q->fire(q->afterScroll);
    }

    void removeRow(int pos)
    {
        if (!quiet())
            Q_EMIT q->aboutToRemoveRow(pos);
        if (rows[size_t(pos)].status != UpdateStatus::Unmodified)
            --pendingRows;
        rows.erase(rows.begin() + pos);
        cells.removeRow(pos);
        positionsDirty = true;
        keyIndexes.clear();
        if (!quiet())
            Q_EMIT q->rowRemoved(pos);
    }

    // Moves the cursor to target, posting an edit first. Refuses before
    // anything changes when a detail would lose pending changes.
    void moveTo(int target)
    {
        checkActive();
        const bool moving = target != q->m_current;
        if (moving && target >= 0 && target < count() && !quiet() && !details().isEmpty()) {
            const QVector<QVariant> targetRow = cells.row(target);
            checkDetails(&targetRow);
        }
        if (q->isEditing())
            q->post();
        q->fire(q->beforeScroll);
        q->m_current = target;
        q->m_bof = q->m_eof = false;
        if (moving) {
            emitMoved();
            relinkDetails(Link::Follow);
        }
        q->fire(q->afterScroll);
    }

    // --- parameters --------------------------------------------------------

    void parseSql(const QString &sql)
    {
        paramOrder.clear();
        runSql.clear();
        runSql.reserve(sql.size());
        const int n = int(sql.size());
        int i = 0;
        while (i < n) {
            const QChar c = sql[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                int j = i + 1;
                while (j < n && sql[j] != c)
                    ++j;
                runSql += QStringView(sql).mid(i, std::min(j + 1, n) - i);
                i = j + 1;
                continue;
            }
            if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                runSql += QStringLiteral("::");
                i += 2;
                continue;
            }
            if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
                int j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                paramOrder << key(name);
                if (findParam(name) < 0)
                    params.append({name, QVariant()});
                runSql += QLatin1Char('?');
                i = j;
                continue;
            }
            runSql += c;
            ++i;
        }
    }

    int findParam(const QString &name) const
    {
        QString n = name;
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        for (int i = 0; i < params.size(); ++i)
            if (params[i].name.compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // --- master/detail -----------------------------------------------------

    DataSet *masterSet() const { return master ? master->dataSet() : nullptr; }

    QList<DataSet *> details() const
    {
        QList<DataSet *> out;
        for (const auto &source : sources)
            if (source)
                for (const auto &detail : source->m_details)
                    if (detail)
                        out << detail;
        return out;
    }

    // The values this detail's parameters take from a master row.
    QVariantList linkValuesFrom(const QVector<QVariant> *masterRow) const
    {
        QVariantList out;
        const DataSet *m = masterSet();
        for (const Param &p : params) {
            Field *f = m ? m->findField(p.name) : nullptr;
            if (!f)
                continue;
            out << (masterRow && f->index() < masterRow->size() ? f->convert(masterRow->at(f->index())) : QVariant());
        }
        return out;
    }

    bool linksTo(const Field *masterField) const
    {
        for (const Param &p : params)
            if (p.name.compare(masterField->fieldName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    bool wouldLoseChanges() const
    {
        return q->isActive() && (pendingRows > 0 || !deleted.empty() || q->isEditing());
    }

    static void refuse()
    {
        throw DatabaseError(QStringLiteral(
            "The detail rows have unsaved changes; save or cancel them before moving to another record"));
    }

    // Called on the master before its row or a linked value changes.
    void checkDetails(const QVector<QVariant> *target) const
    {
        if (quiet())
            return;
        for (DataSet *detail : details()) {
            if (detail->d->wouldLoseChanges() && detail->d->linkValuesFrom(target) != detail->d->linkValues)
                refuse();
        }
    }

    void checkDetailsForField(const Field *field, const QVariant &value) const
    {
        if (quiet())
            return;
        for (DataSet *detail : details()) {
            if (detail->d->linksTo(field) && detail->d->wouldLoseChanges()) {
                QVector<QVariant> changed = buffer;
                changed[field->index()] = value;
                if (detail->d->linkValuesFrom(&changed) != detail->d->linkValues)
                    refuse();
            }
        }
    }

    // opening: the master was opened (or views re-enabled), so closed
    // details open as well; otherwise a closed detail stays closed.
    void relinkDetails(Link mode, bool opening = false)
    {
        if (quiet())
            return;
        for (DataSet *detail : details())
            detail->d->followMaster(mode, opening);
    }

    // Pending detail rows of a master row that never reached the database
    // are orphans once that row is gone; views being off changes nothing.
    void dropDetailsOf(const QVector<QVariant> &masterRow)
    {
        for (DataSet *detail : details())
            if (detail->isActive() && detail->d->linkValuesFrom(&masterRow) == detail->d->linkValues)
                detail->cancelUpdates();
    }

    void pullMasterParams()
    {
        DataSet *m = masterSet();
        if (!m)
            return;
        const std::optional<QVector<QVariant>> current = m->isActive() ? m->d->currentValues() : std::nullopt;
        const QVector<QVariant> *row = current ? &*current : nullptr;
        for (Param &p : params)
            if (Field *f = m->findField(p.name))
                p.value = row && f->index() < row->size() ? f->convert(row->at(f->index())) : QVariant();
        linkValues = linkValuesFrom(row);
        linkStale = false;
    }

    // Brings this detail in line with its master's current row.
    void followMaster(Link mode, bool opening = false)
    {
        DataSet *m = masterSet();
        if (!m)
            return;
        if (!m->isActive()) {
            q->close();
            return;
        }
        if (!q->isActive()) {
            if (opening)
                q->open();
            return;
        }
        const std::optional<QVector<QVariant>> current = m->d->currentValues();
        if (linkValuesFrom(current ? &*current : nullptr) == linkValues)
            return;
        if (wouldLoseChanges() && mode == Link::Follow) {
            // Re-linked once the pending rows are saved or cancelled.
            linkStale = true;
            return;
        }
        q->close();
        q->open();
    }

    // --- writing -----------------------------------------------------------

    SqlConnection &liveConnection() const
    {
        if (!connection || !connection->isOpen())
            throw DatabaseError(QStringLiteral("The dataset has no open connection"));
        return *connection;
    }

    // Non-calculated fields that exist in the update table.
    const QList<int> &writableFields()
    {
        if (writableKnown)
            return writable;
        QSqlQuery probe = liveConnection().exec(QStringLiteral("SELECT * FROM ") + q->m_updateTable
                                                + QStringLiteral(" WHERE 1 = 0"));
        const QSqlRecord record = probe.record();
        QSet<QString> columns;
        for (int i = 0; i < record.count(); ++i)
            columns.insert(key(record.fieldName(i)));
        writable.clear();
        for (const auto &f : q->m_fields)
            if (!f->isCalculated() && columns.contains(key(f->fieldName())))
                writable << f->index();
        for (const QString &k : q->m_keyFields)
            if (!q->findField(k))
                throw DatabaseError(QStringLiteral("Key field '%1' not found").arg(k));
        readColumnRules();
        writableKnown = true;
        return writable;
    }

    // The declared rules of the table's columns (ColumnRules.h).
    void readColumnRules()
    {
        columnRules.clear();
        const TableColumns columns = TableColumns::read(liveConnection(), q->m_updateTable);
        for (int i : std::as_const(writable))
            if (const ColumnRule *rule = columns.rule(q->field(i)->fieldName()); rule && rule->kind != ColumnRule::Kind::Other)
                columnRules.insert(i, *rule);
    }

    // Refuses a value its column cannot take, naming the field.
    void checkColumns(const QVector<QVariant> &values, const QVector<QVariant> *original)
    {
        writableFields();
        for (auto it = columnRules.cbegin(); it != columnRules.cend(); ++it) {
            const QVariant &v = values.value(it.key());
            if (isBlank(v) || (original && sameValue(it.key(), original->value(it.key()), v)))
                continue;
            const QString refusal = it.value().refusal(v);
            if (!refusal.isEmpty())
                throw InputRefused(QStringLiteral("“%1”%2，%3").arg(q->field(it.key())->displayLabel(), refusal,
                                                                   it.value().kind == ColumnRule::Kind::Text
                                                                       ? QStringLiteral("请缩短后再保存！")
                                                                       : QStringLiteral("请改正后再保存！")));
        }
    }

    void checkColumns()
    {
        for (int r = 0; r < count(); ++r) {
            const Row &row = rows[size_t(r)];
            if (row.status == UpdateStatus::Inserted)
                checkColumns(cells.row(r), nullptr);
            else if (row.status == UpdateStatus::Modified)
                checkColumns(cells.row(r), &row.original);
        }
    }

    QString keyWhere(QVariantList &values, const QVector<QVariant> &original) const
    {
        QStringList parts;
        for (const QString &k : q->m_keyFields) {
            const Field *f = q->fieldByName(k);
            parts << f->fieldName() + QStringLiteral(" = ?");
            values << original.value(f->index());
        }
        return parts.join(QStringLiteral(" AND "));
    }

    void checkAffected(QSqlQuery &query) const
    {
        if (query.numRowsAffected() == 0)
            throw ConcurrentChangeError();
    }

    // Whether a stored value is still the one the row was read with. A
    // column left empty on insert holds its default; numbers are stored to
    // at most six decimals.
    bool storedUnchanged(int index, const QVariant &original, const QVariant &stored) const
    {
        const Field *f = q->field(index);
        const QVariant a = f->convert(original);
        const QVariant b = f->convert(stored);
        if (isBlank(a) || isBlank(b)) {
            const QVariant other = isBlank(a) ? b : a;
            if (isBlank(other))
                return true;
            if (other.typeId() == QMetaType::QString)
                return other.toString().trimmed().isEmpty();
            bool number = false;
            const double v = other.toDouble(&number);
            return number && std::abs(v) < 5e-7;
        }
        switch (f->dataType()) {
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Integer:
            return std::abs(a.toDouble() - b.toDouble()) < 5e-7;
        case FieldType::DateTime:
            return a.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                   == b.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case FieldType::String:
        case FieldType::Unknown: {
            bool na = false;
            bool nb = false;
            const double da = a.toDouble(&na);
            const double db = b.toDouble(&nb);
            if (na && nb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
                return std::abs(da - db) < 5e-7;
            QString sa = a.toString();
            QString sb = b.toString();
            while (sa.endsWith(QLatin1Char(' ')))
                sa.chop(1);
            while (sb.endsWith(QLatin1Char(' ')))
                sb.chop(1);
            return sa == sb;
        }
        default:
            return a == b;
        }
    }

    // Re-reads the stored row under its write lock and refuses the write
    // when another workstation changed one of the columns about to be
    // written, or deleted the row: its change would silently be lost.
    void checkNotChangedMeanwhile(Writer &w, const QVector<QVariant> &original, const QList<int> &columns)
    {
        QStringList names;
        for (int i : columns)
            names << q->field(i)->fieldName();
        if (names.isEmpty())
            names << q->m_keyFields.first();
        QVariantList bound;
        const QString where = keyWhere(bound, original);
        QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                          .arg(names.join(QStringLiteral(", ")), q->m_updateTable, where);
        if (w.conn.isPostgres())
            sql += QStringLiteral(" FOR UPDATE");
        QSqlQuery &stored = w.run(sql, bound);
        if (!stored.next())
            throw ConcurrentChangeError();
        // Read as the row was read: at the column's scale.
        const QList<int> scales = SqlConnection::numericScales(stored);
        for (int k = 0; k < columns.size(); ++k)
            if (!storedUnchanged(columns[k], original.value(columns[k]),
                                 SqlConnection::exactNumber(stored.value(k), scales.value(k, SqlConnection::NotNumeric))))
                throw ConcurrentChangeError();
        stored.finish();
    }

    bool sameValue(int index, const QVariant &a, const QVariant &b) const
    {
        if (isBlank(a) || isBlank(b))
            return isBlank(a) == isBlank(b);
        const Field *f = q->field(index);
        return f->convert(a) == f->convert(b);
    }

    void writeInsert(Writer &w, const QVector<QVariant> &values)
    {
        QStringList names;
        QStringList marks;
        QVariantList bound;
        for (int i : writableFields()) {
            if (isBlank(values.value(i)))
                continue;
            names << q->field(i)->fieldName();
            marks << QStringLiteral("?");
            bound << storedForm(q->field(i), values[i]);
        }
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q->m_updateTable)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(q->m_updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        w.run(sql, bound);
    }

    // Writes only the columns whose value differs from the stored one.
    void writeUpdate(Writer &w, const QVector<QVariant> &original, const QVector<QVariant> &values)
    {
        QStringList sets;
        QVariantList bound;
        QList<int> written;
        for (int i : writableFields()) {
            if (sameValue(i, original.value(i), values.value(i)))
                continue;
            sets << q->field(i)->fieldName() + QStringLiteral(" = ?");
            bound << storedForm(q->field(i), values.value(i));
            written << i;
        }
        if (sets.isEmpty())
            return;
        checkNotChangedMeanwhile(w, original, written);
        const QString where = keyWhere(bound, original);
        checkAffected(w.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(q->m_updateTable, sets.join(QStringLiteral(", ")), where),
                            bound));
    }

    void writeDelete(Writer &w, const QVector<QVariant> &original)
    {
        writableFields();
        QVariantList bound;
        const QString where = keyWhere(bound, original);
        checkAffected(w.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(q->m_updateTable, where), bound));
    }

    bool writesAtOnce() const
    {
        return q->m_writeMode == WriteMode::Immediate && !q->m_updateTable.isEmpty();
    }

    void onTransactionFinished(bool committed)
    {
        if (sent.empty())
            return;
        if (committed)
            markSentClean();
        sent.clear();
        if (linkStale && !wouldLoseChanges()) {
            try {
                followMaster(Link::Follow);
            } catch (...) {
                // Runs inside a signal emission: the next move re-links.
            }
        }
    }

    // The sent rows are now stored. A row changed again after the send
    // stays pending, measured against what was sent.
    void markSentClean()
    {
        QHash<qint64, int> deletedAt;
        for (int i = 0; i < int(deleted.size()); ++i)
            deletedAt.insert(deleted[size_t(i)].id, i);
        QSet<qint64> gone;
        for (const Sent &s : sent) {
            if (s.status == UpdateStatus::Deleted) {
                gone.insert(s.id);
                continue;
            }
            const int pos = position(s.id);
            if (pos >= 0) {
                Row &row = rows[size_t(pos)];
                if (row.version == s.version) {
                    setStatus(row, UpdateStatus::Unmodified);
                    row.original.clear();
                } else {
                    setStatus(row, UpdateStatus::Modified);
                    row.original = s.values;
                }
            } else if (deletedAt.contains(s.id)) {
                deleted[size_t(deletedAt.value(s.id))].original = s.values;
            } else {
                // An inserted row dropped locally after it was sent.
                Gone row;
                row.values = s.values;
                row.original = s.values;
                row.id = s.id;
                row.status = UpdateStatus::Deleted;
                deleted.push_back(std::move(row));
            }
        }
        if (!gone.isEmpty())
            deleted.erase(std::remove_if(deleted.begin(), deleted.end(),
                                         [&](const Gone &r) { return gone.contains(r.id); }),
                          deleted.end());
    }
};

// ---------------------------------------------------------------------------
// Field

Field::Field(DataSet *dataSet, int index, QString name, FieldType type, int size, bool calculated)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name)), m_type(type), m_size(size),
      m_calculated(calculated)
{
}

QVariant Field::convert(const QVariant &value) const
{
    QVariant out;
    toFieldType(m_type, m_size, value, &out);
    return out;
}

// A value read from a row in the field's form: text that fits is already
// that form (as convert() leaves it), and is handed on without a copy.
static QVariant inFieldForm(const Field *field, QVariant &&value)
{
    if (field->dataType() == FieldType::String && value.typeId() == QMetaType::QString && !value.isNull()
        && (field->size() <= 0 || static_cast<const QString *>(value.constData())->size() <= field->size()))
        return std::move(value);
    return field->convert(value);
}

QVariant Field::value() const
{
    return inFieldForm(this, m_dataSet->d->raw(m_index));
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Currency:
        return numberText(storedForm(this, m_dataSet->d->raw(m_index)));
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return int(convert(v).toLongLong());
    return v.toInt();
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble();
}

double Field::asCurrency() const
{
    return roundCurrency(asFloat());
}

Decimal Field::asDecimal() const
{
    const QVariant v = storedForm(this, m_dataSet->d->raw(m_index));
    return isDecimal(v) ? v.value<Decimal>() : Decimal::fromVariant(value());
}

QDate Field::asDate() const
{
    QVariant out;
    toFieldType(FieldType::Date, 0, value(), &out);
    return out.toDate();
}

QDateTime Field::asDateTime() const
{
    QVariant out;
    toFieldType(FieldType::DateTime, 0, value(), &out);
    return out.toDateTime();
}

bool Field::asBoolean() const
{
    QVariant out;
    toFieldType(FieldType::Boolean, 0, value(), &out);
    return out.toBool();
}

QVariant Field::oldValue() const
{
    const auto *d = m_dataSet->d.get();
    const int cur = m_dataSet->m_current;
    if (cur < 0 || cur >= d->count() || (d->newRow && m_dataSet->m_state == DataSetState::Insert))
        return QVariant();
    const auto &row = d->rows[size_t(cur)];
    if (row.status == UpdateStatus::Inserted)
        return QVariant();
    return convert(row.original.isEmpty() ? d->cells.value(cur, m_index) : row.original.value(m_index));
}

QString Field::format(const QVariant &value) const
{
    const QVariant v = storedForm(this, value);
    if (v.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        if (!m_displayFormat.isEmpty())
            return formatNumber(v, m_displayFormat);
        return m_type == FieldType::Integer ? v.toString() : numberText(v);
    case FieldType::Date:
        return v.toDate().toString(m_displayFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd")
                                                             : qtDateMask(m_displayFormat));
    case FieldType::DateTime:
        return v.toDateTime().toString(m_displayFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                                 : qtDateMask(m_displayFormat));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    return format(m_dataSet->d->raw(m_index));
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->writeField(this, value);
}

void Field::clear() { setValue(QVariant()); }
void Field::setAsString(const QString &value) { setValue(value); }
void Field::setAsInteger(int value) { setValue(value); }
void Field::setAsFloat(double value) { setValue(value); }
void Field::setAsCurrency(double value) { setValue(roundCurrency(value)); }
void Field::setAsDecimal(const Decimal &value) { setValue(QVariant::fromValue(value)); }
void Field::setAsDate(const QDate &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsBoolean(bool value) { setValue(value); }

// ---------------------------------------------------------------------------
// DataSet

DataSet::DataSet(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
}

DataSet::DataSet(SqlConnection *connection, const QString &sql, QObject *parent)
    : DataSet(parent)
{
    setConnection(connection);
    setSql(sql);
}

DataSet::~DataSet()
{
    if (d->master)
        d->master->m_details.removeAll(QPointer<DataSet>(this));
    QObject::disconnect(d->transactionWatch);
}

void DataSet::setConnection(SqlConnection *connection)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot change the connection of an open dataset"));
    QObject::disconnect(d->transactionWatch);
    d->connection = connection;
    d->writableKnown = false;
    if (connection)
        d->transactionWatch = connect(connection, &SqlConnection::transactionFinished, this,
                                      [this](bool committed) { d->onTransactionFinished(committed); });
}

SqlConnection *DataSet::connection() const
{
    return d->connection;
}

void DataSet::setSql(const QString &sql)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot change the SQL text of an open dataset"));
    m_sql = sql;
    d->parseSql(sql);
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    const int i = d->findParam(name);
    if (i >= 0)
        d->params[i].value = value;
    else
        d->params.append({name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value});
}

QVariant DataSet::param(const QString &name) const
{
    const int i = d->findParam(name);
    return i >= 0 ? d->params[i].value : QVariant();
}

QStringList DataSet::paramNames() const
{
    QStringList out;
    for (const auto &p : d->params)
        if (d->paramOrder.contains(key(p.name)))
            out << p.name;
    return out;
}

void DataSet::setWriteMode(WriteMode mode)
{
    m_writeMode = mode;
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
    d->writableKnown = false;
}

bool DataSet::isReadOnly() const
{
    return d->readOnly.value_or(m_updateTable.isEmpty());
}

void DataSet::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

void DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    d->calcDefs.append({name, type, size});
}

void DataSet::setFieldType(const QString &name, FieldType type, int size)
{
    d->typeOverrides.insert(key(name), {type, size});
    d->keyIndexes.clear();
    if (Field *f = findField(name)) {
        f->m_type = type;
        f->m_size = size;
    }
}

// --- life -------------------------------------------------------------------

RowSet DataSet::fetch()
{
    SqlConnection &conn = d->liveConnection();
    QSqlQuery query = conn.prepareExact(d->runSql);
    for (int i = 0; i < d->paramOrder.size(); ++i)
        query.bindValue(i, conn.toDb(param(d->paramOrder[i])));
    conn.execPrepared(query);
    // Past the driver's per-value variants: reports read up to a month of
    // lines. A row that fails fails the whole read.
    return BulkRead::rest(query, int(d->calcDefs.size()), BulkRead::Into::Cells);
}

void DataSet::open()
{
    if (isActive())
        return;
    fire(beforeOpen);
    d->loadRows(d->fetchRows());
    d->opened();
}

bool DataSet::openFrom(const DataSet &source)
{
    const Private &o = *source.d;
    const auto sameParams = [&] {
        if (d->params.size() != o.params.size())
            return false;
        for (int i = 0; i < d->params.size(); ++i)
            if (d->params[i].name != o.params[i].name || d->params[i].value != o.params[i].value)
                return false;
        return true;
    };
    const auto sameCalculated = [&] {
        if (d->calcDefs.size() != o.calcDefs.size())
            return false;
        for (int i = 0; i < d->calcDefs.size(); ++i)
            if (key(d->calcDefs[i].name) != key(o.calcDefs[i].name) || d->calcDefs[i].type != o.calcDefs[i].type
                || d->calcDefs[i].size != o.calcDefs[i].size)
                return false;
        return true;
    };
    if (isActive() || &source == this || !source.isActive() || source.isEditing() || source.hasPendingUpdates()
        || m_sql != source.m_sql || d->typeOverrides != o.typeOverrides || d->master || o.master || !sameParams()
        || !sameCalculated())
        return false;
    fire(beforeOpen);
    QList<Private::FieldSpec> stored;
    for (const auto &f : source.m_fields)
        if (!f->isCalculated())
            stored.append({f->fieldName(), f->dataType(), f->size()});
    d->makeFields(stored);
    d->clearRows();
    d->cells = o.cells;             // shared until one side changes it
    d->rows.reserve(o.rows.size());
    for (size_t r = 0; r < o.rows.size(); ++r) {
        Private::Row row;
        row.id = d->nextId++;
        d->rows.push_back(std::move(row));
    }
    d->opened();
    return true;
}

void DataSet::close()
{
    if (!isActive())
        return;
    fire(beforeClose);
    m_state = DataSetState::Inactive;
    d->clearRows();
    d->placeCursor(-1);
    d->emitReset();
    d->relinkDetails(Private::Link::Drop);
    fire(afterClose);
}

void DataSet::refresh()
{
    d->checkActive();
    if (isEditing())
        post();
    if (hasPendingUpdates())
        throw DatabaseError(QStringLiteral("Cannot refresh a dataset with unsaved changes"));
    QVariantList keys;
    for (const QString &k : m_keyFields)
        if (Field *f = findField(k))
            keys << f->value();
    const int oldRow = m_current;
    d->loadRows(d->fetchRows());
    d->placeCursor(oldRow);
    if (!keys.isEmpty() && keys.size() == m_keyFields.size() && !isEmpty()) {
        for (int r = 0; r < recordCount(); ++r) {
            bool match = true;
            for (int k = 0; k < keys.size() && match; ++k)
                match = rowValue(r, fieldByName(m_keyFields[k])->index()) == keys[k];
            if (match) {
                m_current = r;
                break;
            }
        }
    }
    d->emitReset();
    d->relinkDetails(Private::Link::Follow);
    fire(afterRefresh);
}

// --- rows -------------------------------------------------------------------

void DataSet::append()
{
    d->addRow(true);
}

void DataSet::insert()
{
    d->addRow(false);
}

bool DataSet::isModified() const
{
    return isEditing() && d->modified;
}

void DataSet::edit()
{
    d->checkActive();
    if (isEditing())
        return;
    d->checkModifiable();
    if (isEmpty()) {
        append();
        return;
    }
    fire(beforeEdit);
    d->buffer = d->cells.row(m_current);
    d->modified = false;
    m_state = DataSetState::Edit;
    d->emitState();
    fire(afterEdit);
}

void DataSet::post()
{
    d->checkActive();
    if (!isEditing())
        throw DatabaseError(notEditing());
    fire(beforePost);
    Private::Row &row = d->rows[size_t(m_current)];
    const bool inserting = m_state == DataSetState::Insert;
    if (d->writesAtOnce()) {
        // The check of what is stored and the write go together.
        const QVector<QVariant> stored = inserting || !row.original.isEmpty() ? QVector<QVariant>() : d->cells.row(m_current);
        d->checkColumns(d->buffer, inserting ? nullptr : row.original.isEmpty() ? &stored : &row.original);
        TransactionScope scope(d->liveConnection());
        Private::Writer writer{d->liveConnection()};
        if (inserting)
            d->writeInsert(writer, d->buffer);
        else
            d->writeUpdate(writer, row.original.isEmpty() ? d->cells.row(m_current) : row.original, d->buffer);
        scope.commit();
        row.original.clear();
    } else if (m_writeMode == WriteMode::Cached) {
        if (inserting) {
            d->setStatus(row, UpdateStatus::Inserted);
        } else if (row.status == UpdateStatus::Unmodified) {
            bool changed = false;
            for (int i = 0; i < d->buffer.size() && !changed; ++i)
                changed = !field(i)->isCalculated() && !d->sameValue(i, d->cells.value(m_current, i), d->buffer[i]);
            if (changed) {
                row.original = d->cells.row(m_current);
                d->setStatus(row, UpdateStatus::Modified);
            }
        }
    }
    d->cells.setRow(m_current, d->buffer);
    d->buffer.clear();
    d->keyIndexes.clear();
    ++row.version;
    d->newRow = false;
    m_state = DataSetState::Browse;
    d->runCalc(m_current);
    d->emitRowChanged(nullptr);
    d->emitState();
    fire(afterPost);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    fire(beforeCancel);
    const bool dropRow = d->newRow;
    const QVector<QVariant> edited = std::move(d->buffer);
    d->buffer.clear();
    d->newRow = false;
    m_state = DataSetState::Browse;
    if (dropRow) {
        d->removeRow(m_current);
        d->placeCursor(m_current);
        d->dropDetailsOf(edited);
        d->emitMoved();
    }
    d->relinkDetails(Private::Link::Follow);
    d->emitRowChanged(nullptr);
    d->emitState();
    fire(afterCancel);
}

void DataSet::deleteRecord()
{
    d->checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d->checkModifiable();
    fire(beforeDelete);
    fire(beforeScroll);
    Private::Row &row = d->rows[size_t(m_current)];
    const bool neverStored = row.status == UpdateStatus::Inserted;
    if (d->writesAtOnce()) {
        Private::Writer writer{d->liveConnection()};
        d->writeDelete(writer, row.original.isEmpty() ? d->cells.row(m_current) : row.original);
    } else if (m_writeMode == WriteMode::Cached && !neverStored) {
        Private::Gone gone;
        gone.values = d->cells.row(m_current);
        gone.original = row.original.isEmpty() ? gone.values : row.original;
        gone.id = row.id;
        gone.version = row.version + 1;
        gone.status = UpdateStatus::Deleted;
        d->deleted.push_back(std::move(gone));
    }
    const QVector<QVariant> removed = isEditing() ? d->buffer : d->cells.row(m_current);
    d->buffer.clear();
    d->newRow = false;
    m_state = DataSetState::Browse;
    const int pos = m_current;
    d->removeRow(pos);
    d->placeCursor(pos);
    if (pos >= recordCount())
        m_eof = true;
    d->emitMoved();
    d->emitState();
    // Pending detail rows of a stored master stay until they are saved;
    // those of a master that never existed vanish with it.
    if (neverStored)
        d->dropDetailsOf(removed);
    d->relinkDetails(Private::Link::Follow);
    fire(afterDelete);
    fire(afterScroll);
}

void DataSet::first()
{
    d->checkActive();
    if (!isEmpty())
        d->moveTo(0);
    else if (isEditing())
        post();
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::last()
{
    d->checkActive();
    if (!isEmpty())
        d->moveTo(recordCount() - 1);
    else if (isEditing())
        post();
    m_eof = true;
    m_bof = isEmpty();
}

void DataSet::next()
{
    d->checkActive();
    if (m_current + 1 < recordCount()) {
        d->moveTo(m_current + 1);
        return;
    }
    if (isEditing())
        post();
    m_eof = true;
}

void DataSet::prior()
{
    d->checkActive();
    if (m_current > 0) {
        d->moveTo(m_current - 1);
        return;
    }
    if (isEditing())
        post();
    m_bof = true;
}

int DataSet::recordCount() const
{
    return d->count();
}

void DataSet::setRecNo(int row)
{
    d->checkActive();
    if (row < 0 || row >= recordCount())
        throw DatabaseError(QStringLiteral("Record %1 out of range").arg(row));
    if (row != m_current)
        d->moveTo(row);
}

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A text that values equal under locate's exact match share; other values
// may share it too, so a hit is checked again.
void appendKeyText(QString &out, const QVariant &v, FieldType type)
{
    if (isBlank(v)) {
        out += QChar(1);
    } else if (type == FieldType::String) {
        out += QChar(2);
        out += v.toString();
    } else if (isNumber(v)) {
        out += QChar(3);
        // A whole number of up to 15 digits writes as its double would,
        // without the double's costly formatting: composite keys (a
        // partner and its flag) are looked up for every report row.
        const int id = v.typeId();
        const qlonglong whole = id == QMetaType::Int || id == QMetaType::LongLong ? v.toLongLong() : 0;
        if ((id == QMetaType::Int || id == QMetaType::LongLong) && whole > -1000000000000000LL
            && whole < 1000000000000000LL)
            out += QString::number(whole);
        else
            out += QString::number(v.toDouble(), 'g', 17);
    } else {
        out += QChar(4);
        out += v.toString();
    }
    out += QChar(0x1f);
}

// Whether row `r` holds the (converted) key values.
bool keyMatches(const DataSet &set, int r, const QList<Field *> &keys, const QVariantList &wanted,
                LocateOptions options)
{
    const Qt::CaseSensitivity cs = options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive
                                                                                     : Qt::CaseSensitive;
    for (int k = 0; k < keys.size(); ++k) {
        const QVariant v = set.rowValue(r, keys[k]->index());
        bool match;
        if (isBlank(v) || isBlank(wanted[k])) {
            match = isBlank(v) == isBlank(wanted[k]);
        } else if (keys[k]->dataType() == FieldType::String) {
            const QString text = v.toString();
            const QString target = wanted[k].toString();
            match = options.testFlag(LocateOption::PartialKey) ? text.startsWith(target, cs)
                                                               : text.compare(target, cs) == 0;
        } else {
            match = v == wanted[k];
        }
        if (!match)
            return false;
    }
    return true;
}

} // namespace

bool DataSet::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    d->checkActive();
    QList<Field *> keys;
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys << fieldByName(name.trimmed());
    if (keys.size() != values.size())
        throw DatabaseError(QStringLiteral("Locate needs one value per field"));
    if (isEditing())
        post();
    QVariantList wanted;
    for (int k = 0; k < keys.size(); ++k)
        wanted << keys[k]->convert(values[k]);
    const auto matches = [&](int r) { return keyMatches(*this, r, keys, wanted, options); };
    const auto found = [&](int r) {
        if (r != m_current)
            d->moveTo(r);
        m_bof = m_eof = false;
        return true;
    };
    if (options) {
        for (int r = 0; r < recordCount(); ++r)
            if (matches(r))
                return found(r);
        return false;
    }
    const int r = indexedRow(keys, wanted, matches);
    return r >= 0 && found(r);
}

int DataSet::indexedRow(const QList<Field *> &keys, const QVariantList &wanted,
                        const std::function<bool(int)> &matches) const
{
    const auto keyText = [&keys](const auto &valueOf) {
        QString text;
        for (int k = 0; k < keys.size(); ++k)
            appendKeyText(text, valueOf(k), keys[k]->dataType());
        return text;
    };
    const auto sameColumns = [&keys](const Private::KeyIndex &index) {
        if (index.columns.size() != keys.size())
            return false;
        for (int k = 0; k < keys.size(); ++k)
            if (index.columns[k] != keys[k]->index())
                return false;
        return true;
    };
    Private::KeyIndex *index = d->keyIndexes.last;
    if (!index || !sameColumns(*index)) {
        // Named by the key columns' positions.
        QString indexName;
        indexName.reserve(keys.size() * 4);
        for (const Field *f : std::as_const(keys)) {
            for (int n = f->index(); ; n /= 10) {
                indexName += QChar(u'0' + n % 10);
                if (n < 10)
                    break;
            }
            indexName += QLatin1Char(';');
        }
        auto found = d->keyIndexes.byName.find(indexName);
        if (found == d->keyIndexes.byName.end()) {
            Private::KeyIndex built;
            for (const Field *f : std::as_const(keys))
                built.columns << f->index();
            built.byText = keys.size() == 1 && keys[0]->dataType() == FieldType::String;
            if (built.byText) {
                built.firstByText.reserve(recordCount());
                // The first row of a value is the one kept.
                for (int r = 0; r < recordCount(); ++r) {
                    const QVariant v = rowValue(r, built.columns[0]);
                    if (!isBlank(v))
                        built.firstByText.insertFirst(v.toString(), r);
                    else if (built.firstBlank < 0)
                        built.firstBlank = r;
                }
            } else {
                built.rows.reserve(recordCount());
                for (int r = 0; r < recordCount(); ++r)
                    built.rows[keyText([&](int k) { return rowValue(r, built.columns[k]); })].append(r);
            }
            found = d->keyIndexes.byName.emplace(indexName, std::move(built)).first;
        }
        index = &found->second;
        d->keyIndexes.last = index;
    }
    if (index->byText) {
        // A text key matches by equal text alone, as keyMatches() decides.
        const QVariant &v = wanted[0];
        const int r = isBlank(v)                           ? index->firstBlank
                      : v.typeId() == QMetaType::QString ? index->firstByText.find(*static_cast<const QString *>(v.constData()))
                                                         : index->firstByText.find(v.toString());
        if (!isEditing() || r != m_current || matches(r))
            return r;
        // The row being edited no longer holds the key it was indexed by.
        for (int other = 0; other < recordCount(); ++other)
            if (matches(other))
                return other;
        return -1;
    }
    const auto candidates = index->rows.constFind(keyText([&](int k) { return wanted[k]; }));
    if (candidates == index->rows.constEnd())
        return -1;
    for (int r : *candidates)
        if (matches(r))
            return r;
    return -1;
}

int DataSet::findRow(const QList<Field *> &keys, const QVariantList &values) const
{
    if (!isActive() || keys.size() != values.size() || keys.isEmpty())
        return -1;
    QVariantList wanted;
    wanted.reserve(values.size());
    for (int k = 0; k < keys.size(); ++k)
        wanted << keys[k]->convert(values[k]);
    return indexedRow(keys, wanted, [&](int r) { return keyMatches(*this, r, keys, wanted, {}); });
}

quint64 DataSet::layoutId() const
{
    return d->layout;
}

bool DataSet::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    return locate(field, QVariantList{value}, options);
}

DataSet::Bookmark DataSet::bookmark() const
{
    return m_current >= 0 && m_current < recordCount() ? d->rows[size_t(m_current)].id : 0;
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark > 0 && d->position(bookmark) >= 0;
}

void DataSet::gotoBookmark(Bookmark bookmark)
{
    d->checkActive();
    const int pos = bookmark > 0 ? d->position(bookmark) : -1;
    if (pos < 0)
        throw DatabaseError(QStringLiteral("Record not found"));
    if (pos != m_current)
        d->moveTo(pos);
    m_bof = m_eof = false;
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    d->relinkDetails(Private::Link::Follow, true);
}

// --- fields -----------------------------------------------------------------

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

Field *DataSet::findField(const QString &name) const
{
    const QChar *data = name.constData();
    Private::NameSlot &slot = d->nameSlot(data, false, [&](const Private::NameSlot &s) {
        return s.size == name.size() && std::memcmp(s.name.constData(), data, size_t(name.size()) * sizeof(QChar)) == 0;
    });
    if (!slot.data) {
        auto spelled = d->spelledIndex.constFind(name);
        if (spelled == d->spelledIndex.constEnd()) {
            const auto it = d->fieldIndex.constFind(key(name));
            spelled = d->spelledIndex.insert(name, it == d->fieldIndex.constEnd() ? -1 : *it);
        }
        slot.data = data;
        slot.size = name.size();
        slot.index = *spelled;
        slot.name = name;
    }
    return slot.index < 0 ? nullptr : m_fields[size_t(slot.index)].get();
}

Field *DataSet::fieldByName(QLatin1String name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

Field *DataSet::findField(QLatin1String name) const
{
    const char *data = name.data();
    Private::NameSlot &slot = d->nameSlot(data, true, [&](const Private::NameSlot &s) {
        return s.size == name.size() && std::memcmp(s.latin1.constData(), data, size_t(name.size())) == 0;
    });
    if (!slot.data) {
        const Field *f = findField(QString(name));
        slot.data = data;
        slot.size = name.size();
        slot.index = f ? f->index() : -1;
        slot.latin1 = QByteArray(data, name.size());
    }
    return slot.index < 0 ? nullptr : m_fields[size_t(slot.index)].get();
}

QList<Field *> DataSet::fields() const
{
    QList<Field *> out;
    out.reserve(fieldCount());
    for (const auto &f : m_fields)
        out << f.get();
    return out;
}

void DataSet::setRowOrder(RowOrder order)
{
    d->rowOrder = std::move(order);
}

QVariant DataSet::rowValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (isEditing() && row == m_current)
        return field(fieldIndex)->convert(d->buffer.value(fieldIndex));
    return inFieldForm(field(fieldIndex), d->cells.value(row, fieldIndex));
}

QVariant DataSet::rowExactValue(int row, int fieldIndex) const
{
    if (row < 0 || row >= recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount())
        return QVariant();
    if (isEditing() && row == m_current)
        return storedForm(field(fieldIndex), d->buffer.value(fieldIndex));
    return storedForm(field(fieldIndex), d->cells.value(row, fieldIndex));
}

Decimal DataSet::exactSum(int fieldIndex) const
{
    Decimal sum;
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return sum;
    const Field *f = field(fieldIndex);
    const int scale = f->scale();
    static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    for (int r = 0; r < recordCount(); ++r) {
        // An exact number already in its stored form is added as it stands.
        qint64 units = 0;
        if (f->dataType() == FieldType::Float && !(isEditing() && r == m_current)
            && d->cells.number(r, fieldIndex, &units) && (scale < 0 || units % step[scale] == 0)) {
            sum += Decimal::fromUnits(units);
            continue;
        }
        // A finite double of a column without a scale: the decimal it stands for.
        double real;
        if (f->dataType() == FieldType::Float && scale < 0 && !(isEditing() && r == m_current)
            && d->cells.real(r, fieldIndex, &real) && std::isfinite(real)) {
            sum += Decimal::fromDouble(real);
            continue;
        }
        const QVariant v = rowExactValue(r, fieldIndex);
        sum += isDecimal(v) ? *static_cast<const Decimal *>(v.constData())
               : v.typeId() == QMetaType::Double ? Decimal::fromDouble(*static_cast<const double *>(v.constData()))
                                                 : Decimal::fromVariant(rowValue(r, fieldIndex));
    }
    return sum;
}

QString DataSet::rowDisplayText(int row, int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return QString();
    if (row < 0 || row >= recordCount())
        return QString();
    if (isEditing() && row == m_current)
        return field(fieldIndex)->format(d->buffer.value(fieldIndex));
    return field(fieldIndex)->format(d->cells.value(row, fieldIndex));
}

void DataSet::copyValue(Field *to, const DataSet &source, int row, int fromIndex)
{
    if (m_state == DataSetState::CalcFields && to->dataSet() == this && to->isCalculated()
        && to->dataType() == FieldType::String && row >= 0 && row < source.recordCount() && fromIndex >= 0 && fromIndex < source.fieldCount()
        && !(source.isEditing() && row == source.m_current)) {
        const Field *from = source.field(fromIndex);
        if (from->dataType() == FieldType::String && fromIndex < source.d->cells.width()) {
            // A null text reads as empty: stored as null.
            if (source.d->cells.isNullText(row, fromIndex)) {
                (*d->calcRow)[to->index()] = QVariant();
                return;
            }
            if (const QString *text = source.d->cells.text(row, fromIndex)) {
                const qsizetype length = text->size();
                if ((from->size() <= 0 || length <= from->size()) && (to->size() <= 0 || length <= to->size())) {
                    (*d->calcRow)[to->index()] = QVariant(*text);
                    return;
                }
            }
        }
    }
    to->setValue(source.rowValue(row, fromIndex));
}

void DataSet::prefetchCells(int row, const QList<int> &fieldIndexes) const
{
    if (row < 0 || row >= recordCount())
        return;
    d->cells.prefetch(row, fieldIndexes);
}

// What a calculated field keeps of a value written to it.
static QVariant calculatedForm(const Field *field, const QVariant &value)
{
    // Text that fits and a finite number of a column without a scale are
    // stored as they come, as storedForm() would: reports fill these
    // for every row.
    const int typeId = value.typeId();
    const FieldType type = field->dataType();
    if (!value.isNull()
        && ((type == FieldType::String && typeId == QMetaType::QString
             && (field->size() <= 0 || static_cast<const QString *>(value.constData())->size() <= field->size()))
            || (type == FieldType::Float && typeId == QMetaType::Double && field->scale() < 0
                && std::isfinite(*static_cast<const double *>(value.constData())))))
        return value;
    return storedForm(field, value);
}

void DataSet::fillColumns(const QList<Field *> &rowKeys, const DataSet &lookup, const QList<Field *> &lookupKeys,
                          const QList<ColumnCopy> &copies)
{
    if (!(isActive() || d->inColumnPass) || !lookup.isActive() || rowKeys.isEmpty()
        || rowKeys.size() != lookupKeys.size() || copies.isEmpty())
        return;
    if (isEditing())
        throw DatabaseError(QStringLiteral("Cannot fill columns while a row is edited"));
    for (const ColumnCopy &c : copies)
        if (!c.to->isCalculated() || c.to->dataSet() != this)
            throw DatabaseError(QStringLiteral("Field '%1' cannot be modified while calculating")
                                    .arg(c.to->fieldName()));
    const int rows = recordCount();
    const int keyCount = int(rowKeys.size());
    const Private &from = *lookup.d;

    // The look-up row of each row. A text key that fits both key fields is
    // found in the list's text index straight away; any other key by
    // findRow(), once per distinct key cells.
    std::vector<int> source(size_t(rows), -1);
    const Field *rowKey = rowKeys[0];
    const Field *listKey = lookupKeys[0];
    const bool textKey = keyCount == 1 && rowKey->dataType() == FieldType::String
                         && listKey->dataType() == FieldType::String && !lookup.isEditing();
    const qsizetype textKeyLength = rowKey->size() > 0 && listKey->size() > 0 ? std::min(rowKey->size(), listKey->size())
                                                                              : std::max(rowKey->size(), listKey->size());
    const auto never = [](int) { return false; };
    std::unordered_map<std::string, int> rowOfKey;
    std::string cellKey;
    QVariantList values;
    QVariantList oneText{QVariant()};
    for (int r = 0; r < rows; ++r) {
        if (textKey) {
            const QString *text = d->cells.text(r, rowKey->index());
            if (text && !text->isEmpty() && (textKeyLength <= 0 || text->size() <= textKeyLength)) {
                oneText[0] = *text;
                source[size_t(r)] = lookup.indexedRow(lookupKeys, oneText, never);
                continue;
            }
        }
        cellKey.clear();
        for (int k = 0; k < keyCount; ++k) {
            const auto [kind, bits] = d->cells.identity(r, rowKeys[k]->index());
            cellKey.append(reinterpret_cast<const char *>(&kind), sizeof kind);
            cellKey.append(reinterpret_cast<const char *>(&bits), sizeof bits);
        }
        auto known = rowOfKey.find(cellKey);
        if (known == rowOfKey.end()) {
            values.clear();
            for (const Field *f : rowKeys)
                values << rowValue(r, f->index());
            known = rowOfKey.emplace(cellKey, lookup.findRow(lookupKeys, values)).first;
        }
        source[size_t(r)] = known->second;
    }

    // Texts copied as they are where they fit both fields; any other value
    // made once per look-up row as to->setValue() would write it.
    std::vector<std::optional<DataSetCells::TextCopy>> texts(size_t(copies.size()));
    QList<int> read;
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const ColumnCopy &copy = copies[c];
        read << copy.from;
        const Field *source = lookup.field(copy.from);
        if (copy.take || source->dataType() != FieldType::String || copy.to->dataType() != FieldType::String)
            continue;
        const int longest = source->size() > 0 && copy.to->size() > 0 ? std::min(source->size(), copy.to->size())
                                                                        : std::max(source->size(), copy.to->size());
        texts[size_t(c)].emplace(d->cells, copy.to->index(), from.cells, copy.from, longest);
    }
    // The other copies' values, made once per look-up row.
    QList<qsizetype> other;
    for (qsizetype c = 0; c < copies.size(); ++c)
        if (!texts[size_t(c)])
            other << c;
    std::vector<int> madeAt(size_t(lookup.recordCount()), -1);
    std::vector<QVariant> made;
    const auto makeFor = [&](int at, qsizetype c) {
        const ColumnCopy &copy = copies[c];
        const QVariant v = lookup.rowValue(at, copy.from);
        return calculatedForm(copy.to, copy.take ? copy.take(v) : v);
    };
    // The look-up rows lie far apart: each is asked for a few rows ahead.
    constexpr int ahead = 8;
    for (int r = 0; r < rows; ++r) {
        if (r + ahead < rows && source[size_t(r + ahead)] >= 0)
            from.cells.prefetch(source[size_t(r + ahead)], read, false);
        if (r + ahead / 2 < rows && source[size_t(r + ahead / 2)] >= 0)
            from.cells.prefetch(source[size_t(r + ahead / 2)], read);
        const int at = source[size_t(r)];
        if (at < 0)
            continue;
        for (qsizetype c = 0; c < copies.size(); ++c) {
            if (!texts[size_t(c)])
                continue;
            // A text of another kind than a text or a null: as any value.
            if (!texts[size_t(c)]->copy(r, at))
                d->cells.setValue(r, copies[c].to->index(), makeFor(at, c));
        }
        if (other.isEmpty())
            continue;
        int &first = madeAt[size_t(at)];
        if (first < 0) {
            first = int(made.size());
            for (qsizetype c : std::as_const(other))
                made.push_back(makeFor(at, c));
        }
        for (qsizetype i = 0; i < other.size(); ++i)
            d->cells.setValue(r, copies[other[i]].to->index(), made[size_t(first) + size_t(i)]);
    }
    if (!d->inColumnPass)
        d->emitReset();
}

bool DataSet::calculatingColumns() const
{
    // Not inside calcEachRow(): there a fill-in fills the one row.
    return d->inColumnPass && m_state != DataSetState::CalcFields;
}

void DataSet::calcEachRow(const Event &calc)
{
    if (!(isActive() || d->inColumnPass) || !calc)
        return;
    if (isEditing())
        throw DatabaseError(QStringLiteral("Cannot fill columns while a row is edited"));
    for (int r = 0; r < recordCount(); ++r)
        d->runCalc(r, &calc, true);
    if (!d->inColumnPass)
        d->emitReset();
}

void DataSet::writeField(Field *field, const QVariant &value)
{
    d->checkActive();
    if (m_state == DataSetState::CalcFields) {
        if (!field->isCalculated())
            throw DatabaseError(QStringLiteral("Field '%1' cannot be modified while calculating")
                                    .arg(field->fieldName()));
        (*d->calcRow)[field->index()] = calculatedForm(field, value);
        return;
    }
    if (!isEditing())
        throw DatabaseError(notEditing());
    if (field->isReadOnly())
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->fieldName()));
    QVariant converted;
    if (!toFieldType(field->dataType(), field->size(), value, &converted, true))
        throw DatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                .arg(value.toString(), field->fieldName()));
    converted = storedForm(field, converted);
    d->checkDetailsForField(field, converted);
    d->buffer[field->index()] = converted;
    if (!field->isCalculated()) {
        d->modified = true;
        d->runCalc(d->buffer);
    }
    d->emitRowChanged(field);
    if (field->onChange)
        field->onChange(*field);
    d->relinkDetails(Private::Link::Follow);
}

// --- cached updates ---------------------------------------------------------

bool DataSet::hasPendingUpdates() const
{
    return d->pendingRows > 0 || !d->deleted.empty();
}

int DataSet::pendingUpdateCount() const
{
    return d->pendingRows + int(d->deleted.size());
}

UpdateStatus DataSet::updateStatus() const
{
    if (m_current < 0 || m_current >= recordCount())
        return UpdateStatus::Unmodified;
    if (d->newRow)
        return UpdateStatus::Inserted;
    return d->rows[size_t(m_current)].status;
}

void DataSet::applyUpdates()
{
    d->checkActive();
    if (isEditing())
        post();
    if (!hasPendingUpdates())
        return;
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("Cannot apply changes: the dataset has no update table"));
    SqlConnection &conn = d->liveConnection();
    d->checkColumns();
    const bool own = !conn.inTransaction();
    std::vector<Private::Sent> sent;
    sent.reserve(size_t(pendingUpdateCount()));
    if (own)
        conn.beginTransaction();
    try {
        Private::Writer writer{conn};
        for (const auto &row : d->deleted) {
            d->writeDelete(writer, row.original);
            sent.push_back({row.id, UpdateStatus::Deleted, row.version, row.original});
        }
        for (int r = 0; r < d->count(); ++r) {
            const auto &row = d->rows[size_t(r)];
            if (row.status == UpdateStatus::Modified) {
                const QVector<QVariant> values = d->cells.row(r);
                d->writeUpdate(writer, row.original, values);
                sent.push_back({row.id, row.status, row.version, values});
            }
        }
        for (int r = 0; r < d->count(); ++r) {
            const auto &row = d->rows[size_t(r)];
            if (row.status == UpdateStatus::Inserted) {
                const QVector<QVariant> values = d->cells.row(r);
                d->writeInsert(writer, values);
                sent.push_back({row.id, row.status, row.version, values});
            }
        }
    } catch (...) {
        d->sent.clear();
        if (own)
            conn.rollback();
        throw;
    }
    // A re-send in the same transaction replaces what was sent before.
    d->sent = std::move(sent);
    if (own)
        conn.commit();
}

QList<QPair<UpdateStatus, QVariant>> DataSet::pendingValues(const QString &name) const
{
    QList<QPair<UpdateStatus, QVariant>> out;
    const Field *f = findField(name);
    if (!f || !isActive())
        return out;
    const int i = f->index();
    for (const auto &row : d->deleted)
        out.append({UpdateStatus::Deleted, row.original.value(i)});
    for (int r = 0; r < recordCount(); ++r) {
        const auto &row = d->rows[size_t(r)];
        if (row.status == UpdateStatus::Modified)
            out.append({UpdateStatus::Modified, row.original.value(i)});
        else if (row.status == UpdateStatus::Inserted)
            out.append({UpdateStatus::Inserted, rowValue(r, i)});
    }
    return out;
}

void DataSet::cancelUpdates()
{
    d->checkActive();
    cancel();
    for (int r = recordCount() - 1; r >= 0; --r) {
        Private::Row &row = d->rows[size_t(r)];
        if (row.status == UpdateStatus::Inserted) {
            d->rows.erase(d->rows.begin() + r);
            d->cells.removeRow(r);
        } else if (row.status == UpdateStatus::Modified) {
            d->cells.setRow(r, row.original);
            row.original.clear();
            row.status = UpdateStatus::Unmodified;
            ++row.version;
            d->runCalc(r);
        }
    }
    const bool restored = !d->deleted.empty();
    for (auto &gone : d->deleted) {
        Private::Row row;
        row.id = gone.id;
        row.version = gone.version;
        row.status = UpdateStatus::Unmodified;
        d->rows.push_back(std::move(row));
        d->cells.appendRow(gone.original);
        d->runCalc(d->count() - 1);
    }
    d->deleted.clear();
    if (restored) {
        std::vector<int> order(d->rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return d->rows[size_t(a)].id < d->rows[size_t(b)].id; });
        std::vector<Private::Row> sorted;
        sorted.reserve(order.size());
        for (int i : order)
            sorted.push_back(std::move(d->rows[size_t(i)]));
        d->rows = std::move(sorted);
        d->cells.reorder(order);
    }
    d->pendingRows = 0;
    d->sent.clear();
    d->positionsDirty = true;
    d->keyIndexes.clear();
    d->placeCursor(m_current);
    d->emitReset();
    d->linkStale = false;
    d->relinkDetails(Private::Link::Follow);
    if (DataSet *m = d->masterSet(); m && m->isActive())
        d->followMaster(Private::Link::Follow);
}

// --- master/detail ----------------------------------------------------------

void DataSet::setMasterSource(DataSource *source)
{
    if (d->master)
        d->master->m_details.removeAll(QPointer<DataSet>(this));
    d->master = source;
    if (source)
        source->m_details.append(this);
    if (isActive())
        d->followMaster(Private::Link::Follow);
}

DataSource *DataSet::masterSource() const
{
    return d->master;
}

// ---------------------------------------------------------------------------
// DataSource

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::DataSource(DataSet *dataSet, QObject *parent)
    : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
    for (const auto &detail : std::as_const(m_details))
        if (detail && detail->d->master == this)
            detail->d->master = nullptr;
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet) {
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
        disconnect(m_dataSet, nullptr, this, nullptr);
    }
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    dataSet->d->sources.append(this);
    connect(dataSet, &DataSet::recordChanged, this, [this](Field *field) {
        if (m_enabled)
            Q_EMIT dataChanged(field);
    });
    connect(dataSet, &DataSet::stateChanged, this, [this] {
        if (m_enabled)
            Q_EMIT stateChanged();
    });
    connect(dataSet, &DataSet::rowsReset, this, [this] {
        if (!m_enabled)
            return;
        Q_EMIT rowsReset();
        Q_EMIT dataChanged(nullptr);
    });
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
    }
}

bool DataSource::edit()
{
    if (!m_dataSet || !m_dataSet->isActive())
        return false;
    if (m_dataSet->isEditing())
        return true;
    if (!m_autoEdit || m_dataSet->state() != DataSetState::Browse)
        return false;
    m_dataSet->edit();
    return true;
}
