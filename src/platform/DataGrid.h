#pragma once

#include "DataSet.h"
#include "DataSetModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

class DataSet;
class GridBand;
class GridFooter;

// One column of a grid in its textual form: field, width in characters,
// caption and read-only flag ("T" / "F") joined by tabs, with a tab and a
// group caption as an optional fifth part.
struct GridColumn
{
    QString field;
    int width = 0;          // characters; 0: the view's default
    QString caption;        // empty: the field's own label
    bool readOnly = false;
    QString group;          // columns with the same group share a caption band

    // Missing parts stay at their defaults; parts past the fifth are ignored.
    static GridColumn parse(const QString &entry);
    QString entry() const;
    bool operator==(const GridColumn &other) const = default;
};

QList<GridColumn> parseColumnList(const QStringList &entries);
QStringList columnListEntries(const QList<GridColumn> &columns);

// The dataset model of a grid: its columns, captions and read-only flags
// come from the grid's column list. Columns whose field the dataset lacks
// are not shown. Remembers whether the user typed into the row being
// inserted.
class DataGridModel : public DataSetModel
{
    Q_OBJECT
public:
    explicit DataGridModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setGridColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &gridColumns() const { return m_columns; }
    // The list entry of a model column, or nullptr.
    const GridColumn *columnAt(int column) const;
    // The model column showing the field, or -1.
    int columnOf(const QString &field) const;

    // Fields of yes/no flags (0 or 1) shown as check boxes instead of digits.
    void setCheckFields(const QStringList &fields);
    bool isCheckColumn(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // True once a cell of the current inserted row was edited through the model.
    bool insertedRowTouched() const { return m_touched; }
    void clearTouched() { m_touched = false; }

private:
    QList<GridColumn> m_columns;
    QStringList m_checkFields;
    bool m_touched = false;
};

// The table part of a data grid: the view's current row follows the
// dataset's cursor and moves it; a row appended and left untouched is
// dropped when the cursor leaves it.
class DataGridView : public QTableView
{
    Q_OBJECT
public:
    explicit DataGridView(QWidget *parent = nullptr);

    void setGridModel(DataGridModel *model);
    DataGridModel *gridModel() const { return m_model; }
    bool commitEditor();

Q_SIGNALS:
    void editFailed(const QString &message);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followDataSet(int row);

    QPointer<DataGridModel> m_model;
    bool m_syncing = false;
};

// The data grid of the forms: a table over a dataset whose column list
// (GridColumn entries) sets the columns, a caption band over grouped
// columns, a footer row addressed by field name, an explicit commit of the
// cell being edited and a read-only switch.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    // The grid a view belongs to, or nullptr.
    static DataGrid *ofView(const QObject *view);

    DataGridView *view() const { return m_view; }
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;
    DataGridModel *gridModel() const { return m_model; }

    void setColumnList(const QStringList &entries);
    QStringList columnList() const;
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    // Whether the field has a column that is shown.
    bool isColumnShown(const QString &field) const;
    // Wide enough for every shown column (within most of the screen), so a
    // dialog opens showing its whole grid.
    QSize sizeHint() const override;

    // Tall enough for so many rows under the captions, so that a form that
    // shares its height with other parts keeps the grid usable.
    void setMinimumRows(int rows);

    // --- footer ---
    // Until it is set either way, the footer row shows once it holds a text:
    // a grid with nothing to total shows no empty strip under its rows.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    // False (nothing stored) when the field has no column shown.
    bool setFooter(const QString &field, const QString &text);
    // "" for a field without a shown column.
    QString footer(const QString &field) const;
    void clearFooters();

    // The group captions over the shown columns, in column order (empty
    // without groups).
    struct Band { QString caption; int first; int count; };
    QList<Band> bands() const;

    // The cell editor of a field's column, wherever the column list puts it.
    void setFieldDelegate(const QString &field, QAbstractItemDelegate *delegate);

    // --- editing ---
    // Editable while true with the triggers the grid was given (double
    // click, typing); false leaves every cell read-only.
    void setEditable(bool editable);
    bool isEditable() const;
    // Writes the value of the open cell editor into the dataset and closes
    // it; true when one was open.
    bool commitEditor() { return m_view->commitEditor(); }

Q_SIGNALS:
    void editFailed(const QString &message);

private:
    void applyColumns();
    void updateBars();

    DataGridView *m_view;
    DataGridModel *m_model;
    GridBand *m_band;
    GridFooter *m_footer;
    bool m_footerChosen = false;            // set by setFooterVisible
    QHash<QString, QString> m_footers;      // upper-case field -> text
    QHash<QString, QPointer<QAbstractItemDelegate>> m_delegates;   // upper-case field
};
