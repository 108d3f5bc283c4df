/*
 * Checks the text format of report templates and the placeholders inside their cells. A hand-built
 * template is written out and parsed back, faulty texts must be refused with the line at fault and
 * no change to the target, and the shipped files must load, bind the expected dataset and stay
 * within their page. The last test feeds variables straight to the resolver, with no template or
 * dataset involved.
 */
#include "platform/ReportRenderer.h"
#include "platform/ReportTemplate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

QString shippedDir()
{
    return QStringLiteral(NORVIK_SHIPPED_REPORTS);
}

// Builds a template whose values differ visibly from one another, so a swapped or dropped
// attribute shows up in a comparison. It also serves as the known earlier content of a template
// that is about to refuse a faulty text.
ReportTemplate sample()
{
    ReportTemplate t;
    // Text values are written between quotes, so quotes inside the title only survive if they are
    // escaped.
    t.title = QStringLiteral("销售 \"出库\"");
    t.page.size = QPageSize::Custom;
    t.page.customSize = QSizeF(241, 140);
    t.page.orientation = QPageLayout::Landscape;
    t.page.margins = QMarginsF(5, 6.5, 7, 8);
    t.font = ReportFont{QStringLiteral("Noto Sans CJK SC"), 9.5, false, true};
    ReportBand detail;
    detail.kind = ReportBandKind::Detail;
    detail.height = 6;
    detail.dataSet = QStringLiteral("单据从表");
    ReportCell cell;
    cell.rect = QRectF(1.5, 0, 30, 6);
    // The format holds one record per line, so the line break has to be escaped or it would cut
    // the cell in two; the backslash tests that the escape character itself comes back.
    cell.text = QStringLiteral("[单据从表.AMT]\n\\ok");
    cell.alignment = Qt::AlignRight | Qt::AlignBottom;
    cell.font = ReportFont{QStringLiteral("SimHei"), 12, true, false};
    cell.frame = FrameLeft | FrameBottom;
    cell.lineWidth = 0.5;
    cell.format = QStringLiteral("#,##0.00");
    cell.wordWrap = true;
    // The second cell has nothing but default values and must return as a cell of its own, equal
    // to a fresh one.
    detail.cells = {cell, ReportCell()};
    ReportBand group;
    group.kind = ReportBandKind::GroupFooter;
    group.groupField = QStringLiteral("STOREID");
    t.bands = {detail, group};
    return t;
}

} // namespace

TEST(ReportTemplate, TextRoundTripKeepsEverything)
{
    const ReportTemplate t = sample();
    ReportTemplate back;
    QString error;
    ASSERT_TRUE(back.parse(t.toText(), &error)) << error.toStdString();
    EXPECT_EQ(back, t);
    // Writing the parsed template again must give the same text, so loading and saving an
    // unchanged file does not alter it.
    EXPECT_EQ(back.toText(), t.toText());
}

TEST(ReportTemplate, FaultyTextIsRefusedWithItsLine)
{
    const QString head = QStringLiteral("norvik-report version=1\n");
    const struct { QString text; const char *expected; } cases[] = {
        {QString(), "line 1: empty template"},
        {QStringLiteral("norvik-report version=2\n"), "line 1: not a report template"},
        {head + QStringLiteral("bogus a=1\n"), "line 2: unknown keyword 'bogus'"},
        {head + QStringLiteral("cell x=1\n"), "line 2: cell outside a band"},
        {head + QStringLiteral("band kind=detail\n"), "line 2: a detail band needs a dataset"},
        {head + QStringLiteral("band kind=middle\n"), "line 2: bad value of kind"},
        {head + QStringLiteral("band kind=title height=-3\n"), "line 2: bad value of height"},
        {head + QStringLiteral("band kind=title\n# note\ncell align=up\n"), "line 4: bad value of align"},
        {head + QStringLiteral("band kind=title\ncell frame=ltx\n"), "line 3: bad value of frame"},
        {head + QStringLiteral("band kind=title\ncell text=\"open\n"), "line 3: unterminated quote"},
        {head + QStringLiteral("page size=A9000\n"), "line 2: bad value of size"},
    };
    for (const auto &c : cases) {
        // Starts from a filled template, so a parse that stored the bands read before the faulty
        // line would be noticed by the comparison below.
        ReportTemplate t = sample();
        QString error;
        EXPECT_FALSE(t.parse(c.text, &error)) << c.expected;
        // Only the beginning is compared, which leaves the message free to add details after it.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.expected))) << error.toStdString();
        EXPECT_EQ(t, sample()) << "a refused text leaves the template alone";
    }
}

// Every shipped template loads and fits its page; the bill templates (named
// after their master table) print the lines of the bill.
TEST(ReportTemplate, ShippedTemplatesLoadAndBindTheBillDatasets)
{
    // The two names required below keep the loop from passing on an empty or wrong directory.
    const QStringList names = QDir(shippedDir()).entryList({QStringLiteral("*.apt")});
    ASSERT_TRUE(names.contains(QStringLiteral("STOREXSCKM01.apt")));
    ASSERT_TRUE(names.contains(QStringLiteral("STOREXSCKM02.apt")));
    for (const QString &name : names) {
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(t.load(QDir(shippedDir()).filePath(name), &error)) << name.toStdString() << error.toStdString();
        // Bills of one master row and no lines print the row alone.
        static const QStringList singleRow{QStringLiteral("STOREMOVEM.apt"), QStringLiteral("STOREYunFeiFKM.apt")};
        if (singleRow.contains(name)) {
            EXPECT_EQ(t.band(ReportBandKind::Detail), nullptr) << name.toStdString();
        } else {
            ASSERT_NE(t.band(ReportBandKind::Detail), nullptr) << name.toStdString();
            if (name.startsWith(QLatin1String("STORE"))) {
                // Bill templates must use the very name under which the detail rows are bound to
                // the Report, or their detail band would find no rows.
                EXPECT_EQ(t.band(ReportBandKind::Detail)->dataSet, QStringLiteral("单据从表")) << name.toStdString();
            }
        }
        for (const ReportBand &b : t.bands)
            for (const ReportCell &c : b.cells)
                EXPECT_LE(c.rect.right(), t.page.contentRect().width() + 0.01) << name.toStdString();
    }
}

TEST(ReportTemplate, TextsResolveVariablesWithTheCellFormat)
{
    ReportData data;
    data.variables.insert(QStringLiteral("货款总计"), 1234567.891);
    data.variables.insert(QStringLiteral("金额大写"), QStringLiteral("壹圆整"));
    data.variables.insert(QStringLiteral("日期"), QDate(2024, 3, 5));
    // Without a format a number keeps its digits, while #,##0.00 turns 1234567.891 into
    // 1,234,567.89. Blanks inside the brackets are ignored, a doubled opening bracket prints one,
    // and a bracket that never closes stays as typed. An unknown variable prints nothing, but a
    // field of an unknown dataset stays visible as its placeholder.
    const struct { const char *text; const char *format; const char *expected; } cases[] = {
        {"合计 [货款总计]", "#,##0.00", "合计 1,234,567.89"},
        {"[货款总计]", "", "1234567.891"},
        {"大写：[ 金额大写 ]", "", "大写：壹圆整"},
        {"[日期]", "yyyy年m月d日", "2024年3月5日"},
        {"[[不是字段]", "", "[不是字段]"},
        {"[没有的变量]", "", ""},
        {"[无此表.CODE]", "", "[无此表.CODE]"},
        {"no close [x", "", "no close [x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveReportText(QString::fromUtf8(c.text), QString::fromUtf8(c.format), data),
                  QString::fromUtf8(c.expected)) << c.text;
}
