#pragma once

#include "UFormReportBase.h"

#include <QWidget>

class DataSet;
class QLabel;
class QTreeWidget;

// A report result as a tree of its rows (key and parent fields), read-only,
// with the sum of one column over the top rows under it.
class ReportTree : public QWidget
{
    Q_OBJECT
public:
    ReportTree(ReportTreeResult layout, QWidget *parent = nullptr);

    // Rebuilds the tree from every row of the data set, as it shows them.
    void fill(DataSet &rows);
    void clear();

    QTreeWidget *view() const { return m_view; }
    // The footer text of the sum column.
    QString footer() const;

private:
    ReportTreeResult m_layout;
    QTreeWidget *m_view;
    QLabel *m_footer;
};
