#pragma once

#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <map>

// Every row of every table as text, sorted, so that two databases compare
// table by table whatever order the engine returns rows in.
inline std::map<QString, QStringList> tableSnapshot(SqlConnection &c)
{
    std::map<QString, QStringList> tables;
    for (const QString &table : c.database().tables()) {
        QStringList rows;
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        tables[table.toUpper()] = rows;
    }
    return tables;
}
