#pragma once

#include "UFormDoublePing.h"

class ComboDialogDelegate;
class Field;
class LookupComboDelegate;
class QComboBox;
class QLineEdit;

// 记 账 凭 证: vouchers are written, numbered, balanced, audited and
// un-audited here.
class TFormCWPingZBILL : public TFormDoublePing
{
    Q_OBJECT
public:
    explicit TFormCWPingZBILL(QWidget *parent = nullptr);

    QComboBox *wwDBLookupComboCredType;     // 凭证字
    QLineEdit *wwDBSpinEditCredNO;          // 凭证序号
    QLineEdit *wwDBSpinEditCredCode;        // 凭证号
    QLineEdit *wwDBSpinEditBillNumber;      // 附件张数
    ComboDialogDelegate *wwDBComboDlgBrief;
    LookupComboDelegate *AABBDBLookupCombo1;

    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionPostExecute() override;
    void ToolButtonJieDaiClick() override;
    void ToolButtonZhaoPingClick() override;
    void ToolButton1Click() override;           // 审核
    void ToolButton2Click() override;           // 反审核, also Ctrl+Q

    // Leaving 凭证字 while editing draws the next serial and number.
    void CredTypeExit();
    // The left button of the account cell: a detail account from the chart.
    void AccountPickClick();
    // The summary cell's button.
    void BriefCustomDlg();

protected:
    void FormShow() override;
    void printVariables(Report &, bool) override {}
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &field) override;

private:
    void openQueries();
    void dropLinesWithoutAccount();
    void refuseNonDetailAccounts();
    void checkNumbering();
    // 审核 (true) and 反审核 (false).
    void changeAudit(bool audited);
    bool isAudited();
    void focusGrid();

    QString m_lastBrief;
    bool m_settingAmounts = false;
};
