/*
 * Reads and adds rows of the Zembric table over the one connection the object holds. open() has to
 * come before the queries, since it connects and upgrades the schema. The queries share one column
 * list, and the reading ones turn rows into entries through entryOf().
 */
#include "Catalogue.h"

#include "Schema.h"

namespace {

// The order matters: entryOf() reads these columns by position, 0 to 3, and add() binds its four
// values in the same order.
const QString Columns = QStringLiteral("dbname, fullname, SoftFlag, CompanyCode");

AccountSetEntry entryOf(const QSqlQuery &q)
{
    return AccountSetEntry{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()};
}

} // namespace

ConnectionParams Catalogue::params(const ConnectionParams &server)
{
    return server.withDatabase(databaseName());
}

Catalogue::Catalogue(const ConnectionParams &where)
    : m_connection(where)
{
}

bool Catalogue::open()
{
    // Asked before creating or opening, because afterwards the answer could no longer tell a new
    // catalogue from an old one.
    const bool created = !SqlConnection::databaseExists(m_connection.params());
    if (created)
        SqlConnection::createDatabase(m_connection.params());
    m_connection.open();
    Schema::upgrade(m_connection, QStringLiteral("catalogue"));
    return created;
}

QList<AccountSetEntry> Catalogue::accountSets(const QString &softFlag)
{
    QSqlQuery q = softFlag.isEmpty()
        ? m_connection.exec(QStringLiteral("SELECT %1 FROM Zembric ORDER BY dbname").arg(Columns))
        : m_connection.exec(QStringLiteral("SELECT %1 FROM Zembric WHERE SoftFlag = ? ORDER BY dbname").arg(Columns),
                            {softFlag});
    QList<AccountSetEntry> out;
    while (q.next())
        out.append(entryOf(q));
    return out;
}

std::optional<AccountSetEntry> Catalogue::find(const QString &dbname)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("SELECT %1 FROM Zembric WHERE dbname = ?").arg(Columns),
                                    {dbname});
    // Only the first match is read; an unknown dbname gives nullopt, not an error.
    if (q.next())
        return entryOf(q);
    return std::nullopt;
}

void Catalogue::add(const AccountSetEntry &entry)
{
    m_connection.exec(QStringLiteral("INSERT INTO Zembric (%1) VALUES (?, ?, ?, ?)").arg(Columns),
                      {entry.dbname, entry.fullname, entry.softFlag, entry.companyCode});
}
