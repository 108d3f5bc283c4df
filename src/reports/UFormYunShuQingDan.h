#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class PickedFilter;
class TextFilter;

// 运输清单: the goods lines carriers moved for purchase receipts and sales
// deliveries, one row per carrier of the bill, with the freight amount of
// each row; a row opens its bill.
class TFormYunShuQingDan : public TFormReportBase
{
    Q_OBJECT
public:
    explicit TFormYunShuQingDan(QWidget *parent = nullptr);
    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *carrier() const { return m_carrier; }
    TextFilter *goodsCode() const { return m_code; }
    TextFilter *material() const { return m_material; }

protected:
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    DateRangeFilter *m_dates;
    PickedFilter *m_carrier;
    TextFilter *m_code;
    TextFilter *m_material;
};
