/*
 * Exports a two-row goods table as a spreadsheet, as text and as HTML, and checks the bytes that
 * reach the disk. The fixture fills GOODS through the engine's connection and hangs the open data
 * set on the tree. Each test queues its dialog answers before calling ExportTreeList, because the
 * export asks for its file while it runs. The spreadsheet is read back record by record, text and
 * HTML as GBK.
 */
#include "core/UTreeListExport.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/TextCodec.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Record
{
    int id;
    int row = -1;
    int column = -1;
    QByteArray data{};
};

// Walks the stream record by record: two bytes of id, two of length, then the data, all
// little-endian. Records other than the opening 0x0809 and the closing 0x000A are taken to begin
// with row and column, so their data must be at least four bytes long.
QList<Record> records(const QByteArray &biff)
{
    // The quint8 casts keep a byte of 0x80 or more from turning negative before the two are
    // joined; 09 08 gives 0x0809.
    auto u16 = [&](int at) { return int(quint8(biff[at]) | quint8(biff[at + 1]) << 8); };
    QList<Record> out;
    for (int at = 0; at + 4 <= biff.size();) {
        Record r{u16(at)};
        r.data = biff.mid(at + 4, u16(at + 2));
        if (r.id != 0x0809 && r.id != 0x000A) {
            r.row = u16(at + 4);
            r.column = u16(at + 6);
        }
        out.append(r);
        at += 4 + int(r.data.size());
    }
    return out;
}

class TreeListExportTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->execCommand(QStringLiteral("CREATE TABLE GOODS (CODE VARCHAR(10), QTY INTEGER, PRICE DOUBLE PRECISION)"));
        conn->execCommand(QStringLiteral("INSERT INTO GOODS VALUES ('G1', 7, 1.5)"));
        conn->execCommand(QStringLiteral("INSERT INTO GOODS VALUES ('G2', -3, 2.25)"));
        goods = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM GOODS ORDER BY CODE"));
        goods->open();
        tree.Data = goods.get();
        // The false on QTY hides that column: text and HTML leave it out, while the spreadsheet
        // still writes it.
        tree.Columns = {{QStringLiteral("CODE"), QStringLiteral("编码"), 8},
                        {QStringLiteral("QTY"), QStringLiteral("数量"), 6, false},
                        {QStringLiteral("PRICE"), QStringLiteral("单价"), 8}};
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    GlobalScope global;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<DataSet> goods;
    TTreeListExport tree;
};

} // namespace

TEST_P(TreeListExportTest, SpreadsheetHoldsCaptionsThenOneTypedCellPerColumn)
{
    dialogs.answerSaveFile(path(QStringLiteral("goods.xls")));
    ASSERT_TRUE(ExportTreeList(tree, TreeExportExcel, QStringLiteral("货品"), QDate(2016, 3, 5)));
    // Month and day go in without padding, so 2016, 3, 5 gives 201635.
    EXPECT_EQ(dialogs.saveRequests[0].fileName, QStringLiteral("货品201635"));
    EXPECT_EQ(dialogs.saveRequests[0].filter, QStringLiteral("EXCEL文件|*.xls"));

    const QList<Record> recs = records(readAll(path(QStringLiteral("goods.xls"))));
    ASSERT_EQ(recs.size(), 1 + 3 + 6 + 1);
    EXPECT_EQ(recs.first().id, 0x0809);
    EXPECT_EQ(recs.last().id, 0x000A);
    const struct { int id, row, column; } layout[] = {
        {0x0204, 0, 0}, {0x0204, 0, 1}, {0x0204, 0, 2},
        {0x0204, 1, 0}, {0x027E, 1, 1}, {0x0203, 1, 2},
        {0x0204, 2, 0}, {0x027E, 2, 1}, {0x0203, 2, 2}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(recs[i + 1].id, layout[i].id) << i;
        EXPECT_EQ(recs[i + 1].row, layout[i].row) << i;
        EXPECT_EQ(recs[i + 1].column, layout[i].column) << i;
    }
    EXPECT_EQ(recs[1].data.mid(6), QByteArray("\x04\x00", 2) + toGbk(QStringLiteral("编码")));
    // Index 5 follows the opening record, three captions and the CODE cell. An RK integer is
    // shifted left by two with bit 1 set: 7 * 4 + 2 = 30.
    EXPECT_EQ(recs[5].data.mid(6), QByteArray("\x1e\x00\x00\x00", 4)) << "7 as RK is 30";
}

TEST_P(TreeListExportTest, TextAndHtmlTakeTheirOwnExtensionAndVisibleColumns)
{
    dialogs.answerSaveFile(path(QStringLiteral("goods.TXT")));
    ASSERT_TRUE(ExportTreeList(tree, TreeExportText, QStringLiteral("货品")));
    // CODE is padded to 8 and followed by one space, PRICE is right-aligned in 8: G1 has 6 + 1 + 5
    // spaces before 1.5. Widths count GBK bytes, so 编码 fills 4 of its 8.
    EXPECT_EQ(fromGbk(readAll(path(QStringLiteral("goods.txt")))),
              QStringLiteral("编码     单价\r\nG1            1.5\r\nG2           2.25\r\n"));

    dialogs.answerSaveFile(path(QStringLiteral("goods.xls")));
    ASSERT_TRUE(ExportTreeList(tree, TreeExportHtml, QStringLiteral("货品")));
    EXPECT_EQ(dialogs.saveRequests[1].filter, QStringLiteral("HTML文件|*.HTML"));
    const QString html = fromGbk(readAll(path(QStringLiteral("goods.html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>编码</th><th>单价</th></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("数量")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("goods.xls"))));
}

TEST_P(TreeListExportTest, CancelOrNoLeavesFilesAlone)
{
    EXPECT_FALSE(ExportTreeList(tree, TreeExportExcel, QStringLiteral("货品")));
    const QString file = path(QStringLiteral("goods.xls"));
    {
        // The block closes the file, so the text is on disk before the export looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    dialogs.answerSaveFile(file);
    dialogs.answer(DialogButton::No);
    EXPECT_FALSE(ExportTreeList(tree, TreeExportExcel, QStringLiteral("货品")));
    EXPECT_EQ(readAll(file), QByteArray("keep"));
    EXPECT_EQ(dialogs.last().caption, ApplicationTitle());
    EXPECT_EQ(dialogs.last().text, file + QStringLiteral("已经存在\n确认要替换吗？"));
}

NORVIK_ENGINE_TESTS(TreeListExportTest);
