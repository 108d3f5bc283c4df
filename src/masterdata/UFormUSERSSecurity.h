#pragma once

#include "framework/UFormSingleTable.h"

#include <QHash>
#include <QList>
#include <QString>

class DBEditTreeModel;
class QCheckBox;
class QPushButton;
class QTreeView;

// The rights editor "用户授权": the users on the left, the selected user's
// rights as a tree on the right, ticked where allowed. Every change is
// written at once. The window edits rights only: it starts, changes and
// deletes no user, whatever key is pressed.
class TFormUSERSSecurity : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormUSERSSecurity(QWidget *parent = nullptr);

    DataSet *ADOQuery1;         // the users
    DataSet *ADOQuery2;         // the selected user's rights
    DataSet *qryFunctionM;      // the catalogue, for the function names
    DataSource *DataSource2;
    QTreeView *cxDBTreeList1;
    DBEditTreeModel *rightsModel;
    QPushButton *BtnSelectAll;      // 全选
    QPushButton *BtnClearAll;       // 全清
    // The group boxes 编辑, 记帐, 取消记帐, 打印, 打印格式, 导出数据, in that order.
    QList<QCheckBox *> GroupBoxes;

    void ActionNewExecute() override;
    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionCancelExecute() override;
    void ActionPostExecute() override;

    // 全选 / 全清: every rights row of the selected user.
    void SetAllRights(bool allowed);
    // A group box ticked grants the letter's functions and the main-menu
    // entries ("H") leading to them; cleared, it forbids the letter's only.
    void SetGroupRights(const QString &letter, bool allowed);

protected:
    void FormShow() override;
    void dsSingleStateChange() override;

private:
    QString selectedUser() const;
    void updateRights(const QString &sql, const QVariantList &values);
    void reopenRights();
    void loadFunctionNames();

    QHash<QString, QString> m_functionNames;
};
