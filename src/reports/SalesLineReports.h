#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class PickedFilter;
class TextFilter;

// The filters the sales reports share; each form declares those it has, in
// the order it tests them. Each makes its filter once and keeps it.
class SalesReportBase : public TFormReportBase
{
    Q_OBJECT
public:
    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *store() const { return m_store; }
    PickedFilter *client() const { return m_client; }
    PickedFilter *employee() const { return m_employee; }
    PickedFilter *department() const { return m_department; }
    PickedFilter *category() const { return m_category; }
    TextFilter *goodsCode() const { return m_code; }
    TextFilter *material() const { return m_material; }

protected:
    using TFormReportBase::TFormReportBase;

    // `prefix` qualifies the line view's columns ("VIEWXSCK." or empty).
    ReportFilter *dateFilter(const QString &endVariable = QStringLiteral("截止日期"));
    ReportFilter *storeFilter(const QString &prefix);
    ReportFilter *clientFilter(const QString &caption = QStringLiteral("客户"));
    ReportFilter *employeeFilter();
    ReportFilter *departmentFilter();
    ReportFilter *categoryFilter(const QString &prefix);
    ReportFilter *goodsCodeFilter(const QString &caption, const QString &prefix);
    ReportFilter *materialFilter(const QString &prefix);

    // Goods data by the row's goods code; client data by key and flag.
    static QList<CalculatedField> goodsFields();
    static QList<CalculatedField> clientFields();

private:
    DateRangeFilter *m_dates = nullptr;
    PickedFilter *m_store = nullptr;
    PickedFilter *m_client = nullptr;
    PickedFilter *m_employee = nullptr;
    PickedFilter *m_department = nullptr;
    PickedFilter *m_category = nullptr;
    TextFilter *m_code = nullptr;
    TextFilter *m_material = nullptr;
};

// 销售明细表: every line with its price with tax, amount, tax and amount
// with tax worked out from the line's figures; a row opens its bill.
class TFormXSMXB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormXSMXB(QWidget *parent = nullptr);

protected:
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
};

// 商品销售明细表: the lines through GOODSXSCKMXB.
class TFormXSCKBILLMXB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormXSCKBILLMXB(QWidget *parent = nullptr);
};

// 客户销售明细表: the lines through CLIENTXSCKMXB, with the goods data.
class TFormCLIENTXSCKMXB : public SalesReportBase
{
    Q_OBJECT
public:
    explicit TFormCLIENTXSCKMXB(QWidget *parent = nullptr);

protected:
    void calcColumns(DataSet &rows) override;
};
