// Damaged settings, catalogue and account-set files are named in a box and
// never lead the program to another database; the files the program makes
// are its owner's only.
#include "core/SystemIni.h"
#include "core/UErrorLog.h"
#include "database/AccountSet.h"
#include "database/Catalogue.h"
#include "database/DemoData.h"
#include "platform/SqlConnection.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Each test starts from valid settings in a scratch folder, damages one file and compares the
// folder listing before and after. The server name is a folder here, because the databases are
// plain files below it.
class DamagedFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The path is set before the write, so the settings land in the scratch folder and not in
        // the program's usual place.
        SystemIni::setPath(ini());
        ServerSettings settings;
        settings.serverName = dir.filePath(QStringLiteral("data"));
        SystemIni::write(settings);
        before = listing();
    }
    // The path is shared by the whole process; left set, it would point later tests at a deleted
    // folder.
    void TearDown() override { SystemIni::setPath({}); }

    QString ini() const { return dir.filePath(QStringLiteral("ini/System.ini")); }
    QString data(const QString &name) const { return dir.filePath(QStringLiteral("data/") + name); }

    // Every file under the scratch folder and under the program's own
    // default data folder, with its size.
    QStringList listing() const
    {
        QStringList files;
        // The default data folder is listed too, so a database made there as a fallback shows up
        // as a difference.
        for (const QString &root : {dir.path(), SystemIni::defaultDataFolder()}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                // Only path and size are recorded. A change that keeps the size goes unnoticed, so
                // tests that care about content compare the bytes as well.
                files << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
            }
        }
        // Directory iteration promises no order, and the lists are compared as a whole.
        files.sort();
        return files;
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        // A file that can't be opened reads as empty, the same as one with no content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray junk(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The seed is fixed, so two calls with the same size return equal bytes. The catalogue
        // test relies on this when it compares the file with a second junk(8192).
        QRandomGenerator generator(18);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        return bytes;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QStringList before;
};

TEST_F(DamagedFiles, DamagedSettingsFileIsNamedAndNoDatabaseIsOpenedOrMade)
{
    const QByteArray good = readBytes(ini());
    // Without this section the replacement below would change nothing and the "wrong section" case
    // would test a good file.
    ASSERT_TRUE(good.contains("[Net]"));
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QByteArray wide = utf16(QString::fromLatin1(good));
    QByteArray otherSection = good;
    otherSection.replace("[Net]", "[Server]");
    QByteArray badValue = good;
    // Puts extra characters in front of the stored value: the file keeps its section and keys, but
    // the value can no longer be deciphered.
    badValue.replace("SqlServerName=", "SqlServerName=Zm9v");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", good.left(good.indexOf("SqlMiMa"))},
        {"random bytes", junk(300)},
        {"wrong section", otherSection},
        {"UTF-16", wide},
        {"undecipherable", badValue},
    };
    for (const auto &k : cases) {
        writeBytes(ini(), k.bytes);
        // Taken after the damage, since the damaged file has a new size.
        before = listing();
        dialogs.clear();
        EXPECT_FALSE(PrepareServer(std::nullopt).has_value()) << k.name;
        ASSERT_EQ(dialogs.count(), 1) << k.name;
        EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
        EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(ini()))) << k.name;
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("重新保存服务器设置"))) << k.name;
        EXPECT_EQ(listing(), before) << k.name;
    }
}

TEST_F(DamagedFiles, DamagedCatalogueIsNamedAndLeftAsItIs)
{
    const ConnectionParams server = SystemIni::read().serverParams();
    // For a file database this field is the path, so the junk lies exactly where the catalogue is
    // looked for.
    const QString catalogue = Catalogue::params(server).database;
    writeBytes(catalogue, junk(8192));
    before = listing();
    EXPECT_FALSE(PrepareServer(std::nullopt).has_value());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(catalogue)));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("从备份恢复")));
    EXPECT_EQ(readBytes(catalogue), junk(8192));
    EXPECT_EQ(listing(), before);
}

// The demo set's file has broken pages: it is named, and the catalogue with
// the other account sets still serves the login.
TEST_F(DamagedFiles, DamagedDemoFileDoesNotStopTheOtherAccountSets)
{
    // This run with good settings has to come first: the demo file damaged below must already
    // exist.
    ASSERT_TRUE(PrepareServer(std::nullopt).has_value());
    const ConnectionParams server = SystemIni::read().serverParams();
    const QString demo = AccountSet::params(server, DemoData::accountSetInfo().dbName).database;
    {
        SqlConnection books(ConnectionParams::sqlite(demo));
        books.open();
        // Moves everything from the write-ahead log into the main file and empties the log.
        // Otherwise the bytes read below could be incomplete, or intact pages in the log could
        // hide the damage.
        books.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QByteArray bytes = readBytes(demo);
    const int pageSize = 4096;
    ASSERT_GT(bytes.size(), 6 * pageSize);
    // Overwrites the start of every third page from index 2, so the first page with the file
    // header stays intact. In a ten-page file the offsets are 8192, 20480 and 32768. The size
    // check above guarantees at least two damaged pages.
    for (int page = 2; page < bytes.size() / pageSize; page += 3)
        bytes.replace(page * pageSize, 16, QByteArray(16, '\xff'));
    writeBytes(demo, bytes);
    {
        Catalogue catalogue(Catalogue::params(server));
        catalogue.open();
        catalogue.add({QStringLiteral("other"), QStringLiteral("其他公司"), QStringLiteral("NORVIKXP"), QString()});
    }

    before = listing();
    dialogs.clear();
    const auto prepared = PrepareServer(std::nullopt);
    // Unlike a damaged catalogue, a damaged demo set gives one message and still returns a usable
    // server.
    ASSERT_TRUE(prepared.has_value());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(demo)));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("其他帐套不受影响")));
    EXPECT_EQ(readBytes(demo), bytes);
    Catalogue listed(Catalogue::params(*prepared));
    listed.open();
    EXPECT_TRUE(listed.find(QStringLiteral("other")).has_value());
}

TEST_F(DamagedFiles, BooksSettingsAndLogsAreTheOwnersOnly)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(ini()) & others, QFileDevice::Permissions());
    const QString books = data(QStringLiteral("books.db"));
    QDir().mkpath(QFileInfo(books).absolutePath());
    {
        SqlConnection conn(ConnectionParams::sqlite(books));
        conn.open();
        conn.exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        conn.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        // Checked while the connection is open, because SQLite normally deletes the log when the
        // last connection closes. The log is skipped if the journal mode makes none.
        for (const QString &file : {books, books + QStringLiteral("-wal")})
            if (QFileInfo::exists(file)) {
                // The mask drops the flags Qt reports for the current user and for execution,
                // leaving owner, group and others to compare.
                EXPECT_EQ(QFile::permissions(file) & (ownerOnly | others), ownerOnly) << qPrintable(file);
            }
    }
    const QString cwd = QDir::currentPath();
    // The log is expected in the current folder, so the test moves to the scratch folder and goes
    // back before the final check, which may fail.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteErrorLog(QStringLiteral("打开表出错！"));
    const auto logMode = QFile::permissions(dir.filePath(QStringLiteral("errorlog.txt")));
    QDir::setCurrent(cwd);
    EXPECT_EQ(logMode & (ownerOnly | others), ownerOnly);
}

} // namespace
