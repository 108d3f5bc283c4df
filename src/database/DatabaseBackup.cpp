#include "DatabaseBackup.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace DatabaseBackup {
namespace {

// pg_dump and pg_restore may take long on a big account set.
constexpr int ToolTimeoutMs = 300 * 1000;

// --- SQLite -----------------------------------------------------------------

// One sqlite3 handle, closed on every path.
class SqliteHandle
{
public:
    SqliteHandle(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("无法打开数据库文件%1").arg(QDir::toNativeSeparators(path)));
        sqlite3_busy_timeout(m_db, 0);
    }
    ~SqliteHandle() { sqlite3_close(m_db); }
    SqliteHandle(const SqliteHandle &) = delete;
    SqliteHandle &operator=(const SqliteHandle &) = delete;

    sqlite3 *get() const { return m_db; }
    // Runs a statement; false when it fails.
    bool run(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }
    [[noreturn]] void fail(const QString &what) const
    {
        throw DatabaseError(what + (error().isEmpty() ? QString() : QStringLiteral("：") + error()));
    }

private:
    sqlite3 *m_db = nullptr;
};

void copyPages(SqliteHandle &from, SqliteHandle &to)
{
    sqlite3_backup *job = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!job)
        to.fail(QStringLiteral("备份无法开始"));
    const int rc = sqlite3_backup_step(job, -1);
    sqlite3_backup_finish(job);
    if (rc != SQLITE_DONE)
        to.fail(QStringLiteral("数据复制失败"));
}

bool isAccountSetFile(SqliteHandle &file)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(file.get(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = 'ACCINFO'",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return found;
}

void backupSqlite(const QString &database, const QString &temp)
{
    SqliteHandle source(database, SQLITE_OPEN_READONLY);
    SqliteHandle target(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyPages(source, target);
    // One self-contained file, whatever journal the account set keeps.
    target.run("PRAGMA journal_mode=DELETE");
}

void restoreSqlite(const QString &database, const QString &file)
{
    if (!QFileInfo::exists(file))
        throw DatabaseError(QStringLiteral("备份文件%1不存在").arg(QDir::toNativeSeparators(file)));
    SqliteHandle source(file, SQLITE_OPEN_READONLY);
    if (!isAccountSetFile(source))
        throw DatabaseError(QStringLiteral("%1不是帐套的备份文件").arg(QDir::toNativeSeparators(file)));
    SqliteHandle target(database, SQLITE_OPEN_READWRITE);
    // The copy replaces every page under one write lock; it either
    // completes or leaves the file as it was.
    copyPages(source, target);
    target.run("PRAGMA journal_mode=WAL");
}

// --- PostgreSQL ---------------------------------------------------------------

QString quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Runs a PostgreSQL client tool on the database. The password travels in
// the environment, not on the command line.
void runTool(const ConnectionParams &params, const QString &tool, QStringList arguments)
{
    QStringList conninfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[key, value] : params.pgOptionPairs()) {
        if (key == QLatin1String("password"))
            env.insert(QStringLiteral("PGPASSWORD"), value);
        else if (key != QLatin1String("dbname"))
            conninfo << key + QLatin1Char('=') + quoted(value);
    }
    conninfo << QStringLiteral("dbname=") + quoted(params.database);
    arguments << QStringLiteral("--dbname=") + conninfo.join(QLatin1Char(' '));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw DatabaseError(QStringLiteral("无法运行%1，请安装PostgreSQL客户端程序").arg(tool));
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw DatabaseError(QStringLiteral("%1运行超时").arg(tool));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DatabaseError(QStringLiteral("%1失败：%2")
                                .arg(tool, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

// A name beside file that nothing else uses.
QString temporaryName(const QString &file)
{
    return file + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

QString databaseName(const ConnectionParams &params)
{
    return params.engine == SqlEngine::SQLite ? QFileInfo(params.database).completeBaseName() : params.database;
}

QString defaultFileName(const QString &databaseName, const QDateTime &at)
{
    return databaseName + at.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".ap");
}

void backup(const ConnectionParams &params, const QString &file)
{
    const QString temp = temporaryName(file);
    try {
        if (params.engine == SqlEngine::SQLite)
            backupSqlite(params.database, temp);
        else
            runTool(params, QStringLiteral("pg_dump"),
                    {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp});
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // Replaces an older file in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData(), error);
    if (error) {
        QFile::remove(temp);
        throw DatabaseError(QStringLiteral("无法写入备份文件%1：%2")
                                .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(error.message().c_str())));
    }
}

void restore(const ConnectionParams &params, const QString &file)
{
    if (params.engine == SqlEngine::SQLite)
        return restoreSqlite(params.database, file);
    if (!QFileInfo::exists(file))
        throw DatabaseError(QStringLiteral("备份文件%1不存在").arg(QDir::toNativeSeparators(file)));
    runTool(params, QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
             QStringLiteral("--no-privileges"), QStringLiteral("--single-transaction"),
             QStringLiteral("--exit-on-error"), file});
}

int otherSessions(const ConnectionParams &params, SqlConnection *own)
{
    if (params.engine == SqlEngine::PostgreSQL) {
        if (!own)
            throw DatabaseError(QStringLiteral("没有数据库连接"));
        return own->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                          "AND backend_type = 'client backend'"))
            .toInt();
    }
    // Leaving WAL mode needs the file for oneself: any other open
    // connection refuses it.
    SqliteHandle probe(params.database, SQLITE_OPEN_READWRITE);
    if (!probe.run("PRAGMA journal_mode=DELETE"))
        return 1;
    probe.run("PRAGMA journal_mode=WAL");
    return 0;
}

void endOtherSessions(SqlConnection &own)
{
    if (!own.isPostgres())
        return;
    QSqlQuery q = own.exec(QStringLiteral("SELECT pid FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                          "AND backend_type = 'client backend'"));
    QList<int> pids;
    while (q.next())
        pids << q.value(0).toInt();
    for (int pid : pids) {
        try {
            own.exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        } catch (const Exception &) {
        }
    }
}

} // namespace DatabaseBackup
