#pragma once

#include "platform/DataGrid.h"

#include <QDialog>
#include <QPointer>

#include <functional>

#include <memory>

class DataSet;
class QLineEdit;
class QListWidget;
class SqlConnection;

// The rows of one stored layout in an editable grid, with the moves that
// exchange two rows' positions and the restore of the defaults.
class ColumnLayoutDialog : public QDialog
{
    Q_OBJECT
public:
    struct Recipe
    {
        QString table;
        QStringList keyFields;
        QString positionField;          // the order of the rows
        QString alsoMoved;              // a second position field moved along
        QList<GridColumn> columns;
        QList<QPair<QString, QString>> defaults;    // field <- default field
        bool cached = true;             // changes wait for OK (else each post is written)
    };

    ColumnLayoutDialog(SqlConnection *connection, const Recipe &recipe, const QString &billName,
                       const QString &programName, QWidget *parent = nullptr);
    ~ColumnLayoutDialog() override;

    DataSet *query() const { return m_query.get(); }
    DataGrid *grid() const { return m_grid; }

    // 确定: the edits are written and the dialog closes.
    void accept() override;
    // 恢复缺省值.
    virtual void restoreDefaults();
    // 向上移动 / 向下移动: the current row changes places with its neighbour;
    // every pending change is written with the move.
    void moveUp();
    void moveDown();

    // Shows the dialog modally; tests install a hook that does not block.
    int run();
    static std::function<int(ColumnLayoutDialog &)> execHook;

protected:
    void reopenOn(const QVariant &position);
    SqlConnection *connection() const { return m_connection; }
    const QString &billName() const { return m_billName; }
    const QString &programName() const { return m_programName; }

private:
    void exchangeWith(int neighbour);
    QVariant temporaryPosition() const;

    QPointer<SqlConnection> m_connection;
    Recipe m_recipe;
    QString m_billName;
    QString m_programName;
    std::unique_ptr<DataSet> m_query;
    DataGrid *m_grid;
};

// 自定义列 of a bill or report grid (SETCOL). Changes stay in the dialog
// until OK or a move sends them.
class TDlgFrmSETCOL : public ColumnLayoutDialog
{
    Q_OBJECT
public:
    TDlgFrmSETCOL(SqlConnection *connection, const QString &billName, const QString &programName,
                  QWidget *parent = nullptr);
    // A bill without a stored layout lists the grid's own columns (as
    // column-list entries), their defaults those same columns; they are
    // stored only with 确定 or a move.
    void offerColumns(const QStringList &entries);
};

// 自定义列 of a tree list (SETCOLDBTREE). Each posted row is written at once.
class TDlgFrmSETDBTreeCol : public ColumnLayoutDialog
{
    Q_OBJECT
public:
    TDlgFrmSETDBTreeCol(SqlConnection *connection, const QString &listName, const QString &programName,
                        QWidget *parent = nullptr);
    // Writes the defaults of this tree list's rows (only this list's).
    void restoreDefaults() override;
};

// 导入列设置参数向导: imports a column-definition file into SETCOL.
class TDlgFrmTxtInToDBSETCOL : public QDialog
{
    Q_OBJECT
public:
    TDlgFrmTxtInToDBSETCOL(SqlConnection *connection, const QString &programName, QWidget *parent = nullptr);

    void setFileName(const QString &path);
    QString fileName() const;
    // 浏览...
    void browse();
    // 导入数据库: refuses without a file; reports "成功导入".
    void importData();

private:
    QPointer<SqlConnection> m_connection;
    QString m_programName;
    QLineEdit *m_file;
};

// Opens the tree-list column dialog for a list of the edition (modal).
void ShowTreeColumnLayout(SqlConnection *connection, const QString &listName, const QString &programName,
                          QWidget *parent = nullptr);
