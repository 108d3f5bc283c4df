#include "DataSetPrivate.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace DataSetValues;

namespace {

constexpr qint64 ScaleStep[] = {1000000, 100000, 10000, 1000, 100, 10, 1};

// Whether an exact number of `units` is kept by a number field as it
// stands (storedForm() hands the same Decimal back).
bool keptAsItIs(const Field *field, qint64 units)
{
    if (field->dataType() != FieldType::Float)
        return false;
    const int scale = field->scale();
    return scale < 0 || (scale <= Decimal::Scale && units % ScaleStep[scale] == 0);
}

// The rows a column read covers; none is read while a row is in edit.
std::pair<int, int> columnReadRows(const DataSet &set)
{
    if (set.isEditing())
        throw DatabaseError(QStringLiteral("Cannot read columns while a row is edited"));
    return {set.columnRowsFrom(), set.recordCount()};
}

// Every column write is of a calculated field with no row in edit; it
// covers the rows of the pass that `values` reaches.
size_t columnWriteCount(const DataSet &set, const Field *field, size_t values)
{
    if (!field->isCalculated())
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified while calculating").arg(field->fieldName()));
    if (set.isEditing())
        throw DatabaseError(QStringLiteral("Cannot fill columns while a row is edited"));
    return std::min(values, size_t(set.recordCount() - set.columnRowsFrom()));
}

} // namespace

int DataSet::columnRowsFrom() const
{
    return d->inColumnPass ? std::min(d->columnFrom, recordCount()) : 0;
}

std::vector<Decimal> DataSet::decimalColumn(const Field *field) const
{
    const auto [from, to] = columnReadRows(*this);
    const int index = field->index();
    const bool whole = field->dataType() == FieldType::Integer;
    // A number field without a scale hands a double or a whole number out
    // as the double it is.
    const bool plain = field->dataType() == FieldType::Float && field->scale() < 0;
    std::vector<Decimal> out;
    out.reserve(size_t(to - from));
    // The double read last and its decimal: rates, discounts and weights
    // repeat, and each decimal of a double costs its shortest text.
    double lastReal = 0;
    Decimal lastDecimal;
    bool hasLast = false;
    const auto ofDouble = [&](double real) {
        if (!hasLast || real != lastReal || std::signbit(real) != std::signbit(lastReal)) {
            lastDecimal = Decimal::fromDouble(real);
            lastReal = real;
            hasLast = true;
        }
        return lastDecimal;
    };
    for (int r = from; r < to; ++r) {
        qint64 units = 0;
        double real = 0;
        if (d->cells.number(r, index, &units) && keptAsItIs(field, units)) {
            out.push_back(Decimal::fromUnits(units));
            continue;
        }
        // An integer field hands a whole number out as it is.
        if (whole && d->cells.whole(r, index, &units)) {
            out.push_back(Decimal::fromWhole(units));
            continue;
        }
        if (plain && d->cells.real(r, index, &real) && std::isfinite(real)) {
            out.push_back(ofDouble(real));
            continue;
        }
        if (plain && d->cells.whole(r, index, &units)) {
            out.push_back(ofDouble(double(units)));
            continue;
        }
        // Anything else as asDecimal() reads it.
        const QVariant v = rowExactValue(r, index);
        out.push_back(isDecimal(v) ? *static_cast<const Decimal *>(v.constData()) : Decimal::fromVariant(rowValue(r, index)));
    }
    return out;
}

std::vector<int> DataSet::integerColumn(const Field *field) const
{
    const auto [from, to] = columnReadRows(*this);
    const int index = field->index();
    const bool whole = field->dataType() == FieldType::Integer;
    std::vector<int> out;
    out.reserve(size_t(to - from));
    for (int r = from; r < to; ++r) {
        qint64 value = 0;
        if (whole && d->cells.whole(r, index, &value) && value == qint64(int(value))) {
            out.push_back(int(value));
            continue;
        }
        // Anything else as asInteger() reads it.
        const QVariant v = rowValue(r, index);
        if (v.typeId() == QMetaType::Double)
            out.push_back(int(qRound64(v.toDouble())));
        else if (v.typeId() == QMetaType::QString)
            out.push_back(int(field->convert(v).toLongLong()));
        else
            out.push_back(v.toInt());
    }
    return out;
}

std::vector<double> DataSet::floatColumn(const Field *field) const
{
    const auto [from, to] = columnReadRows(*this);
    const int index = field->index();
    // A number field without a scale hands a number out as its double.
    const bool plain = field->dataType() == FieldType::Float && field->scale() < 0;
    std::vector<double> out;
    out.reserve(size_t(to - from));
    for (int r = from; r < to; ++r) {
        qint64 units = 0;
        double real = 0;
        if (plain && d->cells.number(r, index, &units)) {
            out.push_back(Decimal::fromUnits(units).toDouble());
            continue;
        }
        if (plain && d->cells.real(r, index, &real) && std::isfinite(real)) {
            out.push_back(real);
            continue;
        }
        // Anything else as asFloat() reads it.
        const QVariant v = rowValue(r, index);
        out.push_back(v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble() : v.toDouble());
    }
    return out;
}

void DataSet::setDecimalColumn(Field *field, const std::vector<std::optional<Decimal>> &values)
{
    const size_t count = columnWriteCount(*this, field, values.size());
    const int from = columnRowsFrom();
    std::vector<std::optional<qint64>> units(count);
    for (size_t i = 0; i < count; ++i) {
        if (!values[i])
            continue;
        if (keptAsItIs(field, values[i]->units()))
            units[i] = values[i]->units();
        else
            d->cells.setValue(from + int(i), field->index(), calculatedForm(field, values[i]->toVariant()));
    }
    d->cells.setNumbers(field->index(), from, units);
    if (!d->inColumnPass)
        d->emitReset();
}

void DataSet::setTextColumn(Field *field, const std::vector<QString> &values)
{
    const size_t count = columnWriteCount(*this, field, values.size());
    // A row holding the very text of the row before (one shared copy, as
    // a column of a few names is made) takes its place in the list.
    QStringList texts;
    std::vector<int> which(count);
    for (size_t i = 0; i < count; ++i) {
        const QString &text = values[i];
        if (i > 0) {
            const QString &before = values[i - 1];
            if (text.constData() == before.constData() && text.size() == before.size()
                && text.isNull() == before.isNull()) {
                which[i] = which[i - 1];
                continue;
            }
        }
        which[i] = int(texts.size());
        texts.append(text);
    }
    setTextColumn(field, texts, which);
}

void DataSet::setTextColumn(Field *field, const QStringList &texts, const std::vector<int> &which)
{
    // Checked as every column write is; the rows past the pass are left.
    columnWriteCount(*this, field, which.size());
    QList<QVariant> made;
    made.reserve(texts.size());
    for (const QString &text : texts)
        made.append(calculatedForm(field, QVariant(text)));
    d->cells.setListed(field->index(), columnRowsFrom(), made, which);
    if (!d->inColumnPass)
        d->emitReset();
}

void DataSet::setValueColumn(Field *field, const std::vector<QVariant> &values)
{
    const size_t count = columnWriteCount(*this, field, values.size());
    const int from = columnRowsFrom();
    for (size_t i = 0; i < count; ++i)
        d->cells.setValue(from + int(i), field->index(), calculatedForm(field, values[i]));
    if (!d->inColumnPass)
        d->emitReset();
}

void DataSet::setCalcColumnsOnly(bool only)
{
    d->calcColumnsOnly = only;
}
