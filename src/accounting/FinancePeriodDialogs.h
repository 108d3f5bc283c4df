#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

// The dialogs of the finance period operations: each shows the period,
// runs one database call on 确定 and reports its result. 取消 calls nothing.
// A database error is shown and the dialog stays open.
class FinancePeriodDialog : public QDialog
{
    Q_OBJECT
public:
    FinancePeriodDialog(const QString &caption, QWidget *parent = nullptr);

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // The year and month shown (display only).
    void addPeriodFields(const QString &group, const QString &yearCaption, const QString &monthCaption,
                         const QString &year, const QString &month);
    void addText(const QStringList &lines);
    void addButtons();
    // The call of 确定; closing the dialog is the caller's.
    virtual void run() = 0;

    QVBoxLayout *body = nullptr;

public:
    QLineEdit *edYear = nullptr;
    QLineEdit *edMonth = nullptr;
};

// 凭证登帐: posts the audited vouchers of the current period.
class TDLGFormCW_DengZhang : public FinancePeriodDialog
{
    Q_OBJECT
public:
    TDLGFormCW_DengZhang(const QString &year, const QString &month, const QString &userName, QWidget *parent = nullptr);

protected:
    void run() override;

private:
    QString m_userName;
};

// 反登帐: takes back the posting of the current period.
class TDLGFormCW_FanDengZhang : public FinancePeriodDialog
{
    Q_OBJECT
public:
    TDLGFormCW_FanDengZhang(const QString &year, const QString &month, QWidget *parent = nullptr);

protected:
    void run() override;
};

// 结转本期损益: carries the profit-and-loss balances to 本年利润.
class TDLGFormCW_JieZhuanSY : public FinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_JieZhuanSY(const QString &userName, QWidget *parent = nullptr);

    QRadioButton *rbPositive = nullptr;     // 1: always positive amounts
    QRadioButton *rbOpposite = nullptr;     // 2: opposite the account's direction
    QCheckBox *cbPostAtOnce = nullptr;

    // @JieZhuanFlag and @DengZhangFlag as the controls stand.
    int transferDirection() const;
    int postAtOnce() const;

protected:
    void run() override;

private:
    QString m_userName;
};

// 期末结账: closes the current period.
class TDLGFormCW_QiMoJieZhang : public FinancePeriodDialog
{
    Q_OBJECT
public:
    TDLGFormCW_QiMoJieZhang(const QString &year, const QString &month, QWidget *parent = nullptr);

protected:
    void run() override;
};

// 反结账: returns to the closed period before the current one.
class TDLGFormCW_FanQiMoJieZhang : public FinancePeriodDialog
{
    Q_OBJECT
public:
    TDLGFormCW_FanQiMoJieZhang(const QString &year, const QString &month, QWidget *parent = nullptr);

    QCheckBox *cbDeleteTransfer = nullptr;

protected:
    void run() override;
};

// 反审核: takes back the audit of the unposted vouchers of a period from a
// date on, within a range of serials.
class TDLGFormCW_FanShenHe : public FinancePeriodDialog
{
    Q_OBJECT
public:
    TDLGFormCW_FanShenHe(const QString &year, const QString &month, QWidget *parent = nullptr);

    QSpinBox *seYear = nullptr;
    QSpinBox *seMonth = nullptr;
    QDateEdit *deFrom = nullptr;
    QSpinBox *seFromSerial = nullptr;
    QSpinBox *seToSerial = nullptr;

protected:
    void run() override;
};
