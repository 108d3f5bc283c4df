#pragma once

#include "ChartOfAccounts.h"

#include <QDialog>

#include <memory>

class DataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

// 会计科目: the tree of one category of the chart at a time, with the pick
// and the maintenance buttons. Mode 1 maintains, mode 3 picks a detail
// account for the caller (PickedAccountCode / PickedAccountName).
class TDLGFormZw_km : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormZw_km(int mode, QWidget *parent = nullptr);
    ~TDLGFormZw_km() override;

    int mode() const { return m_mode; }
    int category() const { return m_category; }
    QTreeWidget *tree() const { return m_tree; }
    DataSet *list() const;

    // The buttons, in the dialog's order.
    void ButtonOKClick();           // 确定 (also Esc)
    void ButtonAddSameClick();      // 增加同级
    void ButtonAddBelowClick();     // 增加下级
    void ButtonEditClick();         // 修 改
    void ButtonDeleteClick();       // 删 除
    void TreeDblClick();            // double-click or Enter on the tree
    void setCategory(int category); // 1 to 5, as the tabs
    // Makes the account current in the list and the tree.
    bool selectAccount(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reopen(const QString &keep = {});
    void rebuildTree();
    void followTree(QTreeWidgetItem *item);
    QString currentCode() const;
    void editAccount(int mode);

    int m_mode;
    int m_category = 1;
    QTabBar *m_tabs;
    QTreeWidget *m_tree;
    bool m_filling = false;
};

// 新增科目 / 修改科目: adds an account next to or below the current one of
// the chart's list, or changes it.
class TDLGFormZw_kmEDIT : public QDialog
{
    Q_OBJECT
public:
    TDLGFormZw_kmEDIT(DataSet *list, int mode, int category, QWidget *parent = nullptr);
    ~TDLGFormZw_kmEDIT() override;

    const ChartOfAccounts::AccountEdit &edit() const { return *m_edit; }
    QLabel *parentLabel() const { return m_parentPart; }
    QLineEdit *segmentEdit() const { return m_segment; }
    QLineEdit *nameEdit() const { return m_name; }
    QCheckBox *cashFlowBox() const { return m_cashFlow; }
    QComboBox *currencyBox() const { return m_currency; }
    QComboBox *directionBox() const { return m_direction; }
    // 不核算外币 / 核算所有币种 / 核算单一外币 as 1, 2, 3.
    void setForeignCurrency(int wbhs);

    void ButtonOKClick();           // 确认

    void done(int result) override;

private:
    int selectedCurrencyMode() const;

    std::unique_ptr<ChartOfAccounts::AccountEdit> m_edit;
    QLabel *m_parentPart;
    QLineEdit *m_segment;
    QLineEdit *m_name;
    QRadioButton *m_currencyModes[3];
    QComboBox *m_currency;
    QComboBox *m_direction;
    QCheckBox *m_cashFlow;
    bool m_finished = false;
};
