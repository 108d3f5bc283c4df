#pragma once

#include "framework/BillFrame.h"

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

// 凭证根模板: the visual root of the voucher family over the bill frame:
// title, head, line grid and foot, and the SYSTEM scratch row.
class TFormDoublePingROOT : public BillFrame
{
    Q_OBJECT
public:
    TFormDoublePingROOT(const QString &masterTable, const QString &detailTable, QWidget *parent = nullptr);

    // --- components ---
    DataSet *ADOQuery1;             // the SYSTEM scratch row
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

// 凭证模板: the voucher's toolbar tools, the money editor of the amount
// cells, the debit and credit footers and print.
class TFormDoublePing : public TFormDoublePingROOT
{
    Q_OBJECT
public:
    TFormDoublePing(const QString &masterTable, const QString &detailTable, QWidget *parent = nullptr);

    virtual void ToolButtonJieDaiClick() {}     // 借贷
    virtual void ToolButtonZhaoPingClick() {}   // 找平
    virtual void ToolButton1Click() {}          // 审核

    // The debit and credit footers from the current lines.
    void UpdateFooters() override;
    bool canCloseWithoutLoss() override;

protected:
    void FormShow() override;
    // The print variables: the debit and credit totals.
    void printVariables(Report &report, bool preview) override;
    void beforeNewBill() override;
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    void linesOpened() override;
    void linePosted() override { UpdateFooters(); }
    void saveBill() override;
    void addPostingTools() override;

private:
    void bindDataSets();

    QString m_drawnKey;
};
