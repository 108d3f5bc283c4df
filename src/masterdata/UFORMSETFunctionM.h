#pragma once

#include "framework/UFormSingleTable.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class DataSet;
class DataSource;
class QToolButton;
class QTreeView;
class SqlConnection;

// A tree over a dataset whose columns can be changed in place: text
// columns, and check columns that hold 1 when ticked and 0 when cleared.
// A change is written at once, so nothing waits for a row change to be
// saved; a refused write is shown and the row is put back.
class DBEditTreeModel : public DBTreeModel
{
    Q_OBJECT
public:
    enum class Edit { None, Text, Check };

    using DBTreeModel::DBTreeModel;
    void setColumnEdit(const QString &field, Edit edit);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    Edit editOf(const QModelIndex &index) const;
    Field *fieldOf(const QModelIndex &index) const;

    QHash<QString, Edit> m_edits;   // by field name in lower case
};

// A view of such a tree with every node open.
QTreeView *NewEditTreeView(DBEditTreeModel *model, QWidget *parent);

// The function-code editor "功能编码维护": the catalogue rows of one
// edition, edited one row at a time. A new row takes its key from the key
// procedure and the editor's edition flag.
class TFORMSETFunctionM : public QDialog
{
    Q_OBJECT
public:
    TFORMSETFunctionM(SqlConnection *connection, const QString &progName, QWidget *parent = nullptr);
    ~TFORMSETFunctionM() override;

    // The rows to edit; the editor closes the dataset when it goes.
    void setDataSet(DataSet *rows);
    DataSet *dataSet() const;

    DataSource *DataSource1;
    DBEdit *DBEditOwner;
    DBEdit *DBEditName;
    DBEdit *DBEditDesc;
    DBEdit *DBEditProgram;
    QTreeView *cxDBTreeList1;
    DBEditTreeModel *treeModel;
    QToolButton *BitBtnClose;

    // The record navigator, in order: first, prior, next, last, insert,
    // delete, edit, post, cancel.
    enum class Nav { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel };
    void navigate(Nav step);

    // Shows the editor modally; tests replace it.
    static std::function<int(TFORMSETFunctionM &)> execHook;

private:
    void afterInsert(DataSet &rows);
    QString nextFunctionId() const;
    void buildNavigator(QWidget *bar);

    QPointer<SqlConnection> m_connection;
    QString m_progName;
};

// Opens the function-code editor over the catalogue rows of an edition on a
// connection, modally.
void ShowFunctionCodes(SqlConnection *connection, const QString &progName, QWidget *parent = nullptr);

// Registers ShowFunctionCodes, the command of the engine service and the
// menu: the editor on the data module's connection, for the edition given
// as the one argument (the system's own when none).
void registerFunctionCodesCommand();
