#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "WhereReport.h"
#include "platform/SqlConnection.h"

namespace {

const char *const PriceTypeName = "CASE VIEWCGRK.PRICETYPE WHEN 1 THEN '重量' WHEN 0 THEN '数量' ELSE '' END";
const char *const GoodsCode = "VIEWCGRK.GOODSCODE";
const char *const GoodsUnit = "VIEWCGRK.UNIT";
const QString ByBill = QStringLiteral("ORDER BY VIEWCGRK.BILLDATE, VIEWCGRK.CODE, VIEWCGRK.ITEMNO");

// The purchase lines with their goods' code and unit, under the name the
// forms' WHERE texts use, and the vendor's name (a client acting as vendor
// by its flag). SQLite merges the view's two halves in the order asked
// when nothing is joined to them and the order is read: each half walks
// its heads' index, so the first lines of a month come before the rest is
// read. PostgreSQL reads the names once per row by a join.
struct PurchaseLines
{
    QString view = QStringLiteral("VIEWCGRKGOODSCODE VIEWCGRK");
    const char *vendorName;
    QString joins;

    explicit PurchaseLines(const ProcedureContext &c)
    {
        if (c.connection().isPostgres()) {
            vendorName = "CASE WHEN COALESCE(VIEWCGRK.VendorFlag, 0) = 1 THEN pc.NAME ELSE pv.NAME END";
            joins = QStringLiteral(
                "LEFT JOIN CLIENT pc ON COALESCE(VIEWCGRK.VendorFlag, 0) = 1 AND pc.CLIENTID = VIEWCGRK.VENDORID "
                "LEFT JOIN VENDOR pv ON COALESCE(VIEWCGRK.VendorFlag, 0) <> 1 AND pv.VENDORID = VIEWCGRK.VENDORID");
        } else {
            vendorName = "CASE WHEN COALESCE(VIEWCGRK.VendorFlag, 0) = 1 "
                         "THEN (SELECT pc.NAME FROM CLIENT pc WHERE pc.CLIENTID = VIEWCGRK.VENDORID) "
                         "ELSE (SELECT pv.NAME FROM VENDOR pv WHERE pv.VENDORID = VIEWCGRK.VENDORID) END";
        }
    }
};

// GOODSCGRKMXB: the lines with the vendor's name, the pieces and the
// weight apart, and the figures the bill posted.
void goodsPurchaseLines(ProcedureContext &c)
{
    const PurchaseLines lines(c);
    WhereReport::run(c, lines.view,
                     {{"ID", QMetaType::QString, "VIEWCGRK.ITEMNO"},
                      {"BILLID", QMetaType::QString, "VIEWCGRK.BILLID"},
                      {"BILLTYPE", QMetaType::Int, "VIEWCGRK.BILLTYPE"},
                      {"BILLCODE", QMetaType::QString, "VIEWCGRK.CODE"},
                      {"VENDORNAME", QMetaType::QString, lines.vendorName},
                      {"BILLDATE", QMetaType::QDate, "VIEWCGRK.BILLDATE"},
                      {"GOODSCODE", QMetaType::QString, GoodsCode},
                      {"UNIT", QMetaType::QString, GoodsUnit},
                      {"QUANTITY", QMetaType::Double, "VIEWCGRK.UNITQTY"},
                      {"FuZhuQTY", QMetaType::QString, "VIEWCGRK.FuZhuQTY"},
                      {"DunQTY", QMetaType::Double, "VIEWCGRK.QUANTITY"},
                      {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                      {"PRICE", QMetaType::Double, "VIEWCGRK.UNITPRICE"},
                      {"TAXRATE", QMetaType::Double, "VIEWCGRK.TAXRATE"},
                      {"AMT", QMetaType::Double, "VIEWCGRK.AMT"},
                      {"TAXAMT", QMetaType::Double, "VIEWCGRK.TAXAMT"}},
                     ByBill, lines.joins);
}

// VENDORCGRKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces); the vendor is the form's condition.
void vendorSupplyLines(ProcedureContext &c)
{
    const PurchaseLines lines(c);
    WhereReport::run(c, lines.view,
                     {{"ID", QMetaType::QString, "VIEWCGRK.ITEMNO"},
                      {"BILLID", QMetaType::QString, "VIEWCGRK.BILLID"},
                      {"BILLTYPE", QMetaType::Int, "VIEWCGRK.BILLTYPE"},
                      {"BILLCODE", QMetaType::QString, "VIEWCGRK.CODE"},
                      {"BILLDATE", QMetaType::QDate, "VIEWCGRK.BILLDATE"},
                      {"GOODSCODE", QMetaType::QString, GoodsCode},
                      {"ChanDi", QMetaType::QString, "VIEWCGRK.ChanDi"},
                      {"CaiZhi", QMetaType::QString, "VIEWCGRK.CaiZhi"},
                      {"QUANTITY", QMetaType::Double,
                       "CASE WHEN VIEWCGRK.PRICETYPE = 0 THEN VIEWCGRK.UNITQTY ELSE VIEWCGRK.QUANTITY END"},
                      {"FuZhuQTY", QMetaType::QString, "VIEWCGRK.FuZhuQTY"},
                      {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                      {"PRICE", QMetaType::Double, "VIEWCGRK.UNITPRICE"},
                      {"TAXRATE", QMetaType::Double, "VIEWCGRK.TAXRATE"},
                      {"AMT", QMetaType::Double, "VIEWCGRK.AMT"},
                      {"TAXAMT", QMetaType::Double, "VIEWCGRK.TAXAMT"}},
                     ByBill, lines.joins);
}

} // namespace

void registerPurchaseReportProcedures(ProcedureRegistry &registry)
{
    registry.add(PurchaseReportCall::GoodsLines.procedure(goodsPurchaseLines));
    registry.add(PurchaseReportCall::VendorLines.procedure(vendorSupplyLines));
}
