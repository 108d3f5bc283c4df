#pragma once

#include "framework/BillFrame.h"

#include <QString>
#include <QStringList>

class ComboDialogDelegate;
class DataGrid;
class DataSet;
class DataSource;
class LookupComboDelegate;
class MoneyCellDelegate;
class QBoxLayout;
class QDateEdit;
class QLabel;
class QToolBar;
class Report;
class TDBOperation;

// What makes one voucher: its kind (tables from the catalogue), title,
// queries, line columns and the fields of its head and foot.
struct VoucherDeclaration
{
    int billType = 0;
    QString title;
    // Default queries; empty: the vouchers of the current finance period
    // (:YYYYMM) and later by CODE, the lines of the current one by ITEMNO.
    QString masterSql;
    QString detailSql;
    QStringList lineColumns;
    QList<HeaderField> head;        // before the line buttons
    QList<HeaderField> foot;
};

// 凭证根模板: the visual root of the voucher family over the bill frame:
// title, head, line grid and foot, and the SYSTEM scratch row.
class TFormDoublePingROOT : public BillFrame
{
    Q_OBJECT
public:
    TFormDoublePingROOT(const VoucherDeclaration &voucher, QWidget *parent = nullptr);

    const VoucherDeclaration &declaration() const { return m_voucher; }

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
    VoucherDeclaration m_voucher;
    QBoxLayout *m_head;
    QBoxLayout *m_foot;
};

// 凭证模板: the voucher's toolbar tools, the money editor of the amount
// cells, the account and summary cells, the debit and credit footers and
// print, and the voucher's rules: one side per line, balanced, numbered in
// sequence per voucher word, audited before posting.
class TFormDoublePing : public TFormDoublePingROOT
{
    Q_OBJECT
public:
    explicit TFormDoublePing(const VoucherDeclaration &voucher, QWidget *parent = nullptr);

    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionPostExecute() override;
    virtual void ToolButtonJieDaiClick();       // 借贷: the line's debit and credit change places
    virtual void ToolButtonZhaoPingClick();     // 找平: the line takes the difference
    virtual void ToolButton1Click();            // 审核
    void ToolButton2Click() override;           // 反审核, also Ctrl+Q
    // Leaving 凭证字 while editing draws the next serial and number.
    void CredTypeExit();
    // The left button of the account cell: a detail account from the chart.
    void AccountPickClick();
    // The summary cell's button.
    void BriefCustomDlg();

    // The debit and credit footers from the current lines.
    void UpdateFooters() override;
    bool canCloseWithoutLoss() override;

    ComboDialogDelegate *wwDBComboDlgBrief;
    LookupComboDelegate *AABBDBLookupCombo1;

protected:
    void FormShow() override;
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &field) override;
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
    void openQueries();
    void dropLinesWithoutAccount();
    void refuseNonDetailAccounts();
    void checkNumbering();
    // 审核 (true) and 反审核 (false).
    void changeAudit(bool audited);
    bool isAudited();
    void focusGrid();

    QString m_drawnKey;
    QString m_lastBrief;
    bool m_settingAmounts = false;
};
