#pragma once

#include "core/Pickers.h"

#include <QDialog>

class QTreeWidget;

// The goods categories as a tree over the data module's category look-up:
// moving in the tree moves the look-up, whose current row is the pick.
class TDlgFrmGoodsType : public QDialog, public PickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmGoodsType(QWidget *parent = nullptr);

    DataSet *list() override;
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    bool execPick() override;
    // Selects the node of a category (and the look-up's row).
    bool selectCategory(const QString &lcode);

private:
    QTreeWidget *m_tree;
};
