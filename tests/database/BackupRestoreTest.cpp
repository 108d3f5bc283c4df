#include "database/AccountSet.h"
#include "database/DatabaseBackup.h"
#include "database/DemoData.h"
#include "database/UpgradeScript.h"
#include "platform/Exceptions.h"
#include "support/TableSnapshot.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <map>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class BackupRestoreTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        DemoData::generate(*conn);
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '备份前' WHERE GUID = '0001'"));
    }

    QTemporaryDir dir;
};

TEST_P(BackupRestoreTest, RestoreBringsBackEveryRowOfEveryTable)
{
    const auto before = tableSnapshot(*conn);
    ASSERT_GT(before.at(QStringLiteral("GOODS")).size(), 5);
    const QString file = dir.filePath(DatabaseBackup::defaultFileName(DatabaseBackup::databaseName(db->params()),
                                                                      QDateTime(QDate(2016, 3, 5), QTime(14, 7))));
    DatabaseBackup::backup(db->params(), file);
    ASSERT_TRUE(QFileInfo::exists(file));
    // The backup stamped the books with their identity; the backup has it too.
    const auto stamped = tableSnapshot(*conn);

    // Changes after the backup: rows gone, changed and added, and a table
    // the backup never had.
    conn->execCommand(QStringLiteral("DELETE FROM CLIENT"));
    conn->execCommand(QStringLiteral("UPDATE GOODS SET NAME = 'changed'"));
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '备份后' WHERE GUID = '0001'"));
    conn->execCommand(QStringLiteral("INSERT INTO AREA (LCODE, NAME, Prevno) VALUES ('9999', '新区', '0000')"));
    conn->execCommand(QStringLiteral("CREATE TABLE LATERTABLE (X INTEGER)"));
    ASSERT_NE(tableSnapshot(*conn), stamped);

    conn->close();
    DatabaseBackup::restore(db->params(), file);
    auto fresh = db->connect();
    const auto after = tableSnapshot(*fresh);
    EXPECT_EQ(after.count(QStringLiteral("LATERTABLE")), 0u);
    ASSERT_EQ(after.size(), stamped.size());
    for (const auto &[table, rows] : stamped)
        EXPECT_EQ(after.at(table), rows) << table.toStdString();
    // Only the identity was added to what was there before the backup.
    EXPECT_EQ(after.at(QStringLiteral("ACCOPTIONS")).size(), before.at(QStringLiteral("ACCOPTIONS")).size() + 1);
}

TEST_P(BackupRestoreTest, FailedBackupLeavesTheOlderFile)
{
    const QString file = dir.filePath(QStringLiteral("gc01201603051407.ap"));
    writeFile(file, "older backup");
    ConnectionParams missing = db->params();
    missing.database = missing.engine == SqlEngine::SQLite ? dir.filePath(QStringLiteral("missing.db"))
                                                          : QStringLiteral("norvik_missing_database");
    EXPECT_THROW(DatabaseBackup::backup(missing, file), Exception);
    EXPECT_EQ(readFile(file), QByteArray("older backup"));
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("gc01201603051407.ap")});

    // A good backup replaces it.
    DatabaseBackup::backup(db->params(), file);
    EXPECT_NE(readFile(file), QByteArray("older backup"));
}

// A file that is not a whole backup of this program's books is refused
// with the reason, and the live books stay exactly as they were.
TEST_P(BackupRestoreTest, DamagedAndForeignFilesAreRefusedAndChangeNothing)
{
    const QString good = dir.filePath(QStringLiteral("good.ap"));
    DatabaseBackup::backup(db->params(), good);
    const QByteArray bytes = readFile(good);
    ASSERT_GT(bytes.size(), 32 * 1024);

    // Bytes that are not the program's: a fixed pseudo-random run.
    const auto noise = [](qsizetype n) {
        QByteArray b(n, '\0');
        quint32 x = 2463534242u;
        for (char &c : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xff);
        }
        return b;
    };
    const auto overwritten = [&](qsizetype at, qsizetype n) {
        QByteArray b = bytes;
        b.replace(at, n, noise(n));
        return b;
    };
    // A letter changed where the engine's own reader does not look: inside
    // a row's text in the database file, in the name of the dumped database
    // in the archive's header (pg_restore takes that file as it is).
    const auto letterChanged = [&] {
        qsizetype at = bytes.indexOf(QStringLiteral("备份前").toUtf8());
        if (at < 0)
            at = bytes.indexOf(db->params().database.toUtf8());
        QByteArray b = bytes;
        if (at >= 0)
            b[at] = char(b[at] ^ 1);
        return b;
    }();
    ASSERT_NE(letterChanged, bytes);

    // Another database of the same kind: an ACCINFO table and one of its own.
    const ConnectionParams foreignDb = db->sibling(QStringLiteral("foreign"));
    SqlConnection::createDatabase(foreignDb);
    {
        SqlConnection f(foreignDb);
        f.open();
        f.exec(QStringLiteral("CREATE TABLE ACCINFO (GUID VARCHAR(10) PRIMARY KEY, DANWEINAME VARCHAR(50))"));
        f.exec(QStringLiteral("INSERT INTO ACCINFO VALUES ('0001', '外来')"));
        f.exec(QStringLiteral("CREATE TABLE FOREIGNTABLE (X INTEGER)"));
    }
    const QString foreignFile = dir.filePath(QStringLiteral("foreign.ap"));
    if (GetParam() == SqlEngine::SQLite) {
        ASSERT_TRUE(QFile::copy(foreignDb.database, foreignFile));
    } else {
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList conninfo;
        for (const auto &[key, value] : foreignDb.pgOptionPairs()) {
            if (key == QLatin1String("password"))
                env.insert(QStringLiteral("PGPASSWORD"), value);
            else
                conninfo << key + QLatin1Char('=') + value;
        }
        conninfo << QStringLiteral("dbname=") + foreignDb.database;
        dump.setProcessEnvironment(env);
        dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + foreignFile,
                                               QStringLiteral("--dbname=") + conninfo.join(QLatin1Char(' '))});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    }

    // Damage that leaves the seal at the end is told by the seal; other
    // damage on PostgreSQL by pg_restore's own words.
    const struct
    {
        const char *name;
        QByteArray content;
        bool sealBroken;
    } cases[] = {
        {"4 KiB overwritten in the middle", overwritten(bytes.size() / 2, 4096), true},
        {"6 KB overwritten near the end", overwritten(bytes.size() - 6500, 6000), true},
        {"8 bytes changed in the middle", overwritten(bytes.size() / 3, 8), true},
        {"a letter changed", letterChanged, true},
        {"cut to half", bytes.left(bytes.size() / 2), false},
        {"cut by a few bytes", bytes.left(bytes.size() - 100), false},
        {"no database at all", noise(64 * 1024), false},
        {"empty", QByteArray(), false},
        {"another program's database", readFile(foreignFile), false},
    };

    const auto before = tableSnapshot(*conn);
    const QStringList filesBefore = QDir(QFileInfo(db->params().database).absolutePath()).entryList(QDir::Files);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("bad.ap"));
        writeFile(file, c.content);
        QString message;
        try {
            DatabaseBackup::restore(db->params(), file);
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_FALSE(message.isEmpty()) << "accepted";
        // The reason is told in the user's words.
        EXPECT_TRUE(message.contains(QStringLiteral("文件"))) << message.toStdString();
        if (c.sealBroken)
            EXPECT_TRUE(message.contains(QStringLiteral("校验值"))) << message.toStdString();
        else if (GetParam() == SqlEngine::PostgreSQL && QByteArray(c.name) != "another program's database")
            EXPECT_TRUE(message.contains(QStringLiteral("pg_restore："))) << message.toStdString();
        auto fresh = db->connect();
        EXPECT_EQ(tableSnapshot(*fresh), before);
    }
    // No copy is left behind: no file beside the books, no database on the server.
    if (GetParam() == SqlEngine::SQLite) {
        EXPECT_EQ(QDir(QFileInfo(db->params().database).absolutePath()).entryList(QDir::Files), filesBefore);
    } else {
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname LIKE ?"),
                               {db->params().database + QStringLiteral("\\_%")})
                      .toInt(),
                  1);    // the foreign sibling
    }
}

NORVIK_ENGINE_TESTS(BackupRestoreTest);

// --- the upgrade script ------------------------------------------------------

TEST(UpgradeScriptTest, BatchesEndAtTheFlagLineAndTheTailNeverRuns)
{
    const QString script = QStringLiteral("CREATE TABLE A (X INTEGER);\n"
                                          "----------ENDFLAG\n"
                                          "INSERT INTO A VALUES (1);\r\n"
                                          "INSERT INTO A VALUES (2);\n"
                                          "-- x ----------ENDFLAG here\n"
                                          "----------ENDFLAG\n"
                                          "DROP TABLE A;\n");
    const QStringList batches = UpgradeScript::batches(script);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringLiteral("CREATE TABLE A (X INTEGER);"));
    // Every batch after the first starts with a line break.
    EXPECT_EQ(batches[1], QStringLiteral("\r\nINSERT INTO A VALUES (1);\r\nINSERT INTO A VALUES (2);"));
}

class UpgradeRunTest : public EngineTest
{
};

TEST_P(UpgradeRunTest, StopsAtTheFirstFailingBatchAndKeepsTheOnesBefore)
{
    const QStringList batches = UpgradeScript::batches(QStringLiteral("CREATE TABLE UP1 (X INTEGER);\n"
                                                                      "----------ENDFLAG\n"
                                                                      "INSERT INTO UP1 VALUES (1);\n"
                                                                      "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"
                                                                      "----------ENDFLAG\n"
                                                                      "CREATE TABLE UP3 (X INTEGER);\n"
                                                                      "----------ENDFLAG\n"));
    ASSERT_EQ(batches.size(), 3);
    const UpgradeScript::Outcome outcome = UpgradeScript::run(*conn, batches);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.batchesRun, 1);
    EXPECT_EQ(outcome.failedBatch, 1);
    EXPECT_TRUE(outcome.batchText.contains(QStringLiteral("NO_SUCH_TABLE")));
    EXPECT_FALSE(outcome.error.isEmpty());
    // The first batch stays, the failed one is rolled back whole, the third never ran.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM UP1")).toInt(), 0);
    const QStringList tables = conn->database().tables();
    EXPECT_FALSE(tables.contains(QStringLiteral("UP3"), Qt::CaseInsensitive));
}

NORVIK_ENGINE_TESTS(UpgradeRunTest);
