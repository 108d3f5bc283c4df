#pragma once

#include "ConditionPanel.h"
#include "UDLGFormCW_MXFLZGuoLv.h"
#include "UFormReportBase.h"

#include "database/FinanceProcedures.h"
#include "platform/Decimal.h"

#include <QHash>

#include <functional>

class QLabel;
class QSpinBox;

// The account ledgers and summaries of the accounting menu. Their rows come
// from the ledger procedures; the forms add the side word and the absolute
// balance, and pick accounts through the chart of accounts.
namespace LedgerReports {
// The chart of accounts in pick mode: the code picked, empty when none.
// The accounting module installs it (reports cannot reach the chart).
void setAccountPicker(std::function<QString()> picker);
QString pickAccount();
// 借 / 平 / 贷 of a balance signed in the account's direction.
QString sideWord(int direction, const Decimal &balance);
} // namespace LedgerReports

// A period as a year field (2000 to 3000) and a month field (1 to 12):
// "YYYYMM", the month with a leading zero.
class PeriodFilter : public ReportFilter
{
    Q_OBJECT
public:
    explicit PeriodFilter(const QString &caption, QObject *parent = nullptr);
    bool isTicked() const override { return true; }
    QString value() const override;
    QSpinBox *year() const { return m_year; }
    QSpinBox *month() const { return m_month; }
    void place(QGridLayout *grid, int row, int column) override;

private:
    QSpinBox *m_year;
    QSpinBox *m_month;
};

// A whole number in a range.
class NumberFilter : public ReportFilter
{
    Q_OBJECT
public:
    NumberFilter(const QString &caption, int minimum, int maximum, int initial, QObject *parent = nullptr);
    bool isTicked() const override { return true; }
    QString value() const override;
    int number() const;
    QSpinBox *spin() const { return m_spin; }
    void place(QGridLayout *grid, int row, int column) override;

private:
    QSpinBox *m_spin;
};

// The box 会计科目 with a begin and an end account, each picked through
// the chart of accounts ("..." beside the field).
class AccountRangeFilter : public ReportFilter
{
    Q_OBJECT
public:
    explicit AccountRangeFilter(QObject *parent = nullptr);
    bool isTicked() const override;
    QString value() const override;      // the begin account
    QString endValue() const;
    QCheckBox *box() const { return m_box; }
    QLineEdit *begin() const { return m_begin; }
    QLineEdit *end() const { return m_end; }
    // "1001" to "9999" unless ticked; then the fields as they are.
    QString rangeBegin() const;
    QString rangeEnd() const;
    void place(QGridLayout *grid, int row, int column) override;

private:
    QCheckBox *m_box;
    QLineEdit *m_begin;
    QLineEdit *m_end;
};

// What the period-and-level forms share: the two periods, the procedure
// call and the side words of their balances.
class TFormLedgerReportBase : public TFormReportBase
{
    Q_OBJECT
public:
    PeriodFilter *beginPeriod() const { return m_begin; }
    PeriodFilter *endPeriod() const { return m_end; }

protected:
    explicit TFormLedgerReportBase(QWidget *parent);
    // What every ledger form declares alike.
    static ReportDefinition ledgerDefinition();
    // The two period filters, first on the panel.
    QList<ReportFilter *> periods();
    // The inputs of an account range down to a level over the periods.
    LedgerCall::RangeIn rangeInputs(const AccountRangeFilter *accounts, const NumberFilter *level) const;
    // Amounts with separators and two decimals, zero blank.
    void formatAmounts();
    // Sets the side word and the absolute amount of a balance field.
    static void setSide(DataSet &row, int direction, const QString &balance, const QString &side,
                        const QString &absolute, bool blankOnYearTotal);
    static QString amountColumn(const char *field, int width, const char *caption);

    PeriodFilter *m_begin = nullptr;
    PeriodFilter *m_end = nullptr;
};

class TFormCW_ShiSuanPHB : public TFormLedgerReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_ShiSuanPHB(QWidget *parent = nullptr);
    NumberFilter *level() const { return m_level; }

private:
    NumberFilter *m_level;
};

class TFormCW_KeMuYuEHZB : public TFormLedgerReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_KeMuYuEHZB(QWidget *parent = nullptr);
    NumberFilter *level() const { return m_level; }
    AccountRangeFilter *accounts() const { return m_accounts; }

protected:
    void calcFields(DataSet &row) override;

private:
    NumberFilter *m_level;
    AccountRangeFilter *m_accounts;
};

class TFormCW_ZongFenLeiZhang : public TFormLedgerReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_ZongFenLeiZhang(QWidget *parent = nullptr);
    NumberFilter *level() const { return m_level; }
    AccountRangeFilter *accounts() const { return m_accounts; }

protected:
    void calcFields(DataSet &row) override;

private:
    NumberFilter *m_level;
    AccountRangeFilter *m_accounts;
};

// The cash and bank journal of one account of the list.
class TFormCW_RJZINOUTMXB : public TFormLedgerReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_RJZINOUTMXB(QWidget *parent = nullptr);
    ChoiceFilter *account() const { return m_account; }
    void fillAccounts();

protected:
    void prepareQuery() override;
    void calcFields(DataSet &row) override;

private:
    ChoiceFilter *m_account;
    QHash<QString, std::pair<QString, int>> m_chart;   // code -> full name, direction
};

// The detail ledger: 过滤 asks for the periods and the account range in
// its dialog, the navigation steps through the accounts of the range.
class TFormCW_INOUTMXB : public TFormLedgerReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_INOUTMXB(QWidget *parent = nullptr);
    const LedgerFilterFields &filter() const { return m_filter; }
    QLabel *periodLabel() const { return m_periodLabel; }
    const QStringList &accountList() const { return m_list; }
    int position() const { return m_position; }
    QString currentAccount() const;

    void first();
    void previous();
    void next();
    void last();

protected:
    void prepareQuery() override;
    void calcFields(DataSet &row) override;

private:
    void moveTo(int position);

    LedgerFilterFields m_filter;
    QLabel *m_periodLabel;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QStringList m_list;
    QStringList m_names;
    int m_position = -1;
    bool m_stepping = false;
};

// Debit and credit per top-level account over the voucher lines chosen.
class TFormCW_KeMuHZB : public TFormReportBase
{
    Q_OBJECT
public:
    explicit TFormCW_KeMuHZB(QWidget *parent = nullptr);
    DateRangeFilter *dates() const { return m_dates; }

protected:
    void prepareQuery() override;
    void calcFields(DataSet &row) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    DateRangeFilter *m_dates;
    QHash<QString, QString> m_names;
};
