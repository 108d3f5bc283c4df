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
#include <QHash>
#include <QTreeWidget>
#include <QVBoxLayout>

std::function<int(QDialog &)> TDlgFrmPickList::execHook;

namespace {

Qt::WindowFlags flagsOf(TDlgFrmPickList::Style style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style.titleButtons)
        flags |= Qt::WindowCloseButtonHint;
    if (style.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

} // namespace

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
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

bool TDlgFrmPickList::execPick()
{
    return (execHook ? execHook(*this) : exec()) == QDialog::Accepted;
}

void FillCodeTree(QTreeWidget *tree, DataSet *rows, const QString &parentField)
{
    QHash<QString, QTreeWidgetItem *> nodes;
    QList<QPair<QString, QTreeWidgetItem *>> links;
    for (rows->first(); !rows->eof(); rows->next()) {
        auto *item = new QTreeWidgetItem({rows->fieldByName(QStringLiteral("LCODE"))->asString(),
                                          rows->fieldByName(QStringLiteral("NAME"))->asString()});
        nodes.insert(item->text(0), item);
        links.append({rows->fieldByName(parentField)->asString(), item});
    }
    for (const auto &[parentCode, item] : links) {
        if (QTreeWidgetItem *p = nodes.value(parentCode); p && p != item)
            p->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
    rows->first();
    tree->expandAll();
}

template<class Dialog>
static void add(const char *className)
{
    PickDialogs::registerDialog(QLatin1String(className), [] { return std::make_unique<Dialog>(); });
}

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
