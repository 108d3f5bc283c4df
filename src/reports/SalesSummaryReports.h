#pragma once

#include "SalesLineReports.h"

class ChoiceFilter;

// 商品销售汇总表: the sales per goods item, sorted as chosen.
class TFormXSCKBILLHZTJB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormXSCKBILLHZTJB(QWidget *parent = nullptr);
    ChoiceFilter *sortChoice() const { return m_sort; }

protected:
    void prepareQuery() override;
    void calcColumns(DataSet &rows) override;

private:
    ChoiceFilter *m_sort;
};

// 客户销售汇总表: the sales per client (key and flag).
class TFormCLIENTXSCKHZTJB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormCLIENTXSCKHZTJB(QWidget *parent = nullptr);

protected:
    void prepareQuery() override;
    void calcColumns(DataSet &rows) override;
};

// 销售日报表 and 销售月报表: the sales per day or per month ("YYYY-MM").
class SalesPeriodReport : public SalesReportBase
{
    Q_OBJECT
public:
    enum class Span { Day, Month };

protected:
    SalesPeriodReport(Span span, QWidget *parent);
    void prepareQuery() override;
};

class TFormXSCKDayBB : public SalesPeriodReport
{
    Q_OBJECT
public:
    explicit TFormXSCKDayBB(QWidget *parent = nullptr) : SalesPeriodReport(Span::Day, parent) {}
};

class TFormXSCKMonthBB : public SalesPeriodReport
{
    Q_OBJECT
public:
    explicit TFormXSCKMonthBB(QWidget *parent = nullptr) : SalesPeriodReport(Span::Month, parent) {}
};
