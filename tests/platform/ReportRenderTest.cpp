/*
 * Checks what reports print, from resolved text through page layout to PDF and preview. The tests
 * run per database engine fill bill tables, open DataSets over them, bind these to a Report under
 * the names its template uses, and compare the layout's texts with worked totals. Where pdftotext
 * exists, the written PDF is read back as well. The plain tests need no database: they resolve
 * placeholders against fixed rows and measure the font size chosen for a cell. Datasets must be
 * open before the report is laid out, and the Report only borrows them by pointer.
 */
#include "core/syspublic.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/ReportRenderer.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString shipped(const QString &name)
{
    return QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(name);
}

// The text of a PDF, pages separated by form feeds; null without pdftotext.
// Compatibility forms are folded, as CJK fonts share glyphs between
// ideographs and radicals and the extraction may answer either.
QString pdfText(const QString &pdf)
{
    // Null, as opposed to empty, means the tool is absent; callers test isNull and skip, so an
    // empty extraction still fails their checks.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QString();
    QProcess p;
    // The final dash makes pdftotext write to standard output, which is read once the process has
    // ended or 60 seconds have passed.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // The simplified-Chinese font draws a few characters with the glyph of a
    // radical or a traditional twin, and the PDF's text map names the lower
    // code point of the two: the page shows 角, the extracted text ⻆.
    static const QList<QPair<QChar, QChar>> sharedGlyphs{
        {QChar(0x2EC6), QChar(0x89D2)},     // ⻆ 角
        {QChar(0x2ED4), QChar(0x95E8)},     // ⻔ 门
        {QChar(0x6236), QChar(0x6237)},     // 戶 户
    };
    // NFKC has no mapping for these three characters, so they are replaced separately after the
    // folding.
    for (const auto &[drawn, meant] : sharedGlyphs)
        text.replace(drawn, meant);
    return text;
}

// Records the windows that would have been shown modally.
struct PresenterSpy
{
    // The callback holds this, so the spy must stay in place while it is installed; the destructor
    // removes it before titles goes away. It only notes the title and returns, so no dialog waits
    // for input and the calling test carries on.
    PresenterSpy() { Report::setPresenter([this](QDialog &d) { titles << d.windowTitle(); }); }
    ~PresenterSpy() { Report::setPresenter({}); }
    QStringList titles;
};

class ReportRenderTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below already go through conn.
        EngineTest::SetUp();
        conn->execCommand(QStringLiteral(
            "CREATE TABLE BILLM (BILLID VARCHAR(20) PRIMARY KEY, CODE VARCHAR(20), CLIENTNAME VARCHAR(50), "
            "MAKEMAN VARCHAR(20), VendorHKSum DOUBLE PRECISION)"));
        conn->execCommand(QStringLiteral(
            "CREATE TABLE BILLD (BILLID VARCHAR(20), ITEMNO VARCHAR(20), GOODSNAME VARCHAR(30), "
            "STOREID VARCHAR(4), UNITQTY DOUBLE PRECISION, QUANTITY DOUBLE PRECISION, AMT DOUBLE PRECISION)"));
    }

    void addLine(const QString &item, const QString &name, const QString &store, double qty, double amt)
    {
        // Lines always belong to bill B1. UNITQTY takes qty and QUANTITY takes half of it, so a
        // qty of 10 gives the 5.000 that the bill test looks for.
        conn->execCommand(QStringLiteral("INSERT INTO BILLD VALUES ('B1', ?, ?, ?, ?, ?, ?)"),
                          {item, name, store, qty, qty * 0.5, amt});
    }

    QTemporaryDir dir;
};

} // namespace

TEST_P(ReportRenderTest, BillPrintsToPdfThroughTheSalesDeliveryTemplate)
{
    conn->execCommand(QStringLiteral("INSERT INTO BILLM VALUES ('B1', 'XK2024030001', '江南钢铁', '张三', 1234.56)"));
    addLine(QStringLiteral("0001"), QStringLiteral("圆钢"), QStringLiteral("01"), 10, 1000.5);
    addLine(QStringLiteral("0002"), QStringLiteral("螺纹钢"), QStringLiteral("01"), 2, 234.06);
    DataSet master(conn.get(), QStringLiteral("SELECT * FROM BILLM"));
    DataSet detail(conn.get(), QStringLiteral("SELECT * FROM BILLD WHERE BILLID = :BILLID ORDER BY ITEMNO"));
    // The parameter is set before open, since the query is run with the value it has then.
    detail.setParam(QStringLiteral("BILLID"), QStringLiteral("B1"));
    master.open();
    detail.open();

    Report report;
    // These names must match the dataset part of the template's placeholders, as in
    // [单据主表.INVOICECODE]; a field under an unknown name would print as its own placeholder.
    report.setDataSet(QStringLiteral("单据主表"), &master);
    report.setDataSet(QStringLiteral("单据从表"), &detail);
    ASSERT_TRUE(report.loadFromFile(shipped(QStringLiteral("STOREXSCKM01.apt"))));
    // The amount in words is derived from the detail lines: 1000.5 + 234.06 = 1234.56, rounded to
    // cents before the conversion.
    const QString capitals = MoneyToChinese(Money::roundCents(SumDataSetField(&detail, QStringLiteral("AMT"))));
    report.setVariable(QStringLiteral("金额合计"), QStringLiteral("1,234.56"));
    report.setVariable(QStringLiteral("重量合计"), QStringLiteral("6.000"));
    report.setVariable(QStringLiteral("金额大写"), capitals);
    // Passed as a number, unlike the two totals above that are ready-made strings, so the
    // thousands separator expected below has to come from the cell's format.
    report.setVariable(QStringLiteral("货款总计"), 1234.56);

    // The layout is checked before the PDF, so these expectations count even where pdftotext is
    // missing and the test ends as skipped.
    const QStringList texts = report.layout().texts();
    for (const QString &expected : {QStringLiteral("客户：江南钢铁"), QStringLiteral("单号：XK2024030001"),
                                    QStringLiteral("圆钢"), QStringLiteral("1,000.50"), QStringLiteral("5.000"),
                                    QStringLiteral("金额大写：") + capitals,
                                    QStringLiteral("货款总计：1,234.56"), QStringLiteral("制单人：张三"),
                                    QStringLiteral("第 1 页 / 共 1 页")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    // A field the dataset lacks stays visible, so the template's author sees it.
    EXPECT_TRUE(texts.contains(QStringLiteral("发票号：[单据主表.INVOICECODE]")));

    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(report.printToPdf(pdf));
    const QString text = pdfText(pdf);
    if (text.isNull())
        GTEST_SKIP() << "pdftotext is not installed";
    // The expected strings get the same NFKC folding as the extracted text; otherwise full-width
    // or compatibility forms would never match.
    for (const QString &expected : {QStringLiteral("销售出库单"), QStringLiteral("江南钢铁"), QStringLiteral("螺纹钢"),
                                    capitals, QStringLiteral("1,234.56")})
        EXPECT_TRUE(text.contains(expected.normalized(QString::NormalizationForm_KC))) << expected.toStdString();
}

TEST_P(ReportRenderTest, GridReportBreaksPagesAndTotalsGroups)
{
    // Rows 0 to 11 go to store 01 and rows 12 to 29 to store 02, each with an amount of 10.25.
    // That gives 12 × 10.25 = 123.00, 18 × 10.25 = 184.50 and 307.50 in total, the figures
    // expected below.
    for (int i = 0; i < 30; ++i)
        addLine(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("钢材%1").arg(i),
                i < 12 ? QStringLiteral("01") : QStringLiteral("02"), 1, 10.25);
    // Sorting by store first keeps a group's rows adjacent, so each store gets one header and one
    // subtotal.
    DataSet rows(conn.get(), QStringLiteral("SELECT * FROM BILLD ORDER BY STOREID, ITEMNO"));
    rows.open();
    // Parks the cursor on the last row, index 29, so that the recNo check further down can tell
    // whether the layout put it back after walking the rows.
    rows.last();

    const QString text = QStringLiteral(
        "norvik-report version=1\n"
        "page size=A5 margins=\"10 10 10 10\"\n"
        "band kind=page-header height=10\ncell w=120 h=10 text=\"[报表名称]\"\n"
        "band kind=column-header height=6\ncell w=40 h=6 frame=ltrb text=\"品名\"\n"
        "band kind=group-header height=6 group=STOREID\ncell w=60 h=6 text=\"仓库 [明细.STOREID] [COUNT(明细)] 行\"\n"
        "band kind=detail height=12 dataset=明细\ncell w=40 h=6 text=\"[明细.GOODSNAME]\"\n"
        "band kind=group-footer height=6 group=STOREID\ncell w=60 h=6 format=#,##0.00 text=\"小计 [SUM(明细.AMT)]\"\n"
        "band kind=summary height=6\ncell w=60 h=6 format=#,##0.00 text=\"合计 [SUM(明细.AMT)] 共 [COUNT(明细)] 行\"\n"
        "band kind=page-footer height=6\ncell w=60 h=6 text=\"[PAGE]/[PAGES]\"\n");
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(t.parse(text, &error)) << error.toStdString();
    Report report;
    report.setReportTemplate(t);
    report.setDataSet(QStringLiteral("明细"), &rows);
    report.setVariable(QStringLiteral("报表名称"), QStringLiteral("商品销售明细表"));

    const ReportLayout layout = report.layout();
    // On an upright A5 sheet, 210 mm less two 10 mm margins leaves 190 mm. The page header, column
    // header and page footer take 10 + 6 + 6, so 168 mm remain, room for 14 detail bands of 12 mm.
    // Thirty rows therefore need at least three pages, and the loop also sees a middle page.
    ASSERT_GT(layout.pageCount(), 2);
    for (int p = 0; p < layout.pageCount(); ++p) {
        QStringList pageTexts;
        // Cells are stored in printing order: page header first, column header second and page
        // footer last, which is what the positions checked below depend on.
        for (const ReportCell &c : layout.pages[p])
            pageTexts << c.text;
        EXPECT_EQ(pageTexts.first(), QStringLiteral("商品销售明细表")) << p;
        EXPECT_EQ(pageTexts[1], QStringLiteral("品名")) << p;
        EXPECT_EQ(pageTexts.last(), QStringLiteral("%1/%2").arg(p + 1).arg(layout.pageCount()));
        // No cell may reach into the 10 mm bottom margin; the 0.001 only absorbs floating-point
        // rounding.
        for (const ReportCell &c : layout.pages[p])
            EXPECT_LE(c.rect.bottom(), layout.page.paperSize().height() - 10 + 0.001) << p;
    }
    const QStringList texts = layout.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("仓库 01 12 行")));
    EXPECT_TRUE(texts.contains(QStringLiteral("仓库 02 18 行")));
    EXPECT_TRUE(texts.contains(QStringLiteral("小计 123.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("小计 184.50")));
    EXPECT_TRUE(texts.contains(QStringLiteral("合计 307.50 共 30 行")));
    // Compares whole texts, so the last row must appear exactly once, neither lost nor repeated
    // around a page break.
    EXPECT_EQ(texts.count(QStringLiteral("钢材29")), 1);
    EXPECT_EQ(rows.recNo(), 29) << "printing leaves the cursor where it was";

    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    ASSERT_TRUE(report.printToPdf(pdf));
    const QString pdfPages = pdfText(pdf);
    if (pdfPages.isNull())
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends every page with a form feed, the last one included, so the count equals the
    // number of pages.
    EXPECT_EQ(pdfPages.count(QLatin1Char('\f')), layout.pageCount());
    EXPECT_TRUE(pdfPages.contains(QStringLiteral("合计 307.50")));
}

TEST_P(ReportRenderTest, PreviewIsBuiltWithoutBlockingAndMissingTemplatesPrintNothing)
{
    addLine(QStringLiteral("0001"), QStringLiteral("圆钢"), QStringLiteral("01"), 1, 1);
    DataSet detail(conn.get(), QStringLiteral("SELECT * FROM BILLD"));
    detail.open();
    Report report;
    report.setDataSet(QStringLiteral("单据从表"), &detail);
    PresenterSpy spy;

    // No template has been loaded yet, so there is nothing to lay out and the call answers false.
    // Previewing a file that does not exist does the same, whereas designing one throws; in none
    // of the three cases may a window reach the spy.
    EXPECT_FALSE(report.preview());
    EXPECT_FALSE(report.previewFile(dir.filePath(QStringLiteral("none.apt"))));
    EXPECT_THROW(report.designFile(dir.filePath(QStringLiteral("none.apt"))), Exception);
    EXPECT_TRUE(spy.titles.isEmpty());

    // With the spy installed the call returns after the title is recorded, instead of waiting for
    // the dialog to be closed.
    ASSERT_TRUE(report.previewFile(shipped(QStringLiteral("STOREXSCKM02.apt"))));
    EXPECT_EQ(spy.titles, QStringList{QStringLiteral("打印预览")});

    std::unique_ptr<QPrintPreviewDialog> preview(report.createPreview());
    auto *widget = preview->findChild<QPrintPreviewWidget *>();
    ASSERT_NE(widget, nullptr);
    // The preview widget has no pages until its document is painted. updatePreview requests that
    // at once, without the dialog being shown, so the count below is meaningful.
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), report.layout().pageCount());
}

namespace {

// Serves a fixed set of rows in place of a query result, so placeholders can be resolved with no
// connection. fetch returns a copy and leaves the stored rows intact for another open.
class GivenRows : public DataSet
{
public:
    explicit GivenRows(RowSet rows) : m_rows(std::move(rows)) {}

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

} // namespace

// Print variables and footers carry the exact value: a Decimal total shows
// its cents by the amounts' rule, a sum adds exactly, and a double variable
// shows no binary noise.
TEST(ReportVariables, WriteExactValuesWithTheCellsDecimals)
{
    const auto dec = [](const char *text) { return QVariant::fromValue(Decimal::parse(QString::fromLatin1(text)).value()); };
    RowSet set;
    set.columns = {QStringLiteral("AMT")};
    // The column is declared Double, yet its first row carries a Decimal and the others plain
    // doubles, so the sum has to combine both kinds without falling back to binary addition.
    set.types = {QMetaType::Double};
    set.rows = {{dec("136463.555")}, {0.1}, {0.2}};
    GivenRows rows(set);
    // Opening leaves the cursor on the first row, the one a plain [明细.AMT] reads at the end of
    // this test.
    rows.open();
    ReportData data;
    data.dataSets.insert(QStringLiteral("明细"), &rows);
    data.variables.insert(QStringLiteral("金额合计"), dec("136463.555"));
    data.variables.insert(QStringLiteral("重量合计"), 1.0000000002);
    EXPECT_EQ(resolveReportText(QStringLiteral("[金额合计]"), QStringLiteral("#,##0.00"), data), QStringLiteral("136,463.56"));
    EXPECT_EQ(resolveReportText(QStringLiteral("[金额合计]"), QString(), data), QStringLiteral("136463.555"));
    EXPECT_EQ(resolveReportText(QStringLiteral("[重量合计]"), QString(), data), QStringLiteral("1"));
    // 136463.555 + 0.1 + 0.2 is exactly 136463.855. Adding in doubles would already turn 0.1 + 0.2
    // into 0.30000000000000004.
    EXPECT_EQ(resolveReportText(QStringLiteral("[SUM(明细.AMT)]"), QString(), data), QStringLiteral("136463.855"));
    EXPECT_EQ(resolveReportText(QStringLiteral("[SUM(明细.AMT)]"), QStringLiteral("0.00"), data), QStringLiteral("136463.86"));
    EXPECT_EQ(resolveReportText(QStringLiteral("[明细.AMT]"), QStringLiteral("0.00"), data), QStringLiteral("136463.56"));
}

// A one-line text too long for its cell prints smaller and whole; one that
// fits, or a cell that wraps, keeps the template's size.
TEST(ReportCellFit, LongTextsPrintSmallerAndWhole)
{
    ReportLayout layout;
    layout.font = ReportFont{QStringLiteral("SimSun"), 10, false, false};
    // Cells are measured in millimetres and fonts in device pixels; at 300 dots per inch, one
    // millimetre is about 11.8 dots.
    const double dotsPerMm = 300 / 25.4;
    ReportCell designed;
    designed.rect = QRectF(0, 0, 18, 6);
    // The designed cell has no text and so nothing to shrink for, which makes its pixel size the
    // reference for the template's own size.
    const int full = reportCellFont(layout, designed, dotsPerMm).pixelSize();
    const struct
    {
        const char *text;
        bool wrap;
        bool smaller;
    } cases[] = {{"0102000012345", false, true}, {"编码", false, false}, {"0102000012345678", true, false}};
    for (const auto &c : cases) {
        ReportCell cell = designed;
        cell.text = QString::fromUtf8(c.text);
        cell.wordWrap = c.wrap;
        const QFont font = reportCellFont(layout, cell, dotsPerMm);
        if (c.smaller) {
            EXPECT_LT(font.pixelSize(), full) << c.text;
            // The shrunk text has to fit 17 of the cell's 18 mm, about 200 dots, so reaching the
            // cell's very edge is not enough.
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cell.text), 17 * dotsPerMm) << c.text;
        } else {
            EXPECT_EQ(font.pixelSize(), full) << c.text;
        }
    }
}

// The code column of the transfer, stock count, stock-out, sales return and
// the trade bills holds a whole demo code (nine digits) at the template's
// own size; narrower ones print it smaller.
TEST(ReportCellFit, BillCodeColumnsHoldAWholeCode)
{
    const double dotsPerMm = 300 / 25.4;
    const QStringList names{QStringLiteral("STORECKDBM.apt"), QStringLiteral("STORECKPDM.apt"),
                            QStringLiteral("STOREQTCKM.apt"), QStringLiteral("STOREXSTHM.apt"),
                            QStringLiteral("STOREXSCKM.apt"), QStringLiteral("STORECGRKM.apt")};
    int checked = 0;
    for (const QString &name : names) {
        ReportTemplate report;
        ASSERT_TRUE(report.load(shipped(name))) << name.toStdString();
        // Points into report and is null when the template has no detail band. Such a template is
        // passed over here but then fails the count at the end.
        const ReportBand *detail = report.band(ReportBandKind::Detail);
        if (!detail)
            continue;
        ReportLayout layout;
        layout.font = report.font;
        // Taken by value because the text is replaced below while the template stays as loaded.
        for (ReportCell cell : detail->cells) {
            if (!cell.text.contains(QStringLiteral(".GoodsCode]"), Qt::CaseInsensitive))
                continue;
            ++checked;
            // Measuring the empty cell first gives the unshrunk size, with the column's own font
            // and width, against which the nine-digit code is compared.
            cell.text.clear();
            const int full = reportCellFont(layout, cell, dotsPerMm).pixelSize();
            cell.text = QStringLiteral("010200001");
            EXPECT_EQ(reportCellFont(layout, cell, dotsPerMm).pixelSize(), full) << name.toStdString();
        }
    }
    // One code column per template is expected; without this count, a template lacking the column
    // would go through unchecked.
    EXPECT_EQ(checked, names.size());
}

NORVIK_ENGINE_TESTS(ReportRenderTest);
