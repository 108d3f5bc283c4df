/*
 * Lists the balancing amounts of posted bills on three pages: purchase payments, sales receipts
 * and freight payments. The page helper builds what the definitions share, the constructor adds
 * each page's calculated fields and date filter before building the form, and calcFields fills in
 * the partner's details according to the page a row belongs to. The order of the pages has to stay
 * that of the Page enum, since data sets and filters are reached by that number.
 */
#include "UFormTPHZB.h"

#include "ConditionPanel.h"

#include "core/UDmData.h"
#include "database/BillKinds.h"
#include "platform/DataSet.h"

namespace {

// The select lines must yield a column called SUMAMT, as the grid and the footer both use that
// name, whereas amount names the bill's own column for the condition.
ReportDefinition page(const char *caption, QStringList select, const BillKind &kind, const char *partner,
                      const char *partnerTitle, const char *amount)
{
    ReportDefinition d;
    d.pageCaption = QString::fromUtf8(caption);
    d.selectLines = std::move(select);
    d.viewName = kind.master;
    // A bill still being entered has written nothing off.
    d.whereHead = QStringLiteral("  where  COALESCE(%1,0) <>0 AND FLAGPOST = 1").arg(QLatin1String(amount));
    d.columns = {QStringLiteral("%1\t30\t%2\tT").arg(QLatin1String(partner), QString::fromUtf8(partnerTitle)),
                 QStringLiteral("Code\t16\t单据号\tT"), QStringLiteral("SUMAMT\t14\t调平金额\tT")};
    d.totals = {{QStringLiteral("SUMAMT"), ReportTotal::Sum::Plain, 2, QString()}};
    d.exportTitle = QStringLiteral("调平金额汇总表");
    d.printable = false;
    d.columnLayout = false;
    return d;
}

} // namespace

TFormTPHZB::TFormTPHZB(QWidget *parent) : TFormReportBase(parent)
{
    ReportDefinition first = page("采购付款单",
                                  {QStringLiteral("SELECT Vendor_CLIENT_ID  as VENDORID,CODE,VendorFlag,"),
                                   QStringLiteral(" MianAMT as SUMAMT ")},
                                  BillKinds::relating(BillKind::Side::Purchase, BillKind::Relation::Settles), "VendorName", "供应商名称", "MianAMT");
    // Form name and caption are set on the first definition only; the other two pages go without.
    first.formName = QStringLiteral("FormTPHZB");
    first.caption = QStringLiteral("调平金额明细表");
    first.calculatedFields = {{QStringLiteral("VendorName"), FieldType::String},
                              {QStringLiteral("VendorCONTATOR"), FieldType::String},
                              {QStringLiteral("VendorPHONE"), FieldType::String}};

    // The same partner column is read as on the payments page, but under the name ClientID, to go
    // with the client fields declared below.
    ReportDefinition receipts = page("销售收款单",
                                     {QStringLiteral("SELECT Vendor_CLIENT_ID as ClientID,CODE,ClientFlag,"),
                                      QStringLiteral(" MianAMT as SUMAMT ")},
                                     BillKinds::relating(BillKind::Side::Sales, BillKind::Relation::Settles), "CLIENTNAME", "客户名称", "MianAMT");
    receipts.calculatedFields = {{QStringLiteral("CLIENTNAME"), FieldType::String},
                                 {QStringLiteral("ClientCONTATOR"), FieldType::String},
                                 {QStringLiteral("ClientPHONE"), FieldType::String}};

    // A freight payment's SUMAMT is all it wrote off against the carrier.
    ReportDefinition freight = page("运费结算单", {QStringLiteral("SELECT VendorID,CODE,"), QStringLiteral(" SUMAMT ")},
                                    BillKinds::onlyOf(BillKind::Posting::FreightPayment), "VendorName", "运输单位名称", "SUMAMT");
    freight.calculatedFields = {{QStringLiteral("VendorName"), FieldType::String}};
    // Pointers let the loop change the definitions themselves. The filters must be in place before
    // build, because the list given to it copies receipts and freight.
    ReportDefinition *pages[] = {&first, &receipts, &freight};
    for (int p = 0; p < 3; ++p) {
        m_dates[p] = new DateRangeFilter(QStringLiteral("制单日期"), QString(), QString(), true, this);
        pages[p]->filters = {m_dates[p]};
    }
    build(first, {receipts, freight});
    for (int p = 0; p < 3; ++p)
        dataSet(p)->afterOpen = [](DataSet &ds) {
            if (Field *f = ds.findField(QStringLiteral("SUMAMT")))
                f->setDisplayFormat(QStringLiteral("#,##0.00"));
        };
}

void TFormTPHZB::calcFields(DataSet &row)
{
    if (!DmData)
        return;
    // The page is told by the identity of the data set, so row has to be the page's own data set
    // and not a copy.
    if (&row == dataSet(Payments)) {
        DmData->FillVendorFields(&row);
    } else if (&row == dataSet(Receipts)) {
        DmData->FillClientFields(&row);
    } else {
        // What remains is the freight page, where only the carrier's name is looked up, from the
        // VendorID its select lines fetch.
        row.fieldByName(QStringLiteral("VendorName"))
            ->setAsString(DmData->GetYunShuDWName(row.fieldByName(QStringLiteral("VendorID"))->asString()));
    }
}
