/*
 * Shows a dataset as an editable table and keeps two positions in step: the view's current cell
 * and the dataset's cursor. Cursor moves reach the view through model signals and followDataSet(),
 * user moves reach the dataset through currentChanged(), and m_syncing stops one from setting off
 * the other. The column list is matched to model columns by field name, since positions differ
 * once the dataset lacks a listed field. After a model reset, applyColumns() puts delegates and
 * widths back and updateBars() repaints the band and footer, which take their geometry from the
 * header while painting.
 */
#include "DataGrid.h"

#include "DataSet.h"
#include "Exceptions.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// --- column list ---

GridColumn GridColumn::parse(const QString &entry)
{
    // value(n) is an empty string past the end of the list, so a short entry needs no length
    // check: "Qty\t8" gives field Qty, width 8, no caption and readOnly false. A width that is no
    // number becomes 0.
    const QStringList parts = entry.split(QLatin1Char('\t'));
    GridColumn column;
    column.field = parts.value(0).trimmed();
    column.width = parts.value(1).trimmed().toInt();
    column.caption = parts.value(2).trimmed();
    column.readOnly = parts.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    column.group = parts.value(4).trimmed();
    return column;
}

// The group is written only when there is one, so an entry without a group comes out as four
// parts.
QString GridColumn::entry() const
{
    QStringList parts{field, QString::number(width), caption, readOnly ? QStringLiteral("T") : QStringLiteral("F")};
    if (!group.isEmpty())
        parts << group;
    return parts.join(QLatin1Char('\t'));
}

QList<GridColumn> parseColumnList(const QStringList &entries)
{
    QList<GridColumn> columns;
    for (const QString &entry : entries)
        columns << GridColumn::parse(entry);
    return columns;
}

QStringList columnListEntries(const QList<GridColumn> &columns)
{
    QStringList entries;
    for (const GridColumn &column : columns)
        entries << column.entry();
    return entries;
}

// --- model ---

DataGridModel::DataGridModel(DataSet *dataSet, QObject *parent)
    : DataSetModel(dataSet, parent)
{
    // The mark belongs to one inserted row: leaving Insert state, by saving or cancelling, clears
    // it, so the next appended row starts untouched.
    if (dataSet)
        connect(dataSet, &DataSet::stateChanged, this, [this] {
            if (!this->dataSet() || this->dataSet()->state() != DataSetState::Insert)
                m_touched = false;
        });
}

void DataGridModel::setGridColumns(const QList<GridColumn> &columns)
{
    // Stored before setColumns(), because columnAt() looks captions and read-only flags up in
    // m_columns for whatever columns the base model then shows.
    m_columns = columns;
    QStringList names;
    for (const GridColumn &column : columns)
        names << column.field;
    setColumns(names);
}

// Goes by field name and not by index: with a list of A, B, C and a dataset without B, model
// column 1 is C, which is entry 2. Of two entries for one field the first wins. The pointer leads
// into m_columns and holds only until the next setGridColumns().
const GridColumn *DataGridModel::columnAt(int column) const
{
    const Field *field = fieldAt(column);
    if (!field)
        return nullptr;
    for (const GridColumn &c : m_columns)
        if (c.field.compare(field->fieldName(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int DataGridModel::columnOf(const QString &field) const
{
    for (int column = 0; column < columnCount(); ++column)
        if (fieldAt(column)->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

void DataGridModel::setCheckFields(const QStringList &fields)
{
    // A full reset makes the view ask again for every cell, as both the text and the check state
    // of a column change with the list.
    beginResetModel();
    m_checkFields = fields;
    endResetModel();
}

bool DataGridModel::isCheckColumn(int column) const
{
    const Field *field = fieldAt(column);
    return field && m_checkFields.contains(field->fieldName(), Qt::CaseInsensitive);
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && isCheckColumn(index.column())) {
        switch (role) {
        case Qt::DisplayRole:
            return {};
        case Qt::CheckStateRole: {
            // Read in the edit role, as the display text of these columns is blanked above. A bool
            // is tested by itself because its text "true" would convert to 0; otherwise "1" or
            // "-1" is ticked, and "0", an empty value or text that is no number is not.
            const QVariant value = DataSetModel::data(index, Qt::EditRole);
            const bool ticked = value.typeId() == QMetaType::Bool ? value.toBool() : value.toString().trimmed().toDouble() != 0;
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            break;
        }
    }
    return DataSetModel::data(index, role);
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (const GridColumn *column = columnAt(section); column && !column->caption.isEmpty())
            return column->caption;
    return DataSetModel::headerData(section, orientation, role);
}

// The list can only take editing away: a cell that the base model refuses stays refused even if
// its entry is not read-only.
Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = DataSetModel::flags(index);
    if (const GridColumn *column = columnAt(index.column()); column && column->readOnly)
        flags &= ~Qt::ItemIsEditable;
    return flags;
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Marked only after a successful write, so a refused value leaves the new row untouched and it
    // can still be dropped when the cursor leaves it.
    const bool written = DataSetModel::setData(index, value, role);
    if (written && dataSet() && dataSet()->state() == DataSetState::Insert)
        m_touched = true;
    return written;
}

// --- bars over and under the columns ---

namespace {

// The horizontal extent of a model column in the grid's coordinates.
QRect sectionRect(const QWidget *grid, const QHeaderView *header, int first, int count, int height)
{
    // Hidden columns add nothing, and a range with none shown has width 0. With two columns at 100
    // and 150, 50 and 60 wide, the right edge is 150 + 60 = 210 and the width 110. The header
    // starts right of the row numbers, so its own offset in the grid is added.
    int left = header->sectionViewportPosition(first);
    int right = left;
    for (int c = first; c < first + count; ++c)
        if (!header->isSectionHidden(c))
            right = header->sectionViewportPosition(c) + header->sectionSize(c);
    return QRect(left + header->mapTo(grid, QPoint()).x(), 0, right - left, height);
}

} // namespace

// Common base of the two bars. A bar lies at the grid's left edge with no margin, so x positions
// in grid coordinates can be painted in it unchanged.
class GridBar : public QWidget
{
public:
    GridBar(DataGrid *grid)
        : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void cell(QPainter &p, const QRect &r, const QString &text, Qt::Alignment align)
    {
        p.setPen(palette().color(QPalette::Mid));
        // drawRect() paints its right and bottom lines one pixel outside the given size, hence the
        // -1 that keeps the frame inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), text);
    }

    DataGrid *m_grid;
};

// Paints the group captions. Bands with an empty caption stand for ungrouped columns and leave a
// gap without a frame.
class GridBand : public GridBar
{
public:
    using GridBar::GridBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QHeaderView *header = m_grid->view()->horizontalHeader();
        for (const DataGrid::Band &band : m_grid->bands())
            if (!band.caption.isEmpty())
                cell(p, sectionRect(m_grid, header, band.first, band.count, height()), band.caption, Qt::AlignHCenter);
    }
};

// Paints one cell under each shown column, asking the grid for the text by field name. Numeric
// fields are right-aligned.
class GridFooter : public GridBar
{
public:
    using GridBar::GridBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QHeaderView *header = m_grid->view()->horizontalHeader();
        const DataGridModel *model = m_grid->gridModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const Field *field = model->fieldAt(c);
            const bool number = field->dataType() == FieldType::Float || field->dataType() == FieldType::Currency
                                || field->dataType() == FieldType::Integer;
            cell(p, sectionRect(m_grid, header, c, 1, height()), m_grid->footer(field->fieldName()),
                 number ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
};

// --- view ---

namespace {

// Open for typing (edit triggers on) and at least one shown column takes it.
bool openForEditing(const QTableView *view)
{
    // Row 0 stands for all rows when the flags are asked, so a grid without rows counts as not
    // open.
    const QAbstractItemModel *model = view->model();
    if (view->editTriggers() == QAbstractItemView::NoEditTriggers || !model || model->rowCount() == 0)
        return false;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c) && (model->index(0, c).flags() & Qt::ItemIsEditable))
            return true;
    return false;
}

// While a grid is open for editing, its read-only cells are drawn on grey
// so that no calculated cell looks like one to type into.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The delegate must be created with its view as parent, or the cast gives null and nothing
        // is greyed. The openForEditing() test keeps a wholly read-only grid in its normal
        // colours.
        const auto *view = qobject_cast<const QTableView *>(parent());
        if (view && !(index.flags() & Qt::ItemIsEditable) && openForEditing(view))
            option->backgroundBrush = view->palette().color(QPalette::Window);
    }
};

// The next cell one may type into after `from` (Shift+Tab: before it),
// along the row as shown and on to the next row; invalid past the last.
QModelIndex nextEditableCell(const QTableView *view, const QModelIndex &from, bool forward)
{
    // Steps in visual order, so columns the user has dragged elsewhere are visited as they appear,
    // and converts back to a logical column only to ask the model.
    const QAbstractItemModel *model = view->model();
    const QHeaderView *header = view->horizontalHeader();
    int row = from.row();
    int visual = header->visualIndex(from.column());
    // Bounds the search to about two rows, hidden columns included: with 5 columns at most 12
    // steps. Rows without an editable cell therefore end in an invalid index instead of a walk
    // through the whole dataset.
    for (int guard = 0; guard < 2 * model->columnCount() + 2; ++guard) {
        visual += forward ? 1 : -1;
        if (visual >= header->count()) {
            if (++row >= model->rowCount())
                return {};
            visual = 0;
        } else if (visual < 0) {
            if (--row < 0)
                return {};
            visual = header->count() - 1;
        }
        const int column = header->logicalIndex(visual);
        if (view->isColumnHidden(column))
            continue;
        const QModelIndex next = model->index(row, column);
        if (next.flags() & Qt::ItemIsEditable)
            return next;
    }
    return {};
}

// Tab and Shift+Tab go through the cells one may type into, with or
// without a cell editor open (every path of the view asks moveCursor), and
// on past the last one out of the grid. A key typed into a calculated cell
// says why nothing happens.
class EditingGridView : public DataGridView
{
public:
    explicit EditingGridView(QWidget *parent) : DataGridView(parent) { installEventFilter(this); }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Other cursor actions, and Tab in a grid not open for editing, keep the table's usual
        // movement.
        const QModelIndex current = currentIndex();
        if ((action != MoveNext && action != MovePrevious) || !current.isValid() || !openForEditing(this))
            return DataGridView::moveCursor(action, modifiers);
        return nextEditableCell(this, current, action == MoveNext);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != this || event->type() != QEvent::KeyPress)
            return DataGridView::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = currentIndex();
        // Only a plain printable key is caught: Enter, Tab and Escape carry control characters as
        // text and pass, as do Ctrl and Alt shortcuts.
        if (current.isValid() && !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !(current.flags() & Qt::ItemIsEditable)
            && openForEditing(this)) {
            QToolTip::showText(viewport()->mapToGlobal(visualRect(current).bottomLeft()), QStringLiteral("此列不能修改"),
                               this);
            // Swallows the key, so that the table does not take it as the start of a keyboard
            // search and jump to another cell.
            return true;
        }
        return false;
    }
};

} // namespace

DataGridView::DataGridView(QWidget *parent)
    : QTableView(parent)
{
    // The view is passed as parent because the delegate finds its view through parent().
    setItemDelegate(new GridCellDelegate(this));
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void DataGridView::setGridModel(DataGridModel *model)
{
    // The lambdas below read m_model and not the argument, so they work on the model now in use.
    m_model = model;
    setModel(model);
    connect(model, &DataSetModel::editFailed, this, &DataGridView::editFailed);
    // A reset loses the current cell: the column is kept for the row the
    // cursor is on afterwards.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Holds -1 when no cell was current; followDataSet() turns that into column 0.
        setProperty("columnBeforeReset", currentIndex().column());
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (DataSet *ds = m_model->dataSet(); ds && ds->isActive())
            followDataSet(ds->recNo());
    });
    // Every row rewritten in place: the cursor may have moved meanwhile.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        DataSet *ds = m_model->dataSet();
        // Only a change spanning the first to the last row counts as a rewrite; an edit of single
        // cells must not move the current cell.
        if (ds && ds->isActive() && from.row() == 0 && to.row() == m_model->rowCount() - 1)
            followDataSet(ds->recNo());
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (DataSet *ds = m_model->dataSet())
            followDataSet(ds->recNo());
    });
}

// Moves the view to the dataset's row, keeping the column. Rows outside the model are ignored.
void DataGridView::followDataSet(int row)
{
    if (m_syncing || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column()
                                                : qMax(property("columnBeforeReset").toInt(), 0);
    if (currentIndex().row() == row || m_model->columnCount() == 0)
        return;
    // setCurrentIndex() calls currentChanged(), which would otherwise treat this as a move by the
    // user and send it back to the dataset. The column is capped, as there may be fewer now:
    // column 6 becomes 3 in a model of four.
    m_syncing = true;
    setCurrentIndex(m_model->index(row, qMin(column, m_model->columnCount() - 1)));
    m_syncing = false;
}

// Carries a move by the user over to the dataset. Moves within the same row, and those made under
// m_syncing, stop at the first test.
void DataGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    DataSet *ds = m_model ? m_model->dataSet() : nullptr;
    if (m_syncing || !ds || !ds->isActive() || !current.isValid() || current.row() == ds->recNo())
        return;
    int target = current.row();
    try {
        // A row the user opened and nothing wrote into is not a line; one a
        // picker filled is.
        if (ds->state() == DataSetState::Insert && !m_model->insertedRowTouched() && !ds->isModified()) {
            // The row number is taken before cancel() removes the row, as rows below it then move
            // up by one: with row 3 dropped, a click on row 5 means row 4 afterwards, while a
            // click on row 2 stays 2.
            const int dropped = ds->recNo();
            ds->cancel();
            if (target > dropped)
                --target;
        }
        if (target >= 0 && target < ds->rowsRead())
            ds->setRecNo(target);
    } catch (const Exception &e) {
        Q_EMIT editFailed(e.message());
    }
    // The row comes from recNo() and not from target, so after a failed move the view goes back to
    // the row the dataset is still on.
    m_syncing = true;
    if (ds->recNo() >= 0 && ds->recNo() < m_model->rowCount())
        setCurrentIndex(m_model->index(ds->recNo(), current.column()));
    m_syncing = false;
}

// Call it before reading or saving the dataset, since text in an open editor is not there yet. The
// result says that an editor was open, not that its value was accepted.
bool DataGridView::commitEditor()
{
    if (state() != EditingState)
        return false;
    bool committed = false;
    const QList<QWidget *> editors = viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *editor : editors) {
        if (!editor->isVisible() || !itemDelegateForIndex(currentIndex()))
            continue;
        // The value must be handed over before the editor is closed. NoHint keeps the view from
        // opening an editor on a neighbouring cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        committed = true;
    }
    return committed;
}

// --- grid ---

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent),
      m_view(new EditingGridView(this)),
      m_model(new DataGridModel(nullptr, this)),
      m_band(new GridBand(this)),
      m_footer(new GridFooter(this))
{
    auto *layout = new QVBoxLayout(this);
    // Zero margins and spacing make the bars share the grid's left edge, which sectionRect()
    // relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_band);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    m_view->setGridModel(m_model);
    m_band->hide();
    m_footer->hide();
    connect(m_view, &DataGridView::editFailed, this, &DataGrid::editFailed);
    QHeaderView *header = m_view->horizontalHeader();
    // The bars hold no geometry of their own, so every resize, move or scroll of the header has to
    // repaint them.
    connect(header, &QHeaderView::sectionResized, this, &DataGrid::updateBars);
    connect(header, &QHeaderView::sectionMoved, this, &DataGrid::updateBars);
    connect(header, &QHeaderView::geometriesChanged, this, &DataGrid::updateBars);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::updateBars);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        updateBars();
    });
}

DataGrid *DataGrid::ofView(const QObject *view)
{
    return view ? qobject_cast<DataGrid *>(view->parent()) : nullptr;
}

// Footers and delegates are kept in the grid by field name and survive the change. Check fields
// belong to the model and start empty in the new one, so set them afterwards, and fetch
// gridModel() and columns() anew.
void DataGrid::setDataSet(DataSet *dataSet)
{
    // A new model: the touched mark follows its own dataset.
    auto *model = new DataGridModel(dataSet, this);
    model->setGridColumns(m_model->gridColumns());
    // The view is switched before the old model is scheduled for deletion, so it is not left on a
    // dying model.
    m_view->setGridModel(model);
    m_model->deleteLater();
    m_model = model;
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        updateBars();
    });
    // Called directly because the new model's columns were set before its reset signal was
    // connected.
    applyColumns();
    updateBars();
}

DataSet *DataGrid::dataSet() const
{
    return m_model->dataSet();
}

void DataGrid::setColumnList(const QStringList &entries)
{
    setColumns(parseColumnList(entries));
}

QStringList DataGrid::columnList() const
{
    return columnListEntries(columns());
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setGridColumns(columns);
}

const QList<GridColumn> &DataGrid::columns() const
{
    return m_model->gridColumns();
}

bool DataGrid::isColumnShown(const QString &field) const
{
    const int column = m_model->columnOf(field);
    return column >= 0 && !m_view->isColumnHidden(column);
}

namespace {

// The width of a column of so many characters under that caption. Never
// narrower than the caption: the width in characters was set with a
// Windows font that draws Chinese narrower than ours.
int columnWidthFor(const QTableView *view, int characters, const QString &caption)
{
    // With a digit 7 pixels wide, 10 characters need 10 * 7 + 8 = 78; a caption of 90 pixels with
    // a header margin of 4 needs 90 + 2 * 4 + 6 = 104, so the column gets 104.
    const QHeaderView *header = view->horizontalHeader();
    const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 6;
    const int charWidth = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return std::max(characters * charWidth + 8, header->fontMetrics().horizontalAdvance(caption) + headerMargin);
}

} // namespace

QSize DataGrid::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    int width = 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width();
    // isHidden() and not isVisible(), as the hint is asked for before the window is on screen,
    // when nothing is visible yet.
    if (!m_view->verticalHeader()->isHidden())
        width += m_view->verticalHeader()->sizeHint().width();
    if (m_model->columnCount() > 0) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (!m_view->isColumnHidden(c))
                width += m_view->columnWidth(c);
    } else {
        // Before its rows are read: the widths the column list asks for.
        for (const GridColumn &column : m_model->gridColumns())
            width += columnWidthFor(m_view, column.width, column.caption);
    }
    const QScreen *screen = this->screen();
    // Four fifths of the usable width: 1536 on a screen of 1920. A wider grid scrolls.
    const int most = screen ? screen->availableGeometry().width() * 4 / 5 : 1200;
    return {std::max(base.width(), std::min(width, most)), base.height()};
}

void DataGrid::applyColumns()
{
    // Set for every column, with null where the field has no delegate: delegates sit on positions,
    // and one left from the former column list would edit the wrong field.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setItemDelegateForColumn(c, m_delegates.value(m_model->fieldAt(c)->fieldName().toUpper()));
    // Width 0 leaves the column as it is. The caption is taken from headerData(), so a column
    // without one is measured by its field's label.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const GridColumn *column = m_model->columnAt(c); column && column->width > 0)
            m_view->setColumnWidth(c, columnWidthFor(m_view, column->width, m_model->headerData(c, Qt::Horizontal).toString()));
}

// Kept by field so that applyColumns() can place it again after each reset. The grid does not own
// the delegate: once deleted, it reads as null and the column goes back to the view's own.
void DataGrid::setFieldDelegate(const QString &field, QAbstractItemDelegate *delegate)
{
    m_delegates.insert(field.toUpper(), delegate);
    applyColumns();
}

void DataGrid::updateBars()
{
    m_band->setVisible(!bands().isEmpty());
    m_band->update();
    m_footer->update();
}

void DataGrid::setMinimumRows(int rows)
{
    // Applies the style first, as fonts and therefore row heights may change with it. Five rows of
    // 24, a header of 26, a scroll bar of 16 and a frame of 1 give 2 + 26 + 120 + 16 = 164.
    m_view->ensurePolished();
    const int height = 2 * m_view->frameWidth() + m_view->horizontalHeader()->sizeHint().height()
                       + rows * m_view->verticalHeader()->defaultSectionSize()
                       + m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setMinimumHeight(height);
}

void DataGrid::setFooterVisible(bool visible)
{
    // From here on setFooter() no longer shows the row by itself, even when the choice was to hide
    // it.
    m_footerChosen = true;
    m_footer->setVisible(visible);
}

bool DataGrid::isFooterVisible() const
{
    // Answers from the explicit setting, so it is right even while the window itself is not shown.
    return !m_footer->isHidden();
}

bool DataGrid::setFooter(const QString &field, const QString &text)
{
    if (!isColumnShown(field))
        return false;
    m_footers.insert(field.toUpper(), text);
    if (!m_footerChosen && !text.isEmpty())
        m_footer->show();
    // A total cut at the column's left edge reads as another number.
    const int column = m_model->columnOf(field);
    QHeaderView *header = m_view->horizontalHeader();
    // The 8 pixels cover the 3 of padding on each side in cell(). A text of 90 pixels needs 98: a
    // column of 80 grows to 98, one of 120 stays. Columns are only widened here, never narrowed
    // again.
    const int needed = m_footer->fontMetrics().horizontalAdvance(text) + 8;
    if (column >= 0 && header->sectionSize(column) < needed)
        header->resizeSection(column, needed);
    m_footer->update();
    return true;
}

QString DataGrid::footer(const QString &field) const
{
    return isColumnShown(field) ? m_footers.value(field.toUpper()) : QString();
}

// Drops the texts only; the footer row stays shown and widened columns keep their width.
void DataGrid::clearFooters()
{
    m_footers.clear();
    m_footer->update();
}

// Joins neighbouring columns of the same group. Groups "", A, A, "", A give bands starting at 0,
// 1, 3 and 4 with counts 1, 2, 1 and 1: the second A stands apart. Hidden columns are counted, and
// sectionRect() leaves them out of the width.
QList<DataGrid::Band> DataGrid::bands() const
{
    QList<Band> bands;
    bool grouped = false;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn *column = m_model->columnAt(c);
        const QString caption = column ? column->group : QString();
        grouped = grouped || !caption.isEmpty();
        if (!bands.isEmpty() && !caption.isEmpty() && bands.last().caption == caption)
            ++bands.last().count;
        else
            bands.append({caption, c, 1});
    }
    // Without any group the list is empty, which is what makes updateBars() hide the band.
    return grouped ? bands : QList<Band>();
}

void DataGrid::setEditable(bool editable)
{
    // The edit triggers are the only record of this switch: isEditable(), the grey cells and the
    // Tab order all read them. The set matches the one in the DataGridView constructor, so keep
    // the two alike.
    m_view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
}

bool DataGrid::isEditable() const
{
    return m_view->editTriggers() != QAbstractItemView::NoEditTriggers;
}
