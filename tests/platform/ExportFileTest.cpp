/*
 * Runs exportGrid from the save dialog to the bytes on disk, with a one-row dataset and scripted
 * answers in place of a user. The fixture opens the dataset and fills the request before each
 * test, so a test changes only what it is about. Answers have to be queued before the export that
 * uses them: first the path, then Yes or No when something of that name exists.
 */
#include "platform/DataSet.h"
#include "platform/ExportFile.h"
#include "platform/TextCodec.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class OneRowDataSet : public DataSet
{
protected:
    RowSet fetch() override
    {
        RowSet set;
        set.columns = {QStringLiteral("NAME"), QStringLiteral("AMT")};
        set.types = {QMetaType::QString, QMetaType::Double};
        set.rows = {{QStringLiteral("圆钢"), 12.5}};
        return set;
    }
};

// A file that cannot be opened reads as empty, so a missing export fails the content check that
// follows.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper only, not from the test calling it. The file closes on
// return, so the bytes are in place before the export starts.
void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString kReplaceFailure = QStringLiteral("不能对该文件操作！\n请检查该文件是否被其它程序打开或者是系统错误！");

class ExportFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ds.open();
        // The request holds a plain pointer; the fixture owns the dataset and keeps it alive
        // through the test.
        request.dataSet = &ds;
        request.target.title = QStringLiteral("商品销售汇总表");
        request.target.filter = gridExportFilter();
        request.target.day = QDate(2024, 3, 5);
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    OneRowDataSet ds;
    GridExport request;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ExportFileTest, CancelledDialogExportsNothing)
{
    // No path is queued, which stands for the user cancelling.
    EXPECT_FALSE(exportGrid(request));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    const SaveFileRequest &asked = dialogs.saveRequests[0];
    EXPECT_EQ(asked.fileName, QStringLiteral("商品销售汇总表202435"));
    EXPECT_EQ(asked.filter, QStringLiteral("execl file|*.xls|html file|*.html"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("xls"));
    EXPECT_EQ(asked.caption, QStringLiteral("保存文件"));
    // Save dialogs are recorded apart from message boxes, so one request and a count of 0 agree.
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ExportFileTest, ProposedNameHasNoLeadingZeros)
{
    EXPECT_EQ(exportFileName(QStringLiteral("T"), QDate(2016, 12, 25)), QStringLiteral("T20161225"));
    EXPECT_EQ(exportFileName(QStringLiteral("T"), QDate(2016, 1, 9)), QStringLiteral("T201619"));
    EXPECT_EQ(dictionaryExportFilter(), QStringLiteral("[*.xls]|*.xls|[*.html]|*.html"));
}

TEST_F(ExportFileTest, WritesTheFormatSetWhateverTheExtension)
{
    dialogs.answerSaveFile(path(QStringLiteral("a.html")));
    ASSERT_TRUE(exportGrid(request));
    // The format was left at its default, which gives SYLK even under an .html name.
    EXPECT_TRUE(readAll(path(QStringLiteral("a.html"))).startsWith("ID;P"));

    request.format = GridExportFormat::Html;
    dialogs.answerSaveFile(path(QStringLiteral("b.xls")));
    ASSERT_TRUE(exportGrid(request));
    EXPECT_TRUE(readAll(path(QStringLiteral("b.xls"))).contains(toGbk(QStringLiteral("<td>圆钢</td>"))));
}

TEST_F(ExportFileTest, ExistingFileIsReplacedOnlyAfterYes)
{
    const QString file = path(QStringLiteral("a.xls"));
    writeText(file, "old");
    dialogs.answerSaveFile(file);
    dialogs.answer(DialogButton::No);
    EXPECT_FALSE(exportGrid(request));
    EXPECT_EQ(readAll(file), QByteArray("old"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, file + QStringLiteral("已经存在\n确认要替换吗？"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Information);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(dialogs.last().buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));

    dialogs.answerSaveFile(file);
    dialogs.answer(DialogButton::Yes);
    EXPECT_TRUE(exportGrid(request));
    EXPECT_TRUE(readAll(file).startsWith("ID;P"));
}

TEST_F(ExportFileTest, FileThatCannotBeReplacedKeepsItsContentAndTellsTheUser)
{
    // A folder of that name cannot be replaced by a file.
    const QString blocked = path(QStringLiteral("blocked.xls"));
    // The inner folder keeps the blocked one from being empty, and its survival shows nothing was
    // removed.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    dialogs.answerSaveFile(blocked);
    dialogs.answer(DialogButton::Yes);
    EXPECT_FALSE(exportGrid(request));
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    // The question about replacing comes first, then the failure message.
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.last().text, kReplaceFailure);
    EXPECT_EQ(dialogs.last().buttons, QList<DialogButton>{DialogButton::Ok});
}

TEST_F(ExportFileTest, FailedWriteLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("a.xls"));
    writeText(file, "old");
    // The dataset has only NAME and AMT, so the export throws after the user has already agreed to
    // replace the file.
    request.columns = {{QStringLiteral("NOSUCHFIELD"), QString(), 0}};
    dialogs.answerSaveFile(file);
    dialogs.answer(DialogButton::Yes);
    EXPECT_THROW(exportGrid(request), DatabaseError);
    EXPECT_EQ(readAll(file), QByteArray("old"));
    // A partly written file left beside the old one would show up in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xls")});
}
