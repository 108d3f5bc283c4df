#pragma once

#include "core/UFormRootP.h"
#include "platform/DataSet.h"
#include "platform/ExportWriters.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <QVariant>

class DataSet;
class DataSource;
class Field;
class QAction;
class QGridLayout;
class QLabel;
class QToolButton;
class TDBOperation;

// --- data-aware controls of the record panel ---

// A line edit showing one field of a data source's current row. It writes
// into the row only while the row is in edit or insert; in browse it is
// read-only, so typing never starts an edit by itself.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    void setDataField(const QString &field);
    const QString &dataField() const { return m_field; }

protected:
    bool event(QEvent *event) override;

private:
    Field *field() const;
    void showValue();
    void write(const QString &text);

    QPointer<DataSource> m_source;
    QString m_field;
};

// A check box over one field: `checkedValue` when ticked, `uncheckedValue`
// when not.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(DataSource *source, const QString &field, const QVariant &checkedValue,
              const QVariant &uncheckedValue);
    void unbind();
    const QString &dataField() const { return m_field; }

private:
    Field *field() const;
    void showValue();

    QPointer<DataSource> m_source;
    QString m_field;
    QVariant m_checked;
    QVariant m_unchecked;
};

// A drop-down that writes the key of the chosen row of a list dataset into
// one field and shows that row's display field.
class DBLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    void setDataSource(DataSource *source, const QString &field);
    void setLookup(DataSet *list, const QString &keyField, const QString &displayField);
    // An entry before the list's rows that stands for `key` (a "none" choice).
    void setExtraEntry(const QString &text, const QString &key);
    // Re-reads the entries from the list dataset.
    void reload();
    // Chooses the entry of a key, as the user would.
    bool choose(const QString &key);

private:
    Field *field() const;
    void showValue();

    QPointer<DataSource> m_source;
    QString m_field;
    QPointer<DataSet> m_list;
    QString m_keyField;
    QString m_displayField;
    QString m_extraText;
    QString m_extraKey;
    bool m_hasExtra = false;
    bool m_filling = false;
};

// --- the list ---

// A tree model over a dataset: a row hangs under the row whose key field
// equals its parent field. A row whose parent is missing, is itself, or lies
// on a parent cycle with it is shown at the top; with key and parent the
// same field the list is flat.
class DBTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption;
        bool flag = false;  // a 1/0 flag, shown as a check box
    };

    explicit DBTreeModel(QObject *parent = nullptr);
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    void setKeyFields(const QString &keyField, const QString &parentField);
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }

    QModelIndex indexOfRow(int row) const;
    int rowOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    QString value(int row, const QString &field) const;

    QPointer<DataSet> m_dataSet;
    QString m_keyField;
    QString m_parentField;
    QList<Column> m_columns;
    QList<int> m_parentOf;              // dataset row -> parent row, -1 at the top
    QList<QList<int>> m_children;       // dataset row -> its children; the top at the end
};

// The list of the dictionary forms: the tree model in a view whose current
// row follows the dataset's cursor and moves it.
class DBTreeList : public QTreeView
{
    Q_OBJECT
public:
    explicit DBTreeList(QWidget *parent = nullptr);
    DBTreeModel *treeModel() const { return m_model; }
    void setDataSet(DataSet *dataSet);
    // Clicks a dataset row as the user would.
    void clickRow(int row);

Q_SIGNALS:
    void rowClicked();

private:
    void followDataSet();

    DBTreeModel *m_model;
    bool m_syncing = false;
};

// --- the form ---

// The template of the single-table maintenance windows: a list on the left,
// the record panel on the right, record commands run through the engine.
// Rows are written as soon as they are saved. A descendant sets the dataset
// of `dsSingle`, binds the record panel, fills a new row's keys in the
// dataset's after-insert event and adds the list columns.
class TFormSingleTable : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormSingleTable(QWidget *parent = nullptr);
    ~TFormSingleTable() override;

    DataSet *dataSet() const;

    // --- components ---
    DataSource *dsSingle;
    TDBOperation *DBOperation1;
    QToolButton *ToolButtonNEW;
    QToolButton *ToolButtonEDIT;
    QToolButton *ToolButtonDELETE;
    QToolButton *ToolButtonCANCEL;
    QToolButton *ToolButtonPOST;
    QToolButton *ToolButtonRefresh;
    QToolButton *ToolButtonPRINT;
    QToolButton *ToolButtonDataTo;
    QToolButton *ToolButtonPrintStyle;
    QToolButton *ToolButtonSearch;
    QToolButton *ToolButtonClose;
    QAction *ActionNew;
    QAction *ActionEdit;
    QAction *ActionDelete;
    QAction *ActionCancel;
    QAction *ActionPost;
    QAction *ActionPrint;
    QWidget *PanelClient;
    QLabel *fcLabel1;
    QLabel *fcLabel2;
    QLabel *fcLabel3;
    DBEdit *wwDBEdit1;      // CODE
    DBEdit *wwDBEdit8;      // the name field
    DBEdit *wwDBEdit2;      // REMARK
    DBCheckBox *flag_modify;
    DBCheckBox *flag_active;
    QWidget *Panel1;
    DBTreeList *cxDBTreeList;
    QWidget *Panel2;
    QLabel *fcLabel7;
    QLabel *fcLabel8;

    // The columns of the export (the hidden grid's column list).
    QList<ExportColumn> ExportColumns;

    // --- commands ---
    virtual void ActionNewExecute();
    virtual void ActionEditExecute();
    virtual void ActionDeleteExecute();
    virtual void ActionCancelExecute();
    virtual void ActionPostExecute();
    virtual void ActionRefreshExecute();
    virtual void ToolButtonDataToClick();
    void ToolButtonCloseClick();
    void cxDBTreeListDblClick();
    void SetButtonState();

    // The dataset of dsSingle; the form does not own it.
    void setDataSet(DataSet *dataSet);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    virtual void dsSingleStateChange();
    // Every look-up of the data module is re-read.
    virtual void FormClose();

    bool isEditing() const;
    // The dataset when it is open and browsing, else null; a closed one is
    // refused with a warning naming the command ("新增").
    DataSet *browsingDataSet(const QString &command) const;
    // A row on the record panel under the remark.
    void addRecordRow(QLabel *label, QWidget *editor);
    void addRecordRow(QWidget *editor);
    // Title, list band and export title.
    void setTitle(const QString &title);
    QString title() const;

private:
    QToolButton *addButton(QWidget *bar, const QString &text);
    void buildToolBar(QWidget *host);
    void buildRecordPanel();
    void focusFirstEditor();

    QGridLayout *m_recordLayout = nullptr;
    QList<QToolButton *> m_browseButtons;
    bool m_closed = false;
};

// Closes and re-opens look-ups of the data module; an error goes to the
// error box and the rest are still re-opened.
void ReopenLookups(std::initializer_list<DataSet *> lookups);
