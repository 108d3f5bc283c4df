/*
 * Creates the tables of bill kinds whose catalogue row names column groups, and leaves the other
 * kinds alone. statements() turns one kind into SQL text without touching the database. create()
 * runs that text for each such kind whose master table is absent, then adds the kind's column to
 * the find-bill table, all in one transaction.
 */
#include "BillTables.h"

#include "BillKinds.h"
#include "Schema.h"

#include "platform/SqlConnection.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString columns(const QStringList &groups)
{
    QStringList lines;
    for (const QString &group : groups)
        lines << Schema::columnGroup(group);
    return lines.join(QLatin1Char('\n'));
}

// SQLite treats table names without regard to case, so both sides of a comparison are put in
// capitals.
QSet<QString> upper(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &n : names)
        set.insert(n.toUpper());
    return set;
}

// The find-bill items: a column per master table, 1 where the item is
// offered for that kind.
const QString FindItems = QStringLiteral("BillSeeAbout");

} // namespace

namespace BillTables {

QStringList statements(const BillKind &kind)
{
    if (kind.masterColumns.isEmpty())
        return {};
    QStringList sql;
    // The groups end in ','; the kind's own BILLTYPE closes the master.
    sql << QStringLiteral("CREATE TABLE %1 (\n%2\n    BILLTYPE INTEGER DEFAULT %3\n)")
               .arg(kind.master, columns(kind.masterColumns))
               .arg(kind.code);
    for (const char *column : {"YYYYMM", "CODE", "BILLDATE"})
        sql << QStringLiteral("CREATE INDEX %1_%2 ON %1 (%2)").arg(kind.master, QLatin1String(column));
    // The bill form reads its list a window at a time on this one.
    sql << QStringLiteral("CREATE INDEX %1_LIST ON %1 ((COALESCE(CODE, '')), BILLID)").arg(kind.master);
    // Lines need both a table name and column groups; with either absent the kind gets its master
    // only.
    if (!kind.detail.isEmpty() && !kind.detailColumns.isEmpty()) {
        QString lines = columns(kind.detailColumns);
        // No column follows the groups here, so the closing comma has to go or the CREATE TABLE
        // would not parse.
        lines.chop(1);
        sql << QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(kind.detail, lines);
        sql << QStringLiteral("CREATE INDEX %1_BILLID ON %1 (BILLID)").arg(kind.detail);
    }
    return sql;
}

int create(SqlConnection &connection)
{
    QList<const BillKind *> described;
    for (const BillKind &k : BillKinds::all())
        if (!k.masterColumns.isEmpty())
            described << &k;
    if (described.isEmpty())
        return 0;
    const QSet<QString> tables = upper(connection.database().tables());
    int made = 0;
    TransactionScope scope(connection);
    for (const BillKind *k : described) {
        // The master table alone decides whether a kind is skipped, so running this again creates
        // nothing twice.
        if (tables.contains(k->master.toUpper()))
            continue;
        for (const QString &statement : statements(*k))
            connection.exec(statement);
        ++made;
        if (!tables.contains(FindItems.toUpper()))
            continue;
        // Returns no rows, only the column names. It is read again for each kind and so includes a
        // column added in an earlier round.
        const QSqlRecord items = connection.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FindItems)).record();
        QStringList common;
        for (int i = 0; i < items.count(); ++i) {
            const BillKind *other = BillKinds::byMaster(items.fieldName(i));
            if (other && other != k)
                common << QStringLiteral("%1 = 1").arg(other->master);
        }
        connection.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER DEFAULT 0").arg(FindItems, k->master));
        // The new kind gets 1 only on items that are 1 for every other kind with a column; an item
        // offered for some of them stays at 0.
        if (!common.isEmpty())
            connection.exec(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3")
                                .arg(FindItems, k->master, common.join(QStringLiteral(" AND "))));
    }
    scope.commit();
    return made;
}

} // namespace BillTables
