/*
 * Turns the flat rows of a data set into a read-only tree with a footer total. The constructor
 * sets up the view from the layout; fill then reads the rows into plain nodes, links them to their
 * parents by key, sorts siblings and creates the tree items from the top down. Nodes refer to each
 * other by their index in the list, so that list must not be reordered once keys have been
 * recorded. Every fill starts by clearing, so nothing of an earlier result remains.
 */
#include "ReportTree.h"

#include "platform/DataSet.h"
#include "platform/Money.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

struct Node
{
    QString key;
    QString parent;
    QString sortText;
    Decimal sum;
    QStringList texts;
};

} // namespace

ReportTree::ReportTree(ReportTreeResult layout, QWidget *parent)
    : QWidget(parent), m_layout(std::move(layout)), m_view(new QTreeWidget(this)), m_footer(new QLabel(this))
{
    setObjectName(QStringLiteral("cxDBTreeList1"));
    QStringList titles;
    // Reads m_layout, because the parameter layout was already moved from in the initialiser list.
    for (const auto &column : m_layout.columns)
        titles << column.second;
    m_view->setHeaderLabels(titles);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSortingEnabled(false);
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setFrameShape(QFrame::StyledPanel);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->setSpacing(0);
    layoutBox->addWidget(m_view, 1);
    layoutBox->addWidget(m_footer);
}

void ReportTree::clear()
{
    m_view->clear();
    m_footer->clear();
}

QString ReportTree::footer() const
{
    return m_footer->text();
}

void ReportTree::fill(DataSet &rows)
{
    clear();
    if (!rows.isActive())
        return;
    // The rows are read once; the data set's current row is kept.
    QList<Node> nodes;
    QHash<QString, int> byKey;
    const int at = rows.recNo();
    rows.disableControls();
    for (rows.first(); !rows.eof(); rows.next()) {
        Node n;
        n.key = rows.fieldByName(m_layout.keyField)->asString().trimmed();
        n.parent = rows.fieldByName(m_layout.parentField)->asString().trimmed();
        if (!m_layout.sortField.isEmpty())
            n.sortText = rows.fieldByName(m_layout.sortField)->asString();
        if (!m_layout.sumField.isEmpty())
            n.sum = rows.fieldByName(m_layout.sumField)->asDecimal();
        for (const auto &column : m_layout.columns)
            n.texts << rows.fieldByName(column.first)->displayText();
        // Only the first row with a given key can be a parent. A later duplicate is still a node
        // of its own, but rows naming that key hang under the first one.
        if (!byKey.contains(n.key))
            byKey.insert(n.key, int(nodes.size()));
        nodes.append(n);
    }
    if (at >= 0)
        rows.setRecNo(at);
    rows.enableControls();

    // Children per parent; a row whose parent is no row (or itself) is a
    // top row. Siblings by the sort field, descending.
    QHash<int, QList<int>> children;
    QList<int> top;
    for (int i = 0; i < nodes.size(); ++i) {
        const int parent = byKey.value(nodes[i].parent, -1);
        if (parent < 0 || parent == i)
            top.append(i);
        else
            children[parent].append(i);
    }
    // The sort field is compared as text, so "9" comes before "10" in this descending order. Equal
    // texts keep the order of the data set because the sort is stable; with no sort field all
    // texts are empty and the row order stays.
    const auto order = [&nodes](QList<int> &list) {
        std::stable_sort(list.begin(), list.end(),
                         [&nodes](int a, int b) { return nodes[a].sortText > nodes[b].sortText; });
    };
    // Each row is placed once, so a loop of parent codes cannot recurse
    // for ever: rows of such a loop are left out of the tree.
    QList<bool> placed(nodes.size(), false);
    // Held in a std::function so that the lambda can call itself for the next level.
    std::function<void(QTreeWidgetItem *, int)> place = [&](QTreeWidgetItem *item, int index) {
        placed[index] = true;
        QList<int> kids = children.value(index);
        order(kids);
        for (int kid : kids) {
            if (placed[kid])
                continue;
            auto *child = new QTreeWidgetItem(item, nodes[kid].texts);
            place(child, kid);
        }
    };
    order(top);
    Decimal total;
    for (int index : top) {
        auto *item = new QTreeWidgetItem(m_view, nodes[index].texts);
        // Only top rows count: a top row of 100 with children of 60 and 40 adds 100 to the footer,
        // not 200.
        total += nodes[index].sum;
        place(item, index);
    }
    // Has to follow the placing, as the iterator reaches only items already in the tree.
    for (int c = 0; c < m_layout.columns.size(); ++c)
        if (m_layout.columns[c].first == m_layout.sumField)
            for (QTreeWidgetItemIterator it(m_view); *it; ++it)
                (*it)->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_view->expandAll();
    if (!m_layout.sumField.isEmpty())
        m_footer->setText(Money::footerText(total, m_layout.sumDecimals));
}
