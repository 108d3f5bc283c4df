/*
 * Drives the report template editor from code and checks the template that results. The fixture
 * writes a two-band template to a temporary file, loads it into a Report and sets two variables,
 * so a test starts from a title band with one cell and an empty page footer. The tests then change
 * bands and cells through the editor's methods, through its line edits, or inside a presenter that
 * stands in for the modal dialog.
 */
#include "platform/Report.h"
#include "platform/ReportDesigner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

const char *kTemplate =
    "norvik-report version=1\n"
    "band kind=title height=12\n"
    "cell x=0 y=0 w=80 h=10 text=\"[标题]\"\n"
    "band kind=page-footer height=6\n";

class ReportDesignerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("FormTest.apt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTemplate);
        // Closing flushes the buffered bytes, so the load that follows reads the whole template.
        f.close();
        ASSERT_TRUE(report.loadFromFile(path));
        report.setVariable(QStringLiteral("标题"), QStringLiteral("库存报表"));
        report.setVariable(QStringLiteral("操作员"), QStringLiteral("张三"));
    }

    QTemporaryDir dir;
    QString path;
    Report report;
};

} // namespace

TEST_F(ReportDesignerTest, EditsBandsAndCellsAndKeepsPrintOrder)
{
    std::unique_ptr<ReportDesigner> designer(report.createDesigner());
    designer->show();
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("报表编辑器"));

    const int summary = designer->addBand(ReportBandKind::Summary);
    EXPECT_EQ(summary, 1) << "between title and page footer";
    const int cell = designer->addCell(summary);
    ReportCell c = designer->reportTemplate().bands[summary].cells[cell];
    c.text = QStringLiteral("制表：[操作员]");
    designer->setCell(summary, cell, c);
    designer->moveCell(summary, cell, QPointF(15, 2));
    // The points are offsets, not positions: y keeps the 2 of the first move, while 100 to the
    // left outruns the 15 to the right and x ends at 0.
    designer->moveCell(summary, cell, QPointF(-100, 0));     // stops at the band's edge
    EXPECT_EQ(designer->reportTemplate().bands[summary].cells[cell].rect.topLeft(), QPointF(0, 2));
    designer->addCell(0);
    // Index 1 is the cell just added; the template's own cell at index 0 must survive.
    designer->removeCell(0, 1);
    EXPECT_EQ(designer->reportTemplate().bands[0].cells.size(), 1);
    EXPECT_TRUE(designer->isModified());

    // Out-of-range requests change nothing.
    const ReportTemplate before = designer->reportTemplate();
    designer->removeCell(7, 0);
    designer->moveCell(0, 9, QPointF(1, 1));
    designer->removeBand(-1);
    EXPECT_EQ(designer->reportTemplate(), before);

    EXPECT_FALSE(designer->previewImage().isNull());
    EXPECT_EQ(designer->previewPageCount(), 1);
}

TEST_F(ReportDesignerTest, SavedTemplateIsWhatThePreviewThenShows)
{
    // Print format with a presenter standing in for the user.
    Report::setPresenter([](QDialog &dialog) {
        // The presenter gets a plain QDialog, so this unchecked cast relies on designFile being
        // the only call made while it is installed.
        auto &designer = static_cast<ReportDesigner &>(dialog);
        const int band = designer.addBand(ReportBandKind::PageHeader);
        ReportCell c = ReportDesigner::defaultCell();
        c.text = QStringLiteral("操作员 [操作员]");
        designer.addCell(band, c);
        ASSERT_TRUE(designer.save());
    });
    report.designFile(path);
    // The presenter is shared by all Report objects, so it has to be reset or it would act in
    // later tests too.
    Report::setPresenter({});

    Report reloaded;
    ASSERT_TRUE(reloaded.loadFromFile(path));
    EXPECT_EQ(reloaded.reportTemplate(), report.reportTemplate()) << "the report takes the saved template";
    // Variables belong to the Report and not to the file, so the new object needs them set again.
    // A different operator name shows that the placeholder was saved, not its resolved value.
    reloaded.setVariable(QStringLiteral("操作员"), QStringLiteral("李四"));
    reloaded.setVariable(QStringLiteral("标题"), QStringLiteral("库存报表"));
    EXPECT_EQ(reloaded.layout().texts(), (QStringList{QStringLiteral("库存报表"), QStringLiteral("操作员 李四")}));
}

TEST_F(ReportDesignerTest, EditorsWriteIntoTheSelectedCell)
{
    std::unique_ptr<ReportDesigner> designer(report.createDesigner());
    designer->select(0, 0);
    // The text editor is the one holding the cell's text.
    QLineEdit *cellText = nullptr;
    for (QLineEdit *edit : designer->findChildren<QLineEdit *>())
        if (edit->text() == QStringLiteral("[标题]"))
            cellText = edit;
    ASSERT_NE(cellText, nullptr);
    // setText emits textChanged but not textEdited, which Qt keeps for typing, so the signal is
    // emitted by hand to imitate a user's edit.
    cellText->setText(QStringLiteral("[标题] 2024"));
    emit cellText->textEdited(cellText->text());
    EXPECT_EQ(designer->reportTemplate().bands[0].cells[0].text, QStringLiteral("[标题] 2024"));
    EXPECT_TRUE(designer->isModified());
}
