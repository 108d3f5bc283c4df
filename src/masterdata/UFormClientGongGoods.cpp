/*
 * Builds and runs the common window of the large master lists: a toolbar, edit pages beside a
 * group tree, and a flat record list. The constructor creates the controls with no data set behind
 * them; a descendant binds dsSingle (and DSTREE if it has a tree) and hands over its list spec
 * before FormShow opens the data. Record commands fetch the list through listDataSet() and pass it
 * to DBOperation1. State changes of either data source come back through dsSingleStateChange,
 * which decides the buttons to enable. Two free functions apply a stored column layout and read
 * the current one back for export.
 */
#include "UFormClientGongGoods.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UTreeListExport.h"
#include "core/b_Global.h"
#include "framework/DBOperation.h"
#include "platform/Report.h"
#include "platform/SqlConnection.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Turns a job into a slot that runs it through runGuarded. The job is moved into the returned
// lambda, so it lives as long as the connection does; whatever it captures by reference must live
// that long too.
template <typename F>
auto safely(F job)
{
    return [job = std::move(job)] { runGuarded(job); };
}

} // namespace

// Reads the stored rows first and touches the list only afterwards. Captions go in through the
// model's columns, while visibility, width and position go to the view and its header once the
// columns are set.
void LoadTreeListColumns(DBTreeList *list, const QString &listName)
{
    if (!DmData || !list)
        return;
    DBTreeModel *model = list->treeModel();
    QList<DBTreeModel::Column> columns = model->columns();
    struct Setting { int column; bool visible; int index; int width; };
    QList<Setting> settings;
    runGuarded([&] {
        QSqlQuery rows = DmData->cntRemote->exec(
            QStringLiteral("SELECT FEILDNAME, DBVisible, DBIndex, DBCaption, DBWidth FROM SETCOLDBTREE WHERE BILLNAME = ?"),
            {listName});
        while (rows.next()) {
            for (int c = 0; c < columns.size(); ++c) {
                // Only the stored name is trimmed, and the match is case sensitive. A row naming
                // an unknown field is skipped; a field shown in two columns passes its settings to
                // both.
                if (columns[c].field != rows.value(0).toString().trimmed())
                    continue;
                if (!rows.value(3).isNull())
                    columns[c].caption = rows.value(3).toString();
                // NULLs fall back to the design: a NULL visibility counts as shown, a NULL index
                // becomes -1 and a NULL width reads as 0, and the loop below skips both of those
                // values.
                settings.append({c, rows.value(1).isNull() || rows.value(1).toInt() != 0,
                                 rows.value(2).isNull() ? -1 : rows.value(2).toInt(),
                                 rows.value(4).toInt()});
            }
        }
    });
    // Each caption change above comes with a setting, so an empty list means the columns are
    // unchanged as well.
    if (settings.isEmpty())
        return;
    model->setColumns(columns);
    QHeaderView *header = list->header();
    for (const Setting &s : std::as_const(settings)) {
        list->setColumnHidden(s.column, !s.visible);
        if (s.width > 0)
            list->setColumnWidth(s.column, s.width);
        // The current position is looked up again for each move because earlier moves shift the
        // other sections. With A, B, C and A sent to 2, the order becomes B, C, A, so B now sits
        // at 0 and no longer at 1. An index outside the column range is ignored.
        if (s.index >= 0 && s.index < columns.size())
            header->moveSection(header->visualIndex(s.column), s.index);
    }
}

// Walks the screen positions and maps each back to its model column. If the first of three columns
// was dragged to the end, positions 0, 1, 2 give columns 1, 2, 0, and the export follows that
// order.
QList<ExportColumn> TreeListColumns(const DBTreeList *list)
{
    QList<ExportColumn> result;
    const QList<DBTreeModel::Column> &columns = list->treeModel()->columns();
    for (int visual = 0; visual < columns.size(); ++visual) {
        const int c = list->header()->logicalIndex(visual);
        ExportColumn e;
        e.field = columns[c].field;
        e.caption = columns[c].caption;
        e.visible = !list->isColumnHidden(c);
        result << e;
    }
    return result;
}

// Leaves the window unbound: listDataSet() is null until a descendant sets the data set of
// dsSingle, and the code and name editors have an empty field until it names one. The toolbar has
// to be built before the export menu is attached and the state signals are connected, since both
// use its buttons.
TFormClientGongGoods::TFormClientGongGoods(QWidget *parent)
    : TFormRoot(parent),
      dsSingle(new DataSource(this)),
      DSTREE(new DataSource(this)),
      DBOperation1(new TDBOperation(this))
{
    setWindowTitle(QStringLiteral("客户供应商货品资料模板"));
    dsSingle->setAutoEdit(false);
    DSTREE->setAutoEdit(false);
    DBOperation1->AConnection = DmData ? DmData->cntRemote : nullptr;
    DBOperation1->INOUTFLAG = 0;
    DBOperation1->ProgName = QStringLiteral("NORVIKXP");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    buildToolBar(bar);
    outer->addWidget(bar);

    auto *splitter = new QSplitter(this);
    Splitter1 = splitter;
    PageControl1 = new QTabWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto page = [this](const char *name, const QString &caption) {
        auto *p = new QWidget(PageControl1);
        p->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(p, caption);
        return p;
    };
    TabSheet1 = page("TabSheet1", QStringLiteral("联系信息"));
    TabSheet2 = page("TabSheet2", QStringLiteral("其他信息"));
    TabSheet5 = page("TabSheet5", QString());
    // addField relies on these form layouts, so they must exist before the first addEdit below.
    // TabSheet5 gets a box layout for the tree instead and cannot be passed to addField.
    for (QWidget *p : {TabSheet1, TabSheet2})
        new QFormLayout(p);
    auto *treeLayout = new QVBoxLayout(TabSheet5);
    cxDBTreeList = new DBTreeList(TabSheet5);
    cxDBTreeList->setObjectName(QStringLiteral("cxDBTreeList"));
    treeLayout->addWidget(cxDBTreeList);
    // A single row click is enough, whatever the handler's name says. The handler is virtual, so
    // the click reaches the descendant's override.
    connect(cxDBTreeList, &DBTreeList::rowClicked, this, safely([this] { cxDBTreeListDblClick(); }));
    wwDBEdit1 = addEdit(TabSheet1, QStringLiteral("编    码"), QString());
    wwDBEdit1->setObjectName(QStringLiteral("wwDBEdit1"));
    wwDBEdit8 = addEdit(TabSheet1, QStringLiteral("名    称"), QString());
    wwDBEdit8->setObjectName(QStringLiteral("wwDBEdit8"));

    auto *PanelClient = new QWidget(splitter);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    auto *listLayout = new QVBoxLayout(PanelClient);
    listLayout->setContentsMargins(0, 0, 0, 0);
    cxDBTreeList2013 = new DBTreeList(PanelClient);
    cxDBTreeList2013->setObjectName(QStringLiteral("cxDBTreeList2013"));
    cxDBTreeList2013->setRootIsDecorated(false);
    listLayout->addWidget(cxDBTreeList2013);
    splitter->addWidget(PageControl1);
    splitter->addWidget(PanelClient);
    // Index 1 is the list, which takes the extra width when the window grows; the pages have no
    // stretch of their own.
    splitter->setStretchFactor(1, 3);
    outer->addWidget(splitter, 1);

    PopupMenu1 = new QMenu(this);
    EXECL1 = PopupMenu1->addAction(QStringLiteral("导出EXCEL格式"));
    N1 = PopupMenu1->addAction(QStringLiteral("导出文本格式"));
    N2 = PopupMenu1->addAction(QStringLiteral("导出HTML格式"));
    connect(EXECL1, &QAction::triggered, this, safely([this] { ExportList(TreeExportExcel); }));
    connect(N1, &QAction::triggered, this, safely([this] { ExportList(TreeExportText); }));
    connect(N2, &QAction::triggered, this, safely([this] { ExportList(TreeExportHtml); }));
    ToolButtonDataTo->setMenu(PopupMenu1);
    // The button has no click command of its own; pressing it opens the menu at once. A descendant
    // that wants a plain click must take the menu off and change this mode.
    ToolButtonDataTo->setPopupMode(QToolButton::InstantPopup);

    // The tree's source is connected too, so a state change on either side re-evaluates the
    // buttons.
    for (DataSource *source : {dsSingle, DSTREE})
        connect(source, &DataSource::stateChanged, this, safely([this] { dsSingleStateChange(); }));
}

// Creates the buttons in their order on the bar. Those given nullptr are left without a command,
// so the constructor or a descendant has to attach one.
void TFormClientGongGoods::buildToolBar(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const char *name, const QString &text, auto run) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        layout->addWidget(b);
        // With nullptr the connect is not even compiled, as there would be nothing to call. For
        // the others, calling through a member pointer still dispatches virtually, so an override
        // in a descendant runs although the pointer names the base method.
        if constexpr (!std::is_same_v<decltype(run), std::nullptr_t>)
            connect(b, &QToolButton::clicked, this, safely([this, run] { (this->*run)(); }));
        return b;
    };
    using F = TFormClientGongGoods;
    ToolButton2 = button("ToolButton2", QStringLiteral("新增类别"), nullptr);
    ToolButton3 = button("ToolButton3", QStringLiteral("修改类别"), nullptr);
    ToolButton4 = button("ToolButton4", QStringLiteral("删除类别"), nullptr);
    ToolButtonNEW = button("ToolButtonNEW", QStringLiteral("新增"), &F::ActionNewExecute);
    ToolButtonEDIT = button("ToolButtonEDIT", QStringLiteral("修改"), &F::ActionEditExecute);
    ToolButtonDELETE = button("ToolButtonDELETE", QStringLiteral("删除"), &F::ActionDeleteExecute);
    ToolButtonCANCEL = button("ToolButtonCANCEL", QStringLiteral("取消"), &F::ActionCancelExecute);
    ToolButtonPOST = button("ToolButtonPOST", QStringLiteral("保存"), &F::ActionPostExecute);
    ToolButtonRefresh = button("ToolButtonRefresh", QStringLiteral("刷新"), &F::ActionRefreshExecute);
    ToolButtonPRINT = button("ToolButtonPRINT", QStringLiteral("打印"), &F::ToolButtonPRINTClick);
    ToolButtonDataTo = button("ToolButtonDataTo", QStringLiteral("导出"), nullptr);
    ToolButtonPrintStyle = button("ToolButtonPrintStyle", QStringLiteral("打印格式"), &F::ToolButtonPrintStyleClick);
    ToolButton6 = button("ToolButton6", QStringLiteral("设置列"), nullptr);
    ToolButton6->hide();
    ToolButtonSearch = button("ToolButtonSearch", QStringLiteral("查找"), &F::ToolButtonSearchClick);
    ToolButtonClose = button("ToolButtonClose", QStringLiteral("关闭"), &F::ToolButtonCloseClick);
    layout->addStretch();
    // These are enabled only while the list is browsing. Save and cancel follow the opposite rule
    // in SetButtonState, and the three group buttons are left to the descendants.
    m_browseButtons = {ToolButtonNEW, ToolButtonEDIT, ToolButtonDELETE, ToolButtonRefresh, ToolButtonPRINT,
                       ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch, ToolButtonClose, ToolButton6};
}

// The cast is unchecked: the page must carry a QFormLayout, as TabSheet1 and TabSheet2 do.
void TFormClientGongGoods::addField(QWidget *page, const QString &label, QWidget *editor)
{
    static_cast<QFormLayout *>(page->layout())->addRow(label, editor);
}

// The editor is bound to dsSingle at once. An empty field name is allowed and leaves the field to
// a later setDataField.
DBEdit *TFormClientGongGoods::addEdit(QWidget *page, const QString &label, const QString &field)
{
    auto *edit = new DBEdit(page);
    edit->setDataSource(dsSingle);
    edit->setDataField(field);
    addField(page, label, edit);
    return edit;
}

bool TFormClientGongGoods::isEditing() const
{
    return listDataSet() && listDataSet()->isEditing();
}

// A null result means the command should do nothing. A missing or closed list also gets the
// warning, while a list already in edit or insert is refused silently, so a second command cannot
// disturb the unsaved row.
DataSet *TFormClientGongGoods::browsingList(const QString &command) const
{
    DataSet *ds = listDataSet();
    if (!ds || !ds->isActive()) {
        Global->Dialog.ShowWarning(QStringLiteral("单据数据资料表还没打开,不能%1单据记录！").arg(command));
        return nullptr;
    }
    return ds->isEditing() ? nullptr : ds;
}

// A disabled editor cannot take the focus, so the name editor stands in when the code is locked.
void TFormClientGongGoods::focusCodeEdit()
{
    if (wwDBEdit1->isEnabled())
        wwDBEdit1->setFocus();
    else
        wwDBEdit8->setFocus();
}

// The page and focus change only after the insert succeeded. The focus has to come last because a
// descendant may keep its editors disabled until the row is in insert state.
void TFormClientGongGoods::ActionNewExecute()
{
    DataSet *ds = browsingList(QStringLiteral("新增"));
    if (!ds || !DBOperation1->InsertRecord(ds))
        return;
    PageControl1->setCurrentWidget(TabSheet1);
    focusCodeEdit();
}

void TFormClientGongGoods::ActionEditExecute()
{
    DataSet *ds = listDataSet();
    // An open but empty list has nothing to edit and returns without a message. A closed one
    // passes this test on purpose, so that browsingList gives its warning.
    if (ds && ds->isActive() && ds->isEmpty())
        return;
    ds = browsingList(QStringLiteral("修改"));
    if (!ds)
        return;
    if (m_editShowsFirstPage)
        PageControl1->setCurrentWidget(TabSheet1);
    if (DBOperation1->EditRecord(ds))
        focusCodeEdit();
}

// The question is asked only when there is a row to delete; an empty list or one being edited
// returns before it.
void TFormClientGongGoods::ActionDeleteExecute()
{
    DataSet *ds = browsingList(QStringLiteral("删除"));
    if (!ds || ds->isEmpty())
        return;
    if (Global->Dialog.AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?"), ApplicationTitle()))
        DBOperation1->DeleteRecord(ds);
}

void TFormClientGongGoods::ActionCancelExecute()
{
    if (isEditing())
        DBOperation1->CancelRecord(listDataSet());
}

void TFormClientGongGoods::ActionPostExecute()
{
    DBOperation1->PostRecord(listDataSet());
}

void TFormClientGongGoods::ActionRefreshExecute()
{
    DBOperation1->RefreshDataSet(listDataSet());
}

void TFormClientGongGoods::cxDBTreeListDblClick() {}

// The descendant's spec supplies both the callback that fills the filter and the table it applies
// to. Without a callback the button does nothing.
void TFormClientGongGoods::ToolButtonSearchClick()
{
    if (!m_spec.filter || !listDataSet())
        return;
    ListFilter filter;
    m_spec.filter(filter);
    ApplyListFilter(listDataSet(), m_spec.table, filter);
}

// The report and the empty detail are locals, so the job must be finished with both when it
// returns. The detail is registered only if the spec names one, for templates that refer to a
// detail set.
void TFormClientGongGoods::withReport(const std::function<void(Report &, const QString &)> &job)
{
    Report report;
    DataSet noDetail;
    report.setDataSet(m_spec.reportDataName, listDataSet());
    if (!m_spec.reportDetailName.isEmpty())
        report.setDataSet(m_spec.reportDetailName, &noDetail);
    job(report, Report::templatePath(m_spec.reportName));
}

void TFormClientGongGoods::ToolButtonPRINTClick()
{
    withReport([this](Report &report, const QString &path) { report.previewFile(path, this); });
}

void TFormClientGongGoods::ToolButtonPrintStyleClick()
{
    withReport([this](Report &report, const QString &path) { report.designFile(path, this); });
}

void TFormClientGongGoods::ToolButtonCloseClick()
{
    closeForm();
}

// Hidden columns are passed along too, marked as not visible.
void TFormClientGongGoods::ExportList(int kind)
{
    if (!listDataSet() || !listDataSet()->isActive())
        return;
    ExportTreeList({listDataSet(), TreeListColumns(cxDBTreeList2013)}, kind, m_spec.title);
}

// With no list, or a closed one, both flags are false and all the buttons handled here go grey.
// The tree is locked only during an edit, so the chosen group cannot change under an unsaved row.
void TFormClientGongGoods::SetButtonState()
{
    DataSet *ds = listDataSet();
    const bool browsing = ds && ds->state() == DataSetState::Browse;
    const bool editing = ds && ds->isEditing();
    for (QToolButton *b : std::as_const(m_browseButtons))
        b->setEnabled(browsing);
    ToolButtonPOST->setEnabled(editing);
    ToolButtonCANCEL->setEnabled(editing);
    cxDBTreeList->setEnabled(!editing);
}

void TFormClientGongGoods::dsSingleStateChange()
{
    SetButtonState();
}

// The list is opened before the tree, and a data set that is already open is left alone. A
// descendant that forgot to bind dsSingle gets the internal error here.
void TFormClientGongGoods::FormShow()
{
    TFormRoot::FormShow();
    DataSet *ds = listDataSet();
    if (!ds) {
        Global->Dialog.ShowError(QStringLiteral("程序内部错误！数据源为空！"));
        return;
    }
    if (!ds->isActive())
        DBOperation1->OpenDataSet(ds);
    if (DataSet *tree = DSTREE->dataSet(); tree && !tree->isActive())
        DBOperation1->OpenDataSet(tree);
}

void TFormClientGongGoods::closeEvent(QCloseEvent *event)
{
    TFormRoot::closeEvent(event);
    // The base class may refuse the close, and then nothing is cleaned up. The flag is set before
    // FormClose runs, so a repeated close event does not run it again.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        runGuarded([this] { FormClose(); });
    }
}

// An override that does not call this one must cancel the pending edit itself. The look-ups are
// refreshed last, after the edit is gone.
void TFormClientGongGoods::FormClose()
{
    // An unsaved edit goes with the window.
    if (isEditing())
        listDataSet()->cancel();
    if (DmData)
        DmData->RefreshLookups();
}
