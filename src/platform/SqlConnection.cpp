#include "SqlConnection.h"
#include "SqlCursors.h"
#include "OpenConnections.h"
#include "SqlFileCheck.h"

#include "SqlCommand.h"
#include "SqliteSum.h"

#include "Decimal.h"
#include "Money.h"
#include "PgText.h"
#include "ProcedureHost.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QDir>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>

#include <future>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

namespace {

QAtomicInt g_connectionSerial;
ProcedureHost *g_defaultHost = nullptr;

// libpq "key=value key='quoted value'" into pairs.
QList<QPair<QString, QString>> parsePgOptions(const QString &options)
{
    QList<QPair<QString, QString>> out;
    int i = 0;
    const int n = options.size();
    while (i < n) {
        while (i < n && options[i].isSpace())
            ++i;
        int eq = options.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = options.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        if (i < n && options[i] == QLatin1Char('\'')) {
            ++i;
            while (i < n && options[i] != QLatin1Char('\'')) {
                if (options[i] == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += options[i++];
            }
            ++i;
        } else {
            while (i < n && !options[i].isSpace())
                value += options[i++];
        }
        out.append({key.toLower(), value});
    }
    return out;
}

// A value as libpq reads it back: quoted, its quotes and backslashes
// escaped. The driver turns ';' into the blank between options, so a value
// must not hold one.
QString pgOptionValue(const QString &value)
{
    if (value.contains(QLatin1Char(';')))
        throw DatabaseError(QStringLiteral("A connection option may not contain ';': ") + value);
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The name goes into CREATE/DROP DATABASE, which take no bound values.
QString pgDatabaseName(const ConnectionParams &params)
{
    const QString name = params.database.toLower();
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isIdentChar))
        throw DatabaseError(QStringLiteral("Invalid database name: ") + params.database);
    return name;
}

// The scale of a declared "NUMERIC(18,4)" or "DECIMAL(10,2)": -1 when none
// is written, NotNumeric for other types.
int declaredScale(const char *declared)
{
    if (!declared)
        return SqlConnection::NotNumeric;
    const QString type = QString::fromLatin1(declared).trimmed().toUpper();
    if (!type.startsWith(QLatin1String("NUMERIC")) && !type.startsWith(QLatin1String("DECIMAL")))
        return SqlConnection::NotNumeric;
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open < 0)
        return -1;
    const QString inside = type.mid(open + 1).section(QLatin1Char(')'), 0, 0);
    if (!inside.contains(QLatin1Char(',')))
        return 0;
    bool ok = false;
    const int scale = inside.section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok);
    return ok ? scale : -1;
}

sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

bool isPostgresQuery(const QSqlQuery &query)
{
    return query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

} // namespace

ProcedureHost *ProcedureHost::defaultHost() { return g_defaultHost; }
void ProcedureHost::setDefaultHost(ProcedureHost *host) { g_defaultHost = host; }

ConnectionParams ConnectionParams::sqlite(const QString &file)
{
    ConnectionParams p;
    p.engine = SqlEngine::SQLite;
    p.database = file;
    return p;
}

ConnectionParams ConnectionParams::postgres(const QString &options, const QString &dbName)
{
    ConnectionParams p;
    p.engine = SqlEngine::PostgreSQL;
    p.pgOptions = options;
    p.database = dbName;
    return p;
}

ConnectionParams ConnectionParams::withDatabase(const QString &name) const
{
    ConnectionParams p = *this;
    if (engine == SqlEngine::SQLite)
        p.database = QFileInfo(database).dir().filePath(name + QStringLiteral(".db"));
    else
        p.database = name;
    return p;
}

QString ConnectionParams::toLinkString() const
{
    if (engine == SqlEngine::SQLite)
        return QStringLiteral("sqlite:") + database;
    QString options;
    for (const auto &[key, value] : parsePgOptions(pgOptions))
        if (key != QLatin1String("dbname"))
            options += key + QLatin1Char('=') + value + QLatin1Char(' ');
    return QStringLiteral("postgres:") + options + QStringLiteral("dbname=") + database;
}

QList<QPair<QString, QString>> ConnectionParams::pgOptionPairs() const
{
    return parsePgOptions(pgOptions);
}

ConnectionParams ConnectionParams::fromLinkString(const QString &link)
{
    if (link.startsWith(QLatin1String("sqlite:")) && link.size() > 7)
        return sqlite(link.mid(7));
    if (link.startsWith(QLatin1String("postgres:"))) {
        QString dbName;
        QStringList options;
        for (const auto &[key, value] : parsePgOptions(link.mid(9))) {
            if (key == QLatin1String("dbname"))
                dbName = value;
            else
                options << key + QLatin1Char('=') + value;
        }
        if (!dbName.isEmpty())
            return postgres(options.join(QLatin1Char(' ')), dbName);
    }
    throw DatabaseError(QStringLiteral("Invalid connection text: ") + link);
}

namespace {

// Every connection object of the process, so that a command that replaces
// a whole database can let go of it first.
QMutex g_registryLock;
QSet<SqlConnection *> &registry()
{
    static QSet<SqlConnection *> all;
    return all;
}

// What this process knows of the SQLite files it opened. A file found sound
// needs no second look while a connection of ours holds it, nor afterwards
// while it is as our last connection left it: the look reads every page.
struct FileStamp
{
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const FileStamp &) const = default;
};

std::optional<FileStamp> stampOf(const QString &file)
{
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(file).constData());
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.written = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

struct FileWatch
{
    int open = 0;
    bool sound = false;
    std::optional<FileStamp> left;
};

QMutex g_filesLock;
QHash<QString, FileWatch> g_files;
// The file each open SQLite connection counts as held.
QHash<const SqlConnection *, QString> g_held;
QAtomicInt g_integrityChecks;

QString fileKey(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A file our last connection let go of while sound is noted beside it with
// its stamp: the next process needs no look either while the file is as it
// was left. The note goes when a process opens the file again, so one that
// dies holding it leaves none and the next one looks.
QString soundNote(const QString &key)
{
    return key + QStringLiteral("-sound");
}

void noteSound(const QString &key, const FileStamp &stamp)
{
    QFile note(soundNote(key));
    // Without a note the next process looks: nothing lost but time.
    if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    note.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    note.write(QByteArray::number(qulonglong(stamp.size)) + ' '
               + QByteArray::number(qlonglong(stamp.written.time_since_epoch().count())) + '\n');
}

std::optional<FileStamp> notedSound(const QString &key)
{
    QFile note(soundNote(key));
    if (!note.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> parts = note.readAll().trimmed().split(' ');
    bool sizeRead = false;
    bool timeRead = false;
    FileStamp stamp;
    if (parts.size() == 2) {
        stamp.size = parts[0].toULongLong(&sizeRead);
        stamp.written = std::filesystem::file_time_type(
            std::filesystem::file_time_type::duration(parts[1].toLongLong(&timeRead)));
    }
    if (!sizeRead || !timeRead)
        return std::nullopt;
    return stamp;
}

// Writes cut short (a killed program, another one still writing) leave
// their journal beside the file with something in it.
bool journalLeft(const QString &key)
{
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        const QFileInfo journal(key + suffix);
        if (journal.exists() && journal.size() > 0)
            return true;
    }
    return false;
}

} // namespace

SqlConnection::SqlConnection(QObject *parent)
    : QObject(parent),
      m_name(QStringLiteral("norvik-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))),
      m_cursors(std::make_unique<Cursors>())
{
    const QMutexLocker lock(&g_registryLock);
    registry().insert(this);
}

SqlConnection::SqlConnection(const ConnectionParams &params, QObject *parent)
    : SqlConnection(parent)
{
    m_params = params;
}

SqlConnection::~SqlConnection()
{
    {
        const QMutexLocker lock(&g_registryLock);
        registry().remove(this);
    }
    close();
}

bool OpenConnections::sameDatabase(const ConnectionParams &a, const ConnectionParams &b)
{
    if (a.engine != b.engine)
        return false;
    if (a.engine == SqlEngine::SQLite) {
        const QFileInfo fa(a.database), fb(b.database);
        return fa.absoluteFilePath() == fb.absoluteFilePath()
               || (fa.exists() && fa.canonicalFilePath() == fb.canonicalFilePath());
    }
    if (a.database.compare(b.database, Qt::CaseInsensitive) != 0)
        return false;
    const auto server = [](const ConnectionParams &p) {
        QStringList where;
        for (const auto &[key, value] : p.pgOptionPairs())
            if (key == QLatin1String("host") || key == QLatin1String("hostaddr") || key == QLatin1String("port"))
                where << key + QLatin1Char('=') + value;
        where.sort();
        return where;
    };
    return server(a) == server(b);
}

QList<SqlConnection *> OpenConnections::to(const ConnectionParams &params)
{
    QList<SqlConnection *> found;
    {
        const QMutexLocker lock(&g_registryLock);
        for (SqlConnection *c : registry())
            if (OpenConnections::sameDatabase(c->params(), params))
                found << c;
    }
    QList<SqlConnection *> open;
    for (SqlConnection *c : found)
        if (c->isOpen())
            open << c;
    return open;
}

void SqlConnection::setParams(const ConnectionParams &params)
{
    if (isOpen())
        throw DatabaseError(QStringLiteral("Cannot change the parameters of an open connection"));
    m_params = params;
}

void SqlConnection::open()
{
    if (isOpen())
        return;
    QSqlDatabase db;
    bool checkFile = false;
    if (m_params.engine == SqlEngine::SQLite) {
        checkFile = m_checkOnOpen && QFileInfo(m_params.database).size() > 0
                    && SqlFileCheck::needsCheck(m_params.database);
        // The books are readable by their owner only; SQLite gives its
        // journal files the mode of the database file.
        if (!QFileInfo::exists(m_params.database)) {
            QFile file(m_params.database);
            if (file.open(QIODevice::WriteOnly))
                file.close();
        }
        if (QFileInfo::exists(m_params.database))
            QFile::setPermissions(m_params.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_params.database);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        QStringList extra;
        // The driver decides once, as the connection opens, whether to
        // double the backslashes of the values it writes into a statement:
        // a SET afterwards is too late, so the session starts with the
        // setting on, whatever the server or the database says.
        QString serverOptions = QStringLiteral("-c standard_conforming_strings=on -c backslash_quote=off");
        for (const auto &[key, value] : parsePgOptions(m_params.pgOptions)) {
            if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
                db.setHostName(value);
            else if (key == QLatin1String("port"))
                db.setPort(value.toInt());
            else if (key == QLatin1String("user"))
                db.setUserName(value);
            else if (key == QLatin1String("password"))
                db.setPassword(value);
            else if (key == QLatin1String("options"))
                serverOptions = value + QLatin1Char(' ') + serverOptions;
            else if (key != QLatin1String("dbname"))
                extra << key + QLatin1Char('=') + pgOptionValue(value);
        }
        extra << QStringLiteral("options=") + pgOptionValue(serverOptions);
        db.setDatabaseName(m_params.database.isEmpty() ? QStringLiteral("postgres") : m_params.database);
        db.setConnectOptions(extra.join(QLatin1Char(';')));
    }
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SqlError(QStringLiteral("Cannot connect to database %1: %2")
                           .arg(m_params.database, error.text()),
                       error.nativeErrorCode());
    }
    m_inTransaction = false;
    if (!isSQLite()) {
        configureSession();
        return;
    }
    {
        const QMutexLocker lock(&g_filesLock);
        const QString key = fileKey(m_params.database);
        g_held.insert(this, key);
        if (++g_files[key].open == 1)
            QFile::remove(soundNote(key));
    }
    // A damaged file is told at once, not at the first bill that touches
    // a broken page.
    QString damage;
    try {
        configureSession();
        if (checkFile) {
            g_integrityChecks.fetchAndAddRelaxed(1);
            QSqlQuery check = exec(QStringLiteral("PRAGMA quick_check"));
            QStringList problems;
            while (check.next() && problems.size() < 3)
                problems << check.value(0).toString();
            if (problems != QStringList{QStringLiteral("ok")})
                damage = problems.join(QStringLiteral("; "));
            // The check read every page into the cache: give that back.
            exec(QStringLiteral("PRAGMA shrink_memory"));
        }
    } catch (const Exception &e) {
        damage = e.message();
    }
    if (!damage.isEmpty()) {
        close();
        const QMutexLocker lock(&g_filesLock);
        const QString key = fileKey(m_params.database);
        g_files[key].sound = false;
        QFile::remove(soundNote(key));
        throw damagedFileError(m_params.database, damage);
    }
    if (checkFile) {
        const QMutexLocker lock(&g_filesLock);
        g_files[g_held.value(this)].sound = true;
    }
}

bool SqlFileCheck::needsCheck(const QString &file)
{
    const QString key = fileKey(file);
    const QMutexLocker lock(&g_filesLock);
    auto it = g_files.find(key);
    if (it == g_files.end()) {
        // New to this process: as sound as the last one left it, if so.
        const std::optional<FileStamp> noted = notedSound(key);
        if (!noted || journalLeft(key) || noted != stampOf(key))
            return true;
        it = g_files.insert(key, FileWatch{0, true, noted});
    }
    if (!it->sound)
        return true;
    return it->open == 0 && (!it->left || it->left != stampOf(key));
}

void SqlFileCheck::rememberSound(const QString &file)
{
    const QString key = fileKey(file);
    const QMutexLocker lock(&g_filesLock);
    FileWatch &watch = g_files[key];
    watch.sound = true;
    if (watch.open == 0) {
        watch.left = stampOf(key);
        if (watch.left)
            noteSound(key, *watch.left);
    }
}

void SqlFileCheck::forgetAll()
{
    const QMutexLocker lock(&g_filesLock);
    for (auto it = g_files.begin(); it != g_files.end();)
        it = it->open == 0 ? g_files.erase(it) : std::next(it);
}

int SqlFileCheck::looks()
{
    return g_integrityChecks.loadRelaxed();
}

SqlError SqlConnection::damagedFileError(const QString &file, const QString &damage)
{
    return SqlError(QStringLiteral("数据库文件“%1”已损坏，不能使用（%2）。请从备份恢复该文件，或与系统管理员联系。")
                        .arg(QDir::toNativeSeparators(file), damage));
}

struct SqlFileCheck::Look::State
{
    QMutex lock;
    sqlite3 *db = nullptr;      // while the look runs
    bool calledOff = false;
    std::future<QString> result;
    QString damage;
};

namespace {

// The quick check over a connection of its own. With a state, the look can be
// interrupted from another thread; an interrupted look answers nothing.
QString lookOver(const QString &file, SqlFileCheck::Look::State *state)
{
    sqlite3 *db = nullptr;
    QString damage;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        damage = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return damage;
    }
    if (state) {
        const QMutexLocker lock(&state->lock);
        if (state->calledOff) {
            sqlite3_close(db);
            return {};
        }
        state->db = db;
    }
    sqlite3_busy_timeout(db, 30000);
    g_integrityChecks.fetchAndAddRelaxed(1);
    sqlite3_stmt *stmt = nullptr;
    QStringList problems;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    while (rc == SQLITE_OK && problems.size() < 3 && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        damage = QString::fromUtf8(sqlite3_errmsg(db));
    else if (problems != QStringList{QStringLiteral("ok")})
        damage = problems.join(QStringLiteral("; "));
    sqlite3_finalize(stmt);
    if (state) {
        const QMutexLocker lock(&state->lock);
        state->db = nullptr;
        if (state->calledOff)
            damage.clear();
    }
    sqlite3_close(db);
    return damage;
}

} // namespace

QString SqlConnection::damageIn(const QString &file)
{
    return lookOver(file, nullptr);
}

SqlFileCheck::Look::Look(const QString &file)
    : m_file(file)
    , m_state(std::make_unique<State>())
{
    m_state->result = std::async(std::launch::async, &lookOver, m_file, m_state.get());
}

SqlFileCheck::Look::~Look()
{
    {
        const QMutexLocker lock(&m_state->lock);
        m_state->calledOff = true;
        if (m_state->db)
            sqlite3_interrupt(m_state->db);
    }
    if (m_state->result.valid())
        m_state->result.wait();
}

QString SqlFileCheck::Look::damage()
{
    if (m_state->result.valid())
        m_state->damage = m_state->result.get();
    return m_state->damage;
}

sqlite3 *SqlConnection::sqliteHandle() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void SqlConnection::configureSession()
{
    if (isSQLite()) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // Some builds zero every deleted row and freed page: a cancel or a
        // saved bill's replaced lines then write pages they would not
        // touch otherwise. What is kept does not change.
        exec(QStringLiteral("PRAGMA secure_delete=OFF"));
        // A page cache of 16 MiB (the default is 2 MB); it grows only as
        // pages are read. The costing run widens it for its own walk.
        exec(QStringLiteral("PRAGMA cache_size=-16384"));
        // No mapping of the file: every page a month report touched stayed
        // resident in the program through it (0.3-0.6 GB more at its peak),
        // and read calls served from the system's cache cost about the same.
        exec(QStringLiteral("PRAGMA mmap_size=0"));
        // SUM adds exactly, as PostgreSQL's does, and amounts of a product
        // round as the program rounds them, or as ROUND would in decimals
        // (SqliteSum.h).
        if (sqlite3 *db = sqliteHandle()) {
            installExactSum(db);
            installCentsOfProduct(db);
            installRoundCentsOf(db);
        }
        // SQLite compares LIKE without case for ASCII already; Unicode text
        // has no case in the data this system keeps.
    } else {
        exec(QStringLiteral("SET client_min_messages TO warning"));
        // A backslash is an ordinary character in a string literal (the
        // connection's options set it, see open()): the few WHERE texts
        // handed on as text double their quotes and nothing else.
        // Compiling a report's query costs more than it saves at these
        // sizes (170 ms of a 600 ms day of sales lines).
        exec(QStringLiteral("SET jit TO off"));
    }
}

SqlConnection *SqlConnection::readingConnection()
{
    if (!isOpen())
        return nullptr;
    if (m_reader && m_reader->isOpen())
        return m_reader;
    if (isSQLite() && (m_params.database.isEmpty() || m_params.database.startsWith(QLatin1Char(':'))))
        return nullptr;
    if (!m_reader) {
        m_reader = new SqlConnection(m_params, this);
        // This connection has looked the file over already.
        m_reader->setCheckOnOpen(false);
    }
    try {
        m_reader->open();
    } catch (const Exception &) {
        return nullptr;
    }
    return m_reader;
}

void SqlConnection::close()
{
    Q_EMIT closing();
    // A FETCH on its way is read before the statements are let go (the
    // driver would read it away) and the ROLLBACK below goes.
    settleCursors();
    if (m_reader)
        m_reader->close();
    m_statements.clear();
    ++m_statementGeneration;
    // The server drops them with the connection.
    m_cursors->forget();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_inTransaction)
                db.exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    m_inTransaction = false;
    QSqlDatabase::removeDatabase(m_name);
    // Stamped after the close: SQLite folds the journal into the file then.
    const QMutexLocker lock(&g_filesLock);
    const QString held = g_held.take(this);
    if (!held.isEmpty()) {
        FileWatch &watch = g_files[held];
        if (--watch.open == 0) {
            watch.left = stampOf(held);
            if (watch.sound && watch.left)
                noteSound(held, *watch.left);
        }
    }
}

bool SqlConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void SqlConnection::release(QSqlQuery &query)
{
    query.finish();
    if (sqlite3_stmt *stmt = sqliteStatement(query)) {
        if (sqlite3_stmt_busy(stmt))
            sqlite3_reset(stmt);
        return;
    }
    if (!isPostgresQuery(query))
        return;
    const QVariant handle = query.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return;
    PGconn *pg = *static_cast<PGconn *const *>(handle.constData());
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult *rest = PQgetResult(pg))
            PQclear(rest);
}

bool SqlConnection::holdsRead() const
{
    if (!isOpen())
        return false;
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid())
        return m_inTransaction;
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        if (!sqlite3_get_autocommit(db))
            return true;
        for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
            if (sqlite3_stmt_busy(s))
                return true;
        return false;
    }
    if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        PGconn *pg = *static_cast<PGconn *const *>(handle.constData());
        return PQtransactionStatus(pg) != PQTRANS_IDLE;
    }
    return m_inTransaction;
}

QSqlDatabase SqlConnection::database() const
{
    // Whatever is sent through the driver goes after a FETCH on its way.
    settleCursors();
    return QSqlDatabase::database(m_name, false);
}

void SqlConnection::beginTransaction()
{
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("The connection is already in a transaction"));
    // Kept like a posting's statements: a transaction per bill parses
    // neither end again.
    if (isSQLite())
        runKept(*this, prepared(QStringLiteral("BEGIN IMMEDIATE")), {});
    else if (m_cursors->began)
        // The cursors' transaction becomes the caller's: they end with it.
        m_cursors->began = false;
    else
        exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
    m_savepointCounter = 0;
}

void SqlConnection::takeBegunTransaction()
{
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("The connection is already in a transaction"));
    m_cursors->began = false;
    m_inTransaction = true;
    m_savepointCounter = 0;
}

void SqlConnection::commit()
{
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("The connection is not in a transaction"));
    // A FETCH on its way is read before the statements are let go: the
    // driver would read it away.
    settleCursors();
    finishStatements();
    try {
        // On PostgreSQL through libpq, with what the kept statements hold
        // back, in one round trip.
        if (isSQLite())
            runKept(*this, prepared(QStringLiteral("COMMIT")), {});
        else if (!commitKept(*this))
            exec(QStringLiteral("COMMIT"));
    } catch (...) {
        dropKeptHeld(*this);
        // A failed COMMIT leaves nothing committed; end the transaction.
        QSqlDatabase db = database();
        db.exec(QStringLiteral("ROLLBACK"));
        m_inTransaction = false;
        cursorsEnded();
        Q_EMIT transactionFinished(false);
        throw;
    }
    m_inTransaction = false;
    cursorsEnded();
    Q_EMIT transactionFinished(true);
}

void SqlConnection::rollback()
{
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("The connection is not in a transaction"));
    m_inTransaction = false;
    dropKeptHeld(*this);
    settleCursors();
    finishStatements();
    QSqlDatabase db = database();
    db.exec(QStringLiteral("ROLLBACK"));
    cursorsEnded();
    Q_EMIT transactionFinished(false);
}

QString SqlConnection::savepoint()
{
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("A savepoint needs a transaction"));
    const QString name = QStringLiteral("sp_%1").arg(++m_savepointCounter);
    exec(QStringLiteral("SAVEPOINT ") + name);
    return name;
}

void SqlConnection::releaseSavepoint(const QString &name)
{
    exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void SqlConnection::rollbackToSavepoint(const QString &name)
{
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

QString SqlConnection::translate(const QString &sql) const
{
    if (!isPostgres())
        return sql;
    // LIKE -> ILIKE outside quotes, so matching ignores case as on SQLite.
    QString out;
    out.reserve(sql.size() + 8);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            out += QStringView(sql).mid(start, qMin(i + 1, n) - start);
            ++i;
            continue;
        }
        if ((c == QLatin1Char('l') || c == QLatin1Char('L')) && i + 4 <= n
            && QStringView(sql).mid(i, 4).compare(QLatin1String("like"), Qt::CaseInsensitive) == 0
            && (i == 0 || !isIdentChar(sql[i - 1]))
            && (i + 4 == n || !isIdentChar(sql[i + 4]))) {
            out += QStringLiteral("ILIKE");
            i += 4;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QVariant SqlConnection::toDb(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        // PostgreSQL's driver writes the value's text into the statement,
        // which is exact. SQLite keeps NUMERIC columns as REAL or INTEGER,
        // so that is what is bound (the same number the text would give).
        if (isPostgres())
            return value;
        const Decimal d = value.value<Decimal>();
        if (d.units() % Decimal::One == 0)
            return QVariant(qlonglong(d.units() / Decimal::One));
        return QVariant(d.toDouble());
    }
    return value;
}

QList<int> SqlConnection::numericScales(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QList<int> scales;
    scales.reserve(record.count());
    if (isPostgresQuery(query)) {
        for (int c = 0; c < record.count(); ++c) {
            const QSqlField f = record.field(c);
            scales << (f.metaType().id() == QMetaType::Double ? (f.precision() >= 0 ? f.precision() : -1)
                                                             : NotNumeric);
        }
        return scales;
    }
    sqlite3_stmt *stmt = sqliteStatement(query);
    for (int c = 0; c < record.count(); ++c)
        scales << (stmt ? declaredScale(sqlite3_column_decltype(stmt, c)) : NotNumeric);
    return scales;
}

QVariant SqlConnection::exactNumber(const QVariant &value, int scale)
{
    if (scale == NotNumeric || !value.isValid() || value.isNull() || scale > Decimal::Scale)
        return value;
    const bool text = value.typeId() == QMetaType::QString;
    // A double of no declared scale (float8, a plain REAL) stays one.
    if (!text && scale < 0 && value.metaType() != QMetaType::fromType<Decimal>())
        return value;
    try {
        Decimal d;
        if (text) {
            const auto parsed = Decimal::parse(value.toString());
            if (!parsed)
                return value;
            d = *parsed;
        } else {
            d = Decimal::fromVariant(value);
        }
        if (scale >= 0 && scale < Decimal::Scale)
            d = Money::round(d, scale);
        return QVariant::fromValue(d);
    } catch (const Exception &) {
        // Beyond the decimal's range: the driver's number, as before.
        return text ? QVariant(value.toString().toDouble()) : value;
    }
}

// SQLite's ROUND to places prints the value and reads it back; rounding the
// scaled value to a whole number gives the same double (the nearest to the
// decimal) far cheaper, for values below 10^9 at six places.
QString SqlConnection::roundedSum(const QString &sum, int places) const
{
    if (!isSQLite())
        return QStringLiteral("ROUND(%1, %2)").arg(sum).arg(places);
    const QString scale = QStringLiteral("1") + QString(places, QLatin1Char('0'));
    return QStringLiteral("ROUND((%1) * %2) / %2.0").arg(sum, scale);
}

Decimal SqlConnection::decimalValue(const QSqlQuery &query, int column)
{
    const QVariant v = query.value(column);
    if (!v.isValid() || v.isNull())
        return {};
    int scale = -1;
    if (sqlite3_stmt *stmt = sqliteStatement(query)) {
        scale = declaredScale(sqlite3_column_decltype(stmt, column));
        if (scale > Decimal::Scale)
            scale = -1;
    }
    const Decimal d = Decimal::fromVariant(v);
    return scale >= 0 ? Money::round(d, scale) : d;
}

QSqlQuery SqlConnection::prepareExact(const QString &sql)
{
    QSqlQuery query = prepare(sql);
    if (isPostgres())
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

Decimal SqlConnection::scalarDecimal(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    settleCursors();
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, toDb(values[i]));
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        release(query);
        raise(error, sql);
    }
    if (isPostgres())
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    Decimal value;
    try {
        if (query.next())
            value = decimalValue(query, 0);
    } catch (...) {
        release(query);
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        throw;
    }
    release(query);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return value;
}

QSqlQuery SqlConnection::prepare(const QString &sql)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query.prepare(translate(sql)))
        raise(query.lastError(), sql);
    return query;
}

void SqlConnection::execPrepared(QSqlQuery &query)
{
    settleCursors();
    if (m_keptHeld)
        sendKeptHeld(*this);
    if (!query.exec())
        raise(query.lastError(), query.lastQuery());
}

QSqlQuery SqlConnection::exec(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    if (beforeStatement)
        beforeStatement();
    if (m_keptHeld)
        sendKeptHeld(*this);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (values.isEmpty()) {
        forgetStatementsAfter(sql);
        if (!query.exec(translate(sql)))
            raise(query.lastError(), sql);
        return query;
    }
    if (!query.prepare(translate(sql)))
        raise(query.lastError(), sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, toDb(values[i]));
    if (!query.exec())
        raise(query.lastError(), sql);
    return query;
}

QSqlQuery SqlConnection::exec(const QString &sql, const QVariantMap &values)
{
    QSqlQuery query = prepare(sql);
    for (auto it = values.begin(); it != values.end(); ++it) {
        QString key = it.key();
        if (!key.startsWith(QLatin1Char(':')))
            key.prepend(QLatin1Char(':'));
        query.bindValue(key, toDb(it.value()));
    }
    execPrepared(query);
    return query;
}

QSqlQuery &SqlConnection::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, prepare(sql)).first;
    return it->second;
}

void SqlConnection::finishStatements()
{
    for (auto &[sql, query] : m_statements)
        release(query);
}

QSqlQuery &SqlConnection::execCached(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    if (beforeStatement)
        beforeStatement();
    if (m_keptHeld)
        sendKeptHeld(*this);
    settleCursors();
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, toDb(values[i]));
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        release(query);
        raise(error, sql);
    }
    return query;
}

void SqlConnection::forgetStatementsAfter(const QString &sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    for (const char *word : {"CREATE", "ALTER ", "DROP "})
        if (head.startsWith(QLatin1String(word), Qt::CaseInsensitive)) {
            m_statements.clear();
            ++m_statementGeneration;
            return;
        }
}

int SqlConnection::execCommand(const QString &sql, const QVariantList &values)
{
    if (values.isEmpty()) {
        QSqlQuery query = exec(sql, values);
        return query.numRowsAffected();
    }
    QSqlQuery &query = execCached(sql, values);
    const int affected = query.numRowsAffected();
    release(query);
    return affected;
}

QVariant SqlConnection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = values.isEmpty() ? exec(sql, values) : QSqlQuery();
    QSqlQuery &run = values.isEmpty() ? query : execCached(sql, values);
    const QVariant value = run.next() ? run.value(0) : QVariant();
    release(run);
    return value;
}

ProcedureHost *SqlConnection::procedureHost() const
{
    return m_procedureHost ? m_procedureHost : ProcedureHost::defaultHost();
}

QString SqlConnection::quote(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString SqlConnection::quote(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // inf and nan would read as column names.
        if (!std::isfinite(value.toDouble()))
            throw DatabaseError(QStringLiteral("Not a finite number: ") + value.toString());
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return quote(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return quote(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>().toString();
        return quote(value.toString());
    }
}

bool SqlConnection::isDuplicateKey(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("23505"))                        // PostgreSQL unique_violation
        return true;
    if (code == QLatin1String("1555") || code == QLatin1String("2067"))  // SQLite PK / UNIQUE
        return true;
    const QString text = error.databaseText();
    return code == QLatin1String("19")
        && (text.contains(QLatin1String("UNIQUE constraint failed"))
            || text.contains(QLatin1String("PRIMARY KEY")));
}

void SqlConnection::raise(const QSqlError &error, const QString &sql)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (isDuplicateKey(error))
        throw DuplicateKeyError(text, error.nativeErrorCode());
    Q_UNUSED(sql);
    throw SqlError(text, error.nativeErrorCode());
}

bool SqlConnection::databaseExists(const ConnectionParams &params)
{
    if (params.engine == SqlEngine::SQLite)
        return QFileInfo::exists(params.database);
    SqlConnection admin(params.withDatabase(QStringLiteral("postgres")));
    admin.open();
    return admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                        {params.database.toLower()}).isValid();
}

void SqlConnection::createDatabase(const ConnectionParams &params)
{
    if (params.engine == SqlEngine::SQLite) {
        QDir().mkpath(QFileInfo(params.database).absolutePath());
        SqlConnection conn(params);
        conn.open();    // creates the file
        return;
    }
    const QString name = pgDatabaseName(params);
    SqlConnection admin(params.withDatabase(QStringLiteral("postgres")));
    admin.open();
    admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
}

void SqlConnection::dropDatabase(const ConnectionParams &params)
{
    if (params.engine == SqlEngine::SQLite) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-sound")})
            QFile::remove(params.database + suffix);
        return;
    }
    const QString name = pgDatabaseName(params);
    SqlConnection admin(params.withDatabase(QStringLiteral("postgres")));
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

TransactionScope::TransactionScope(SqlConnection &connection)
    : m_connection(connection)
{
    if (connection.inTransaction()) {
        m_savepoint = connection.savepoint();
    } else {
        connection.beginTransaction();
        m_own = true;
    }
}

TransactionScope::TransactionScope(SqlConnection &connection, Begun)
    : m_connection(connection), m_own(true)
{
    if (!connection.inTransaction())
        throw DatabaseError(QStringLiteral("The connection is not in a transaction"));
}

TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    try {
        if (m_own) {
            if (m_connection.inTransaction())
                m_connection.rollback();
        } else {
            m_connection.rollbackToSavepoint(m_savepoint);
            m_connection.releaseSavepoint(m_savepoint);
        }
    } catch (...) {
        // Destructors must not throw; the outer transaction reports its own failure.
    }
}

void TransactionScope::commit()
{
    if (m_done)
        return;
    if (m_own)
        m_connection.commit();
    else
        m_connection.releaseSavepoint(m_savepoint);
    m_done = true;
}
