// A list report read in parts: the first rows and footers exact for every
// row at once, the rest read behind them; export and whatever needs every
// row read the rest first.
#include "ReportFixture.h"

#include "core/ProgressWindow.h"
#include "platform/DataGrid.h"
#include "platform/Money.h"
#include "reports/UFormReportBase.h"
#include "support/DecimalLiteral.h"
#include "support/WaitBoxPaints.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Five lines of a table of its own; the weights and amounts are worked out
// by hand below.
class PartsReport : public TFormReportBase
{
public:
    // A calculated total summed over the rows (TWICE), one that is a read
    // column less another (LEFT = AMT − QTY), or one that is a read column
    // times another to the cent (PRICED = QTY × AMT).
    enum class Calculated { None, Summed, Difference, Product };
    explicit PartsReport(Calculated total)
    {
        ReportDefinition d;
        d.formName = QStringLiteral("FormTestParts");
        d.caption = QStringLiteral("分段读取");
        // RATIO is whole in the first lines only: its type follows the
        // lines read after them.
        d.selectLines = {QStringLiteral("SELECT ID, NAME, QTY, AMT, CASE WHEN ID < 3 THEN 1 ELSE 1.5 END AS RATIO")};
        d.viewName = QStringLiteral("TEST_PARTS");
        d.orderBy = QStringLiteral(" ORDER BY ID");
        d.columns = {QStringLiteral("NAME\t20\t名称"), QStringLiteral("QTY\t10\t重量"), QStringLiteral("AMT\t12\t金额"),
                     QStringLiteral("LABEL\t12\t标记"), QStringLiteral("TWICE\t12\t双倍"), QStringLiteral("LEFT\t12\t余额"),
                     QStringLiteral("PRICED\t12\t计价")};
        d.calculatedFields = {{QStringLiteral("LABEL"), FieldType::String}, {QStringLiteral("TWICE"), FieldType::Float},
                              {QStringLiteral("LEFT"), FieldType::Float, 3}, {QStringLiteral("PRICED"), FieldType::Float, 2}};
        d.totalLabelField = QStringLiteral("NAME");
        d.totals = {{QStringLiteral("QTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("重量合计")},
                    {QStringLiteral("AMT"), ReportTotal::Sum::Cents, 2, QStringLiteral("金额合计")}};
        if (total == Calculated::Summed)
            d.totals.append({QStringLiteral("TWICE"), ReportTotal::Sum::Plain, 2, QStringLiteral("双倍合计")});
        if (total == Calculated::Difference)
            d.totals.append({QStringLiteral("LEFT"), ReportTotal::Sum::Plain, 3, QStringLiteral("余额合计"),
                             {QStringLiteral("AMT"), QStringLiteral("QTY")}});
        if (total == Calculated::Product)
            d.totals.append({QStringLiteral("PRICED"), ReportTotal::Sum::Plain, 3, QStringLiteral("计价合计"), {},
                             {QStringLiteral("QTY"), QStringLiteral("AMT")}});
        d.exportTitle = QStringLiteral("分段读取");
        d.columnLayout = false;
        build(d);
    }

    void calcFields(DataSet &row) override
    {
        rowField("LABEL")->setAsString(QStringLiteral("L") + rowField("ID")->asString());
        rowField("TWICE")->setAsDecimal(rowField("AMT")->asDecimal() + rowField("AMT")->asDecimal());
        rowField("LEFT")->setAsDecimal(rowField("AMT")->asDecimal() - rowField("QTY")->asDecimal());
        rowField("PRICED")->setAsDecimal(
            Money::roundCents(WideDecimal(rowField("QTY")->asDecimal()) * WideDecimal(rowField("AMT")->asDecimal())));
    }
};

// The parts of the test's size while it runs.
struct SmallParts
{
    SmallParts() { TFormReportBase::setRowsInParts(2, 2); }
    ~SmallParts() { TFormReportBase::setRowsInParts(1000, 20000); }
};

} // namespace

class ReportParts : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        exec("CREATE TABLE TEST_PARTS (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), QTY NUMERIC(18,3), AMT NUMERIC(18,2))");
        const char *rows[] = {"1, 'ROW-1', 1.250, 10.01", "2, 'ROW-2', 2.500, 20.02", "3, 'ROW-3', 0.125, 0.37",
                              "4, 'ROW-4', 3.000, 100.00", "5, 'ROW-5', 10.000, 5.55"};
        for (const char *row : rows)
            exec(QStringLiteral("INSERT INTO TEST_PARTS VALUES (%1)").arg(QLatin1String(row)).toUtf8().constData());
        login();
    }

    static void readBehind(TFormReportBase &form)
    {
        for (int turn = 0; turn < 100 && !form.allRead(); ++turn)
            QCoreApplication::processEvents();
    }

    SmallParts parts;
};

TEST_P(ReportParts, FootersOfTheFirstPartAreThoseOfEveryRow)
{
    PartsReport form(PartsReport::Calculated::None);
    QString waitShown;
    form.dataSet()->beforeOpen = [&](DataSet &) { waitShown = shownWaitText(); };
    form.query();
    EXPECT_EQ(waitShown, QStringLiteral("正在查询分段读取，请稍候......"));
    DataSet *ds = form.dataSet();
    ASSERT_EQ(ds->rowsRead(), 2);
    EXPECT_FALSE(form.allRead());
    EXPECT_EQ(form.grid()->view()->model()->rowCount(), 2);
    // 1.250 + 2.500 + 0.125 + 3.000 + 10.000 and 10.01 + 20.02 + 0.37 + 100.00 + 5.55
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QTY")), QStringLiteral("16.875"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("135.95"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("金额合计")), QStringLiteral("135.95"));

    // The rest comes behind, calculated as the first rows were.
    readBehind(form);
    ASSERT_TRUE(form.allRead());
    EXPECT_EQ(form.grid()->view()->model()->rowCount(), 5);
    EXPECT_EQ(ds->rowValue(4, ds->fieldByName(QStringLiteral("LABEL"))->index()).toString(), QStringLiteral("L5"));
    const Field *ratio = ds->fieldByName(QStringLiteral("RATIO"));
    EXPECT_EQ(ratio->dataType(), FieldType::Float);
    EXPECT_EQ(ds->rowDisplayText(4, ratio->index()), QStringLiteral("1.5"));
    EXPECT_EQ(ds->exactSum(ds->fieldByName(QStringLiteral("AMT"))->index()), Decimal::fromUnits(135950000));

    // A query again while parts are left starts over; the form goes while
    // its reading is under way.
    form.query();
    form.query();
    EXPECT_EQ(ds->rowsRead(), 2);
    readBehind(form);
    EXPECT_EQ(ds->recordCount(), 5);
    form.query();
}

TEST_P(ReportParts, ReadingTheRestAtOnceTellsHowFarItIs)
{
    PartsReport form(PartsReport::Calculated::None);
    form.query();
    ASSERT_EQ(form.dataSet()->rowsRead(), 2);
    WaitBoxPaints paints;
    form.readAll();
    EXPECT_TRUE(form.allRead());
    EXPECT_EQ(form.dataSet()->recordCount(), 5);
    // Two rows at a time: two read before the first part, four before the
    // last, of the five the footers' sum counted.
    const QString text = QStringLiteral("正在读取全部数据，请稍候......\n");
    EXPECT_TRUE(paints.texts.contains(text + QStringLiteral("已读取 2 / 5 行"))) << paints.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(paints.texts.contains(text + QStringLiteral("已读取 4 / 5 行"))) << paints.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(paints.texts.contains(text + QStringLiteral("已读取 5 / 5 行")));
}

TEST_P(ReportParts, ExportAndRowCountReadEveryRow)
{
    PartsReport form(PartsReport::Calculated::None);
    form.query();
    ASSERT_FALSE(form.allRead());
    QTemporaryDir dir;
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("parts.slk")));
    EXPECT_TRUE(form.exportData());
    EXPECT_TRUE(form.allRead());
    QFile file(dir.filePath(QStringLiteral("parts.slk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sheet = file.readAll();
    for (const char *name : {"ROW-1", "ROW-3", "ROW-5"})
        EXPECT_TRUE(sheet.contains(name)) << name;

    form.query();
    ASSERT_FALSE(form.allRead());
    EXPECT_EQ(form.dataSet()->recordCount(), 5);
    EXPECT_EQ(form.grid()->view()->model()->rowCount(), 5);
    QStringList names;
    for (form.dataSet()->first(); !form.dataSet()->eof(); form.dataSet()->next())
        names << form.dataSet()->fieldByName(QStringLiteral("NAME"))->asString();
    EXPECT_EQ(names, (QStringList{"ROW-1", "ROW-2", "ROW-3", "ROW-4", "ROW-5"}));
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The progress window shows at once and 取消 is clicked at its first step.
struct CancelAtOnce
{
    CancelAtOnce()
    {
        ProgressWhenLong::showAfterMs = 0;
        ProgressWindow::stepHook = [this](ProgressWindow &window, int) {
            ++steps;
            window.cancel();
        };
    }
    ~CancelAtOnce()
    {
        ProgressWindow::stepHook = nullptr;
        ProgressWhenLong::showAfterMs = 500;
    }
    int steps = 0;
};

} // namespace

// The rows still unread are read as the sheet is written: the file is the
// one written from every row read first.
TEST_P(ReportParts, ASheetWrittenAsThePartsComeIsTheWholeOne)
{
    QTemporaryDir dir;
    PartsReport streamed(PartsReport::Calculated::None);
    streamed.query();
    ASSERT_EQ(streamed.dataSet()->rowsRead(), 2);
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("streamed.slk")));
    EXPECT_TRUE(streamed.exportData());

    PartsReport whole(PartsReport::Calculated::None);
    whole.query();
    ASSERT_EQ(whole.dataSet()->recordCount(), 5);
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("whole.slk")));
    EXPECT_TRUE(whole.exportData());

    const QByteArray sheet = fileBytes(dir.filePath(QStringLiteral("streamed.slk")));
    EXPECT_EQ(sheet, fileBytes(dir.filePath(QStringLiteral("whole.slk"))));
    // The last line and the label worked out for it after the first part.
    EXPECT_TRUE(sheet.contains("C;Y6;X1;K\"ROW-5\"\r\n")) << sheet.constData();
    EXPECT_TRUE(sheet.contains("C;Y6;X4;K\"L5\"\r\n")) << sheet.constData();
    EXPECT_TRUE(sheet.endsWith("E\r\n"));
}

// 取消 while the sheet is written: the file chosen keeps what it held, no
// part of the new one is left beside it, and the user is told so.
TEST_P(ReportParts, ACancelledExportLeavesTheOldFileAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.slk"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old sheet");
    }
    PartsReport form(PartsReport::Calculated::None);
    form.query();
    CancelAtOnce cancel;
    dialogs.answerSaveFile(path);
    dialogs.answer(DialogButton::Yes);   // replace the file
    const int boxes = dialogs.count();
    EXPECT_FALSE(form.exportData());
    EXPECT_GE(cancel.steps, 1);
    EXPECT_EQ(fileBytes(path), QByteArray("old sheet"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.slk")});
    ASSERT_EQ(dialogs.count(), boxes + 2);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("导出已取消，文件没有写入。"));
}

TEST_P(ReportParts, ACalculatedTotalReadsEveryRowFirst)
{
    PartsReport form(PartsReport::Calculated::Summed);
    form.query();
    // (10.01 + 20.02 + 0.37 + 100.00 + 5.55) × 2
    EXPECT_EQ(form.grid()->footer(QStringLiteral("TWICE")), QStringLiteral("271.90"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("135.95"));
    EXPECT_TRUE(form.allRead());
    EXPECT_EQ(form.grid()->view()->model()->rowCount(), 5);
}

TEST_P(ReportParts, ADifferenceTotalNeedsNoRowOfIt)
{
    PartsReport form(PartsReport::Calculated::Difference);
    form.query();
    // 8.760 + 17.520 + 0.245 + 97.000 − 4.450, row by row
    EXPECT_EQ(form.grid()->footer(QStringLiteral("LEFT")), QStringLiteral("119.075"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("余额合计")), QStringLiteral("119.075"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QTY")), QStringLiteral("16.875"));
    EXPECT_FALSE(form.allRead());
    EXPECT_EQ(form.dataSet()->rowsRead(), 2);
    // The rows read behind sum to the footer.
    readBehind(form);
    ASSERT_TRUE(form.allRead());
    const DataSet *ds = form.dataSet();
    EXPECT_EQ(ds->exactSum(ds->fieldByName(QStringLiteral("LEFT"))->index()), Decimal::fromUnits(119075000));
}

TEST_P(ReportParts, AProductTotalNeedsNoRowOfIt)
{
    PartsReport form(PartsReport::Calculated::Product);
    form.query();
    // Each row to the cent first: 12.5125 -> 12.51, 50.05, 0.04625 -> 0.05,
    // 300.00, 55.50; the products summed unrounded would make 418.109.
    EXPECT_EQ(form.grid()->footer(QStringLiteral("PRICED")), QStringLiteral("418.110"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("计价合计")), QStringLiteral("418.110"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("135.95"));
    EXPECT_FALSE(form.allRead());
    EXPECT_EQ(form.dataSet()->rowsRead(), 2);
    readBehind(form);
    ASSERT_TRUE(form.allRead());
    const DataSet *ds = form.dataSet();
    EXPECT_EQ(ds->exactSum(ds->fieldByName(QStringLiteral("PRICED"))->index()), Decimal::fromUnits(418110000));
}

// The footer of a product comes from one aggregate of the rows: each row's
// product to the cent by the amounts' rule, on either engine, as the row
// works it out; a half cent rounds up, a negative one is cut toward zero,
// a double's own digits (1.005 is 1.00499... as a double) do not count.
TEST_P(ReportParts, EachRowsProductIsRoundedInTheFooterAsInItsRow)
{
    exec("DELETE FROM TEST_PARTS");
    const struct
    {
        const char *qty;
        const char *amt;
        Decimal priced;     // by hand
    } rows[] = {
        {"12.345", "35.50", 438.25_d},          // 438.2475
        {"-0.125", "81.00", -10.12_d},          // -10.125
        {"1.005", "1.00", 1.01_d},              // 1.005
        {"-1.005", "1.00", -1.00_d},            // -1.005
        {"3", "2", 6_d},                        // whole numbers
        {"0.333", "0.03", 0.01_d},              // 0.00999
        {"1234.567", "89.99", 111098.68_d},     // 111098.68433
        {"NULL", "5.00", 0_d},                  // no weight
    };
    int id = 0;
    for (const auto &row : rows)
        exec(QStringLiteral("INSERT INTO TEST_PARTS VALUES (%1, 'ROW-%1', %2, %3)")
                 .arg(++id)
                 .arg(QLatin1String(row.qty), QLatin1String(row.amt))
                 .toUtf8()
                 .constData());
    PartsReport form(PartsReport::Calculated::Product);
    form.query();
    EXPECT_EQ(form.dataSet()->rowsRead(), 2);
    // 438.25 - 10.12 + 1.01 - 1.00 + 6.00 + 0.01 + 111098.68
    EXPECT_EQ(form.grid()->footer(QStringLiteral("PRICED")), QStringLiteral("111,532.830"));
    // 12.345 - 0.125 + 1.005 - 1.005 + 3 + 0.333 + 1234.567
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QTY")), QStringLiteral("1,250.120"));
    // 35.50 + 81.00 + 1.00 + 1.00 + 2 + 0.03 + 89.99 + 5.00
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("215.52"));
    readBehind(form);
    ASSERT_TRUE(form.allRead());
    DataSet *ds = form.dataSet();
    ASSERT_EQ(ds->recordCount(), int(std::size(rows)));
    const int priced = ds->fieldByName(QStringLiteral("PRICED"))->index();
    for (int r = 0; r < ds->recordCount(); ++r)
        EXPECT_EQ(Decimal::fromVariant(ds->rowExactValue(r, priced)), rows[r].priced) << "row " << r + 1;
}

NORVIK_ENGINE_TESTS(ReportParts);
