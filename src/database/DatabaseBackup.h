#pragma once

#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QDateTime>
#include <QString>

#include <memory>

// Backup and restore of a whole account-set database with the engines' own
// tools: SQLite's online backup, PostgreSQL's pg_dump and pg_restore run by
// this workstation.
namespace DatabaseBackup {

// The database's name as backup files are named after it: the database on
// PostgreSQL, the file's base name on SQLite.
QString databaseName(const ConnectionParams &params);

// "<database>YYYYMMDDHHMM.ap".
QString defaultFileName(const QString &databaseName, const QDateTime &at);

// Where the program notes the temporary files it is writing, so that the
// next run finds those of a run that was killed (default: the program's
// local data folder).
void setScratchFolder(const QString &folder);
QString scratchFolder();

// Removes what killed backups and restores left behind: their temporary
// files, and on PostgreSQL the half-restored databases beside params that
// nobody uses. Never touches the work of a run still going.
void cleanLeftovers(const ConnectionParams &params);

// Writes a backup of the database into file. It is written under a
// temporary name beside file and replaces an older file only when complete,
// so a failed backup leaves the older file as it was. The account set gets
// its identity first when it has none. Throws Exception.
void backup(const ConnectionParams &params, const QString &file);

// What tells one account set's books from another's.
struct Facts
{
    int schemaVersion = 0;    // of the account-set schema
    QString setId;            // empty: an account set from before identities
    QString company;          // ACCINFO.DANWEINAME
};

// The facts of an open account set. DatabaseError when it is none.
Facts facts(SqlConnection &connection);

// The identity every backup carries; made the first time it is asked for.
QString ensureSetId(SqlConnection &connection);

// The database is used by another program or workstation.
class InUse : public DatabaseError
{
public:
    InUse() : DatabaseError(QStringLiteral("数据库正在使用中")) {}
};

// A backup file read back into a complete copy beside the live database
// and checked, before anything of the live database changes. The copy is
// dropped unless commit() puts it in place.
class Restore
{
public:
    // Throws DatabaseError, saying in Chinese why the file cannot be
    // restored (missing, damaged, not a backup of this program's books).
    Restore(const ConnectionParams &live, const QString &file);
    ~Restore();
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

    const Facts &facts() const;
    // Brings the copy's schema up to this program's.
    void upgrade();
    // Puts the copy in place of the live database in one step. Throws InUse
    // while any other connection holds the live database (this process's
    // must be closed), and leaves the live database as it was on any error.
    void commit();

    struct Copy;

private:
    std::unique_ptr<Copy> m_copy;
};

// Replaces the database with a backup file, all or nothing (Restore and
// commit() without questions).
void restore(const ConnectionParams &params, const QString &file);

// Connections to the database from elsewhere: other processes on SQLite
// (answers 1 when the file cannot be locked for this process alone; this
// process's connections must be closed), other server sessions on
// PostgreSQL (this process's own sessions must be closed too).
int otherSessions(const ConnectionParams &params);

} // namespace DatabaseBackup
