#pragma once

#include "core/Pickers.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class DataGrid;
class DataSet;
class QPushButton;
class QTreeWidget;
class SqlConnection;

// Base of the pick dialogs: a read-only list over the data module's
// connection; a double-click on the list ends with OK, closing the window
// with Cancel. The opener sets the list's query. 确定 and Enter on the list
// take the current row as a double-click does; the window opens wide
// enough for the whole list.
class TDlgFrmPickList : public QDialog, public PickDialog
{
    Q_OBJECT
public:
    struct Style
    {
        bool stayOnTop = true;
        bool titleButtons = true;
    };

    TDlgFrmPickList(const QString &caption, const QStringList &columns, Style style, QWidget *parent = nullptr);

    DataSet *list() override { return m_list; }
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    bool execPick() override;
    DataGrid *grid() const { return m_grid; }

    // Runs instead of the modal loop when set (tests): returns the result.
    static std::function<int(QDialog &)> execHook;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Pixels the list needs to show every column.
    int listWidth() const;

    DataSet *m_list;
    DataGrid *m_grid;
    QPushButton *m_ok;
};

// Fills a tree with the rows of a code list: LCODE and NAME per node, under
// the node named by parentField (top level when there is none).
void FillCodeTree(QTreeWidget *tree, DataSet *rows, const QString &parentField);

// Puts every pick dialog into the pickers' factory registry.
void registerPickDialogs();
