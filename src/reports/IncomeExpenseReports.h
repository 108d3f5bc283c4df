#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class PickedFilter;

// The other-income and expense reports: a list of the bills' lines and a
// summary per category in the category tree. Income and expense differ only
// in their tables, captions and look-ups.
enum class MoneyLineSide { Income, Expense };

// 其他收入明细表 / 费用开支明细表: one row per line with its category, text,
// amount, payment method, account and the person who handled it.
class MoneyLinesReport : public TFormReportBase
{
    Q_OBJECT
public:
    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *employee() const { return m_employee; }

protected:
    MoneyLinesReport(MoneyLineSide side, QWidget *parent);
    void calcFields(DataSet &row) override;

private:
    MoneyLineSide m_side;
    DateRangeFilter *m_dates;
    PickedFilter *m_employee;
};

class TFormQTSRMXB : public MoneyLinesReport
{
    Q_OBJECT
public:
    explicit TFormQTSRMXB(QWidget *parent = nullptr) : MoneyLinesReport(MoneyLineSide::Income, parent) {}
};

class TFormFYKZMXB : public MoneyLinesReport
{
    Q_OBJECT
public:
    explicit TFormFYKZMXB(QWidget *parent = nullptr) : MoneyLinesReport(MoneyLineSide::Expense, parent) {}
};

// 其他收入汇总表 / 费用开支汇总表: the amount of every category, its
// sub-categories summed into it, as a tree; export writes the flat rows.
class MoneyCategoryTreeReport : public TFormReportBase
{
    Q_OBJECT
public:
    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *employee() const { return m_employee; }

protected:
    MoneyCategoryTreeReport(MoneyLineSide side, QWidget *parent);
    void calcFields(DataSet &row) override;

private:
    MoneyLineSide m_side;
    DateRangeFilter *m_dates;
    PickedFilter *m_employee;
};

class TFormQTSRBILLTREE : public MoneyCategoryTreeReport
{
    Q_OBJECT
public:
    explicit TFormQTSRBILLTREE(QWidget *parent = nullptr) : MoneyCategoryTreeReport(MoneyLineSide::Income, parent) {}
};

class TFormFYKZBILLTREE : public MoneyCategoryTreeReport
{
    Q_OBJECT
public:
    explicit TFormFYKZBILLTREE(QWidget *parent = nullptr) : MoneyCategoryTreeReport(MoneyLineSide::Expense, parent) {}
};
