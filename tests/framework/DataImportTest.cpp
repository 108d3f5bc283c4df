/*
 * Drives the import wizard by clicking its own widgets and then compares what it shows and reports
 * with what the database holds. The fixture prepares an upgraded demo database and a connected
 * data module, and start() writes off page 1 by choosing a file and a target table. From there the
 * usual path is pairing columns with fields on page 2, where btnNext checks the sheet and splits
 * it into staged rows and rejects, then page 3, where the same button does the adding. Sheet rows
 * are numbered as in the workbook, so the header is row 1 and the first data row is row 2. Tests
 * take their row counts before the import and compare differences, since the demo data already
 * fills the tables.
 */
#include "XlsTestWriter.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "core/ProgressWindow.h"
#include "framework/UformDatainto.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

// The import wizard on the demo account set, with workbooks written here.
class DataImportTest : public EngineTest
{
protected:
    // The order matters: the schema is upgraded before demo rows go into it, and the data module
    // gets its link string before it connects. The connection and database come from the base
    // class, so its SetUp runs first.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        DemoData::generate(*conn);
        dm = std::make_unique<TDmData>();
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        // Goods and partner rows need a category or area code that exists, so real ones are taken
        // from the demo data instead of being fixed here.
        area = text("SELECT MIN(LCODE) FROM AREA");
        // Code 00 is left out because MIN would otherwise choose it whenever it is present.
        category = text("SELECT MIN(LCODE) FROM GoodsTypeNew WHERE LCODE <> '00'");
        // MIN over an empty table gives NULL, which text() turns into an empty string. A fatal
        // failure in SetUp keeps googletest from running the test body, so no test goes on with a
        // blank code.
        ASSERT_FALSE(area.isEmpty());
        ASSERT_FALSE(category.isEmpty());
    }
    void TearDown() override
    {
        // The data module is released while the base fixture is still up, because it was connected
        // to that fixture's database.
        dm.reset();
        EngineTest::TearDown();
    }

    QString text(const char *sql) { return conn->scalar(QString::fromUtf8(sql)).toString(); }
    // The values are bound to the ? marks in order. A NULL or non-numeric result becomes 0, so a
    // mistaken query can look like an empty table.
    int count(const QString &sql, const QVariantList &values = {}) { return conn->scalar(sql, values).toInt(); }

    QString workbook(const QList<QVariantList> &rows, const QString &sheet = QStringLiteral("Sheet1"))
    {
        // The counter gives each call its own file, book1.xls and then book2.xls, so a second
        // workbook in one test does not overwrite the first. The files last as long as the
        // temporary directory, which is a fixture member.
        const QString path = dir.filePath(QStringLiteral("book%1.xls").arg(++books));
        // EXPECT is used because googletest's ASSERT macros work only in functions returning void.
        // A failed save is therefore recorded and the path is still returned.
        EXPECT_TRUE(XlsTestWriter::save(path, sheet, rows));
        return path;
    }

    // Page 1 filled and 下一步 pressed; kind 0 goods, 1 vendors, 2 clients.
    std::unique_ptr<TformDatainto> start(const QString &file, int kind)
    {
        // The window is returned whether or not btnNext was accepted, so a caller has to check
        // page() before relying on page 2.
        auto w = std::make_unique<TformDatainto>();
        // The answer has to be in place before the click, as the click is what asks for a file.
        dialogs.answerOpenFile(file);
        w->btnBrowse->click();
        (kind == 1 ? w->rbVendor : kind == 2 ? w->rbClient : w->rbGoods)->setChecked(true);
        w->btnNext->click();
        return w;
    }
    static QStringList items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDmData> dm;
    QTemporaryDir dir;
    int books = 0;
    QString area, category;
};

TEST_P(DataImportTest, GoodsAreAddedAndBadRowsRejected)
{
    // This code is already in GOODS, which makes the fourth data row collide with the database,
    // while the third collides with N1 inside the sheet.
    const QString existing = text("SELECT MIN(CODE) FROM GOODS");
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    const QString file = workbook({
        {QStringLiteral("钢材编号"), QStringLiteral("钢材名称"), QStringLiteral("钢材规格"), QStringLiteral("钢材类别编号"),
         QStringLiteral("理算系数"), QStringLiteral("杂项")},
        {QStringLiteral("N1"), QStringLiteral("圆钢"), QStringLiteral("Φ20"), category, 2.47, QStringLiteral("x")},
        {QStringLiteral("N2"), QStringLiteral("角钢"), QStringLiteral("50*5"), category, 3.77, QVariant()},
        {QStringLiteral("N1"), QStringLiteral("重复"), QStringLiteral("Φ22"), category, 1, QVariant()},
        {existing, QStringLiteral("已有"), QStringLiteral("10"), category, 1, QVariant()},
        {QStringLiteral("N3"), QStringLiteral("扁钢"), QStringLiteral("10"), QStringLiteral("ZZ"), 1, QVariant()},
    });
    auto w = start(file, 0);
    ASSERT_EQ(w->page(), 2);
    // Before matching, the list offers the six header captions. Matching moves five of them into
    // pairs and leaves 杂项, which names no goods field and so is not imported.
    EXPECT_EQ(items(w->lstExcel).size(), 6);
    w->btnDefault->click();
    EXPECT_EQ(w->pairs().size(), 5);
    EXPECT_EQ(items(w->lstExcel), QStringList{QStringLiteral("杂项")});
    w->btnNext->click();
    ASSERT_EQ(w->page(), 3);
    EXPECT_EQ(w->btnNext->text(), QStringLiteral("完成"));
    // Five data rows less three rejects. The first N1 is kept and only its repeat is refused.
    ASSERT_EQ(w->stagedRows(), 2);

    // The pairs were made from the last field to the first: values follow that order.
    QStringList columns;
    for (const auto &p : w->pairs())
        columns << p.data;
    // Puts values given in caption order into the order of the pairs. For a column 理算系数, indexOf
    // gives 4 and at(4) picks the fifth value, so if that pair came first, the repeated N1 row
    // would begin with 1. A caption missing from the inner list would give -1, which at() does not
    // accept.
    const auto rowText = [&](const QStringList &byCaption) {
        QStringList out;
        for (const QString &c : columns)
            out << byCaption.at(QStringList{QStringLiteral("钢材编号"), QStringLiteral("钢材名称"), QStringLiteral("钢材规格"),
                                            QStringLiteral("钢材类别编号"), QStringLiteral("理算系数")}
                                    .indexOf(c));
        return out.join(QLatin1Char(','));
    };
    const QStringList expected{
        QStringLiteral("第4行[钢材编号]编号重复:") + rowText({QStringLiteral("N1"), QStringLiteral("重复"), QStringLiteral("Φ22"), category, QStringLiteral("1")}),
        QStringLiteral("第5行[钢材编号]编号已经存在:") + rowText({existing, QStringLiteral("已有"), QStringLiteral("10"), category, QStringLiteral("1")}),
        QStringLiteral("第6行[钢材类别编号]配件类别编号没有找到:") + rowText({QStringLiteral("N3"), QStringLiteral("扁钢"), QStringLiteral("10"), QStringLiteral("ZZ"), QStringLiteral("1")}),
    };
    EXPECT_EQ(w->rejects(), expected);
    EXPECT_EQ(items(w->lstRejects), expected);

    // The reject list can be saved as text, one line each.
    const QString rejectsFile = dir.filePath(QStringLiteral("rejects.txt"));
    dialogs.answerSaveFile(rejectsFile);
    w->btnExportRejects->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功导出"));
    QFile saved(rejectsFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the bytes must match exactly: UTF-8, a bare
    // line feed after each reject and one after the last.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    w->btnNext->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功添加2条记录！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), before + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'N1' AND NAME = '圆钢' AND SPECNAME = 'Φ20' "
                                   "AND LCODE = ? AND RATE = 2.47"),
                    {category}),
              1);
    // The sheet carries no GOODSID, so the import has to supply it. If both rows got the same one,
    // the count would be 1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT GOODSID) FROM GOODS WHERE CODE IN ('N1', 'N2')")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'N3'")), 0);
}

// Workbooks as users bring them: every cell is held to what its column
// takes, each refusal names the sheet's row, the column and the reason,
// and the other rows land as they are.
TEST_P(DataImportTest, HostileCellsAreRejectedByRowAndColumnAndTheGoodRowsLand)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    const QString longName = QString(10000, QChar(0x94A2));    // 钢 ten thousand times
    // The trailing numbers are sheet rows, the same ones the rejects quote. Of the 14 data rows,
    // nine are refused, rows 10 and 11 are blank and passed over without a reject, and H1, H9 and
    // H11 remain.
    const QString file = workbook({
        {QStringLiteral("钢材编号"), QStringLiteral("钢材名称"), QStringLiteral("钢材类别编号"), QStringLiteral("理算系数"),
         QStringLiteral("备注")},
        {QStringLiteral("H1"), QStringLiteral("圆钢"), category, 2.47, QStringLiteral("好")},                  // 2
        {QStringLiteral("H2"), QString(100, QLatin1Char('n')), category, 1, QVariant()},                      // 3
        {QString(100, QLatin1Char('C')), QStringLiteral("角钢"), category, 1, QVariant()},                    // 4
        {QStringLiteral("H4"), QStringLiteral("扁钢"), category, QStringLiteral("abc"), QVariant()},          // 5
        {QStringLiteral("H5"), QStringLiteral("扁钢"), category, QStringLiteral("nan"), QVariant()},          // 6
        {QStringLiteral("H6"), QStringLiteral("扁钢"), category, QStringLiteral("inf"), QVariant()},          // 7
        {QStringLiteral("H7"), QStringLiteral("扁钢"), category, 1e308, QVariant()},                          // 8
        {QStringLiteral("H8"), longName, category, 1, QVariant()},                                            // 9
        {},                                                                                                   // 10
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},                                         // 11
        {QStringLiteral("H9"), XlsTestWriter::formula(QStringLiteral("工字钢")), category,
         XlsTestWriter::formula(3.5), QStringLiteral("公式")},                                                // 12
        {QStringLiteral("H10"), QStringLiteral("槽钢"), category, QStringLiteral("-1e3"), QString(51, QLatin1Char('m'))}, // 13
        {QStringLiteral("H11"), QStringLiteral("槽钢"), category, QStringLiteral(" 12.5 "), QVariant()},      // 14
        {QStringLiteral("H12"), QStringLiteral("  "), category, 1, QStringLiteral("没有名称")},               // 15
    });
    auto w = start(file, 0);
    ASSERT_EQ(w->page(), 2) << dialogs.last().text.toStdString();
    w->btnDefault->click();
    ASSERT_EQ(w->pairs().size(), 5);
    w->btnNext->click();
    ASSERT_EQ(w->page(), 3) << dialogs.last().text.toStdString();

    // Each reject starts with where and why; the row's values follow.
    QStringList heads;
    // Keeps the text before the first ASCII colon, which ends the reason. The row's values after
    // it depend on the pair order and are left out of the comparison.
    for (const QString &r : w->rejects())
        heads << r.section(QLatin1Char(':'), 0, 0);
    // One entry per refused row. Row 13 is named for its 51-character 备注 alone, which shows that
    // -1e3 written as text passes as a number. Row 15 shows that a name made of spaces counts as
    // empty.
    const QStringList expected{
        QStringLiteral("第3行[钢材名称]最多只能输入50个字符，现在有100个字符"),
        QStringLiteral("第4行[钢材编号]最多只能输入50个字符，现在有100个字符"),
        QStringLiteral("第5行[理算系数]“abc”不是有效的数字"),
        QStringLiteral("第6行[理算系数]“nan”不是有效的数字"),
        QStringLiteral("第7行[理算系数]“inf”不是有效的数字"),
        QStringLiteral("第8行[理算系数]“1e+308”超出范围，整数部分最多12位"),
        QStringLiteral("第9行[钢材名称]最多只能输入50个字符，现在有10000个字符"),
        QStringLiteral("第13行[备注]最多只能输入50个字符，现在有51个字符"),
        QStringLiteral("第15行[钢材名称]不能为空"),
    };
    EXPECT_EQ(heads, expected);
    EXPECT_TRUE(w->rejects()[0].contains(QStringLiteral("H2")));
    // Index 6 is sheet row 9, whose name has 10000 characters. The reason still gives the full
    // length although the value itself is shortened.
    EXPECT_LT(w->rejects()[6].size(), 400);     // the long cell is shown cut

    w->btnNext->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功添加3条记录！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), before + 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'H1' AND NAME = '圆钢' AND RATE = 2.47 AND MEMO = '好'")), 1);
    // Formula cells are imported by their result, both the text and the number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'H9' AND NAME = '工字钢' AND RATE = 3.5")), 1);
    // The cell was text with a space on either side, so it is trimmed before it is read as a
    // number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE CODE = 'H11' AND RATE = 12.5")), 1);
}

// A partner's over-long code and a number a column cannot hold never reach
// the database, which would refuse the whole file (PostgreSQL) or keep them
// (SQLite).
TEST_P(DataImportTest, PartnerCellsAreHeldToTheirColumns)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CLIENT"));
    // Each bad row breaks one limit: a code of 16 characters where 15 fit, 1e15 with 16 integer
    // digits where 14 fit, and a number written with a thousands separator, which is not accepted
    // as a number.
    const QString file = workbook({
        {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("地区编号"), QStringLiteral("信用额度")},
        {QStringLiteral("K1"), QStringLiteral("好客户"), area, 5000.5},
        {QString(16, QLatin1Char('K')), QStringLiteral("长编号"), area, 1},
        {QStringLiteral("K3"), QStringLiteral("大额度"), area, 1e15},
        {QStringLiteral("K4"), QStringLiteral("坏额度"), area, QStringLiteral("1,000")},
    });
    auto w = start(file, 2);
    w->btnDefault->click();
    w->btnNext->click();
    ASSERT_EQ(w->page(), 3);
    QStringList heads;
    for (const QString &r : w->rejects())
        heads << r.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(heads, (QStringList{QStringLiteral("第3行[客户编号]最多只能输入15个字符，现在有16个字符"),
                                  QStringLiteral("第4行[信用额度]“1e+15”超出范围，整数部分最多14位"),
                                  QStringLiteral("第5行[信用额度]“1,000”不是有效的数字")}));
    w->btnNext->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功添加1条记录！"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), before + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE CODE = 'K1' AND CREDIT = 5000.5")), 1);
}

// A large sheet is checked and added under a progress window; 取消 while
// checking stays on page 2, 取消 while adding adds nothing, and the next
// 完成 adds every row.
TEST_P(DataImportTest, LargeSheetsShowProgressAndCanBeCancelled)
{
    // Going 500 rows past ProgressFrom keeps the sheet in the range where checking and adding
    // report to the progress window, and so call the hook.
    const int rows = TformDatainto::ProgressFrom + 500;
    QList<QVariantList> sheet{{QStringLiteral("钢材编号"), QStringLiteral("钢材名称"), QStringLiteral("钢材类别编号")}};
    for (int r = 0; r < rows; ++r)
        sheet << QVariantList{QStringLiteral("L%1").arg(r), QStringLiteral("圆钢"), category};
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    auto w = start(workbook(sheet), 0);
    w->btnDefault->click();

    int steps = 0;
    int cancelAt = rows / 2;
    // The lambda refers to steps and cancelAt themselves, so assigning to those locals below
    // changes what the installed hook does on the next click.
    ProgressWindow::stepHook = [&](ProgressWindow &progress, int done) {
        ++steps;
        EXPECT_TRUE(progress.isVisible());
        if (done == cancelAt)
            progress.btnCancel->click();
    };
    w->btnNext->click();
    EXPECT_EQ(w->page(), 2);
    // Steps count from 0 and none may follow the cancel. Were cancelAt 3, the hook would see 0, 1,
    // 2 and 3, which is four calls.
    EXPECT_EQ(steps, cancelAt + 1);

    // No step is numbered -1, so this lets the run finish.
    cancelAt = -1;
    w->btnNext->click();
    ASSERT_EQ(w->page(), 3);
    EXPECT_EQ(w->stagedRows(), rows);

    steps = 0;
    // Cancelling at the very last step is the hardest case for adding nothing, as the other rows
    // have already been gone through. The unchanged count below shows that none of them stays.
    cancelAt = rows - 1;
    w->btnNext->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("导入已取消，没有添加任何记录。"));
    EXPECT_EQ(w->page(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), before);

    cancelAt = -1;
    // The staged rows survive the cancel and the wizard is still on page 3, so one more click adds
    // them without another check of the sheet.
    w->btnNext->click();
    ProgressWindow::stepHook = nullptr;
    EXPECT_EQ(dialogs.last().text, QStringLiteral("成功添加%1条记录！").arg(rows));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), before + rows);
    // This counts over the whole table, so it fails if a new GOODSID repeats within the import or
    // matches one of the earlier goods.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT GOODSID) FROM GOODS")), before + rows);
}

TEST_P(DataImportTest, PartnersNeedANewCodeAndAKnownArea)
{
    // Both passes share one database. P1 is added to VENDOR first and is still accepted for
    // CLIENT, so a code has to be new only within its own table.
    for (int kind : {1, 2}) {
        // A table name cannot be bound as a parameter, so it is put into the SQL text, while the
        // area code below is bound.
        const QString table = kind == 1 ? QStringLiteral("VENDOR") : QStringLiteral("CLIENT");
        const QString prefix = kind == 1 ? QStringLiteral("供应商") : QStringLiteral("客户");
        const QString existing = conn->scalar(QStringLiteral("SELECT MIN(CODE) FROM %1").arg(table)).toString();
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        const QString file = workbook({
            {prefix + QStringLiteral("编号"), prefix + QStringLiteral("名称"), QStringLiteral("地区编号"), QStringLiteral("电话")},
            {QStringLiteral("P1"), QStringLiteral("新伙伴"), area, 88001234.0},
            {existing, QStringLiteral("两处不对"), QStringLiteral("9999"), QVariant()},
        });
        auto w = start(file, kind);
        w->btnDefault->click();
        w->btnNext->click();
        ASSERT_EQ(w->page(), 3) << table.toStdString();
        // One sheet row gives two rejects here, because a row is checked on past its first
        // problem. The number of rejects is therefore not the number of refused rows.
        ASSERT_EQ(w->rejects().size(), 2);
        EXPECT_TRUE(w->rejects()[0].startsWith(QStringLiteral("第3行[") + prefix + QStringLiteral("编号]编号已经存在:")));
        EXPECT_TRUE(w->rejects()[1].startsWith(QStringLiteral("第3行[地区编号]地区编号没有找到:")));
        EXPECT_TRUE(w->rejects()[1].contains(QStringLiteral("两处不对")));
        w->btnNext->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("成功添加1条记录！"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), before + 1);
        // The phone was a numeric cell, and it must arrive as plain digits, with no decimal part
        // or exponent.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODE = 'P1' AND AREAID = ? AND PHONE = '88001234'")
                            .arg(table),
                        {area}),
                  1);
    }
}

TEST_P(DataImportTest, PairingByHandRequiredFieldsAndGoingBack)
{
    const QString file = workbook({
        {QStringLiteral("编码"), QStringLiteral("名字"), QStringLiteral("类别")},
        {QStringLiteral("M1"), QStringLiteral("圆钢"), category},
    });
    auto w = start(file, 0);
    ASSERT_EQ(w->page(), 2);
    // 默认匹配 finds no caption among these columns.
    w->btnDefault->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有所匹配的字段，注意：字段是以名称互相匹配的！"));

    // With one field paired by hand and the name still missing, btnNext must refuse and stay on
    // page 2.
    w->lstDb->setCurrentRow(0);                         // 钢材编号
    w->lstExcel->setCurrentRow(0);                      // 编码
    w->btnPair->click();
    w->btnNext->click();
    EXPECT_EQ(w->page(), 2);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("[钢材名称]为必选字段，请选择！"));

    // 删除 puts both back where they were.
    w->gridPairs->setCurrentCell(0, 0);
    w->deletePair();
    EXPECT_TRUE(w->pairs().isEmpty());
    EXPECT_EQ(items(w->lstDb).first(), QStringLiteral("钢材编号"));
    // The freed column returns to its old place at the top and not to the end of the list.
    EXPECT_EQ(items(w->lstExcel), (QStringList{QStringLiteral("编码"), QStringLiteral("名字"), QStringLiteral("类别")}));

    const auto pair = [&](const QString &field, const QString &column) {
        // Paired entries leave both lists and shift the rows below them, so each row is looked up
        // by its text at the time of pairing. A text not found gives -1, which selects nothing.
        w->lstDb->setCurrentRow(int(items(w->lstDb).indexOf(field)));
        w->lstExcel->setCurrentRow(int(items(w->lstExcel).indexOf(column)));
        w->btnPair->click();
    };
    pair(QStringLiteral("钢材编号"), QStringLiteral("编码"));
    pair(QStringLiteral("钢材名称"), QStringLiteral("名字"));
    pair(QStringLiteral("钢材类别编号"), QStringLiteral("类别"));
    w->btnNext->click();
    ASSERT_EQ(w->page(), 3);
    EXPECT_EQ(w->stagedRows(), 1);
    // Back on page 2 the pairs are gone.
    w->btnPrior->click();
    EXPECT_EQ(w->page(), 2);
    EXPECT_TRUE(w->pairs().isEmpty());
    EXPECT_EQ(w->gridPairs->rowCount(), 0);
}

TEST_P(DataImportTest, NothingIsAddedWhenTheDatabaseRefusesOneRow)
{
    // The wizard checks partner codes but not repeated names, so this index creates a conflict
    // that first appears while adding. Creating it also requires the names already in CLIENT to be
    // distinct.
    conn->execCommand(QStringLiteral("CREATE UNIQUE INDEX ClientNameOnce ON CLIENT (NAME)"));
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM CLIENT"));
    const QString file = workbook({
        {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("地区编号")},
        {QStringLiteral("K1"), QStringLiteral("同名"), area},
        {QStringLiteral("K2"), QStringLiteral("同名"), area},
    });
    auto w = start(file, 2);
    w->btnDefault->click();
    w->btnNext->click();
    // Both rows pass the checks. The first could be inserted on its own, so the unchanged count at
    // the end shows that it is undone along with the second.
    ASSERT_EQ(w->stagedRows(), 2);
    w->btnNext->click();
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("导入失败！不明错误。\n")));
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral("没有添加任何记录。")));
    // What the engine said stays in the log: no English reaches the user.
    EXPECT_FALSE(dialogs.last().text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}"))))
        << dialogs.last().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIENT")), before);
}

TEST_P(DataImportTest, NoFileOrNoSheet1IsRefusedOnPage1)
{
    TformDatainto w;
    w.btnNext->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有选择Excel表！"));
    EXPECT_EQ(w.page(), 1);

    // The path is typed straight into the edit field, so no file dialog is needed. The workbook
    // itself is readable and lacks nothing but a sheet of the expected name.
    w.edFile->setText(workbook({{QStringLiteral("钢材编号")}}, QStringLiteral("其他表")));
    w.btnNext->click();
    EXPECT_EQ(w.page(), 1);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Sheet1")));
}

// Googletest runs a TEST_P body once for each parameter value its suite is instantiated with, and
// not at all without one.
NORVIK_ENGINE_TESTS(DataImportTest);
