#include "DatabaseBackup.h"

#include "AccountSet.h"
#include "Schema.h"

#include "platform/OpenConnections.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace DatabaseBackup {
namespace {

// pg_dump and pg_restore may take long on a big account set.
constexpr int ToolTimeoutMs = 30 * 60 * 1000;

const QString kSetIdOption = QStringLiteral("SETID");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString hex8()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// --- temporary files the next run can find ---------------------------------------

QString &scratchSetting()
{
    static QString folder;
    return folder;
}

// A file written under a temporary name "<beside>.<hex>.part". A marker in
// the scratch folder names it and stays locked while this process lives: a
// marker nobody holds is the leftover of a killed run. The file is removed
// unless keep() was called (it was renamed into place).
class TempFile
{
public:
    explicit TempFile(const QString &beside)
        : m_path(beside + QLatin1Char('.') + hex8() + QStringLiteral(".part"))
    {
        const QString folder = scratchFolder();
        if (QDir().mkpath(folder)) {
            m_marker = QDir(folder).filePath(QFileInfo(m_path).fileName() + QStringLiteral(".pending"));
            m_fd = ::open(QFile::encodeName(m_marker).constData(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
            if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                const QByteArray path = QFile::encodeName(QFileInfo(m_path).absoluteFilePath());
                if (::write(m_fd, path.constData(), size_t(path.size())) != path.size())
                    m_marker.clear();
            } else {
                m_marker.clear();
            }
        }
    }
    ~TempFile()
    {
        if (!m_kept)
            removeWithJournals(m_path);
        if (!m_marker.isEmpty())
            QFile::remove(m_marker);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const QString &path() const { return m_path; }
    void keep() { m_kept = true; }

    static void removeWithJournals(const QString &path)
    {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }

private:
    QString m_path;
    QString m_marker;
    int m_fd = -1;
    bool m_kept = false;
};

void cleanMarkers()
{
    const QDir folder(scratchFolder());
    for (const QFileInfo &marker : folder.entryInfoList({QStringLiteral("*.pending")}, QDir::Files)) {
        const int fd = ::open(QFile::encodeName(marker.absoluteFilePath()).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: a backup or restore of a running program.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray path(4096, '\0');
        const ssize_t n = ::pread(fd, path.data(), size_t(path.size()), 0);
        path.truncate(n > 0 ? int(n) : 0);
        const QString part = QFile::decodeName(path);
        // An empty marker is one being written this very moment, or long dead.
        const bool fresh = marker.lastModified().secsTo(QDateTime::currentDateTime()) < 60;
        if (part.endsWith(QLatin1String(".part")))
            TempFile::removeWithJournals(part);
        if (!part.isEmpty() || !fresh)
            QFile::remove(marker.absoluteFilePath());
        ::close(fd);
    }
}

// --- SQLite ---------------------------------------------------------------------

// One sqlite3 handle, closed on every path.
class SqliteHandle
{
public:
    SqliteHandle(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("无法打开数据库文件%1").arg(native(path)));
        sqlite3_busy_timeout(m_db, 0);
    }
    ~SqliteHandle() { sqlite3_close(m_db); }
    SqliteHandle(const SqliteHandle &) = delete;
    SqliteHandle &operator=(const SqliteHandle &) = delete;

    sqlite3 *get() const { return m_db; }
    // Runs a statement; false when it fails.
    bool run(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of every row; the error text in `error` when it fails.
    QStringList rows(const char *sql, QString *error = nullptr)
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                out << QString::fromUtf8(text ? text : "");
            }
        }
        if (rc != SQLITE_DONE && error)
            *error = this->error();
        sqlite3_finalize(stmt);
        return out;
    }
    int code() const { return m_db ? sqlite3_errcode(m_db) : SQLITE_NOMEM; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }
    [[noreturn]] void fail(const QString &what) const
    {
        throw DatabaseError(what + (error().isEmpty() ? QString() : QStringLiteral("：") + error()));
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of one database into another, in one transaction of
// the target; false when the target is locked by someone else.
bool copyPages(SqliteHandle &from, SqliteHandle &to, const QString &notReadable)
{
    sqlite3_backup *job = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!job)
        to.fail(QStringLiteral("数据复制无法开始"));
    const int rc = sqlite3_backup_step(job, -1);
    sqlite3_backup_finish(job);
    if (rc == SQLITE_DONE)
        return true;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return false;
    // The target only fails on a full or read-only disk; anything else is
    // what was read.
    if (rc == SQLITE_FULL || rc == SQLITE_READONLY || rc == SQLITE_NOMEM)
        throw DatabaseError(QStringLiteral("数据复制失败：") + QString::fromUtf8(sqlite3_errstr(rc)));
    throw DatabaseError(notReadable + QStringLiteral("（") + QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral("）"));
}

// A backup ends in a seal: this mark and the SHA-256 of every byte before
// it. SQLite reads only the pages its header counts and pg_restore only
// what its archive's table of contents points to, so the file stays what
// the engine's tool reads; the seal shows damage that leaves the file's
// structure intact (a changed amount inside a row).
const QByteArray kSealMark("NorvikBackup1\0\0\0", 16);
constexpr qint64 kSealSize = 16 + 32;

QByteArray sha256(QFile &file, qint64 length)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file.seek(0);
    QByteArray chunk;
    for (qint64 left = length; left > 0; left -= chunk.size()) {
        chunk = file.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    return hash.result();
}

void seal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw DatabaseError(QStringLiteral("无法写入备份文件%1").arg(native(path)));
    const QByteArray digest = sha256(file, file.size());
    file.seek(file.size());
    if (file.write(kSealMark + digest) != kSealSize || !file.flush())
        throw DatabaseError(QStringLiteral("无法写入备份文件%1").arg(native(path)));
}

// The size of the file without its seal; throws when the seal does not
// match. A file without a seal (an older backup) is taken as it is.
qint64 checkSeal(QFile &file)
{
    const qint64 size = file.size();
    if (size < kSealSize)
        return size;
    file.seek(size - kSealSize);
    const QByteArray tail = file.read(kSealSize);
    if (!tail.startsWith(kSealMark))
        return size;
    if (sha256(file, size - kSealSize) != tail.mid(kSealMark.size()))
        throw DatabaseError(QStringLiteral("文件已损坏（内容与备份时的校验值不符）"));
    return size - kSealSize;
}

quint32 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Whether the file is a whole SQLite database: its seal when it has one,
// and as many bytes as its header counts pages. Throws saying why not.
void checkWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("文件%1无法读取").arg(native(path)));
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw DatabaseError(QStringLiteral("文件不是帐套备份（不是数据库文件）"));
    const qint64 size = checkSeal(file);
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = bigEndian(header, 28, 4);
    // The page count is kept only while the two change counters agree.
    const bool counted = header.mid(24, 4) == header.mid(92, 4) && pages > 0;
    if (pageSize < 512 || (counted && qint64(pages) * pageSize != size) || size % pageSize != 0)
        throw DatabaseError(QStringLiteral("文件不完整，可能被截断（%1字节，应为%2字节）")
                                .arg(size)
                                .arg(counted ? qint64(pages) * pageSize : (size / pageSize + 1) * pageSize));
}

void backupSqlite(const QString &database, const QString &temp)
{
    {
        SqliteHandle source(database, SQLITE_OPEN_READONLY);
        SqliteHandle target(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_busy_timeout(source.get(), 30000);
        if (!copyPages(source, target, QStringLiteral("帐套数据库无法读取")))
            target.fail(QStringLiteral("帐套数据库正被锁定，无法备份"));
        // One self-contained file, whatever journal the account set keeps.
        target.run("PRAGMA journal_mode=DELETE");
    }
    seal(temp);
}

// --- PostgreSQL -------------------------------------------------------------------

QString quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// The database of the server that commands about whole databases run in.
ConnectionParams adminParams(const ConnectionParams &params)
{
    return params.withDatabase(QStringLiteral("postgres"));
}

// Runs a PostgreSQL client tool on a database. The password travels in the
// environment, not on the command line; the tool dies with this program.
// Throws its standard error when it fails.
void runTool(const ConnectionParams &params, const QString &database, const QString &tool, QStringList arguments)
{
    QStringList conninfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[key, value] : params.pgOptionPairs()) {
        if (key == QLatin1String("password"))
            env.insert(QStringLiteral("PGPASSWORD"), value);
        else if (key != QLatin1String("dbname"))
            conninfo << key + QLatin1Char('=') + quoted(value);
    }
    conninfo << QStringLiteral("dbname=") + quoted(database);
    arguments << QStringLiteral("--dbname=") + conninfo.join(QLatin1Char(' '));
    QProcess process;
    process.setProcessEnvironment(env);
#ifdef Q_OS_LINUX
    // A killed program takes its pg_dump or pg_restore with it.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
#endif
    process.start(tool, arguments);
    if (!process.waitForStarted())
        throw DatabaseError(QStringLiteral("无法运行%1，请安装PostgreSQL客户端程序").arg(tool));
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        throw DatabaseError(QStringLiteral("%1运行超时").arg(tool));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DatabaseError(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
}

// pg_restore's first complaint, told in the user's words with its own
// after it.
QString restoreFailure(const QString &toolError)
{
    QString first;
    for (const QString &line : toolError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("ERROR:"))
            || line.contains(QLatin1String("fatal:"))) {
            first = line.trimmed();
            break;
        }
    }
    if (first.isEmpty())
        first = toolError.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString text = first.toLower();
    QString why;
    if (text.contains(QLatin1String("does not appear to be a valid archive"))
        || text.contains(QLatin1String("did not find magic string")))
        why = QStringLiteral("文件不是数据库备份");
    else if (text.contains(QLatin1String("too short")) || text.contains(QLatin1String("unexpected end of file"))
             || text.contains(QLatin1String("could not read input file"))
             || text.contains(QLatin1String("end of file")))
        why = QStringLiteral("文件不完整，可能被截断");
    else if (text.contains(QLatin1String("unsupported version")))
        why = QStringLiteral("备份文件的格式版本太新，本机的PostgreSQL客户端程序不能读取");
    else if (text.contains(QLatin1String("uncompress")) || text.contains(QLatin1String("corrupt"))
             || text.contains(QLatin1String("unrecognized data block")) || text.contains(QLatin1String("invalid"))
             || text.contains(QLatin1String("syntax error")) || text.contains(QLatin1String("could not find block")))
        why = QStringLiteral("文件内容已损坏");
    else
        why = QStringLiteral("文件无法读入数据库");
    return why + QStringLiteral("（pg_restore：") + first + QStringLiteral("）");
}

QString pgName(const ConnectionParams &params)
{
    return params.database.toLower();
}

// --- facts -----------------------------------------------------------------------

QSet<QString> upperTables(SqlConnection &c)
{
    QSet<QString> tables;
    for (const QString &t : c.database().tables())
        tables.insert(t.toUpper());
    return tables;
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

void setScratchFolder(const QString &folder)
{
    scratchSetting() = folder;
}

QString scratchFolder()
{
    if (!scratchSetting().isEmpty())
        return scratchSetting();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("pending"));
}

void cleanLeftovers(const ConnectionParams &params)
{
    cleanMarkers();
    if (params.engine != SqlEngine::PostgreSQL)
        return;
    const QString live = pgName(params);
    SqlConnection admin(adminParams(params));
    admin.open();
    QSqlQuery q = admin.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                             {live + QStringLiteral("\\_%")});
    const QRegularExpression ours(QStringLiteral("^%1_[ro][0-9a-f]{8}$").arg(QRegularExpression::escape(live)));
    QStringList leftovers;
    while (q.next())
        if (ours.match(q.value(0).toString()).hasMatch())
            leftovers << q.value(0).toString();
    for (const QString &name : leftovers) {
        // A database in use belongs to a restore still running: DROP refuses it.
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        } catch (const Exception &) {
        }
    }
}

QString ensureSetId(SqlConnection &connection)
{
    const QString sql = QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?");
    QString id = connection.scalar(sql, {kSetIdOption}).toString();
    if (!id.isEmpty())
        return id;
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    connection.exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES (?, ?, ?)"),
                    {kSetIdOption, id, QStringLiteral("帐套标识")});
    return id;
}

Facts facts(SqlConnection &connection)
{
    const QSet<QString> tables = upperTables(connection);
    const auto notOurs = [] {
        return DatabaseError(QStringLiteral("不是本系统的帐套数据"));
    };
    if (!tables.contains(QStringLiteral("SCHEMAVERSION")) || !tables.contains(QStringLiteral("ACCINFO"))
        || !tables.contains(QStringLiteral("ACCOPTIONS")))
        throw notOurs();
    Facts f;
    f.schemaVersion = connection.scalar(QStringLiteral("SELECT Version FROM SchemaVersion WHERE Component = ?"),
                                        {AccountSet::component()})
                          .toInt();
    const QVariant company = connection.scalar(QStringLiteral("SELECT DANWEINAME FROM ACCINFO WHERE GUID = '0001'"));
    if (f.schemaVersion <= 0 || !company.isValid())
        throw notOurs();
    f.company = company.toString();
    f.setId = connection.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                                {kSetIdOption})
                  .toString();
    return f;
}

void backup(const ConnectionParams &params, const QString &file)
{
    cleanMarkers();
    if (params.engine == SqlEngine::SQLite && !QFileInfo(params.database).isFile())
        throw DatabaseError(QStringLiteral("数据库文件%1不存在").arg(native(params.database)));
    {
        // A backup says whose books it holds.
        SqlConnection c(params);
        c.setCheckOnOpen(false);
        c.open();
        ensureSetId(c);
    }
    TempFile temp(file);
    if (params.engine == SqlEngine::SQLite)
        backupSqlite(params.database, temp.path());
    else {
        runTool(params, params.database, QStringLiteral("pg_dump"),
                {QStringLiteral("--format=custom"), QStringLiteral("--file=") + temp.path()});
        seal(temp.path());
    }
    // Replaces an older file in one step.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temp.path()).constData(), QFile::encodeName(file).constData(), error);
    if (error)
        throw DatabaseError(QStringLiteral("无法写入备份文件%1：%2")
                                .arg(native(file), QString::fromLocal8Bit(error.message().c_str())));
    temp.keep();
}

// --- restore -------------------------------------------------------------------------

struct Restore::Copy
{
    ConnectionParams live;
    ConnectionParams copy;           // where the copy lives: a file, or a database
    std::unique_ptr<TempFile> file;  // SQLite
    bool databaseMade = false;       // PostgreSQL
    Facts facts;

    ~Copy()
    {
        if (databaseMade) {
            try {
                SqlConnection admin(adminParams(live));
                admin.open();
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + pgName(copy) + QStringLiteral(" WITH (FORCE)"));
            } catch (const Exception &) {
                // The next run's clean-up drops it.
            }
        }
    }

    void readFacts()
    {
        SqlConnection c(copy);
        c.setCheckOnOpen(false);
        c.open();
        try {
            facts = DatabaseBackup::facts(c);
        } catch (const DatabaseError &) {
            throw DatabaseError(QStringLiteral("文件不是本系统的帐套备份（其中没有帐套的数据）"));
        }
    }

    void makeSqlite(const QString &backupFile)
    {
        file = std::make_unique<TempFile>(live.database);
        copy = ConnectionParams::sqlite(file->path());
        checkWhole(backupFile);
        {
            SqliteHandle source(backupFile, SQLITE_OPEN_READONLY);
            SqliteHandle target(file->path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(source, target, QStringLiteral("文件不是帐套备份或已损坏，无法读取"));
            target.run("PRAGMA journal_mode=DELETE");
            // Every page and every index against its table.
            QString error;
            const QStringList problems = target.rows("PRAGMA integrity_check", &error);
            if (!error.isEmpty())
                throw DatabaseError(QStringLiteral("文件已损坏（%1）").arg(error));
            if (problems != QStringList{QStringLiteral("ok")})
                throw DatabaseError(QStringLiteral("文件已损坏（%1）").arg(problems.mid(0, 3).join(QStringLiteral("；"))));
        }
        readFacts();
    }

    void makePostgres(const QString &backupFile)
    {
        {
            // pg_restore takes some damage inside its archive for data.
            QFile file(backupFile);
            if (!file.open(QIODevice::ReadOnly))
                throw DatabaseError(QStringLiteral("文件%1无法读取").arg(native(backupFile)));
            checkSeal(file);
        }
        copy = live.withDatabase(pgName(live) + QStringLiteral("_r") + hex8());
        {
            SqlConnection admin(adminParams(live));
            admin.open();
            admin.exec(QStringLiteral("CREATE DATABASE ") + pgName(copy)
                       + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
            databaseMade = true;
        }
        try {
            runTool(live, pgName(copy), QStringLiteral("pg_restore"),
                    {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                     QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), backupFile});
        } catch (const DatabaseError &e) {
            throw DatabaseError(restoreFailure(e.message()));
        }
        readFacts();
    }

    void commitSqlite()
    {
        SqliteHandle target(live.database, SQLITE_OPEN_READWRITE);
        // Held from here to the end: nobody opens the books half-way.
        target.run("PRAGMA locking_mode=EXCLUSIVE");
        // Leaving WAL needs the file for oneself: any other connection
        // refuses it, and so does a write lock.
        QString error;
        const QStringList mode = target.rows("PRAGMA journal_mode=DELETE", &error);
        if (!error.isEmpty() || mode != QStringList{QStringLiteral("delete")} || !target.run("BEGIN EXCLUSIVE"))
            throw InUse();
        target.run("COMMIT");
        SqliteHandle source(copy.database, SQLITE_OPEN_READONLY);
        // One transaction of the live file: all pages or none.
        if (!copyPages(source, target, QStringLiteral("恢复的数据无法读取")))
            throw InUse();
    }

    void commitPostgres()
    {
        SqlConnection admin(adminParams(live));
        admin.open();
        const QString name = pgName(live);
        if (otherSessions(live) > 0)
            throw InUse();
        const QString old = name + QStringLiteral("_o") + hex8();
        // Both names change together or neither does; a session that came
        // in meanwhile makes the first rename fail.
        admin.beginTransaction();
        try {
            admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(name, old));
            admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgName(copy), name));
            admin.commit();
        } catch (const SqlError &e) {
            admin.rollback();
            if (e.message().contains(QLatin1String("being accessed by other users")))
                throw InUse();
            throw;
        }
        databaseMade = false;
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + old + QStringLiteral(" WITH (FORCE)"));
        } catch (const Exception &) {
            // The next run's clean-up drops it.
        }
    }
};

Restore::Restore(const ConnectionParams &live, const QString &file)
    : m_copy(std::make_unique<Copy>())
{
    m_copy->live = live;
    cleanLeftovers(live);
    if (!QFileInfo(file).isFile())
        throw DatabaseError(QStringLiteral("备份文件%1不存在").arg(native(file)));
    if (live.engine == SqlEngine::SQLite)
        m_copy->makeSqlite(file);
    else
        m_copy->makePostgres(file);
}

Restore::~Restore() = default;

const Facts &Restore::facts() const
{
    return m_copy->facts;
}

void Restore::upgrade()
{
    SqlConnection c(m_copy->copy);
    c.setCheckOnOpen(false);
    c.open();
    AccountSet::upgrade(c);
    m_copy->facts = DatabaseBackup::facts(c);
}

void Restore::commit()
{
    if (m_copy->live.engine == SqlEngine::SQLite)
        m_copy->commitSqlite();
    else
        m_copy->commitPostgres();
}

void restore(const ConnectionParams &params, const QString &file)
{
    Restore r(params, file);
    r.commit();
}

int otherSessions(const ConnectionParams &params)
{
    if (params.engine == SqlEngine::PostgreSQL) {
        SqlConnection admin(adminParams(params));
        admin.open();
        // Sessions this program just closed take a moment to end.
        int sessions = 0;
        for (int tries = 0; tries < 30; ++tries) {
            sessions = admin.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = ? "
                                                   "AND backend_type = 'client backend' AND pid <> pg_backend_pid()"),
                                    {pgName(params)})
                           .toInt();
            if (sessions == 0)
                break;
            QThread::msleep(100);
        }
        return sessions;
    }
    SqliteHandle probe(params.database, SQLITE_OPEN_READWRITE);
    QString error;
    const QStringList mode = probe.rows("PRAGMA journal_mode=DELETE", &error);
    if (!error.isEmpty() || mode != QStringList{QStringLiteral("delete")})
        return 1;
    probe.run("PRAGMA journal_mode=WAL");
    return 0;
}

} // namespace DatabaseBackup
