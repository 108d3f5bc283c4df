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

// SELECT the columns FROM the view, the WHERE text whatever its size, then
// the order. `view` may name the view under another name ("VIEW1 V"), the
// name the text and the columns use. With `joins` the view's rows the
// WHERE text keeps are joined to them under that name (names read once per
// row by a join, not a sub-query per column), and the text's unqualified
// names still mean the view's columns. A caller that takes the rows in
// parts (ProcedureContext::firstRows) gets the first at once. A `view`
// planned for its first rows only may name in `wholeView` the one whose
// rows and order are the same, which a reader that takes every row left
// reads them from.
void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins = {}, const QString &wholeView = {});

// The name of a line's partner, kept in the line's `id` column: from
// `flaggedTable` when its `flag` column is 1, else from `usualTable` (each
// table keyed by its name and "ID"). PostgreSQL reads the names by the
// `joins` to pass to run(); SQLite by a sub-select per line, which leaves
// the view's halves merged in the order asked.
struct PartnerName
{
    PartnerName(const ProcedureContext &c, const QString &view, const QString &flag, const QString &id,
                const QString &flaggedTable, const QString &usualTable);
    QByteArray expression;
    QString joins;
};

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
