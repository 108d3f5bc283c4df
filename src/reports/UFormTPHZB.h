#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;

// 调平金额明细表: the amounts written off to balance a partner's account, on
// three pages (purchase payments, sales receipts, freight payments), each
// queried, totalled and exported on its own; nothing is printed.
class TFormTPHZB : public TFormReportBase
{
    Q_OBJECT
public:
    enum Page { Payments = 0, Receipts = 1, Freight = 2 };

    explicit TFormTPHZB(QWidget *parent = nullptr);
    DateRangeFilter *dates(int page) const { return m_dates[page]; }

protected:
    void calcFields(DataSet &row) override;

private:
    DateRangeFilter *m_dates[3] = {};
};
