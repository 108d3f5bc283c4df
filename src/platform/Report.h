#pragma once

#include "ReportRenderer.h"
#include "ReportTemplate.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DataSet;
class QDialog;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;
class ReportDesigner;

// The report component of a form: a template loaded from a file, the
// datasets it reads under their display names and the print variables.
// It previews, prints, writes PDF and opens the designer.
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // The folder Varnholt/Report beside the program, and a template in it.
    static QString templateDirectory();
    static QString templatePath(const QString &name);

    // Drops the template and the variables; the datasets stay registered.
    void clear();
    // False (and the previous template kept) when the file is missing or
    // not a template.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    const QString &fileName() const { return m_fileName; }
    bool hasTemplate() const { return m_loaded; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setReportTemplate(const ReportTemplate &report, const QString &fileName = {});

    void setDataSet(const QString &displayName, DataSet *dataSet);
    // Adds the variable when absent.
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const { return m_data.variables.value(name); }
    const ReportData &data() const { return m_data; }

    ReportLayout layout() const;
    void print(QPrinter *printer) const;
    bool printToPdf(const QString &path, QString *error = nullptr) const;

    // Built but not shown; the caller owns them.
    QPrintPreviewDialog *createPreview(QWidget *parent = nullptr) const;
    ReportDesigner *createDesigner(QWidget *parent = nullptr);

    // The modal preview of the loaded template; false without one.
    bool preview(QWidget *parent = nullptr);
    // Lays the loaded template out for the next preview, telling
    // `progress` how far it is: a long list can be stopped before the
    // preview opens. False without a template or when stopped.
    bool prepare(const ReportProgress &progress);
    // Print: loads the file and previews it; a missing file does nothing.
    bool previewFile(const QString &path, QWidget *parent = nullptr);
    // Print format: loads the file and opens the designer on it; throws
    // Exception when the file cannot be read.
    void designFile(const QString &path, QWidget *parent = nullptr);

    // Shows the modal windows (preview, designer). The default runs exec();
    // tests install one that does not block. An empty function restores it.
    using Presenter = std::function<void(QDialog &)>;
    static void setPresenter(Presenter presenter);

private:
    static void present(QDialog &dialog);
    // Paints `pages` when given, else lays the template out for each paint.
    QPrintPreviewDialog *previewOf(QWidget *parent, std::shared_ptr<const ReportLayout> pages) const;

    ReportTemplate m_template;
    QString m_fileName;
    bool m_loaded = false;
    ReportData m_data;
    std::shared_ptr<const ReportLayout> m_prepared;
};
