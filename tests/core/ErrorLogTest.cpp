/*
 * Checks the message texts looked up by number, the error log written into the current directory,
 * and the version and build-stamp strings of a program file. The log tests share a fixture that
 * moves the process into an empty temporary folder and installs a user-name callback, so that
 * WriteErrorLog and logBytes meet at the same errorlog.txt. Working directory, callback and
 * application version belong to the whole process and are therefore put back after use.
 */
#include "core/UErrorLog.h"
#include "core/b_Global.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TEST(MessageText, KnownAndUnknownNumbers)
{
    EXPECT_EQ(GetMessageText(2), QStringLiteral("打开表出错！"));
    EXPECT_EQ(GetMessageText(1), QStringLiteral("连接服务器的数据库失败。\r请检查网络连接或数据库连接配置！\r系统终止！"));
    EXPECT_EQ(GetMessageText(26), QStringLiteral("数据库发生并发, 编号已被占用, 是否重试?"));
    // Numbers without a text share one fallback, negative ones included; 27 comes directly after
    // the known 26.
    for (int gap : {-1, 10, 13, 19, 27})
        EXPECT_EQ(GetMessageText(gap), QStringLiteral("未知的信息号！")) << gap;
}

// Runs each test in an empty working directory of its own.
class ErrorLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        SetErrorLogUserName([] { return QStringLiteral("张三"); });
    }
    void TearDown() override
    {
        // The empty callback takes the user name away again, which would otherwise reach later
        // tests.
        SetErrorLogUserName({});
        // Done before dir is destroyed, since some platforms refuse to delete a process's current
        // directory.
        QDir::setCurrent(previous);
    }

    // Opened without the Text flag, so that no line-end translation hides a wrong byte. A file
    // that cannot be opened gives an empty array.
    QByteArray logBytes() const
    {
        QFile f(dir.filePath(QStringLiteral("errorlog.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString previous;
};

TEST_F(ErrorLogTest, FirstCallWritesHeaderAndEntrySecondAppends)
{
    WriteErrorLog(QStringLiteral("打开员工资料出错!"));
    const QByteArray first = logBytes();
    ASSERT_FALSE(first.isEmpty());
    // GBK on disk, every line ended by CR LF, no lone CR or LF.
    EXPECT_EQ(first.count("\r"), first.count("\r\n"));
    // Each pair holds one CR and one LF, so equal counts leave none over. GBK trail bytes start at
    // 0x40, so no half character is counted.
    EXPECT_EQ(first.count("\n"), first.count("\r\n"));

    const QStringList lines = fromGbk(first).split(QStringLiteral("\r\n"));
    // Seven line ends give eight pieces. The ASSERT stops the test before the indexing below could
    // run past the list.
    ASSERT_EQ(lines.size(), 8) << fromGbk(first).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("系统异常记录"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("开始于")));
    EXPECT_EQ(lines[3], QStringLiteral("==================="));
    const QRegularExpression entry(QStringLiteral("^.+ \\d\\d:\\d\\d:\\d\\d 系统：") + QRegularExpression::escape(ApplicationTitle())
                                   + QStringLiteral(" 登录用户：张三$"));
    EXPECT_TRUE(entry.match(lines[4]).hasMatch()) << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("错误信息:打开员工资料出错!"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QString()); // after the last CR LF

    SetErrorLogUserName({});
    WriteErrorLog(QStringLiteral("second"));
    const QByteArray second = logBytes();
    ASSERT_TRUE(second.startsWith(first));
    // Without the first call's bytes just the new entry remains: three line ends, four pieces and
    // no second header.
    const QStringList added = fromGbk(second.mid(first.size())).split(QStringLiteral("\r\n"));
    ASSERT_EQ(added.size(), 4);
    EXPECT_TRUE(added[0].endsWith(QStringLiteral(" 登录用户：")));
    EXPECT_EQ(added[1], QStringLiteral("错误信息:second"));
    EXPECT_EQ(added[2], QString());
}

TEST_F(ErrorLogTest, LoneCarriageReturnsOfAnOlderLogBecomeLineBreaks)
{
    QFile old(dir.filePath(QStringLiteral("errorlog.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The last line already ends in CR LF, which must not turn into two breaks when the lone CRs
    // are converted.
    old.write(toGbk(QStringLiteral("系统异常记录\r\r开始于x\r===================\r\n")));
    old.close();

    WriteErrorLog(QStringLiteral("a\nb"));
    const QString text = fromGbk(logBytes());
    EXPECT_TRUE(text.startsWith(QStringLiteral("系统异常记录\r\n\r\n开始于x\r\n===================\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n错误信息:a\r\nb\r\n\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("系统异常记录")), 1);
}

TEST_F(ErrorLogTest, UnwritablePlaceIsIgnoredQuietly)
{
    // A folder in the file's place cannot be read or replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("errorlog.txt")));
    WriteErrorLog(QStringLiteral("x"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("errorlog.txt"))).isDir());

    // A working directory that is gone (write protection does not stop root).
    QTemporaryDir gone;
    QDir::setCurrent(gone.path());
    ASSERT_TRUE(gone.remove());
    WriteErrorLog(QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(gone.filePath(QStringLiteral("errorlog.txt"))));
}

TEST(Version, ProgramCarriesItsBuildVersionOtherFilesNone)
{
    const QString previous = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    EXPECT_EQ(GetAppVersion(), QStringLiteral("2.3.1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2016.5.12.7"));
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), QStringLiteral("2016.5.12.7"));
    QCoreApplication::setApplicationVersion(previous);

    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain.exe")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // It begins like a Windows executable but carries no version, so the result is empty, as for a
    // missing file.
    plain.write("MZ");
    plain.close();
    EXPECT_EQ(GetFileVersionText(plain.fileName()), QString());
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("missing.exe"))), QString());
}

TEST(Version, BuildStampIsLastWriteTime)
{
    QTemporaryDir dir;
    QFile program(dir.filePath(QStringLiteral("norvik")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // QFile sets file times on an open file only, hence before close.
    ASSERT_TRUE(program.setFileTime(QDateTime(QDate(2016, 3, 5), QTime(14, 7, 33)), QFileDevice::FileModificationTime));
    program.close();
    // Year, month, day and hour run together, then the minute: 14:07:33 on 2016-03-05 gives
    // 2016030514:07, with the seconds dropped.
    EXPECT_EQ(GetBuildStamp(program.fileName()), QStringLiteral(" [2016030514:07]"));
    EXPECT_TRUE(GetBuildStamp().startsWith(QStringLiteral(" [20")));
}

} // namespace
