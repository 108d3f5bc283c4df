#pragma once

// The report procedures that take the form's whole WHERE text: the text
// runs inside their query over one line view, and the rows come back with
// the columns typed as the forms declare them.
#include "ProcedureRegistry.h"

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

inline ProcedureParam whereParam(int size, const char *name = "@WHERESTING")
{
    return {QString::fromLatin1(name), ParamDirection::Input, QMetaType::QString, size};
}

} // namespace WhereReport
