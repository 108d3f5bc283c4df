#pragma once

#include <QString>

class ProcedureRegistry;

// Update_GoodsTypeNew_fullname_ALL: every steel category's FullName becomes
// the names of its path below the root "00", joined by '-' (the root keeps
// its own name).
void registerGoodsTypeProcedures(ProcedureRegistry &registry);

// Whether an item of category `code` lies in `category` or below it: code
// parts are whole ("01" does not take in "010"); the root "00" takes in all.
inline bool InGoodsCategory(const QString &code, const QString &category)
{
    const QString c = category.trimmed();
    return c == QLatin1String("00") || code.compare(c, Qt::CaseInsensitive) == 0
           || code.startsWith(c + QLatin1Char('.'), Qt::CaseInsensitive);
}
