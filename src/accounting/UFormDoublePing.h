#pragma once

#include "core/UFormRootP.h"

#include <QString>

class DataGrid;
class DataSet;
class DataSource;
class MoneyCellDelegate;
class QBoxLayout;
class QDateEdit;
class QLabel;
class QToolBar;
class Report;
class TDBOperation;

// 凭证根模板: the visual root of the voucher family: toolbar, title, head,
// line grid and foot, the datasets and the engine, and the eight hooks.
class TFormDoublePingROOT : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormDoublePingROOT(QWidget *parent = nullptr);

    // --- hooks, in their slot order ---
    virtual void BeforeSaveBill() {}
    virtual void SpareHookA() {}
    virtual void SpareHookB() {}
    virtual void ConfirmTallyBill();
    virtual void BeforeDeleteBill() {}
    virtual void BeforeDeleteLine() {}
    virtual void BeforeEditBill() {}
    virtual void SpareHookC() {}

    // --- components ---
    DataSet *qryMaster;
    DataSet *qryDetail;
    DataSource *dsMaster;
    DataSource *dsDetail;
    DataSet *ADOQuery1;             // the SYSTEM scratch row
    TDBOperation *DBOperation1;
    Report *AcReport_BILL_DOUBLE;
    QToolBar *ToolBar1;
    QLabel *Label3;
    QLabel *fcLabel4;
    QDateEdit *wwDBDateTimePicker1;
    DataGrid *wwDBGrid1;
    MoneyCellDelegate *sncDBCurrencyInplaceEdit;

protected:
    // Rows the descendants fill: the head beside the date, and the foot.
    QBoxLayout *headLayout() const { return m_head; }
    QBoxLayout *footLayout() const { return m_foot; }

private:
    QBoxLayout *m_head;
    QBoxLayout *m_foot;
};

// 凭证模板: binds the toolbar, the shortcuts, the data-set events, the money
// editor of the amount cells, the debit and credit footers and print to
// the bill engine. The commands are virtual: the voucher form replaces
// several by name.
class TFormDoublePing : public TFormDoublePingROOT
{
    Q_OBJECT
public:
    TFormDoublePing(const QString &masterTable, const QString &detailTable, QWidget *parent = nullptr);

    virtual void ActionFirstExecute();
    virtual void ActionPriorExecute();
    virtual void ActionNextExecute();
    virtual void ActionLastExecute();
    virtual void ActionNewExecute();
    virtual void ActionEditExecute();
    virtual void ActionDeleteExecute();
    virtual void ActionCancelExecute();
    virtual void ActionPostExecute();           // 保存
    virtual void ActionAccountExecute();        // 记帐, Ctrl+J
    virtual void ToolButtonJieDaiClick() {}     // 借贷
    virtual void ToolButtonZhaoPingClick() {}   // 找平
    virtual void ToolButton1Click() {}          // 审核
    virtual void ToolButton2Click();            // 取消记帐, Ctrl+Q
    void ToolButtonPRINTClick();
    void ToolButtonPrintStyleClick();
    void ToolButtonSETCOLClick();
    void ButtonADDClick();
    void ButtonDELClick();

    // The debit and credit footers from the current lines.
    void UpdateFooters();
    bool canCloseWithoutLoss() override;

protected:
    void FormShow() override;
    // Loads the voucher's print template; throws when it is missing.
    void loadTemplate();
    // The print variables: the debit and credit totals.
    virtual void setPrintVariables();
    void masterStateChanged();

private:
    void buildToolBar();
    void bindDataSets(const QString &detailTable);
};
