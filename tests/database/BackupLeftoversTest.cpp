/*
 * Kills a running backup or restore partway and checks that DatabaseBackup::cleanLeftovers clears
 * what it left while the books and finished backups stay usable. To have something to kill, the
 * test program starts itself again with a filter that picks only the helper test, which gets its
 * connection, file, scratch folder and mode from environment variables. killMidway polls a
 * condition given by the test and kills the helper when it holds; the tests then look again,
 * because the helper may have moved on in between. The last test checks that a restore refuses
 * while another connection is open.
 */
#include "database/AccountSet.h"
#include "database/DatabaseBackup.h"
#include "database/DemoData.h"
#include "platform/Exceptions.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

// The helper below runs in a process of its own when these are set.
const char *const kHelperLink = "NORVIK_BACKUP_HELPER_LINK";
const char *const kHelperFile = "NORVIK_BACKUP_HELPER_FILE";
const char *const kHelperScratch = "NORVIK_BACKUP_HELPER_SCRATCH";
const char *const kHelperWhat = "NORVIK_BACKUP_HELPER_WHAT";

// Gives bare names without the folder; processesNaming still finds them, as it looks for the text
// anywhere in a command line.
QStringList partsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part*")}, QDir::Files);
}

// Processes whose command line names the text.
QList<qint64> processesNaming(const QString &text)
{
    // Relies on the Linux /proc folder, where each process has a directory named by its pid;
    // without /proc the list is empty.
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // A process that ends between the listing and this read fails to open or reads as empty,
        // so it is not counted.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found << pid;
    }
    return found;
}

} // namespace

// Backups or restores, one after the other until the process is killed.
TEST(BackupHelper, DISABLED_RunUntilKilled)
{
    // Keeps a run of all disabled tests from entering the endless loop below.
    if (!qEnvironmentVariableIsSet(kHelperLink))
        GTEST_SKIP();
    const ConnectionParams params = ConnectionParams::fromLinkString(qEnvironmentVariable(kHelperLink));
    DatabaseBackup::setScratchFolder(qEnvironmentVariable(kHelperScratch));
    const QString file = qEnvironmentVariable(kHelperFile);
    const bool restoring = qEnvironmentVariable(kHelperWhat) == QLatin1String("restore");
    for (;;) {
        if (restoring)
            DatabaseBackup::restore(params, file);
        else
            DatabaseBackup::backup(params, file);
    }
}

class BackupLeftoversTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        // The checks at the end of the tests need these rows: more than five in GOODS and at least
        // one in VENDOR.
        DemoData::generate(*conn);
        DatabaseBackup::setScratchFolder(scratch.path());
    }
    void TearDown() override
    {
        // The setting is static, so it would outlive the fixture, whose temporary folder is
        // deleted with it.
        DatabaseBackup::setScratchFolder(QString());
        EngineTest::TearDown();
    }

    // Starts the helper on the books and kills it once `midway` holds;
    // false when it never did.
    bool killMidway(const QString &what, const QString &file, const std::function<bool()> &midway)
    {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHelperLink), db->params().toLinkString());
        env.insert(QString::fromLatin1(kHelperFile), file);
        env.insert(QString::fromLatin1(kHelperScratch), scratch.path());
        env.insert(QString::fromLatin1(kHelperWhat), what);
        helper.setProcessEnvironment(env);
        // The file and the link travel in the environment, not as arguments, so processesNaming
        // never mistakes the helper itself for a process working on the file.
        helper.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=BackupHelper.DISABLED_RunUntilKilled"),
                      QStringLiteral("--gtest_also_run_disabled_tests")});
        if (!helper.waitForStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        while (!seen && clock.elapsed() < 60000 && helper.state() == QProcess::Running) {
            // Polled every 200 microseconds, since the state looked for may be brief; after 60
            // seconds the wait is given up.
            seen = midway();
            if (!seen)
                QThread::usleep(200);
        }
        // On Unix this is SIGKILL: the helper gets no chance to run destructors or tidy up, which
        // is the case under test.
        helper.kill();
        helper.waitForFinished();
        return seen;
    }

    QTemporaryDir scratch;
    QTemporaryDir dir;
};

TEST_P(BackupLeftoversTest, AKilledBackupLeavesNothingAfterTheNextStart)
{
    conn->close();
    if (GetParam() == SqlEngine::SQLite) {
        // Enough pages that the copy takes a while.
        conn->open();
        conn->exec(QStringLiteral("CREATE TABLE BULK (B BLOB)"));
        // 40 blobs of 1,000,000 bytes make about 40 MB.
        for (int i = 0; i < 40; ++i)
            conn->exec(QStringLiteral("INSERT INTO BULK VALUES (randomblob(1000000))"));
        conn->close();
    }
    // On the server pg_dump waits for this lock, so it is still at work
    // when the program dies.
    std::unique_ptr<SqlConnection> locker;
    if (GetParam() == SqlEngine::PostgreSQL) {
        locker = db->connect();
        locker->beginTransaction();
        // pg_dump needs a share lock on each table it dumps, which this mode blocks; the lock
        // lasts as long as the transaction stays open.
        locker->exec(QStringLiteral("LOCK TABLE GOODS IN ACCESS EXCLUSIVE MODE"));
    }
    const QString file = dir.filePath(QStringLiteral("set.ap"));
    QString part;
    // Killed while the temporary file is there, half-written.
    for (int attempt = 0; attempt < 5 && part.isEmpty(); ++attempt) {
        ASSERT_TRUE(killMidway(QStringLiteral("backup"), file, [&] {
            const QStringList parts = partsIn(dir.path());
            // On PostgreSQL the file alone is not enough: a process naming it must be running too,
            // so that the kill also tests what becomes of pg_dump.
            return !parts.isEmpty() && (GetParam() == SqlEngine::SQLite || !processesNaming(parts[0]).isEmpty());
        }));
        // The backup may have finished between the last poll and the kill, leaving no temporary
        // file; then another attempt is made.
        const QStringList parts = partsIn(dir.path());
        if (!parts.isEmpty())
            part = parts[0];
    }
    ASSERT_FALSE(part.isEmpty());
    // pg_dump went with the program that ran it.
    QElapsedTimer clock;
    clock.start();
    while (!processesNaming(part).isEmpty() && clock.elapsed() < 2000)
        QThread::msleep(20);
    EXPECT_TRUE(processesNaming(part).isEmpty());
    // Must come before the next backup, whose pg_dump would otherwise wait on the same lock.
    locker.reset();

    // The next start clears it; a good backup is unharmed.
    DatabaseBackup::backup(db->params(), dir.filePath(QStringLiteral("good.ap")));
    DatabaseBackup::cleanLeftovers(db->params());
    EXPECT_EQ(partsIn(dir.path()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("good.ap"))));
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList());
}

TEST_P(BackupLeftoversTest, AKilledRestoreLeavesNothingAfterTheNextStart)
{
    const QString file = dir.filePath(QStringLiteral("set.ap"));
    DatabaseBackup::backup(db->params(), file);
    // A restore throws InUse while another connection is open, so the helper could not get to work
    // with this one left open.
    conn->close();
    const QString folder = QFileInfo(db->params().database).absolutePath();
    const QString live = db->params().database.toLower();
    auto admin = std::make_unique<SqlConnection>(db->params().withDatabase(QStringLiteral("postgres")));
    const auto copies = [&] {
        if (GetParam() == SqlEngine::SQLite)
            return int(partsIn(folder).size());
        admin->open();
        // The escaped underscore is matched literally: for books named abc this counts abc_1 but
        // neither abc itself nor abcd.
        return admin->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname LIKE ?"),
                             {live + QStringLiteral("\\_%")})
            .toInt();
    };
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        ASSERT_TRUE(killMidway(QStringLiteral("restore"), file, [&] { return copies() > 0; }));
        seen = copies() > 0;
    }
    ASSERT_TRUE(seen);
    QElapsedTimer clock;
    clock.start();
    // The file's path is on the command line of a process reading it, so this waits up to five
    // seconds for such a process to end after its parent was killed.
    while (!processesNaming(file).isEmpty() && clock.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(processesNaming(file).isEmpty());

    // The next start clears the copy; the books open and are whole.
    DatabaseBackup::cleanLeftovers(db->params());
    EXPECT_EQ(copies(), 0);
    admin.reset();
    conn->open();
    EXPECT_GT(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), 5);
}

// Another connection holds the books: the program's own closed, nobody.
TEST_P(BackupLeftoversTest, OtherConnectionsAreCounted)
{
    auto other = db->connect();
    other->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCINFO"));
    conn->close();
    EXPECT_GE(DatabaseBackup::otherSessions(db->params()), 1);
    // A restore refuses while it is there, and changes nothing.
    const QString file = dir.filePath(QStringLiteral("set.ap"));
    DatabaseBackup::backup(db->params(), file);
    // Deleted after the backup was taken, so the count tells the outcomes apart: still zero after
    // the refused restore, above zero after the one that succeeds.
    other->exec(QStringLiteral("DELETE FROM VENDOR"));
    EXPECT_THROW(DatabaseBackup::restore(db->params(), file), DatabaseBackup::InUse);
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR")).toInt(), 0);
    // With this connection gone nobody else holds the books, so the same restore now goes through.
    other.reset();
    EXPECT_EQ(DatabaseBackup::otherSessions(db->params()), 0);
    DatabaseBackup::restore(db->params(), file);
    conn->open();
    EXPECT_GT(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR")).toInt(), 0);
}

NORVIK_ENGINE_TESTS(BackupLeftoversTest);
