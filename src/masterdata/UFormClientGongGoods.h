#pragma once

#include "UFormListFilter.h"
#include "core/UFormRootP.h"
#include "framework/UFormSingleTable.h"

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class Report;
class QSplitter;
class QTabWidget;
class QToolButton;

// Applies the column layout stored for a tree list (SETCOLDBTREE rows of
// the list name): visibility, position, caption and width of every column
// whose field the row names. A list without rows keeps its design.
void LoadTreeListColumns(DBTreeList *list, const QString &listName);
// The columns of a tree list in their shown order, hidden ones included.
QList<ExportColumn> TreeListColumns(const DBTreeList *list);

// The base of the large master lists: a toolbar, a left page control with
// the record's edit pages and a tree of groups, and the flat list of records
// on the right. Record commands run through the engine's record operations;
// descendants bind the two data sources, the checks before a save, the keys
// of a new row, the tree filter, printing, exporting and searching.
class TFormClientGongGoods : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormClientGongGoods(QWidget *parent = nullptr);

    // --- components ---
    DataSource *dsSingle;
    DataSource *DSTREE;
    TDBOperation *DBOperation1;
    QToolButton *ToolButton2;       // 新增类别
    QToolButton *ToolButton3;       // 修改类别
    QToolButton *ToolButton4;       // 删除类别
    QToolButton *ToolButtonNEW;
    QToolButton *ToolButtonEDIT;
    QToolButton *ToolButtonDELETE;
    QToolButton *ToolButtonCANCEL;
    QToolButton *ToolButtonPOST;
    QToolButton *ToolButtonRefresh;
    QToolButton *ToolButtonPRINT;
    QToolButton *ToolButtonDataTo;
    QToolButton *ToolButtonPrintStyle;
    QToolButton *ToolButton6;       // 设置列, hidden unless a list uses it
    QToolButton *ToolButtonSearch;
    QToolButton *ToolButtonClose;
    QSplitter *Splitter1;           // the pages, then the list
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet5;
    DBEdit *wwDBEdit1;              // the code
    DBEdit *wwDBEdit8;              // the name
    DBTreeList *cxDBTreeList;       // the group tree
    DBTreeList *cxDBTreeList2013;   // the list
    QMenu *PopupMenu1;
    QAction *EXECL1;
    QAction *N1;
    QAction *N2;

    DataSet *listDataSet() const { return dsSingle->dataSet(); }

    // --- commands ---
    virtual void ActionNewExecute();
    virtual void ActionEditExecute();
    virtual void ActionDeleteExecute();
    virtual void ActionCancelExecute();
    virtual void ActionPostExecute();
    virtual void ActionRefreshExecute();
    virtual void cxDBTreeListDblClick();
    virtual void ToolButtonSearchClick();
    void ToolButtonPRINTClick();
    void ToolButtonPrintStyleClick();
    void ToolButtonCloseClick();
    // 导出EXCEL格式, 导出文本格式, 导出HTML格式.
    void ExportList(int kind);
    virtual void SetButtonState();

protected:
    // What a descendant tells the base about its list.
    struct ListSpec
    {
        QString table;              // of the filtered query
        QString title;              // export title
        QString reportName;         // print template
        QString reportDataName;     // the list's name in the template
        std::function<bool(ListFilter &)> filter;
        QString reportDetailName;   // when set, an empty detail under this name
    };
    void setListSpec(const ListSpec &spec) { m_spec = spec; }
    const ListSpec &listSpec() const { return m_spec; }

    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    virtual void FormClose();
    virtual void dsSingleStateChange();

    bool isEditing() const;
    // The list when open and browsing; a closed one is refused with the
    // warning naming the command.
    DataSet *browsingList(const QString &command) const;
    void focusCodeEdit();
    // A labelled editor on an edit page.
    void addField(QWidget *page, const QString &label, QWidget *editor);
    DBEdit *addEdit(QWidget *page, const QString &label, const QString &field);
    // Whether 修改 brings the first page to front.
    bool m_editShowsFirstPage = true;

private:
    void buildToolBar(QWidget *bar);
    // Runs job on the report of the list and its template path.
    void withReport(const std::function<void(Report &, const QString &)> &job);
    QList<QToolButton *> m_browseButtons;
    ListSpec m_spec;
    bool m_closed = false;
};
