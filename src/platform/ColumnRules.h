#pragma once

#include "DataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>

class SqlConnection;

// Converts a value as a field of that type takes it on write (DataSet.cpp):
// false when a value that is not empty is none of that type (text that is
// no number, inf, nan, no date). Numbers come out exact where they can.
bool ConvertToFieldType(FieldType type, const QVariant &in, QVariant *out);

// What a stored column takes, as its table declares it: a text of at most
// its length, a finite number within its digits, a whole number within its
// size, a date. The one set of checks every write of user values goes
// through: a dataset's save and the import of workbooks. SQLite would keep
// anything, and PostgreSQL's refusal names neither the row nor the column.
struct ColumnRule
{
    enum class Kind { Other, Text, Number, Whole, Date };
    Kind kind = Kind::Other;
    int length = 0;         // Text: the most characters (0: any)
    int digits = 0;         // Number: digits before the point (0: any); Whole: 16, 32 or 64 bits
    int scale = -1;         // Number: decimals kept (-1: as given)

    // Why the column cannot take `value`, in Chinese and without the
    // column's name; empty when it can. An empty value is taken.
    QString refusal(const QVariant &value) const;
    // `value` as the column stores it (a number exact where it can be, a
    // date); for values refusal() takes.
    QVariant stored(const QVariant &value) const;
};

class TableColumns
{
public:
    // The declared columns of `table`.
    static TableColumns read(SqlConnection &connection, const QString &table);

    // nullptr for a column the table does not have.
    const ColumnRule *rule(const QString &column) const;

private:
    QHash<QString, ColumnRule> m_rules;     // by the column's name in lower case
};
