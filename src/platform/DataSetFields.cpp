/*
 * Turns a data set's raw cells into typed values, and keeps the list of fields that names are
 * looked up in. A Field stores no value of its own: reads take the raw value at its index and
 * shape it by type and scale, and setters hand the value to the data set. Lookups by name go
 * through remembered indexes that have to be dropped whenever the list is rebuilt. Building the
 * list first settles a type for each column, then makes or reuses the Field objects, and sets
 * their scales last.
 */
#include "DataSetPrivate.h"
#include "MetaTypes.h"
#include "MoneyText.h"

#include <cmath>
#include <cstring>

using namespace DataSetValues;

// ---------------------------------------------------------------------------
// Field

Field::Field(DataSet *dataSet, int index, QString name, FieldType type, int size, bool calculated)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name)), m_type(type), m_size(size),
      m_calculated(calculated)
{
}

// The result is whatever toFieldType() leaves in out, so a value it writes nothing for comes back
// as an invalid QVariant.
QVariant Field::convert(const QVariant &value) const
{
    // A decimal column's values are its Decimals.
    if (isExact())
        return storedForm(this, value);
    QVariant out;
    toFieldType(m_type, m_size, value, &out);
    return out;
}

QVariant Field::value() const
{
    return inFieldForm(this, m_dataSet->d->raw(m_index));
}

// A scale of 0 is exact too; a negative one means no scale is set. Currency fields are not exact
// here, whatever their scale.
bool Field::isExact() const
{
    return m_scale >= 0 && m_type == FieldType::Float;
}

bool Field::isNull() const
{
    return value().isNull();
}

// Uses fixed forms and ignores the display format, which only format() applies. Number text is
// made from the raw value through storedForm(), not from v; v only settles whether the field is
// null.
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

// A double is rounded to the nearest whole number, so 2.6 gives 3, and null gives 0.
// DataSet::integerColumn() repeats these branches for whole columns, so the two have to change
// together.
int Field::asInteger() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return int(convert(v).toLongLong());
    return v.toInt();
}

// Text is trimmed and read with a dot as the decimal point; text that is no number gives 0, as
// null does. DataSet::floatColumn() falls back to the same expression.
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
    // A stored row's exact number read where it lies, without a variant
    // between: calculated fields read a row's figures on every row.
    const DataSet::Private &d = *m_dataSet->d;
    // The shortcut holds only while fields are being calculated and for columns that the cell
    // store has; other reads go through raw() below.
    if (m_type == FieldType::Float && m_dataSet->m_state == DataSetState::CalcFields && d.calcStored >= 0
        && m_index < d.cells.width()) {
        // Units in the last decimal place kept, indexed by scale. At scale 2 the step is 10000:
        // 12340000 units divide evenly and are returned at once, while 12345000 leave 5000 and go
        // through storedForm(). The range tests come before the index so that it stays inside the
        // table.
        static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
        qint64 units = 0;
        if (d.cells.number(d.calcStored, m_index, &units)
            && (m_scale < 0 || (m_scale <= Decimal::Scale && units % step[m_scale] == 0)))
            return Decimal::fromUnits(units);
    }
    const QVariant v = storedForm(this, d.raw(m_index));
    return isDecimal(v) ? v.value<Decimal>() : Decimal::fromVariant(value());
}

// Reads the raw value by the type it holds, so neither the field's type nor its scale is applied
// until the last fallback to asDecimal(). Null, text that does not parse and doubles that are not
// finite all give a default WideDecimal.
WideDecimal Field::asWideDecimal() const
{
    const QVariant v = m_dataSet->d->raw(m_index);
    if (!v.isValid() || v.isNull())
        return {};
    if (isDecimal(v))
        return v.value<Decimal>();
    if (v.typeId() == QMetaType::QString) {
        const auto parsed = Money::parse(v.toString().trimmed());
        return parsed ? *parsed : WideDecimal();
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::isfinite(v.toDouble()) ? WideDecimal::fromDouble(v.toDouble()) : WideDecimal();
    if (isWholeNumberType(v.typeId()))
        return WideDecimal::fromScaled(v.toLongLong(), 0);
    return asDecimal();
}

// Converts from whatever type the field has, so a text field can be read as a date. If the
// conversion leaves out empty, the result is an invalid QDate. The date-time and boolean readers
// work the same way.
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
    // A row being inserted has no earlier value. The bounds are tested here because rows is
    // indexed by cur just below.
    if (cur < 0 || cur >= d->count() || (d->newRow && m_dataSet->m_state == DataSetState::Insert))
        return QVariant();
    const auto &row = d->rows[size_t(cur)];
    if (row.status == UpdateStatus::Inserted)
        return QVariant();
    // An empty original means no earlier copy of the row is held, so the current cell still is the
    // old value.
    return convert(row.original.isEmpty() ? d->cells.value(cur, m_index) : row.original.value(m_index));
}

// Formats any value as this field would show it, not just the current one. Null returns before a
// display format is looked at, so a number mask never turns it into a zero. Booleans and text
// ignore the display format.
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
    // The other setters all end here, so writeField() is the single way from a Field into the row.
    m_dataSet->writeField(this, value);
}

void Field::clear() { setValue(QVariant()); }
void Field::setAsString(const QString &value) { setValue(value); }
void Field::setAsInteger(int value) { setValue(value); }
void Field::setAsFloat(double value) { setValue(value); }
void Field::setAsCurrency(double value) { setValue(roundCurrency(value)); }
void Field::setAsDecimal(const Decimal &value) { setValue(QVariant::fromValue(value)); }
// An invalid date is written as an empty variant, because in Qt 6 a QVariant holding an invalid
// QDate does not count as null.
void Field::setAsDate(const QDate &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsBoolean(bool value) { setValue(value); }

// --- fields -----------------------------------------------------------------

Field *DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

// Looks in three places, cheapest first: a slot found by the address of the characters, the index
// by exact spelling, and the index by key(). Returns null for an unknown name, where fieldByName()
// throws.
Field *DataSet::findField(const QString &name) const
{
    const QChar *data = name.constData();
    Private::NameSlot &slot = d->nameSlot(data, false, [&](const Private::NameSlot &s) {
        // The text is compared as well as the address, since memory can be reused for another
        // name. The size test has to come first, as it keeps memcmp inside the remembered name.
        return s.size == name.size() && std::memcmp(s.name.constData(), data, size_t(name.size()) * sizeof(QChar)) == 0;
    });
    if (!slot.data) {
        auto spelled = d->spelledIndex.constFind(name);
        if (spelled == d->spelledIndex.constEnd()) {
            const auto it = d->fieldIndex.constFind(key(name));
            // A miss is remembered as -1, so asking again for an absent name skips key(). This is
            // why makeFields() must call forgetNames() before a new field can be found.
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
        // Only an unfilled slot pays for the conversion to QString. The slot then keeps its own
        // copy of the bytes for later comparisons.
        const Field *f = findField(QString(name));
        slot.data = data;
        slot.size = name.size();
        slot.index = f ? f->index() : -1;
        slot.latin1 = QByteArray(data, name.size());
    }
    return slot.index < 0 ? nullptr : m_fields[size_t(slot.index)].get();
}

// The pointers stay owned by the data set; the caller must not delete them.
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

// The stored fields, then the calculated ones.
void DataSet::Private::makeFields(const QList<FieldSpec> &stored)
{
    // Fields that keep their name keep their object, so pointers and
    // handlers held by forms survive a re-open.
    std::unordered_map<QString, std::unique_ptr<Field>> old;
    // Fields not claimed again below are destroyed with this map when the function returns, so
    // pointers to a dropped field end there.
    for (auto &f : q->m_fields)
        old[key(f->fieldName())] = std::move(f);
    q->m_fields.clear();
    fieldIndex.clear();
    forgetNames();
    auto addField = [&](const QString &name, FieldType type, int size, bool calculated) {
        const QString k = key(name);
        const auto override = typeOverrides.constFind(k);
        // A type override wins over both the type found in the data and the one a calculated field
        // was defined with.
        if (override != typeOverrides.constEnd()) {
            type = override->first;
            size = override->second;
        }
        const int index = int(q->m_fields.size());
        auto kept = old.find(k);
        // The pointer is empty once a column has claimed it, so a second column with the same key
        // gets a new Field.
        if (kept != old.end() && kept->second) {
            std::unique_ptr<Field> f = std::move(kept->second);
            // The name keeps its earlier spelling and the scale its earlier value; buildFields()
            // sets the scale afterwards.
            f->m_index = index;
            f->m_type = type;
            f->m_size = size;
            f->m_calculated = calculated;
            q->m_fields.push_back(std::move(f));
        } else {
            q->m_fields.push_back(std::make_unique<Field>(q, index, name, type, size, calculated));
        }
        // When two fields share a key, the later one takes over the name, and the earlier can be
        // reached only by position.
        fieldIndex.insert(k, index);
    };
    for (const FieldSpec &f : stored)
        addField(f.name, f.type, f.size, false);
    for (const CalcDef &def : calcDefs)
        addField(def.name, def.type, def.size, true);
    writableKnown = false;
    layout = nextLayout();
}

FieldType DataSet::Private::storedType(const RowSet &set, int c)
{
    const int meta = c < set.types.size() ? set.types[c] : QMetaType::UnknownType;
    FieldType type = typeFromMeta(meta);
    // Binary columns are left out because typeFromData() would call one with nothing but blanks
    // text.
    if ((type == FieldType::String || type == FieldType::Unknown) && meta != QMetaType::QByteArray)
        type = typeFromData(set, c);
    // SQLite types an expression by its first value: a sum of 3
    // then 0.5 must not read as whole numbers.
    else if (type == FieldType::Integer && typeFromData(set, c) == FieldType::Float)
        type = FieldType::Float;
    return type;
}

void DataSet::Private::retype(const QList<QMetaType::Type> &shown)
{
    // A row set without rows, carrying just the noted types, lets storedType() decide here exactly
    // as it does when the fields are built.
    RowSet probe;
    probe.types = streamTypes;
    probe.shownTypes = shown;
    for (int c = 0; c < int(shown.size()) && c < firstCalculated(); ++c)
        probe.columns << q->m_fields[size_t(c)]->fieldName();
    // typeFromData() trusts the noted types only when there is one for each column; otherwise it
    // would scan the empty rows and call an untyped column text.
    if (probe.columns.size() != shown.size())
        return;
    for (int c = 0; c < int(probe.columns.size()); ++c) {
        Field &f = *q->m_fields[size_t(c)];
        if (typeOverrides.contains(key(f.fieldName())))
            continue;
        const FieldType type = storedType(probe, c);
        if (type != f.m_type) {
            f.m_type = type;
            // Key indexes were built from values of the old type, so they are dropped when a type
            // changes.
            keyIndexes.clear();
        }
    }
}

void DataSet::Private::buildFields(const RowSet &set)
{
    QList<FieldSpec> stored;
    for (int c = 0; c < set.columns.size(); ++c)
        stored.append({set.columns[c], storedType(set, c), 0});
    makeFields(stored);
    const int columns = int(set.columns.size());
    // Every scale is set anew, since reused fields still carry their old one. A column without a
    // scale gets -1. Calculated fields follow the stored ones: with 3 columns, field 4 takes its
    // scale from calcDefs[1].
    for (int c = 0; c < q->fieldCount(); ++c)
        q->m_fields[size_t(c)]->m_scale = c < columns ? std::clamp(set.scales.value(c, -1), -1, int(Decimal::Scale))
                                                     : calcDefs[c - columns].scale;
    // Overrides come last so that they replace the scale from the row set; calculated fields keep
    // the one they were defined with.
    for (auto it = scaleOverrides.cbegin(); it != scaleOverrides.cend(); ++it)
        if (const auto at = fieldIndex.constFind(it.key()); at != fieldIndex.cend() && *at < columns)
            q->m_fields[size_t(*at)]->m_scale = it.value();
}

// SQLite names no type for expressions and loosely declared columns, and
// stores 12.0 as 12: numbers are Integer only when every value is whole.
FieldType DataSet::Private::typeFromData(const RowSet &set, int column)
{
    // What the reader saw on its way, when it noted it.
    if (set.shownTypes.size() == set.columns.size()) {
        const int shown = set.shownTypes[column];
        // No value was seen, so the column counts as text.
        if (shown == QMetaType::UnknownType)
            return FieldType::String;
        if (shown == QMetaType::QByteArray)
            return FieldType::Unknown;
        const FieldType seen = typeFromMeta(shown);
        return seen == FieldType::Float || seen == FieldType::Integer ? seen : FieldType::String;
    }
    FieldType type = FieldType::String;
    // Returns a type to end the scan, or nothing to go on. Blanks are skipped and a whole number
    // is only noted, so 3 then 0.5 gives Float and 3 then a word gives String. The first value
    // that decides wins, and later rows are not read.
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
    // Rows too short to reach the column are passed over like blanks.
    for (const QVariantList &r : set.rows)
        if (column < r.size())
            if (const auto decided = look(r[column]))
                return *decided;
    return type;
}
