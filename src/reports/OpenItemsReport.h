#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class PickedFilter;

// The bills on which money is still open: purchase receipts not fully paid
// or sales deliveries not fully collected, one row per bill with what was
// billed, what is settled and the rest. Every condition value is bound.
class OpenItemsReport : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Side { Purchase, Sales };
    OpenItemsReport(Side side, QWidget *parent = nullptr);

    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *partner() const { return m_partner; }
    PickedFilter *employee() const { return m_employee; }
    PickedFilter *department() const { return m_department; }

protected:
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    void bindValues(DataSet &query) const;

    Side m_side;
    DateRangeFilter *m_dates;
    PickedFilter *m_partner;
    PickedFilter *m_employee;
    PickedFilter *m_department;
};

// 采购未付款单据报表
class TFormCGWFBILL : public OpenItemsReport
{
    Q_OBJECT
public:
    explicit TFormCGWFBILL(QWidget *parent = nullptr) : OpenItemsReport(Side::Purchase, parent) {}
};

// 销售未收款单据报表
class TFormXSWSBILL : public OpenItemsReport
{
    Q_OBJECT
public:
    explicit TFormXSWSBILL(QWidget *parent = nullptr) : OpenItemsReport(Side::Sales, parent) {}
};
