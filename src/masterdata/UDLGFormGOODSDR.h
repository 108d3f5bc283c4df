#pragma once

#include "core/PublicPickers.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class SqlConnection;
class StoredProc;

// "选择钢材和仓库": a store and conditions on the steel items, with a
// preview of the items that meet them. 全部添加到单据 hands the store and
// the conditions to the opener as the dialog shows them then.
class TDLGFormGOODSDR : public QDialog, public GoodsStoreChooser
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSDR(SqlConnection *connection = nullptr, QWidget *parent = nullptr);

    DataSet *list() override;
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    bool execPick() override;
    GoodsStoreChoice choice() const override { return m_choice; }

    // 过滤: takes the store and the ticked conditions and lists the items.
    void ToolButton5Click();
    // ":::": the category through the category picker.
    void Button2Click();
    // 全部添加到单据: refused without a store.
    void Button3Click();

    QComboBox *ComboBoxSTORE;
    QCheckBox *CheckBoxLCODE;
    QCheckBox *CheckBoxCODE;
    QCheckBox *CheckBoxNAME;
    QLineEdit *EditLCODE;       // the category's full name
    QLineEdit *EditCODE;
    QLineEdit *EditNAME;

    static std::function<int(TDLGFormGOODSDR &)> execHook;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readChoice();
    void runGuardedFilter();

    StoredProc *ADOStoredProc1;
    QString m_categoryCode;
    GoodsStoreChoice m_choice;
};

void registerGoodsStoreChooser();
