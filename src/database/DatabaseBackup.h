#pragma once

#include "platform/SqlConnection.h"

#include <QDateTime>
#include <QString>

// Backup and restore of a whole account-set database with the engines' own
// tools: SQLite's online backup, PostgreSQL's pg_dump and pg_restore run by
// this workstation.
namespace DatabaseBackup {

// The database's name as backup files are named after it: the database on
// PostgreSQL, the file's base name on SQLite.
QString databaseName(const ConnectionParams &params);

// "<database>YYYYMMDDHHMM.ap".
QString defaultFileName(const QString &databaseName, const QDateTime &at);

// Writes a backup of the database into file. It is written under a
// temporary name beside file and replaces an older file only when complete,
// so a failed backup leaves the older file as it was. Throws Exception.
void backup(const ConnectionParams &params, const QString &file);

// Replaces the database's tables and rows with those of a backup file, all
// or nothing: a file that is no backup, or a failure half-way, leaves the
// database as it was. The caller makes sure nobody else is connected.
void restore(const ConnectionParams &params, const QString &file);

// Sessions on the database besides `own`. PostgreSQL counts the other
// server backends of the database. SQLite keeps no sessions: it answers 1
// when the file cannot be locked for itself alone (someone has it open),
// else 0; `own` must be closed for that.
int otherSessions(const ConnectionParams &params, SqlConnection *own);

// Ends the other sessions of the database (PostgreSQL); each failure is
// ignored. SQLite has nothing to end.
void endOtherSessions(SqlConnection &own);

} // namespace DatabaseBackup
