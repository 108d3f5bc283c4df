#include "DataSetPrivate.h"

#include <cmath>

using namespace DataSetValues;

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

void DataSet::copyValue(Field *to, const DataSet &source, int row, int fromIndex)
{
    if (m_state == DataSetState::CalcFields && to->dataSet() == this && to->isCalculated()
        && to->dataType() == FieldType::String && row >= 0 && row < source.recordCount() && fromIndex >= 0 && fromIndex < source.fieldCount()
        && !(source.isEditing() && row == source.m_current)) {
        const Field *from = source.field(fromIndex);
        if (from->dataType() == FieldType::String && fromIndex < source.d->cells.width()) {
            // A null text reads as empty: stored as null.
            if (source.d->cells.isNullText(row, fromIndex)) {
                d->putCalculated(to->index(), QVariant());
                return;
            }
            if (const QString *text = source.d->cells.text(row, fromIndex)) {
                const qsizetype length = text->size();
                if ((from->size() <= 0 || length <= from->size()) && (to->size() <= 0 || length <= to->size())) {
                    d->putCalculated(to->index(), QVariant(*text));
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
    // Within the pass over a part just read, its rows only.
    const int firstRow = d->inColumnPass ? std::min(d->columnFrom, rows) : 0;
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
    std::string cellKey, lastKey;
    int lastSource = -1;
    QVariantList values;
    QVariantList oneText{QVariant()};
    // The look-up row of each of the key column's texts, by its place
    // there (kUnknown: not looked up yet): the rows of one text hold one
    // place, so each distinct text is looked up once.
    constexpr int kUnknown = -2;
    std::vector<int> rowOfText;
    for (int r = firstRow; r < rows; ++r) {
        quint32 place;
        if (textKey && d->cells.textIndex(r, rowKey->index(), &place)) {
            if (place < rowOfText.size() && rowOfText[place] != kUnknown) {
                source[size_t(r)] = rowOfText[place];
                continue;
            }
            const QString *text = d->cells.text(r, rowKey->index());
            if (!text->isEmpty() && (textKeyLength <= 0 || text->size() <= textKeyLength)) {
                oneText[0] = *text;
                const int found = lookup.indexedRow(lookupKeys, oneText, never);
                if (place >= rowOfText.size())
                    rowOfText.resize(std::max<size_t>(place + 1, rowOfText.size() * 2), kUnknown);
                rowOfText[place] = found;
                source[size_t(r)] = found;
                continue;
            }
        }
        cellKey.clear();
        for (int k = 0; k < keyCount; ++k) {
            const auto [kind, bits] = d->cells.identity(r, rowKeys[k]->index());
            cellKey.append(reinterpret_cast<const char *>(&kind), sizeof kind);
            cellKey.append(reinterpret_cast<const char *>(&bits), sizeof bits);
        }
        // The lines of a bill follow each other with its partner.
        if (!lastKey.empty() && cellKey == lastKey) {
            source[size_t(r)] = lastSource;
            continue;
        }
        int found;
        QString own;
        if (textKey && d->cells.ownText(r, rowKey->index(), &own) && !own.isEmpty()
            && (textKeyLength <= 0 || own.size() <= textKeyLength)) {
            // A key each its own (a bill's): found straight, not kept.
            oneText[0] = std::move(own);
            found = lookup.indexedRow(lookupKeys, oneText, never);
        } else {
            auto known = rowOfKey.find(cellKey);
            if (known == rowOfKey.end()) {
                values.clear();
                for (const Field *f : rowKeys)
                    values << rowValue(r, f->index());
                known = rowOfKey.emplace(cellKey, lookup.findRow(lookupKeys, values)).first;
            }
            found = known->second;
        }
        source[size_t(r)] = found;
        lastKey = cellKey;
        lastSource = found;
    }

    // Texts copied as they are where they fit both fields; any other value
    // made once per look-up row as to->setValue() would write it.
    std::vector<std::optional<DataSetCells::TextCopy>> texts(size_t(copies.size()));
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const ColumnCopy &copy = copies[c];
        const Field *source = lookup.field(copy.from);
        if (copy.take || source->dataType() != FieldType::String || copy.to->dataType() != FieldType::String)
            continue;
        const int longest = source->size() > 0 && copy.to->size() > 0 ? std::min(source->size(), copy.to->size())
                                                                        : std::max(source->size(), copy.to->size());
        texts[size_t(c)].emplace(d->cells, copy.to->index(), from.cells, copy.from, longest);
    }
    // Numbers copied as they are where they are at the field's scale, a
    // null as 0; any other value of theirs made once and kept, as below.
    static constexpr qint64 step[] = {1000000, 100000, 10000, 1000, 100, 10, 1};
    QList<qsizetype> numbers;
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const ColumnCopy &copy = copies[c];
        if (!texts[size_t(c)] && copy.numberOrZero && copy.to->dataType() == FieldType::Float && copy.to->scale() >= 0
            && copy.to->scale() <= Decimal::Scale && !lookup.isEditing() && copy.from < from.cells.width())
            numbers << c;
    }
    const QVariant zero = Decimal().toVariant();
    // The other copies' values, made once per look-up row: kept by the list
    // for the fills after where the copy can be named, else for this fill.
    QList<qsizetype> other;
    QList<std::pair<qsizetype, int>> kept;      // the copy and its column of made values
    QList<std::pair<qsizetype, int>> keptNumbers;   // the same, of the numbers: for their other values
    auto &lists = from.keyIndexes;
    for (qsizetype c = 0; c < copies.size(); ++c) {
        if (texts[size_t(c)])
            continue;
        const ColumnCopy &copy = copies[c];
        // A list being edited may show a row as it will not stay.
        if ((copy.take && copy.takeName.isEmpty()) || lookup.isEditing()) {
            numbers.removeOne(c);
            other << c;
            continue;
        }
        const QString name = QStringLiteral("%1;%2;%3;%4;%5")
                                 .arg(copy.from)
                                 .arg(int(copy.to->dataType()))
                                 .arg(copy.to->size())
                                 .arg(copy.to->scale())
                                 .arg(copy.take ? copy.takeName : QString());
        if (!lists.made) {
            lists.made = std::make_unique<DataSetCells>();
            lists.made->reset(0);
        }
        auto column = lists.madeColumns.constFind(name);
        if (column == lists.madeColumns.constEnd()) {
            const int at = lists.made->width();
            lists.made->setWidth(at + 1);
            column = lists.madeColumns.insert(name, at);
        }
        (numbers.contains(c) ? keptNumbers : kept).append({c, *column});
    }
    if (lists.made && lists.made->rowCount() < lookup.recordCount()) {
        const QVariantList none;
        while (lists.made->rowCount() < lookup.recordCount())
            lists.made->appendRow(none);
    }
    std::vector<int> madeAt(size_t(lookup.recordCount()), -1);
    // A look-up row that serves one row alone (a list of every item over
    // its items) is written straight, without a copy kept.
    std::vector<int> uses(other.isEmpty() ? 0 : size_t(lookup.recordCount()), 0);
    size_t sharedRows = 0;
    for (int r = firstRow; r < rows && !other.isEmpty(); ++r)
        if (const int at = source[size_t(r)]; at >= 0 && ++uses[size_t(at)] == 2)
            ++sharedRows;
    std::vector<QVariant> made;
    made.reserve(sharedRows * size_t(other.size()));
    const auto makeFor = [&](int at, qsizetype c) {
        const ColumnCopy &copy = copies[c];
        const QVariant v = lookup.rowValue(at, copy.from);
        return calculatedForm(copy.to, copy.take ? copy.take(v) : v);
    };
    // Writes the copies of look-up row `at` into row `r`: all of them, or
    // those marked in `only`.
    const auto fillRow = [&](int r, int at, const char *only) {
        const auto wanted = [&](qsizetype c) { return !only || only[c] != 0; };
        for (qsizetype c = 0; c < copies.size(); ++c) {
            if (!texts[size_t(c)] || !wanted(c))
                continue;
            // A text of another kind than a text or a null: as any value.
            if (!texts[size_t(c)]->copy(r, at))
                d->cells.setValue(r, copies[c].to->index(), makeFor(at, c));
        }
        for (const auto &[c, made] : std::as_const(keptNumbers)) {
            if (!wanted(c))
                continue;
            const int to = copies[c].to->index(), column = copies[c].from;
            qint64 units = 0;
            if (from.cells.number(at, column, &units) && units % step[copies[c].to->scale()] == 0) {
                d->cells.copyCell(r, to, from.cells, at, column);
                continue;
            }
            // A null of any type reads as 0, as the copy's take has it:
            // PostgreSQL's nulls come typed as their column.
            if (!from.cells.hasValue(at, column) || from.cells.value(at, column).isNull()) {
                d->cells.setValue(r, to, zero);
                continue;
            }
            if (!lists.made->hasValue(at, made))
                lists.made->setValue(at, made, makeFor(at, c));
            d->cells.copyCell(r, to, *lists.made, at, made);
        }
        for (const auto &[c, column] : std::as_const(kept)) {
            if (!wanted(c))
                continue;
            if (!lists.made->hasValue(at, column))
                lists.made->setValue(at, column, makeFor(at, c));
            d->cells.copyCell(r, copies[c].to->index(), *lists.made, at, column);
        }
        if (other.isEmpty())
            return;
        if (uses[size_t(at)] == 1) {
            for (qsizetype c : std::as_const(other))
                if (wanted(c))
                    d->cells.setValue(r, copies[c].to->index(), makeFor(at, c));
            return;
        }
        int &first = madeAt[size_t(at)];
        if (first < 0) {
            first = int(made.size());
            for (qsizetype c : std::as_const(other))
                made.push_back(makeFor(at, c));
        }
        for (qsizetype i = 0; i < other.size(); ++i)
            if (wanted(other[i]))
                d->cells.setValue(r, copies[other[i]].to->index(), made[size_t(first) + size_t(i)]);
    };
    // The cells a look-up row's copies left in the first row it served, by
    // their kind and bits (stableIdentity()), written as they are into
    // every other row it serves, a column at a time: a month of lines names
    // a few thousand items. A cell kept as a variant is made again in each
    // row.
    const auto width = size_t(copies.size());
    std::vector<int> settledAt(size_t(lookup.recordCount()), -1);
    // Per copy, the cells of each look-up row settled, by its place.
    std::vector<std::vector<std::pair<quint8, qint64>>> settled(width);
    std::vector<char> unsettled;        // per place and copy: made again in each row
    std::vector<char> anyUnsettled;     // per place
    // Each row's place, but for the rows filled first (-1).
    std::vector<int> placeOf(size_t(rows - firstRow), -1);
    for (int r = firstRow; r < rows; ++r) {
        const int at = source[size_t(r)];
        if (at < 0)
            continue;
        int &place = settledAt[size_t(at)];
        if (place >= 0) {
            placeOf[size_t(r - firstRow)] = place;
            continue;
        }
        fillRow(r, at, nullptr);
        place = int(anyUnsettled.size());
        bool any = false;
        for (size_t c = 0; c < width; ++c) {
            const int column = copies[qsizetype(c)].to->index();
            std::pair<quint8, qint64> identity;
            const bool stable = d->cells.stableIdentity(r, column, &identity);
            settled[c].push_back(stable ? identity : std::pair<quint8, qint64>{DataSetCells::kLeave, 0});
            unsettled.push_back(stable ? 0 : 1);
            any = any || !stable;
        }
        anyUnsettled.push_back(any ? 1 : 0);
    }
    for (size_t c = 0; c < width; ++c)
        d->cells.repeat(copies[qsizetype(c)].to->index(), firstRow, placeOf, settled[c]);
    if (std::find(anyUnsettled.begin(), anyUnsettled.end(), 1) != anyUnsettled.end())
        for (int r = firstRow; r < rows; ++r)
            if (const int place = placeOf[size_t(r - firstRow)]; place >= 0 && anyUnsettled[size_t(place)])
                fillRow(r, source[size_t(r)], unsettled.data() + size_t(place) * width);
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
    for (int r = d->inColumnPass ? d->columnFrom : 0; r < recordCount(); ++r)
        d->runCalc(r, &calc, true);
    if (!d->inColumnPass)
        d->emitReset();
}
