#pragma once

#include "SalesLineReports.h"

// What the three gross-profit summaries share: the cost, sales and profit
// sums the database adds up per group, the margin worked out per row and
// the footers of the sales amount and the cost.
class GrossProfitSummary : public SalesReportBase
{
    Q_OBJECT
protected:
    using SalesReportBase::SalesReportBase;

    // The three sums from the sales totals, which keep each line's cost
    // and margin as the line report works them out.
    static QStringList keptProfitLines();
    // Brings the sales totals up to date, for the summaries that read them.
    static void refreshTotals();
    static QList<ReportTotal> profitTotals();
    // MLV := MLRAMT / XSAMT × 100, empty when nothing was sold: of the row
    // being calculated, or of every row the column pass covers.
    static void fillMargin(DataSet &row);
    static void fillMargins(DataSet &rows);
    void calcFields(DataSet &row) override { fillMargin(row); }
    void calcColumns(DataSet &rows) override
    {
        fillMargins(rows);
        fillNames(rows);
    }
    // The names of each summary's rows, by the column.
    virtual void fillNames(DataSet &rows) = 0;
    // Builds a summary over the sales and returns with the three sums'
    // footers and the margin column last, shown as a percentage.
    void buildSummary(ReportDefinition d);
};

// 销售毛利汇总表(按客户、不含税价)
class TFormCLIENTXSCKMLR : public GrossProfitSummary
{
    Q_OBJECT
public:
    explicit TFormCLIENTXSCKMLR(QWidget *parent = nullptr);

protected:
    void prepareQuery() override { refreshTotals(); }
    void fillNames(DataSet &rows) override;
};

// 销售按单毛利计算(不含税价): one row per bill.
class TFormXSCKBILLMLR : public GrossProfitSummary
{
    Q_OBJECT
public:
    explicit TFormXSCKBILLMLR(QWidget *parent = nullptr);

protected:
    void prepareQuery() override { refreshTotals(); }
    void fillNames(DataSet &rows) override;
};

// 销售毛利汇总表(按商品、不含税价)
class TFormXSCKBILLMLRHZB : public GrossProfitSummary
{
    Q_OBJECT
public:
    explicit TFormXSCKBILLMLRHZB(QWidget *parent = nullptr);

protected:
    void prepareQuery() override { refreshTotals(); }
    void fillNames(DataSet &rows) override;
};

// 销售毛利明细表(不含税价): the lines through GOODSXSCKMLRMXB, every figure
// from the procedure.
class TFormGOODSXSCKMLRMXB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormGOODSXSCKMLRMXB(QWidget *parent = nullptr);
};
