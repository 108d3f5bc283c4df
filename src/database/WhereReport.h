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
// the order.
void run(ProcedureContext &c, const QString &view, const QList<Column> &columns, const QString &orderBy);

inline ProcedureParam whereParam(int size, const char *name = "@WHERESTING")
{
    return {QString::fromLatin1(name), ParamDirection::Input, QMetaType::QString, size};
}

} // namespace WhereReport
