/*
 * Keeps a working copy of the report's template and edits it through a tree, a form and a preview
 * page. The band and cell operations change that copy and end in changed(), which redraws all
 * three views, while typing in the form goes through editorsEdited(), which leaves the form alone.
 * m_band and m_cell hold the selection for all views, with -1 for none, and m_loading mutes the
 * widgets' signals while the code fills them. The report sees the edits only once save() has
 * written them to its file.
 */
#include "ReportDesigner.h"

#include "Report.h"
#include "ReportRenderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Order of the entries in both kind boxes. Each entry carries its kind as item data, and that is
// what gets read back, so the position in this list has no meaning of its own.
const ReportBandKind kAllKinds[] = {
    ReportBandKind::Title, ReportBandKind::PageHeader, ReportBandKind::ColumnHeader,
    ReportBandKind::GroupHeader, ReportBandKind::Detail, ReportBandKind::GroupFooter,
    ReportBandKind::Summary, ReportBandKind::PageFooter,
};

// At 72 dots per inch one point is one pixel, so a 10 point font is drawn 10 pixels high in the
// preview.
const double kPreviewDpi = 72;

// A length editor that stops at 0, so a position or size typed in the form can't become negative.
QDoubleSpinBox *millimetres(double max)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

QComboBox *choices(const QStringList &items)
{
    auto *box = new QComboBox;
    box->addItems(items);
    return box;
}

// The index in these lists is the index in the flag arrays below: entry 2 of kHorizontal is
// "right" and kHorizontalFlags[2] is AlignRight. Reordering one without the other would store a
// different alignment than the one shown.
const QStringList kHorizontal{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
const QStringList kVertical{QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};
const Qt::Alignment kHorizontalFlags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
const Qt::Alignment kVerticalFlags[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

// Finds the first of the three flags set in the alignment and returns its position. When none is
// set, as with a cell that names only a horizontal alignment, the caller's fallback decides what
// the box shows.
int alignIndex(Qt::Alignment a, const Qt::Alignment (&flags)[3], int fallback)
{
    for (int i = 0; i < 3; ++i)
        if (a & flags[i])
            return i;
    return fallback;
}

} // namespace

// Starting point for a new cell: 30 by 6 mm at the top left corner of its band, since cell
// positions are relative to the band.
ReportCell ReportDesigner::defaultCell()
{
    ReportCell cell;
    cell.rect = QRectF(0, 0, 30, 6);
    cell.text = QStringLiteral("新文本");
    return cell;
}

// The template is copied here, so closing without saving leaves the report as it was. The report
// itself is kept by pointer for its data and file name and has to outlive the dialog. The widgets
// must exist before the first refresh, because the refresh methods use them without checking.
ReportDesigner::ReportDesigner(Report *report, QWidget *parent)
    : QDialog(parent), m_report(report), m_template(report->reportTemplate())
{
    setWindowTitle(QStringLiteral("报表编辑器"));
    buildUi();
    refreshTree();
    select(m_template.bands.isEmpty() ? -1 : 0);
    refreshPreview();
}

void ReportDesigner::buildUi()
{
    m_tree = new QTreeWidget;
    m_tree->setHeaderLabels({QStringLiteral("区域 / 单元格")});
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Rebuilding the tree also changes the current item. Without the m_loading test, select()
        // would rebuild the tree again from inside its own refresh.
        if (m_loading || !item)
            return;
        // refreshTree() stores the band index in the first role and the cell index in the next; a
        // band's own row has cell -1, which selects the band alone.
        const int band = item->data(0, Qt::UserRole).toInt();
        const int cell = item->data(0, Qt::UserRole + 1).toInt();
        select(band, cell);
    });

    auto *newKind = new QComboBox;
    for (ReportBandKind k : kAllKinds)
        newKind->addItem(ReportTemplate::kindName(k), int(k));
    auto button = [this](const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    auto *bandRow = new QHBoxLayout;
    bandRow->addWidget(newKind);
    // addBand() returns the place where the band was put, which need not be the end of the list,
    // so that result is what gets selected.
    bandRow->addWidget(button(QStringLiteral("添加区域"), [this, newKind] {
        select(addBand(ReportBandKind(newKind->currentData().toInt())));
    }));
    bandRow->addWidget(button(QStringLiteral("删除区域"), [this] { removeBand(m_band); }));
    left->addLayout(bandRow);
    auto *cellRow = new QHBoxLayout;
    cellRow->addWidget(button(QStringLiteral("添加单元格"), [this] {
        if (m_band >= 0)
            select(m_band, addCell(m_band));
    }));
    cellRow->addWidget(button(QStringLiteral("删除单元格"), [this] { removeCell(m_band, m_cell); }));
    left->addLayout(cellRow);
    auto *moveRow = new QHBoxLayout;
    // Each arrow moves the selected cell by 1 mm, with y growing downwards. The delta is copied
    // into the lambda because this array is gone when the button is clicked.
    const struct { const char *text; QPointF delta; } moves[] = {
        {"←", {-1, 0}}, {"→", {1, 0}}, {"↑", {0, -1}}, {"↓", {0, 1}}};
    for (const auto &m : moves) {
        const QPointF delta = m.delta;
        moveRow->addWidget(button(QString::fromUtf8(m.text), [this, delta] { moveCell(m_band, m_cell, delta); }));
    }
    left->addLayout(moveRow);

    auto *bandBox = new QGroupBox(QStringLiteral("区域"));
    auto *bandForm = new QFormLayout(bandBox);
    m_kind = new QComboBox;
    for (ReportBandKind k : kAllKinds)
        m_kind->addItem(ReportTemplate::kindName(k), int(k));
    m_bandHeight = millimetres(1000);
    m_dataSet = new QLineEdit;
    m_groupField = new QLineEdit;
    bandForm->addRow(QStringLiteral("类型"), m_kind);
    bandForm->addRow(QStringLiteral("高度"), m_bandHeight);
    bandForm->addRow(QStringLiteral("数据集"), m_dataSet);
    bandForm->addRow(QStringLiteral("分组字段"), m_groupField);

    auto *cellBox = new QGroupBox(QStringLiteral("单元格"));
    auto *cellForm = new QFormLayout(cellBox);
    m_x = millimetres(1000);
    m_y = millimetres(1000);
    m_w = millimetres(1000);
    m_h = millimetres(1000);
    m_text = new QLineEdit;
    m_text->setPlaceholderText(QStringLiteral("文本, [数据集.字段], [变量]"));
    m_align = choices(kHorizontal);
    m_valign = choices(kVertical);
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setRange(0, 200);
    m_fontSize->setSpecialValueText(QStringLiteral("默认"));
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_frame = new QLineEdit;
    m_frame->setPlaceholderText(QStringLiteral("ltrb"));
    m_format = new QLineEdit;
    m_format->setPlaceholderText(QStringLiteral("#,##0.00"));
    cellForm->addRow(QStringLiteral("X"), m_x);
    cellForm->addRow(QStringLiteral("Y"), m_y);
    cellForm->addRow(QStringLiteral("宽"), m_w);
    cellForm->addRow(QStringLiteral("高"), m_h);
    cellForm->addRow(QStringLiteral("文本"), m_text);
    cellForm->addRow(QStringLiteral("水平对齐"), m_align);
    cellForm->addRow(QStringLiteral("垂直对齐"), m_valign);
    cellForm->addRow(QStringLiteral("字号"), m_fontSize);
    cellForm->addRow(QString(), m_bold);
    cellForm->addRow(QStringLiteral("边框"), m_frame);
    cellForm->addRow(QStringLiteral("格式"), m_format);

    // Connected after the boxes have been filled, so adding the entries doesn't count as an edit.
    // Spin boxes, combo boxes and the check box also signal when code sets them, which is why
    // refreshEditors() raises m_loading; textEdited fires only for the user's own typing.
    for (QDoubleSpinBox *box : {m_bandHeight, m_x, m_y, m_w, m_h, m_fontSize})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::editorsEdited);
    for (QLineEdit *edit : {m_dataSet, m_groupField, m_text, m_frame, m_format})
        connect(edit, &QLineEdit::textEdited, this, &ReportDesigner::editorsEdited);
    for (QComboBox *box : {m_kind, m_align, m_valign})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportDesigner::editorsEdited);
    connect(m_bold, &QCheckBox::toggled, this, &ReportDesigner::editorsEdited);

    auto *middle = new QVBoxLayout;
    middle->addWidget(bandBox);
    middle->addWidget(cellBox);
    middle->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("保存"), [this] { save(); }));
    buttons->addWidget(button(QStringLiteral("关闭"), [this] { reject(); }));
    middle->addLayout(buttons);

    m_previewLabel = new QLabel;
    m_previewLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_previewLabel);
    scroll->setWidgetResizable(true);
    m_pageSpin = new QSpinBox;
    m_pageSpin->setPrefix(QStringLiteral("页 "));
    // The spin box counts pages from 1, m_page from 0.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int page) { setPreviewPage(page - 1); });
    auto *right = new QVBoxLayout;
    right->addWidget(m_pageSpin);
    right->addWidget(scroll, 1);

    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 2);
    main->addLayout(middle, 2);
    main->addLayout(right, 4);
    resize(1200, 760);
}

// True only when both indexes exist in the template. A band of -1 is rejected before it is used as
// an index, so callers may pass the current selection even when nothing is selected.
bool ReportDesigner::validCell(int band, int cell) const
{
    return band >= 0 && band < m_template.bands.size() && cell >= 0 && cell < m_template.bands[band].cells.size();
}

int ReportDesigner::addBand(ReportBandKind kind)
{
    // Bands are kept in print order.
    int at = 0;
    // Stops at the first band of a later kind, so a second band of the same kind lands behind the
    // first one.
    while (at < m_template.bands.size() && m_template.bands[at].kind <= kind)
        ++at;
    ReportBand band;
    band.kind = kind;
    // A new detail band starts with the registered dataset whose name sorts last, or with no
    // dataset when none is registered.
    if (kind == ReportBandKind::Detail)
        band.dataSet = m_report->data().dataSets.isEmpty() ? QString() : m_report->data().dataSets.lastKey();
    m_template.bands.insert(at, band);
    changed();
    return at;
}

void ReportDesigner::removeBand(int band)
{
    if (band < 0 || band >= m_template.bands.size())
        return;
    m_template.bands.removeAt(band);
    // The selection is dropped before changed(), since refreshEditors() reads the band at m_band
    // after checking only that it isn't negative.
    m_band = -1;
    m_cell = -1;
    changed();
}

void ReportDesigner::setBand(int band, const ReportBand &settings)
{
    if (band < 0 || band >= m_template.bands.size())
        return;
    // Copies the settings one by one rather than the whole band, because assigning `settings`
    // would replace the cells too.
    ReportBand &b = m_template.bands[band];
    b.kind = settings.kind;
    b.height = settings.height;
    b.dataSet = settings.dataSet;
    b.groupField = settings.groupField;
    changed();
}

// Appends the cell and returns its index, or -1 when the band doesn't exist. The selection stays
// where it was; the button handler selects the new cell itself.
int ReportDesigner::addCell(int band, const ReportCell &cell)
{
    if (band < 0 || band >= m_template.bands.size())
        return -1;
    m_template.bands[band].cells.append(cell);
    changed();
    return int(m_template.bands[band].cells.size()) - 1;
}

void ReportDesigner::removeCell(int band, int cell)
{
    if (!validCell(band, cell))
        return;
    m_template.bands[band].cells.removeAt(cell);
    m_cell = -1;
    changed();
}

void ReportDesigner::setCell(int band, int cell, const ReportCell &value)
{
    if (!validCell(band, cell))
        return;
    m_template.bands[band].cells[cell] = value;
    changed();
}

void ReportDesigner::moveCell(int band, int cell, QPointF deltaMm)
{
    if (!validCell(band, cell))
        return;
    QRectF &r = m_template.bands[band].cells[cell].rect;
    // Moves the cell without resizing it and stops at 0 on each axis: from x 0.4 a step of -1 ends
    // at 0, not at -0.6.
    r.moveTopLeft(QPointF(std::max(0.0, r.x() + deltaMm.x()), std::max(0.0, r.y() + deltaMm.y())));
    changed();
}

// Accepts any indexes and turns those that don't exist into -1. The band is settled first because
// the cell is checked against it. The preview isn't redrawn, as the selection doesn't show there.
void ReportDesigner::select(int band, int cell)
{
    m_band = band >= 0 && band < m_template.bands.size() ? band : -1;
    m_cell = validCell(m_band, cell) ? cell : -1;
    refreshTree();
    refreshEditors();
}

bool ReportDesigner::save(QString *error)
{
    QString why;
    const QString path = m_report->fileName();
    // The file is written first. When there is no file name or writing fails, the report keeps its
    // old template and the modified flag stays set.
    if (path.isEmpty() || !m_template.save(path, &why)) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("no file") : why;
        return false;
    }
    m_report->setReportTemplate(m_template, path);
    m_modified = false;
    return true;
}

// Lays the whole report out again on each call, so it costs as much as a preview refresh without
// the drawing.
int ReportDesigner::previewPageCount() const
{
    return layoutReport(m_template, m_report->data()).pageCount();
}

void ReportDesigner::setPreviewPage(int page)
{
    if (page == m_page)
        return;
    // May be out of range for the moment; refreshPreview() limits it to the pages that exist.
    m_page = page;
    refreshPreview();
}

// Last step of each operation that alters the template. The selection has to be valid for the new
// template by then, because the tree and the form are rebuilt from it.
void ReportDesigner::changed()
{
    m_modified = true;
    refreshTree();
    refreshEditors();
    refreshPreview();
}

QString ReportDesigner::cellLabel(const ReportCell &cell) const
{
    return QStringLiteral("%1  (%2, %3)").arg(cell.text).arg(cell.rect.x()).arg(cell.rect.y());
}

void ReportDesigner::refreshTree()
{
    // Clearing the tree and setting the current item both signal a change of the current item; the
    // flag keeps that from reaching select().
    m_loading = true;
    m_tree->clear();
    QTreeWidgetItem *current = nullptr;
    for (int b = 0; b < m_template.bands.size(); ++b) {
        const ReportBand &band = m_template.bands[b];
        auto *item = new QTreeWidgetItem(m_tree, {QStringLiteral("%1  %2 mm  %3")
                                                      .arg(ReportTemplate::kindName(band.kind))
                                                      .arg(band.height)
                                                      .arg(band.dataSet)});
        item->setData(0, Qt::UserRole, b);
        item->setData(0, Qt::UserRole + 1, -1);
        if (b == m_band && m_cell < 0)
            current = item;
        for (int c = 0; c < band.cells.size(); ++c) {
            auto *child = new QTreeWidgetItem(item, {cellLabel(band.cells[c])});
            child->setData(0, Qt::UserRole, b);
            child->setData(0, Qt::UserRole + 1, c);
            if (b == m_band && c == m_cell)
                current = child;
        }
    }
    m_tree->expandAll();
    // With nothing selected this is null and the tree is left without a current item.
    m_tree->setCurrentItem(current);
    m_loading = false;
}

// Fills the form from the selected band and cell. Editors without a selection are disabled and
// keep their last values, which editorsEdited() doesn't read for a cell that isn't there.
void ReportDesigner::refreshEditors()
{
    m_loading = true;
    const bool hasBand = m_band >= 0;
    const bool hasCell = validCell(m_band, m_cell);
    for (QWidget *w : std::initializer_list<QWidget *>{m_kind, m_bandHeight, m_dataSet, m_groupField})
        w->setEnabled(hasBand);
    for (QWidget *w : std::initializer_list<QWidget *>{m_x, m_y, m_w, m_h, m_text, m_align, m_valign,
                                                        m_fontSize, m_bold, m_frame, m_format})
        w->setEnabled(hasCell);
    if (hasBand) {
        const ReportBand &band = m_template.bands[m_band];
        m_kind->setCurrentIndex(m_kind->findData(int(band.kind)));
        m_bandHeight->setValue(band.height);
        m_dataSet->setText(band.dataSet);
        m_groupField->setText(band.groupField);
    }
    if (hasCell) {
        const ReportCell &cell = m_template.bands[m_band].cells[m_cell];
        m_x->setValue(cell.rect.x());
        m_y->setValue(cell.rect.y());
        m_w->setValue(cell.rect.width());
        m_h->setValue(cell.rect.height());
        m_text->setText(cell.text);
        m_align->setCurrentIndex(alignIndex(cell.alignment, kHorizontalFlags, 0));
        m_valign->setCurrentIndex(alignIndex(cell.alignment, kVerticalFlags, 1));
        m_fontSize->setValue(cell.font.pointSize);
        m_bold->setChecked(cell.font.bold);
        m_frame->setText(ReportTemplate::frameName(cell.frame));
        m_format->setText(cell.format);
    }
    m_loading = false;
}

// Writes the whole form into the selected band and cell, not only the field that changed. It
// doesn't call changed(), because refilling the form while the user types would move the text
// cursor.
void ReportDesigner::editorsEdited()
{
    if (m_loading || m_band < 0)
        return;
    ReportBand band = m_template.bands[m_band];
    band.kind = ReportBandKind(m_kind->currentData().toInt());
    band.height = m_bandHeight->value();
    band.dataSet = m_dataSet->text();
    band.groupField = m_groupField->text();
    m_template.bands[m_band] = band;
    if (validCell(m_band, m_cell)) {
        ReportCell cell = m_template.bands[m_band].cells[m_cell];
        cell.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        cell.text = m_text->text();
        cell.alignment = kHorizontalFlags[m_align->currentIndex()] | kVerticalFlags[m_valign->currentIndex()];
        cell.font.pointSize = m_fontSize->value();
        cell.font.bold = m_bold->isChecked();
        // A frame text that can't be read, perhaps half typed, leaves the cell's frame as it was.
        int frame = FrameNone;
        if (ReportTemplate::frameFromName(m_frame->text(), &frame))
            cell.frame = frame;
        cell.format = m_format->text();
        m_template.bands[m_band].cells[m_cell] = cell;
    }
    m_modified = true;
    // The tree keeps the focus where it is; only the labels change.
    if (QTreeWidgetItem *item = m_tree->currentItem()) {
        m_loading = true;
        if (validCell(m_band, m_cell))
            item->setText(0, cellLabel(m_template.bands[m_band].cells[m_cell]));
        m_loading = false;
    }
    refreshPreview();
}

void ReportDesigner::refreshPreview()
{
    const ReportLayout layout = layoutReport(m_template, m_report->data());
    // An edit can shorten the report: on page index 4 with 3 pages left, this goes to index 2.
    // With no pages it is 0.
    m_page = std::clamp(m_page, 0, std::max(0, layout.pageCount() - 1));
    m_preview = renderReportPage(layout, m_page, kPreviewDpi);
    m_previewLabel->setPixmap(QPixmap::fromImage(m_preview));
    // Keeps the spin box from calling setPreviewPage() while its range and value are being set.
    const QSignalBlocker block(m_pageSpin);
    m_pageSpin->setRange(1, std::max(1, layout.pageCount()));
    m_pageSpin->setValue(m_page + 1);
}
