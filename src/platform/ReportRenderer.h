#pragma once

#include "ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;
class QPagedPaintDevice;
class QPainter;

// What a template is filled with: datasets under their display names and
// named variables.
struct ReportData
{
    QMap<QString, QPointer<DataSet>> dataSets;
    QMap<QString, QVariant> variables;
};

// A filled template cut into pages: each page is a list of cells placed in
// page coordinates (millimetres) with their texts resolved.
struct ReportLayout
{
    ReportPage page;
    ReportFont font;
    QList<QList<ReportCell>> pages;
    // Stopped by its progress: no page is kept.
    bool cancelled = false;

    int pageCount() const { return int(pages.size()); }
    // Every resolved text of the report, page by page (tests, search).
    QStringList texts() const;
};

// Places the bands: title once, page header and column header on every
// page, group headers and footers around the detail rows, the summary at
// the end, the page footer at the bottom of every page. Reading walks the
// rows in memory; no dataset cursor moves.
// `progress` is told the detail rows placed of all of them as it goes;
// its false stops the layout, cancelled.
using ReportProgress = std::function<bool(int done, int total)>;
ReportLayout layoutReport(const ReportTemplate &report, const ReportData &data, const ReportProgress &progress = {});

// The text of one cell with its bracketed fields filled in.
QString resolveReportText(const QString &text, const QString &format, const ReportData &data);

// The font a cell is painted in: the template's, made smaller (down to
// half) when a one-line text would not fit its cell, so that no code or
// figure loses its last characters on paper.
QFont reportCellFont(const ReportLayout &layout, const ReportCell &cell, double dotsPerMm);

void paintReportPage(QPainter &painter, const ReportLayout &layout, int page, double dotsPerMm);
// Sets the device's page to the template's (no device margins) and paints
// every page.
void renderReport(const ReportLayout &layout, QPagedPaintDevice *device);
QImage renderReportPage(const ReportLayout &layout, int page, double dpi);
