#pragma once

// The report procedures that take the form's whole WHERE text: the text
// runs inside their query over one line view, and the rows come back with
// the columns typed as the forms declare them.
#include "ProcedureContract.h"

#include <QList>
#include <QString>

namespace WhereReport {

struct Column
{
    const char *name;
    QMetaType::Type type;
    const char *expression;
};

// SELECT the columns FROM the view, the WHERE text whatever its size, then
// the order. With `joins` the view's rows the WHERE text keeps are joined
// to them under the view's name (names read once per row by a join, not a
// sub-query per column), and the text's unqualified names still mean the
// view's columns.
void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy,
         const QString &joins = {});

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
