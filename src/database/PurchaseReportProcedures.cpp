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
// forms' WHERE texts use. SQLite merges the view's two halves in the order
// asked when nothing is joined to them and the order is read: each half
// walks its heads' index, so the first lines of a month come before the
// rest is read. PostgreSQL reads a list in parts from a view of its own
// that merges the heads of both kinds in their order.
QString lines(const ProcedureContext &c)
{
    return c.connection().isPostgres() && c.firstRows() > 0 ? QStringLiteral("VIEWCGRKGOODSINORDER VIEWCGRK")
                                                            : QStringLiteral("VIEWCGRKGOODSCODE VIEWCGRK");
}

// The lines a reader that takes every one left reads on PostgreSQL: the
// view planned for all its rows, whose rows are the in-order view's and
// come in the same order (each line last by its number). Through the
// in-order view the rest of a month waited 10 s for two sorts on disk
// over a join of both kinds' heads with both kinds' lines.
const QString WholeLines = QStringLiteral("VIEWCGRKGOODSCODE VIEWCGRK");

// The vendor's name (a client acting as vendor by its flag).
WhereReport::PartnerName vendorName(const ProcedureContext &c)
{
    return {c, QStringLiteral("VIEWCGRK"), QStringLiteral("VendorFlag"), QStringLiteral("VENDORID"), QStringLiteral("CLIENT"),
            QStringLiteral("VENDOR")};
}

// GOODSCGRKMXB: the lines with the vendor's name, the pieces and the
// weight apart, and the figures the bill posted.
void goodsPurchaseLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = vendorName(c);
    WhereReport::run(c, lines(c),
                     {{"ID", QMetaType::QString, "VIEWCGRK.ITEMNO"},
                      {"BILLID", QMetaType::QString, "VIEWCGRK.BILLID"},
                      {"BILLTYPE", QMetaType::Int, "VIEWCGRK.BILLTYPE"},
                      {"BILLCODE", QMetaType::QString, "VIEWCGRK.CODE"},
                      {"VENDORNAME", QMetaType::QString, partner.expression.constData()},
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
                     ByBill, partner, WholeLines, WhereReport::Rest::InParts);
}

// VENDORCGRKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces); the vendor is the form's condition.
// No partner is read: neither the list nor its print shows a name, and
// PostgreSQL joined both partner tables to every line for it.
void vendorSupplyLines(ProcedureContext &c)
{
    WhereReport::run(c, lines(c),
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
                     ByBill, QString(), WholeLines, WhereReport::Rest::InParts);
}

} // namespace

void registerPurchaseReportProcedures(ProcedureRegistry &registry)
{
    registry.add(PurchaseReportCall::GoodsLines.report(goodsPurchaseLines));
    registry.add(PurchaseReportCall::VendorLines.report(vendorSupplyLines));
}
