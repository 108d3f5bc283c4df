#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QSpinBox;

// 过滤条件 of the detail ledger: the two periods and the account range.
// Clicking an account field picks the account in the chart of accounts;
// closing the chart without a choice empties the field.
class TDLGFormCW_MXFLZGuoLv : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_MXFLZGuoLv(QWidget *parent = nullptr);

    QSpinBox *seBeginYear;
    QSpinBox *seBeginMonth;
    QSpinBox *seEndYear;
    QSpinBox *seEndMonth;
    QLineEdit *edBeginItem;     // 起始科目
    QLineEdit *edEndItem;       // 终止科目

    // The modal loop, replaced by tests that fill and close the dialog.
    static std::function<int(TDLGFormCW_MXFLZGuoLv &)> execHook;
    int run();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// What the detail ledger keeps of its last accepted filter.
struct LedgerFilterFields
{
    QString beginPeriod;        // YYYYMM
    QString endPeriod;
    QString beginAccount;
    QString endAccount;
    QString periodLabel;        // "会计期间:2016年3月  至  2016年4月"
};

// Shows the filter dialog preset to the year and month; on OK writes the
// periods, the label and each account code that is not empty into the
// fields and returns true. Cancel leaves them alone.
bool ShowLedgerFilter(const QString &year, const QString &month, LedgerFilterFields &fields);
