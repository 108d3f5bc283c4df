#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "WhereReport.h"

namespace {

const char *const PriceTypeName = "CASE VIEWCGRK.PRICETYPE WHEN 1 THEN '重量' WHEN 0 THEN '数量' ELSE '' END";
// A client acting as vendor (flag 1) is named from the client list.
const char *const VendorName = "CASE WHEN COALESCE(VIEWCGRK.VendorFlag, 0) = 1 THEN pc.NAME ELSE pv.NAME END";
const char *const GoodsCode = "pg.CODE";
// The goods and the vendor (a client acting as vendor by its flag) of each line.
const QString Names = QStringLiteral(
    "LEFT JOIN GOODS pg ON pg.GOODSID = VIEWCGRK.GOODSID "
    "LEFT JOIN CLIENT pc ON COALESCE(VIEWCGRK.VendorFlag, 0) = 1 AND pc.CLIENTID = VIEWCGRK.VENDORID "
    "LEFT JOIN VENDOR pv ON COALESCE(VIEWCGRK.VendorFlag, 0) <> 1 AND pv.VENDORID = VIEWCGRK.VENDORID");
const QString PurchaseLines = QStringLiteral("VIEWCGRK");
const QString ByBill = QStringLiteral("ORDER BY VIEWCGRK.BILLDATE, VIEWCGRK.CODE, VIEWCGRK.ITEMNO");

// GOODSCGRKMXB: the lines with the vendor's name, the pieces and the
// weight apart, and the figures the bill posted.
void goodsPurchaseLines(ProcedureContext &c)
{
    WhereReport::run(c, PurchaseLines,
                     {{"ID", QMetaType::QString, "VIEWCGRK.ITEMNO"},
                      {"BILLID", QMetaType::QString, "VIEWCGRK.BILLID"},
                      {"BILLTYPE", QMetaType::Int, "VIEWCGRK.BILLTYPE"},
                      {"BILLCODE", QMetaType::QString, "VIEWCGRK.CODE"},
                      {"VENDORNAME", QMetaType::QString, VendorName},
                      {"BILLDATE", QMetaType::QDate, "VIEWCGRK.BILLDATE"},
                      {"GOODSCODE", QMetaType::QString, GoodsCode},
                      {"UNIT", QMetaType::QString, "pg.UNIT"},
                      {"QUANTITY", QMetaType::Double, "VIEWCGRK.UNITQTY"},
                      {"FuZhuQTY", QMetaType::QString, "VIEWCGRK.FuZhuQTY"},
                      {"DunQTY", QMetaType::Double, "VIEWCGRK.QUANTITY"},
                      {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                      {"PRICE", QMetaType::Double, "VIEWCGRK.UNITPRICE"},
                      {"TAXRATE", QMetaType::Double, "VIEWCGRK.TAXRATE"},
                      {"AMT", QMetaType::Double, "VIEWCGRK.AMT"},
                      {"TAXAMT", QMetaType::Double, "VIEWCGRK.TAXAMT"}},
                     ByBill, Names);
}

// VENDORCGRKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces); the vendor is the form's condition.
void vendorSupplyLines(ProcedureContext &c)
{
    WhereReport::run(c, PurchaseLines,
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
                     ByBill, Names);
}

} // namespace

void registerPurchaseReportProcedures(ProcedureRegistry &registry)
{
    registry.add(PurchaseReportCall::GoodsLines.procedure(goodsPurchaseLines));
    registry.add(PurchaseReportCall::VendorLines.procedure(vendorSupplyLines));
}
