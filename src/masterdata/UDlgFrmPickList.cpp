/*
 * Supplies the frame the pick dialogs share, the filling of code trees and the registration of the
 * dialogs by class name. The constructor creates a list without a query; the opener or a derived
 * class sets one. execPick then runs the dialog, and after a true result the pick is the list's
 * current row. Double-click, 确定 and Enter on the grid all end in accept().
 */
#include "UDlgFrmPickList.h"

#include "UDlgFrmBUMEN.h"
#include "UDlgFrmCLIENT.h"
#include "UDlgFrmCLIENT_2011.h"
#include "UDlgFrmGoodsType.h"
#include "UDlgFrmStock.h"
#include "UDlgFrmVENDOR.h"
#include "UDlgFrmVENDORWHERE.h"
#include "UDlgFrmVENDOR_2011.h"
#include "UDlgFrmYewuyuan.h"
#include "UDlgFrmYunShuDW.h"
#include "core/UDmData.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QHash>

#include <algorithm>
#include <QTreeWidget>
#include <QVBoxLayout>

// Shared by all pick dialogs, TDlgFrmGoodsType included, so a hook left set affects each later
// execPick.
std::function<int(QDialog &)> TDlgFrmPickList::execHook;

namespace {

Qt::WindowFlags flagsOf(TDlgFrmPickList::Style style)
{
    // CustomizeWindowHint switches off the default title bar buttons, so the close button appears
    // only when the style asks for it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style.titleButtons)
        flags |= Qt::WindowCloseButtonHint;
    if (style.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

} // namespace

// Without a parent the dialog attaches to the active window, which matters for the registered
// factories, as they pass none. Without a data module the list gets a null connection.
TDlgFrmPickList::TDlgFrmPickList(const QString &caption, const QStringList &columns, Style style, QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow(), flagsOf(style))
    , m_list(new DataSet(DmData ? DmData->cntRemote : nullptr, QString(), this))
    , m_grid(new DataGrid(this))
{
    setWindowTitle(caption);
    m_grid->setColumnList(columns);
    m_grid->setEditable(false);
    m_grid->setDataSet(m_list);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Key presses go to the grid's view, not to the dialog, so eventFilter has to be installed
    // there to see Enter.
    m_grid->view()->installEventFilter(this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    // Keeps 确定 from becoming the default button, which Enter in another widget would press.
    m_ok->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool TDlgFrmPickList::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list takes its current row, as a double-click does.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TDlgFrmPickList::listWidth() const
{
    // Adds the row header, both frame edges, the scroll bar and 4 spare pixels to the columns. The
    // scroll bar counts even while hidden, so its appearance does not cover the last column.
    const QTableView *view = m_grid->view();
    return view->horizontalHeader()->length() + view->verticalHeader()->width() + 2 * view->frameWidth()
           + view->verticalScrollBar()->sizeHint().width() + 4;
}

void TDlgFrmPickList::showEvent(QShowEvent *event)
{
    // The whole list is seen: as wide as its columns, within the screen.
    const int wanted = sizeHint().width() - m_grid->sizeHint().width() + listWidth();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // wanted is the dialog's size hint with the grid's share replaced by the list's real width:
    // hints of 400 and 256 with a list of 500 give 644. The window grows to that but does not
    // shrink to it, and the screen limit is applied last, so it wins: the 1024 by 768 fallback
    // allows at most 984 by 688.
    const int width = std::min(std::max(this->width(), wanted), screen.width() - 40);
    const int height = std::min(std::max(this->height(), 420), screen.height() - 80);
    if (width != this->width() || height != this->height())
        resize(width, height);
    QDialog::showEvent(event);
}

bool TDlgFrmPickList::execPick()
{
    // Cancelling or closing the window gives false, and the list's current row is then not a pick.
    return (execHook ? execHook(*this) : exec()) == QDialog::Accepted;
}

void FillCodeTree(QTreeWidget *tree, DataSet *rows, const QString &parentField)
{
    // Two passes are needed because a child row may come before its parent: all nodes are made
    // first and linked afterwards. If a code occurs twice, both nodes appear, but children go
    // under the later one.
    QHash<QString, QTreeWidgetItem *> nodes;
    QList<QPair<QString, QTreeWidgetItem *>> links;
    for (rows->first(); !rows->eof(); rows->next()) {
        auto *item = new QTreeWidgetItem({rows->fieldByName(QStringLiteral("LCODE"))->asString(),
                                          rows->fieldByName(QStringLiteral("NAME"))->asString()});
        nodes.insert(item->text(0), item);
        links.append({rows->fieldByName(parentField)->asString(), item});
    }
    for (const auto &[parentCode, item] : links) {
        // With rows "0101" under "01" and "01" under nothing, "0101" becomes a child and "01" a
        // top-level node. A row that names itself or an unknown code as parent also goes to the
        // top level.
        if (QTreeWidgetItem *p = nodes.value(parentCode); p && p != item)
            p->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
    // The loop ends past the last row; this puts the caller's data set back on its first one.
    rows->first();
    tree->expandAll();
}

template<class Dialog>
static void add(const char *className)
{
    // The factory builds a new dialog for each request, so each registered class must be
    // constructible without arguments.
    PickDialogs::registerDialog(QLatin1String(className), [] { return std::make_unique<Dialog>(); });
}

// Has to run before a dialog is asked for by name. The strings are the registry's keys, so a new
// pick dialog needs its own line here.
void registerPickDialogs()
{
    add<TDlgFrmStock>("TDlgFrmStock");
    add<TDlgFrmYewuyuan>("TDlgFrmYewuyuan");
    add<TDlgFrmBUMEN>("TDlgFrmBUMEN");
    add<TDlgFrmYunShuDW>("TDlgFrmYunShuDW");
    add<TDlgFrmGoodsType>("TDlgFrmGoodsType");
    add<TDlgFrmVENDORWHERE>("TDlgFrmVENDORWHERE");
    add<TDlgFrmVENDOR>("TDlgFrmVENDOR");
    add<TDlgFrmCLIENT>("TDlgFrmCLIENT");
    add<TDlgFrmVENDOR_2011>("TDlgFrmVENDOR_2011");
    add<TDlgFrmCLIENT_2011>("TDlgFrmCLIENT_2011");
}
