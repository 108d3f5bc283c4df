#include "database/AccountSet.h"
#include "database/DatabaseBackup.h"
#include "database/DemoData.h"
#include "database/UpgradeScript.h"
#include "platform/Exceptions.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <map>

namespace {

// Every row of every table as text, sorted, so that two databases compare
// table by table whatever order the engine returns rows in.
std::map<QString, QStringList> snapshot(SqlConnection &c)
{
    std::map<QString, QStringList> tables;
    for (const QString &table : c.database().tables()) {
        QStringList rows;
        QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        tables[table.toUpper()] = rows;
    }
    return tables;
}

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
    const auto before = snapshot(*conn);
    ASSERT_GT(before.at(QStringLiteral("GOODS")).size(), 5);
    const QString file = dir.filePath(DatabaseBackup::defaultFileName(DatabaseBackup::databaseName(db->params()),
                                                                      QDateTime(QDate(2016, 3, 5), QTime(14, 7))));
    DatabaseBackup::backup(db->params(), file);
    ASSERT_TRUE(QFileInfo::exists(file));

    // Changes after the backup: rows gone, changed and added.
    conn->execCommand(QStringLiteral("DELETE FROM CLIENT"));
    conn->execCommand(QStringLiteral("UPDATE GOODS SET NAME = 'changed'"));
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = '备份后' WHERE GUID = '0001'"));
    conn->execCommand(QStringLiteral("INSERT INTO AREA (LCODE, NAME, Prevno) VALUES ('9999', '新区', '0000')"));
    ASSERT_NE(snapshot(*conn), before);

    DatabaseBackup::restore(db->params(), file);
    auto fresh = db->connect();
    const auto after = snapshot(*fresh);
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[table, rows] : before)
        EXPECT_EQ(after.at(table), rows) << table.toStdString();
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

TEST_P(BackupRestoreTest, RestoreOfAFileThatIsNoBackupChangesNothing)
{
    const auto before = snapshot(*conn);
    const QString file = dir.filePath(QStringLiteral("bad.ap"));
    writeFile(file, QByteArray(4096, 'x'));
    EXPECT_THROW(DatabaseBackup::restore(db->params(), file), Exception);
    auto fresh = db->connect();
    EXPECT_EQ(snapshot(*fresh), before);
}

TEST_P(BackupRestoreTest, OtherSessionsAreCounted)
{
    auto own = db->connect();
    auto other = db->connect();
    other->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCINFO"));
    if (GetParam() == SqlEngine::PostgreSQL) {
        // conn and other, besides own.
        EXPECT_EQ(DatabaseBackup::otherSessions(db->params(), own.get()), 2);
        DatabaseBackup::endOtherSessions(*own);
        EXPECT_EQ(DatabaseBackup::otherSessions(db->params(), own.get()), 0);
        conn.reset();
        conn = db->connect();
    } else {
        own->close();
        EXPECT_EQ(DatabaseBackup::otherSessions(db->params(), nullptr), 1);
        other->close();
        conn->close();
        EXPECT_EQ(DatabaseBackup::otherSessions(db->params(), nullptr), 0);
        conn->open();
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
