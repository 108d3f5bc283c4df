/*
 * Follows column settings from a definition file through the SETCOL table to a bill's grid, and
 * through the dialogs that change them. The first two tests work on rows and bytes in memory; the
 * others run on a database brought up by the fixture, with scripted dialogs and files in a
 * temporary directory. Imported lines become rows found by bill name, edition and ID, which are
 * then checked by SQL, through a grid laid out by the engine, or in a dialog. Columns whose names
 * begin with QS hold the defaults that a restore brings back.
 */
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "framework/ColumnLayout.h"
#include "framework/ColumnLayoutDialogs.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The width 8 differs from the own columns of the tests below, which have width 1, so an entry
// shows at once whether it came from a row or from the form.
ColumnLayoutRow row(const char *field, int show, const char *caption = "c")
{
    ColumnLayoutRow r;
    r.field = QLatin1String(field);
    r.width = QStringLiteral("8");
    r.caption = QString::fromUtf8(caption);
    r.readOnly = QStringLiteral("F");
    r.showFlag = show;
    return r;
}

TEST(ColumnLayoutApplyTest, RowsLayOverTheFormsOwnColumns)
{
    // Rows take their places by position, not by field name. X, Y and Z use up the places of A, B
    // and C; the hidden Y leaves no entry, yet B does not come back for it.
    const QStringList own{QStringLiteral("A\t1\ta\tF"), QStringLiteral("B\t1\tb\tF"), QStringLiteral("C\t1\tc\tF"),
                          QStringLiteral("D\t1\td\tF")};
    // Shown, hidden, shown: the first and third rows, then the own fourth.
    ColumnLayout::Applied applied = ColumnLayout::apply(own, {row("X", 1), row("Y", 0), row("Z", 1)});
    EXPECT_EQ(applied.entries, (QStringList{QStringLiteral("X\t8\tc\tF"), QStringLiteral("Z\t8\tc\tF"),
                                            QStringLiteral("D\t1\td\tF")}));
    EXPECT_EQ(applied.hiddenFields, QStringList{QStringLiteral("Y")});

    // Stale and malformed rows are skipped; rows past the list are added.
    ColumnLayoutRow badWidth = row("W", 1);
    badWidth.width = QStringLiteral("wide");
    // The predicate knows every field but GONE. The other two skipped rows fail by themselves: one
    // has no field name, the other a width that is no number.
    applied = ColumnLayout::apply({QStringLiteral("A\t1\ta\tF")},
                                  {row("GONE", 0), row("", 1), badWidth, row("A", 1, "甲"), row("B", 1)},
                                  [](const QString &f) { return f != QLatin1String("GONE"); });
    // Five rows less three leave A and B. The own list has one entry, so A replaces it and B is
    // appended.
    EXPECT_EQ(applied.skipped, 3);
    EXPECT_EQ(applied.entries, (QStringList{QStringLiteral("A\t8\t甲\tF"), QStringLiteral("B\t8\tc\tF")}));
}

TEST(ColumnLayoutApplyTest, DefinitionFileLines)
{
    // Three lines: a plain one ending in CR LF, one of tabs alone, and one with a leading and a
    // doubled tab. The last has six parts, of which the fifth is a group heading and the sixth is
    // dropped.
    const QByteArray text = toGbk(QStringLiteral("GOODSNAME\t20\t钢材名称\tF\r\n\t\t\n\tUNITQTY\t\t8\t数量\tF\t数量重量\tx\n"));
    const ColumnLayout::Definition d = ColumnLayout::parseDefinition(QStringLiteral("STOREXSCKM"), text);
    ASSERT_EQ(d.rows.size(), 2);
    EXPECT_TRUE(d.grouped);
    EXPECT_EQ(d.rows[0].id, QStringLiteral("01"));
    EXPECT_EQ(d.rows[0].entry(), QStringLiteral("GOODSNAME\t20\t钢材名称\tF"));
    // Rows are numbered after blank lines are gone, so the third line of the text gets 02.
    EXPECT_EQ(d.rows[1].id, QStringLiteral("02"));
    EXPECT_EQ(d.rows[1].entry(), QStringLiteral("UNITQTY\t8\t数量\tF\t数量重量"));
    EXPECT_EQ(ColumnLayout::billNameOfFile(QStringLiteral("C:\\cols\\STOREXSCKM.txt")), QStringLiteral("STOREXSCKM"));
}

class ColumnLayoutTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
    }

    QString writeFile(const QString &name, const QString &text)
    {
        // The name decides the bill: the importer takes it from the file name. An existing file is
        // overwritten, which the last part of the import test uses.
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(toGbk(text));
        return path;
    }

    int rows(const QString &where, const QVariantList &values = {})
    {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM SETCOL WHERE ") + where, values).toInt();
    }

    QString stored(const char *column, const QString &id, const char *edition = "NORVIKXP")
    {
        return conn->scalar(QStringLiteral("SELECT %1 FROM SETCOL WHERE BILLNAME = 'STOREXSCKM' AND PROGRAMNAME = ? "
                                           "AND ID = ?").arg(QLatin1String(column)),
                            {QLatin1String(edition), id})
            .toString();
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

// Import -> database -> grid: the file's lines become the edition's
// layout, other editions keep theirs, and the grid shows the layout.
TEST_P(ColumnLayoutTest, ImportedLayoutRoundTripsToTheGrid)
{
    // One row belongs to another edition and must survive. The other has the ID 07, which the
    // three imported lines do not reuse, so the count of 3 below shows that the old layout is
    // deleted, not overwritten row by row.
    conn->exec(QStringLiteral("INSERT INTO SETCOL (BILLNAME, ProgramName, ID, FEILDNAME, SHOWFLAG) VALUES "
                              "('STOREXSCKM', 'NORVIKPHB', '01', 'OTHER', 1), ('STOREXSCKM', 'NORVIKXP', '07', 'OLD', 1)"));
    const QString path = writeFile(QStringLiteral("STOREXSCKM.txt"),
                                   QStringLiteral("GOODSID\t10\t货品\tF\nUNITQTY\t8\t数量\tF\t数量重量\nMEMO\t20\t备注\tF\n"));
    TDlgFrmTxtInToDBSETCOL importer(conn.get(), QStringLiteral("NORVIKXP"));
    EXPECT_THROW(importer.importData(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先选择外部文件"));
    importer.setFileName(path);
    importer.importData();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功导入"));
    EXPECT_EQ(rows(QStringLiteral("PROGRAMNAME = 'NORVIKXP'")), 3);
    EXPECT_EQ(rows(QStringLiteral("PROGRAMNAME = 'NORVIKPHB'")), 1);
    EXPECT_EQ(stored("QSCHINESENAME", QStringLiteral("02")), QStringLiteral("数量"));
    // Row 01 has no group heading itself; the heading in the second line marks the whole bill.
    EXPECT_EQ(stored("HAVEGROUP", QStringLiteral("01")).toInt(), 1);
    EXPECT_EQ(stored("QSSHOWFLAG", QStringLiteral("03")).toInt(), 1);

    // A file that cannot be read changes nothing.
    EXPECT_THROW(ColumnLayout::importFile(*conn, dir.filePath(QStringLiteral("STOREXSCKM2.txt")),
                                          QStringLiteral("NORVIKXP")),
                 Exception);
    EXPECT_EQ(rows(QStringLiteral("PROGRAMNAME = 'NORVIKXP'")), 3);

    // The third column is hidden by the user; a stale row names a field
    // the lines do not have. The form still opens with the rest.
    conn->exec(QStringLiteral("UPDATE SETCOL SET SHOWFLAG = 0 WHERE ID = '03' AND PROGRAMNAME = 'NORVIKXP'"));
    conn->exec(QStringLiteral("INSERT INTO SETCOL (BILLNAME, ProgramName, ID, FEILDNAME, LEN, SHOWFLAG) VALUES "
                              "('STOREXSCKM', 'NORVIKXP', '04', 'NOSUCH', 'x', 1)"));
    // QUANTITY is the fourth column of the form and is missing from the file. The first three rows
    // use up three places, MEMO's hidden one included, and the stale fourth row takes none, so
    // QUANTITY keeps its own entry with width 5.
    DataSet lines(conn.get(), QStringLiteral("SELECT GOODSID, UNITQTY, MEMO, QUANTITY FROM STOREXSCKD"));
    lines.open();
    DataGrid grid;
    grid.setDataSet(&lines);
    grid.setColumnList({QStringLiteral("GOODSID\t5\tg\tF"), QStringLiteral("UNITQTY\t5\tu\tF"),
                        QStringLiteral("MEMO\t5\tm\tF"), QStringLiteral("QUANTITY\t5\tq\tF")});
    TDBOperation engine;
    engine.AConnection = conn.get();
    engine.MasterTableName = QStringLiteral("STOREXSCKM");
    engine.ProgName = QStringLiteral("NORVIKXP");
    engine.dDataSet = &lines;
    engine.wwDBGridBill = grid.view();
    engine.LoadColumnLayout();
    EXPECT_EQ(grid.columnList(), (QStringList{QStringLiteral("GOODSID\t10\t货品\tF"),
                                              QStringLiteral("UNITQTY\t8\t数量\tF\t数量重量"),
                                              QStringLiteral("QUANTITY\t5\tq\tF")}));
    EXPECT_FALSE(lines.fieldByName(QStringLiteral("MEMO"))->isVisible());
    EXPECT_EQ(dialogs.count(), 2);

    // Nor does an empty file, or one without a single column.
    const int stored = rows(QStringLiteral("PROGRAMNAME = 'NORVIKXP'"));
    // The count to be kept is 4 by now: three imported rows and NOSUCH. Both texts can be read but
    // yield no row, and the import must not replace a layout with nothing.
    for (const QString &text : {QString(), QStringLiteral("\r\n\t\t\n")}) {
        importer.setFileName(writeFile(QStringLiteral("STOREXSCKM.txt"), text));
        EXPECT_THROW(importer.importData(), SilentAbort);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("栏目设置没有改动")));
        EXPECT_EQ(rows(QStringLiteral("PROGRAMNAME = 'NORVIKXP'")), stored);
    }
}

TEST_P(ColumnLayoutTest, SetUpDialogEditsMovesAndRestores)
{
    const QString path = writeFile(QStringLiteral("STOREXSCKM.txt"),
                                   QStringLiteral("GOODSID\t10\t货品\tF\nUNITQTY\t8\t数量\tF\nMEMO\t20\t备注\tF\n"));
    ColumnLayout::importFile(*conn, path, QStringLiteral("NORVIKXP"));
    {
        // The first round leaves by reject(). What SQL finds afterwards shows which steps had been
        // stored at once: the move with its caption was, the restored defaults were not.
        TDlgFrmSETCOL dialog(conn.get(), QStringLiteral("STOREXSCKM"), QStringLiteral("NORVIKXP"));
        EXPECT_EQ(dialog.grid()->columns().size(), 5);     // no groups: no 列分组
        DataSet *q = dialog.query();
        dialog.moveUp();                                    // "01" stays
        EXPECT_EQ(q->fieldValue(QStringLiteral("FEILDNAME")).toString(), QStringLiteral("GOODSID"));
        // Record numbers start at 0, so this is UNITQTY with the ID 02.
        q->setRecNo(1);
        q->edit();
        q->setFieldValue(QStringLiteral("CHINESENAME"), QStringLiteral("件数"));
        dialog.moveUp();                                    // sends the caption with the move
        // The two rows exchange their IDs and the cursor stays with the moved one.
        EXPECT_EQ(q->fieldValue(QStringLiteral("ID")).toString(), QStringLiteral("01"));
        EXPECT_EQ(q->fieldValue(QStringLiteral("FEILDNAME")).toString(), QStringLiteral("UNITQTY"));
        q->last();
        dialog.moveDown();                                  // the last row stays
        dialog.restoreDefaults();
        dialog.reject();                                    // defaults not sent
    }
    EXPECT_EQ(stored("FEILDNAME", QStringLiteral("01")), QStringLiteral("UNITQTY"));
    EXPECT_EQ(stored("CHINESENAME", QStringLiteral("01")), QStringLiteral("件数"));
    EXPECT_EQ(stored("FEILDNAME", QStringLiteral("02")), QStringLiteral("GOODSID"));
    {
        TDlgFrmSETCOL dialog(conn.get(), QStringLiteral("STOREXSCKM"), QStringLiteral("NORVIKXP"));
        dialog.restoreDefaults();
        dialog.accept();
    }
    // Row 01 is UNITQTY since the move, so it gets 数量 and not 货品, the caption of the file's first
    // line: a field takes its defaults along.
    EXPECT_EQ(stored("CHINESENAME", QStringLiteral("01")), QStringLiteral("数量"));
}

TEST_P(ColumnLayoutTest, TreeListDefaultsAreRestoredForThatListOnly)
{
    // Both lists get the same rows, so a restore without a condition on the list would show in
    // CLIENT. NAME stands second now and first by its defaults.
    for (const char *list : {"GOODS", "CLIENT"})
        conn->exec(QStringLiteral("INSERT INTO SETCOLDBTREE (BILLNAME, ProgramName, FEILDNAME, DBCaption, DBWidth, "
                                  "DBVisible, DBIndex, DBColIndex, QSDBCaption, QSDBWidth, QSDBVisible, QSDBIndex, "
                                  "QSDBColIndex) VALUES (?, 'NORVIKXP', 'NAME', '改过', 3, 0, 1, 1, '名称', 20, 1, 0, 0), "
                                  "(?, 'NORVIKXP', 'CODE', '编号', 10, 1, 0, 0, '编号', 10, 1, 1, 1)"),
                   {QLatin1String(list), QLatin1String(list)});
    TDlgFrmSETDBTreeCol dialog(conn.get(), QStringLiteral("GOODS"), QStringLiteral("NORVIKXP"));
    dialog.restoreDefaults();
    const auto caption = [this](const char *list) {
        return conn->scalar(QStringLiteral("SELECT DBCaption FROM SETCOLDBTREE WHERE BILLNAME = ? AND FEILDNAME = 'NAME'"),
                            {QLatin1String(list)})
            .toString();
    };
    // Read by SQL without accept(): in this dialog the restore is stored at once.
    EXPECT_EQ(caption("GOODS"), QStringLiteral("名称"));
    EXPECT_EQ(caption("CLIENT"), QStringLiteral("改过"));
    // The first row moved down changes places with the second, both indexes.
    dialog.query()->first();
    const QString first = dialog.query()->fieldValue(QStringLiteral("FEILDNAME")).toString();
    dialog.moveDown();
    EXPECT_EQ(dialog.query()->fieldValue(QStringLiteral("FEILDNAME")).toString(), first);
    EXPECT_EQ(dialog.query()->fieldValue(QStringLiteral("DBIndex")).toInt(), 1);
    EXPECT_EQ(dialog.query()->fieldValue(QStringLiteral("DBColIndex")).toInt(), 1);
}

} // namespace

NORVIK_ENGINE_TESTS(ColumnLayoutTest);
