#pragma once

// How values take a field's form: shared by the data set's files only.

#include "DataSet.h"
#include "Decimal.h"

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace DataSetValues {

inline QString key(const QString &name) { return name.toLower(); }

inline bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

inline bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

inline QString notEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }

double roundCurrency(double v);
bool parseBool(const QString &text, bool *ok);
QDateTime parseDateTime(const QString &text);
// A number exactly, when the value is a Decimal or a plain decimal text of
// at most six decimals; other values are left to double.
std::optional<Decimal> exactNumber(const QVariant &in);
// Converts a value to the given field type. Returns false when a non-empty
// value cannot be read as that type. Empty text counts as null for every
// type but String. `exact` keeps a number that is a Decimal (or a decimal
// text) as a Decimal: the form rows store; without it numbers are doubles,
// the form value() hands out.
bool toFieldType(FieldType type, int size, const QVariant &in, QVariant *out, bool exact = false);
// The form a row stores: numbers that are Decimals stay exact, and a
// number of a NUMERIC column is rounded to the column's scale, so that
// SQLite stores what PostgreSQL would (and by the amounts' rule).
QVariant storedForm(const Field *field, const QVariant &value);
// What a calculated field keeps of a value written to it.
QVariant calculatedForm(const Field *field, const QVariant &value);
// A number's text: exact for a Decimal; a double as the decimal of at most
// six places it stands for when it is that within 1e-9, else to fifteen digits.
QString numberText(const QVariant &v);
FieldType typeFromMeta(int metaType);
// Display masks ("0.00", "#,##0.00", "##,###.00;-##,###.00;#") written by Money::text.
QString formatNumber(const QVariant &number, const QString &mask);
// Delphi date masks use m for month and n for minutes.
QString qtDateMask(const QString &mask);

// A value read from a row in the field's form: text that fits is already
// that form (as convert() leaves it), and is handed on without a copy.
inline QVariant inFieldForm(const Field *field, QVariant &&value)
{
    if (field->dataType() == FieldType::String && value.typeId() == QMetaType::QString && !value.isNull()
        && (field->size() <= 0 || static_cast<const QString *>(value.constData())->size() <= field->size()))
        return std::move(value);
    return field->convert(value);
}

} // namespace DataSetValues
