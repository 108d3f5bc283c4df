#pragma once

#include "ReportTemplate.h"

#include <QDialog>
#include <QImage>
#include <QPointF>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class Report;

// Edits a report's template: bands and their cells (position, text with
// its bindings, font, frame, alignment, format) beside a live preview of
// the report filled with the report's datasets and variables. Saving
// writes the template file and hands the template back to the report.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDesigner(Report *report, QWidget *parent = nullptr);

    const ReportTemplate &reportTemplate() const { return m_template; }
    bool isModified() const { return m_modified; }

    // The model operations behind the buttons; indexes as in the template.
    int addBand(ReportBandKind kind);
    void removeBand(int band);
    void setBand(int band, const ReportBand &settings);     // cells are kept
    int addCell(int band, const ReportCell &cell = defaultCell());
    void removeCell(int band, int cell);
    void setCell(int band, int cell, const ReportCell &value);
    void moveCell(int band, int cell, QPointF deltaMm);
    void select(int band, int cell = -1);
    int selectedBand() const { return m_band; }
    int selectedCell() const { return m_cell; }

    bool save(QString *error = nullptr);

    int previewPageCount() const;
    int previewPage() const { return m_page; }
    void setPreviewPage(int page);
    QImage previewImage() const { return m_preview; }

    static ReportCell defaultCell();

private:
    void buildUi();
    void changed();
    void refreshTree();
    void refreshEditors();
    void refreshPreview();
    void editorsEdited();
    QString cellLabel(const ReportCell &cell) const;
    bool validCell(int band, int cell) const;

    Report *m_report;
    ReportTemplate m_template;
    bool m_modified = false;
    int m_band = -1;
    int m_cell = -1;
    int m_page = 0;
    QImage m_preview;
    bool m_loading = false;

    QTreeWidget *m_tree = nullptr;
    QComboBox *m_kind = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_dataSet = nullptr;
    QLineEdit *m_groupField = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QLineEdit *m_text = nullptr;
    QComboBox *m_align = nullptr;
    QComboBox *m_valign = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QLineEdit *m_frame = nullptr;
    QLineEdit *m_format = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_previewLabel = nullptr;
};
