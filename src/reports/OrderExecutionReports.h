#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class OptionFilter;
class PickedFilter;
class TextFilter;

// How far orders are carried out: per order line what was ordered,
// executed, terminated and is still open, through one of the order-line
// procedures. Both option boxes start ticked, so the report opens on the
// open lines of running orders.
class OrderExecutionReport : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Side { Sales, Purchase };

    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *store() const { return m_store; }
    PickedFilter *partner() const { return m_partner; }
    PickedFilter *employee() const { return m_employee; }
    TextFilter *goodsCode() const { return m_code; }
    OptionFilter *hideCompleted() const { return m_hideCompleted; }
    OptionFilter *hideTerminated() const { return m_hideTerminated; }

protected:
    // A partner form lists the goods of each line, a goods form the
    // partner.
    OrderExecutionReport(Side side, bool partnerColumn, const QString &formName, const QString &caption,
                         const WhereReport::Call &procedure, QWidget *parent);

    void calcFields(DataSet &row) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    Side m_side;
    DateRangeFilter *m_dates;
    PickedFilter *m_store;
    PickedFilter *m_partner;
    PickedFilter *m_employee;
    TextFilter *m_code;
    OptionFilter *m_hideCompleted;
    OptionFilter *m_hideTerminated;
};

// 客户销售订单细表: sales order lines with their goods.
class TFormCLIENTXSDDMXB : public OrderExecutionReport
{
    Q_OBJECT
public:
    explicit TFormCLIENTXSDDMXB(QWidget *parent = nullptr);
};

// 商品销售订单明细表: sales order lines with their client.
class TFormGOODSXSDDMXB : public OrderExecutionReport
{
    Q_OBJECT
public:
    explicit TFormGOODSXSDDMXB(QWidget *parent = nullptr);
};

// 供应商采购订单明细表: purchase order lines with their goods.
class TFormVENDORCGDDMXB : public OrderExecutionReport
{
    Q_OBJECT
public:
    explicit TFormVENDORCGDDMXB(QWidget *parent = nullptr);
};

// 商品采购订单明细表: purchase order lines with their vendor.
class TFormGOODSCGDDMXB : public OrderExecutionReport
{
    Q_OBJECT
public:
    explicit TFormGOODSCGDDMXB(QWidget *parent = nullptr);
};
