#pragma once

#include <QString>
#include <QStringList>

class SqlConnection;

// Schema files travel as resources ":/schema/<component>-<NNN>-<topic>.sql".
// Each database records, per component, every file it ran and the highest
// number; upgrade() runs the files not run yet in order, each in one
// transaction. A later step adds tables by adding a file with a new number.
namespace Schema {

// Statements end with ';' at the end of a line; lines starting with "--" are
// comments.
QStringList splitStatements(const QString &script);

// Runs the statements of one script in one transaction (a savepoint inside
// the caller's). The few type names the engines spell differently are
// written the SQLite way in the files and translated here. A statement
// that starts with "/* PostgreSQL */" runs on PostgreSQL only (storage
// settings SQLite has no word for), one that starts with "/* SQLite */" on
// SQLite only (triggers, whose bodies the engines write apart).
void runScript(SqlConnection &connection, const QString &script);

QString loadScript(const QString &path);

// The columns of a shared column group (schema/columns.sql), one per line,
// each ending in ','; throws for a group that is not there.
QString columnGroup(const QString &name);

// The component's files in order, and their numbers.
QStringList scriptFiles(const QString &component);
int latestVersion(const QString &component);

int version(SqlConnection &connection, const QString &component);   // 0: nothing yet
// Of the component's files, how many the database has yet to run, and how
// many it ran that this program does not know (a newer program's).
struct State
{
    int pending = 0;
    int unknown = 0;
};
State state(SqlConnection &connection, const QString &component);
// Brings the component up to the latest version; returns the files run.
int upgrade(SqlConnection &connection, const QString &component);
// The same over the given files (paths named "<component>-<NNN>-<topic>.sql").
int upgrade(SqlConnection &connection, const QString &component, const QStringList &files);

} // namespace Schema
