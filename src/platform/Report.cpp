/*
 * Carries a report from template and data to paper, PDF, a preview or the designer. A template is
 * loaded or set, data sets and variables are added by name, and layoutReport() combines them into
 * pages that renderReport() paints. prepare() can do the layout ahead, with progress and
 * cancelling, and the next preview() takes those pages over. Dialogs run through one process-wide
 * presenter, or modally when none is set.
 */
#include "Report.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "ReportDesigner.h"

#include <QCoreApplication>
#include <QDir>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace {

// A local static is built on first use, so a presenter can be installed even during static
// initialisation.
Report::Presenter &presenter()
{
    static Report::Presenter p;
    return p;
}

} // namespace

Report::Report(QObject *parent) : QObject(parent) {}

Report::~Report() = default;

QString Report::templateDirectory()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Varnholt/Report"));
}

QString Report::templatePath(const QString &name)
{
    return QDir(templateDirectory()).filePath(name + QStringLiteral(".apt"));
}

// Variables go with the template, but the data sets stay registered for the next one.
void Report::clear()
{
    m_template = ReportTemplate();
    m_fileName.clear();
    m_loaded = false;
    m_data.variables.clear();
}

bool Report::loadFromFile(const QString &path, QString *error)
{
    // Loaded into a local first, so a failed load leaves the current template in place.
    ReportTemplate loaded;
    if (!loaded.load(path, error))
        return false;
    setReportTemplate(loaded, path);
    return true;
}

void Report::setReportTemplate(const ReportTemplate &report, const QString &fileName)
{
    m_template = report;
    m_fileName = fileName;
    m_loaded = true;
}

void Report::setDataSet(const QString &displayName, DataSet *dataSet)
{
    m_data.dataSets.insert(displayName, dataSet);
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_data.variables.insert(name, value);
}

ReportLayout Report::layout() const
{
    return layoutReport(m_template, m_data);
}

void Report::print(QPrinter *printer) const
{
    printer->setFullPage(true);
    renderReport(layout(), printer);
}

bool Report::printToPdf(const QString &path, QString *error) const
{
    const ReportLayout pages = layout();
    {
        // The inner block destroys the writer, which finishes the PDF, before the file's size is
        // looked at.
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setTitle(m_template.title);
        writer.setCreator(QCoreApplication::applicationName());
        renderReport(pages, &writer);
    }
    if (QFileInfo(path).size() > 0)
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1").arg(path);
    return false;
}

QPrintPreviewDialog *Report::createPreview(QWidget *parent) const
{
    return previewOf(parent, nullptr);
}

// With `pages` null, the report is laid out again at each paint request; otherwise the given pages
// are reused. The handler keeps `this`, so the report must outlive the dialog.
QPrintPreviewDialog *Report::previewOf(QWidget *parent, std::shared_ptr<const ReportLayout> pages) const
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(m_template.page.pageLayout());
    auto *dialog = new QPrintPreviewDialog(printer, parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    // The dialog does not own a printer passed to it; it is deleted once the dialog is gone.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [this, pages](QPrinter *p) {
                         if (!pages) {
                             print(p);
                             return;
                         }
                         p->setFullPage(true);
                         renderReport(*pages, p);
                     });
    return dialog;
}

ReportDesigner *Report::createDesigner(QWidget *parent)
{
    return new ReportDesigner(this, parent);
}

bool Report::prepare(const ReportProgress &progress)
{
    // Dropped first, so a cancelled or refused run leaves no older pages for preview() to show.
    m_prepared.reset();
    if (!m_loaded)
        return false;
    auto pages = std::make_shared<const ReportLayout>(layoutReport(m_template, m_data, progress));
    if (pages->cancelled)
        return false;
    m_prepared = std::move(pages);
    return true;
}

bool Report::preview(QWidget *parent)
{
    // What prepare() laid out serves this preview alone.
    std::shared_ptr<const ReportLayout> pages = std::move(m_prepared);
    m_prepared.reset();
    if (!m_loaded)
        return false;
    std::unique_ptr<QPrintPreviewDialog> dialog(previewOf(parent, pages));
    // The dialog is destroyed when this returns, so a presenter must be finished with it by then.
    present(*dialog);
    return true;
}

// A missing file and one that fails to load both give false, without the reason; designFile()
// raises it instead.
bool Report::previewFile(const QString &path, QWidget *parent)
{
    if (!QFileInfo::exists(path) || !loadFromFile(path))
        return false;
    return preview(parent);
}

void Report::designFile(const QString &path, QWidget *parent)
{
    QString error;
    if (!loadFromFile(path, &error))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), error),
                        QStringLiteral("EFOpenError"));
    std::unique_ptr<ReportDesigner> designer(createDesigner(parent));
    present(*designer);
}

void Report::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void Report::present(QDialog &dialog)
{
    if (presenter())
        presenter()(dialog);
    else
        dialog.exec();
}
