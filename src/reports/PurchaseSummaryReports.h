#pragma once

#include "PurchaseLineReports.h"

// 商品采购汇总表: receipts and returns per goods code.
class TFormStoreDoubleHZTJB : public PurchaseReportBase
{
    Q_OBJECT
public:
    explicit TFormStoreDoubleHZTJB(QWidget *parent = nullptr);

protected:
    void prepareQuery() override;
    void calcColumns(DataSet &rows) override;
};

// 供应商供货汇总表: the purchase bills per vendor (key and flag), with what
// is owed to the vendor.
class TFormVENDORCGRKHZTJB : public PurchaseReportBase
{
    Q_OBJECT
public:
    explicit TFormVENDORCGRKHZTJB(QWidget *parent = nullptr);

protected:
    void prepareQuery() override;
    void calcColumns(DataSet &rows) override;
};
