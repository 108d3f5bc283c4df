#pragma once

// The report procedures that take the form's whole WHERE text: the text
// runs inside their query over one line view, and the rows come back with
// the columns typed as the forms declare them.
#include "ProcedureContract.h"
#include "platform/DataSetCells.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QSqlQuery;

namespace WhereReport {

struct Column
{
    const char *name;
    QMetaType::Type type;
    const char *expression;
    // Read only for the order, and not part of the result: they come last.
    bool sortOnly = false;
};

// How the rows behind the first are read: by the list's statement alone,
// or, when a reader takes every row left, in parts at once by the leading
// key of the order (PartedRead; SQLite).
enum class Rest { InOne, InParts };

// SELECT the columns FROM the view, the WHERE text whatever its size, then
// the order. `view` may name the view under another name ("VIEW1 V"), the
// name the text and the columns use. With `joins` the view's rows the
// WHERE text keeps are joined to them under that name (names read once per
// row by a join, not a sub-query per column), and the text's unqualified
// names still mean the view's columns. A caller that takes the rows in
// parts (ProcedureContext::firstRows) gets the first at once. A `view`
// planned for its first rows only may name in `wholeView` the one whose
// rows and order are the same, which a reader that takes every row left
// reads them from. `rest`: how the rows behind the first are read.
void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins = {}, const QString &wholeView = {}, Rest rest = Rest::InOne);

// The name of a line's partner, kept in the line's `id` column: from
// `flaggedTable` when its `flag` column is 1, else from `usualTable` (each
// table keyed by its name and "ID"), null where that table has no such
// key. PostgreSQL reads the names by the `joins`; SQLite reads the key,
// marked by the flag, and run() then writes each key's name over it, read
// once per key: a sub-select per line cost a search of the partners'
// table for each of a month's half a million lines.
struct PartnerName
{
    PartnerName(const ProcedureContext &c, const QString &view, const QString &flag, const QString &id,
                const QString &flaggedTable, const QString &usualTable);
    // The column's expression, its name or its marked key.
    QByteArray expression;
    QString joins;
    // SQLite: the name by a sub-select per line, for a read by the driver.
    QString perLine;
    // SQLite: the tables of a key marked 1 and of one marked 0.
    QString flaggedTable;
    QString usualTable;
    bool byKey = false;
};

// As run() above, the column whose expression is the partner's giving its
// name.
void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const PartnerName &partner, const QString &wholeView = {}, Rest rest = Rest::InOne);

// Writes the row `query` stands on into the next row of the result.
using WriteRow = std::function<void(const QSqlQuery &query, DataSetCells::RowWriter &out)>;

// The result of the procedure: the rows of `sql`, each written by `row`
// into the columns `rows` names and types. A caller that takes the rows
// in parts (ProcedureContext::firstRows) gets the first at once and the
// rest as it wants them, read on a connection of their own.
void answer(ProcedureContext &c, RowSet rows, const QString &sql, WriteRow row);

// A procedure that takes the form's whole WHERE text; its declared size is
// what callers state (the body never cuts the text to it).
struct WhereIn
{
    QString where;
};
using Call = ProcedureContract<WhereIn>;

inline Call call(const char *name, int size)
{
    return {name, {in("@WHERESTING", &WhereIn::where, size)}};
}

// The size the call declares for its text.
inline int whereSize(const Call &call)
{
    return call.params().constFirst().size;
}

} // namespace WhereReport
