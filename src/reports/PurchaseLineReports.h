#pragma once

#include "SalesLineReports.h"

// The purchase reports take the trade reports' filters and add the vendor.
class PurchaseReportBase : public SalesReportBase
{
    Q_OBJECT
public:
    PickedFilter *vendor() const { return m_vendor; }

protected:
    using SalesReportBase::SalesReportBase;

    // `column` as the form's clause writes it ("VendorID", "VIEWCGRK.VENDORID").
    ReportFilter *vendorFilter(const QString &column, const QString &variable = QStringLiteral("供应商"));
    // Vendor data by key and flag.
    static QList<CalculatedField> vendorFields();
    // Display formats set on the fields each time the data set opens.
    void setFormats(QList<QPair<QString, QString>> formats);

private:
    PickedFilter *m_vendor = nullptr;
};

// 采购明细表: every receipt and return line with its amount, tax and amount
// with tax worked out from the line's figures; a row opens its bill.
class TFormCGMXB : public PurchaseReportBase
{
    Q_OBJECT
public:
    explicit TFormCGMXB(QWidget *parent = nullptr);

protected:
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
};

// 商品采购明细表: the lines through GOODSCGRKMXB, as the procedure gives them.
class TFormStoreDoubleMXB : public PurchaseReportBase
{
    Q_OBJECT
public:
    explicit TFormStoreDoubleMXB(QWidget *parent = nullptr);
};

// 供应商供货明细表: the lines through VENDORCGRKMXB, with the goods data.
class TFormVENDORCGRKMXB : public PurchaseReportBase
{
    Q_OBJECT
public:
    explicit TFormVENDORCGRKMXB(QWidget *parent = nullptr);

protected:
    void calcColumns(DataSet &rows) override;
};
