/*
 * Rebuilds each category's stored path name in two passes: the first loads the codes and names
 * into memory, the second derives every path from its dotted code and writes it back.
 */
#include "GoodsTypeProcedures.h"

#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace {

const QString RootCategory = QStringLiteral("00");

void rebuildFullNames(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    QHash<QString, QString> nameOf;
    QStringList codes;
    // Read whole before any update, since a path needs its ancestors' names whatever order the
    // rows come in.
    QSqlQuery rows = conn.exec(QStringLiteral("SELECT LCODE, NAME FROM GoodsTypeNew"));
    while (rows.next()) {
        const QString code = rows.value(0).toString().trimmed();
        nameOf.insert(code, rows.value(1).toString().trimmed());
        codes << code;
    }
    for (const QString &code : std::as_const(codes)) {
        QString fullName = nameOf.value(code);
        if (code != RootCategory) {
            // Every dotted prefix that names a category contributes its name.
            QStringList names;
            const QStringList parts = code.split(QLatin1Char('.'));
            for (int i = 1; i <= parts.size(); ++i) {
                const QString prefix = parts.mid(0, i).join(QLatin1Char('.'));
                // A prefix without a row is skipped: with 01 named A, 01.02 absent and 01.02.03
                // named C, the result is A-C.
                if (nameOf.contains(prefix))
                    names << nameOf.value(prefix);
            }
            // An overlong path loses its tail, the category's own name first.
            fullName = names.join(QLatin1Char('-')).left(200);
        }
        conn.execCommand(QStringLiteral("UPDATE GoodsTypeNew SET FullName = ? WHERE LCODE = ?"), {fullName, code});
    }
}

} // namespace

void registerGoodsTypeProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("Update_GoodsTypeNew_fullname_ALL"), {}, true, rebuildFullNames});
}
