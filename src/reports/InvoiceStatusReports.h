#pragma once

#include "ConditionPanel.h"
#include "UFormReportBase.h"

class QRadioButton;

// 全部 / 已开发票 / 未开发票: the bills by their issued mark.
class InvoiceStateFilter : public ReportFilter
{
    Q_OBJECT
public:
    enum State { All = 0, Issued = 1, NotIssued = 2 };
    explicit InvoiceStateFilter(QObject *parent = nullptr);

    bool isTicked() const override { return state() != All; }
    // The state's number, "0" for all.
    QString value() const override { return QString::number(state()); }
    State state() const;
    void setState(State state);
    QRadioButton *button(State state) const { return m_buttons[state]; }

    void addVariables(QVariantMap &) const override {}
    void place(QGridLayout *grid, int row, int column) override;

private:
    QRadioButton *m_buttons[3];
};

// The posted bills whose partner wants an invoice, two bill tables read
// by one WHERE text: issued mark, invoice type, date and number, bill
// amount, invoiced and not invoiced; a row opens its bill.
class InvoiceStatusReport : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Side { Sales, Purchase };

    DateRangeFilter *dates() const { return m_dates; }
    InvoiceStateFilter *state() const { return m_state; }
    DateRangeFilter *invoiceDates() const { return m_invoiceDates; }
    PickedFilter *partner() const { return m_partner; }

protected:
    InvoiceStatusReport(Side side, QWidget *parent);

    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    Side m_side;
    DateRangeFilter *m_dates;
    InvoiceStateFilter *m_state;
    DateRangeFilter *m_invoiceDates;
    PickedFilter *m_partner;
};

// 销售发票清单报表: sales deliveries and sales returns.
class TFormXSFaPiaoTJB : public InvoiceStatusReport
{
    Q_OBJECT
public:
    explicit TFormXSFaPiaoTJB(QWidget *parent = nullptr);
};

// 采购发票清单报表: purchase receipts and purchase returns.
class TFormCGFaPiaoTJB : public InvoiceStatusReport
{
    Q_OBJECT
public:
    explicit TFormCGFaPiaoTJB(QWidget *parent = nullptr);
};
