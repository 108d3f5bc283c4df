#pragma once

#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QString>

#include <type_traits>

// A field of the current row by name: null while the data set is closed,
// has no current row or has no such field.
inline const Field *currentField(const DataSet *ds, const char *name)
{
    return ds && ds->isActive() && ds->recNo() >= 0 ? ds->findField(QLatin1String(name)) : nullptr;
}

// Its value read as the caller needs it: the text as stored, an exact
// number (null reads as zero) or an integer; empty or zero without a
// current row or field.
template <class T>
T currentValue(const DataSet *ds, const char *name)
{
    const Field *f = currentField(ds, name);
    if constexpr (std::is_same_v<T, QString>)
        return f ? f->asString() : QString();
    else if constexpr (std::is_same_v<T, Decimal>)
        return f && !f->isNull() ? f->asDecimal() : Decimal();
    else {
        static_assert(std::is_same_v<T, int>, "text, Decimal or int");
        return f ? f->asInteger() : 0;
    }
}

template <class T>
T currentValue(const DataSet &ds, const char *name)
{
    return currentValue<T>(&ds, name);
}

// A field of the current row declared once with its name and type, so that
// a model reads and writes it without spelling the name again:
//   constexpr TypedField<Decimal> Weight{"SumQuanTITY"};
//   Weight.set(master, Weight(master) + extra);
template <class T>
struct TypedField
{
    const char *name;

    T operator()(const DataSet &ds) const { return currentValue<T>(ds, name); }
    // Empty, or no current row or field to read.
    bool isNull(const DataSet &ds) const
    {
        const Field *f = currentField(&ds, name);
        return !f || f->isNull();
    }
    // Empties the current row's field; a data set without it is left alone.
    void clear(DataSet &ds) const
    {
        if (Field *f = ds.findField(QLatin1String(name)))
            f->clear();
    }
    // Writes the current row's field; a data set without it is left alone.
    void set(DataSet &ds, const T &value) const
    {
        Field *f = ds.findField(QLatin1String(name));
        if (!f)
            return;
        if constexpr (std::is_same_v<T, Decimal>)
            f->setAsDecimal(value);
        else if constexpr (std::is_same_v<T, QString>)
            f->setAsString(value);
        else
            f->setValue(value);
    }
};
