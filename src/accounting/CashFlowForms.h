#pragma once

#include "framework/UFormSingleTable.h"

#include <QDialog>

class DataGrid;
class DataSet;
class QLabel;

// 现金流量代码设置: the cash-flow items, codes typed by the user.
class TFormCW_XianJINLXM : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormCW_XianJINLXM(QWidget *parent = nullptr);

    DataSet *ADOQuery1;
    DBCheckBox *rbIn;       // 流动方向 流入 (DCFlag 1)
    DBCheckBox *rbOut;      // 流出 (-1)
    QLabel *lbNote;

    void ToolButtonDataToClick() override;

protected:
    void FormClose() override;
};

// The allocation grid both cash-flow dialogs show: the connection's work
// rows with the item names; inflow and outflow editable, each row written
// when the user leaves it.
class CashFlowWorkDialog : public QDialog
{
    Q_OBJECT
public:
    CashFlowWorkDialog(const QString &caption, QWidget *parent = nullptr);

    DataSet *ADOQuery1;
    DataGrid *wwDBGrid1;
    QLabel *lbTitle;
    QLabel *lbLine;

    // Writes the row being edited into the work table.
    void postPending();
    // The voucher the work rows belong to (of the first row).
    QString billId() const;

    virtual void btnOKClick() = 0;

protected:
    void addButtons();
};

// 现金流量金额分配 of one voucher: its cash difference and the split.
class TDLGFormCW_XianJinLLFP : public CashFlowWorkDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_XianJinLLFP(QWidget *parent = nullptr);

    // 确定: CW_XianJinLLFP stores the split; a refusal is shown and the
    // dialog stays open.
    void btnOKClick() override;
};

// 现金流量初始数据: the opening figures per item.
class TDLGFormCW_XianJinLLCSSJ : public CashFlowWorkDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_XianJinLLCSSJ(const QString &period, QWidget *parent = nullptr);

    void btnOKClick() override;
};

// The openers the allocation list and the menu call (modal, freed after).
void ShowCashFlowAllocation();
void ShowCashFlowOpening(const QString &periodText);

void registerCashFlowForms();
