/*
 * Lets the user pick a goods category from a tree. The tree holds only copied texts; the pick
 * itself is the current row of the data module's shared look-up, which each change of tree node
 * moves by its LCODE. The opener reads that row through list() once execPick returns true.
 */
#include "UDlgFrmGoodsType.h"

#include "UDlgFrmPickList.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDlgFrmGoodsType::TDlgFrmGoodsType(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
    , m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("请选择货品类别"));
    m_tree->setHeaderLabels({QStringLiteral("类别编码"), QStringLiteral("类别名称")});
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("货品类别"), this));
    layout->addWidget(m_tree);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The tree is filled before the signal is connected, so building it cannot move the look-up,
    // which FillCodeTree leaves on its first row.
    FillCodeTree(m_tree, list(), QStringLiteral("Prevno"));
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            list()->locate(QStringLiteral("LCODE"), item->text(0));
    });
}

DataSet *TDlgFrmGoodsType::list() { return DmData->Look_GoodsType; }

bool TDlgFrmGoodsType::execPick()
{
    // Uses the hook of TDlgFrmPickList although this class does not derive from it, so one hook
    // covers both kinds of dialog.
    return (TDlgFrmPickList::execHook ? TDlgFrmPickList::execHook(*this) : exec()) == QDialog::Accepted;
}

bool TDlgFrmGoodsType::selectCategory(const QString &lcode)
{
    // Column 0 holds the code, and the recursive flag is needed to reach nodes below the top
    // level. An unknown code returns false and leaves the selection alone.
    const auto found = m_tree->findItems(lcode, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return false;
    m_tree->setCurrentItem(found.first());
    return true;
}
