#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "WhereReport.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

const char *const PriceTypeName = "CASE VIEWXSCK.PRICETYPE WHEN 1 THEN '重量' WHEN 0 THEN '数量' ELSE '' END";
const char *const ClientName = "CASE WHEN COALESCE(VIEWXSCK.ClientFlag, 0) = 1 THEN pv.NAME ELSE pc.NAME END";
const char *const GoodsCode = "pg.CODE";
// The goods and the client (a vendor acting as client by its flag) of each line.
const QString Names = QStringLiteral(
    "LEFT JOIN GOODS pg ON pg.GOODSID = VIEWXSCK.GOODSID "
    "LEFT JOIN VENDOR pv ON COALESCE(VIEWXSCK.ClientFlag, 0) = 1 AND pv.VENDORID = VIEWXSCK.CLIENTID "
    "LEFT JOIN CLIENT pc ON COALESCE(VIEWXSCK.ClientFlag, 0) <> 1 AND pc.CLIENTID = VIEWXSCK.CLIENTID");

// GOODSXSCKMXB: the lines with the client's name, the quantity and the
// weight apart, and the figures of the bill.
void goodsSalesLines(ProcedureContext &c)
{
    WhereReport::run(c, QStringLiteral("VIEWXSCK"),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"CLIENTNAME", QMetaType::QString, ClientName},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, "pg.UNIT"},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.UNITQTY"},
                 {"FuZhuQTY", QMetaType::QString, "VIEWXSCK.FuZhuQTY"},
                 {"DunQTY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"TAXAMT", QMetaType::Double, "VIEWXSCK.TAXAMT"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), Names);
}

// CLIENTXSCKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces).
void clientSalesLines(ProcedureContext &c)
{
    WhereReport::run(c, QStringLiteral("VIEWXSCK"),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, ClientName},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"ChanDi", QMetaType::QString, "VIEWXSCK.ChanDi"},
                 {"CaiZhi", QMetaType::QString, "VIEWXSCK.CaiZhi"},
                 {"QUANTITY", QMetaType::Double,
                  "CASE WHEN VIEWXSCK.PRICETYPE = 0 THEN VIEWXSCK.UNITQTY ELSE VIEWXSCK.QUANTITY END"},
                 {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"TAXAMT", QMetaType::Double, "VIEWXSCK.TAXAMT"},
                 {"FuZhuQTY", QMetaType::QString, "VIEWXSCK.FuZhuQTY"},
                 {"SpecNameD", QMetaType::QString, "VIEWXSCK.SpecNameD"}},
                QStringLiteral("ORDER BY VIEWXSCK.CLIENTID, VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), Names);
}

// A line's cost of sales: its weight at its cost price per tonne; a line
// without a weight (pieces alone) at the cost its ledger row carries, which
// weight times price would make nothing.
const char *const LineCost =
    "CASE WHEN VIEWXSCK.QUANTITY = 0 THEN VIEWXSCK.COSTAMT "
    "ELSE ROUND(VIEWXSCK.QUANTITY * COALESCE(VIEWXSCK.APRICE, 0), 2) END";
const char *const LineProfit =
    "CASE WHEN VIEWXSCK.QUANTITY = 0 THEN ROUND(VIEWXSCK.AMT - VIEWXSCK.COSTAMT, 2) "
    "ELSE ROUND(VIEWXSCK.AMT - VIEWXSCK.QUANTITY * COALESCE(VIEWXSCK.APRICE, 0), 2) END";
const char *const LineMargin =
    "CASE WHEN VIEWXSCK.AMT = 0 THEN NULL "
    "WHEN VIEWXSCK.QUANTITY = 0 THEN ROUND(VIEWXSCK.AMT - VIEWXSCK.COSTAMT, 2) * 100 / VIEWXSCK.AMT "
    "ELSE ROUND(VIEWXSCK.AMT - VIEWXSCK.QUANTITY * COALESCE(VIEWXSCK.APRICE, 0), 2) * 100 / VIEWXSCK.AMT END";

// GOODSXSCKMLRMXB: the lines with their cost at the line's cost price per
// tonne, the gross profit (each rounded to cents) and the margin.
void grossProfitLines(ProcedureContext &c)
{
    WhereReport::run(c, QStringLiteral("VIEWXSCK"),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, ClientName},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, "pg.UNIT"},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"APRICE", QMetaType::Double, "COALESCE(VIEWXSCK.APRICE, 0)"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"XSCBAMT", QMetaType::Double, LineCost},
                 {"MLRAMT", QMetaType::Double, LineProfit},
                 {"MLV", QMetaType::Double, LineMargin},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), Names);
}

} // namespace

void registerSalesReportProcedures(ProcedureRegistry &registry)
{
    registry.add(SalesReportCall::GoodsLines.procedure(goodsSalesLines));
    registry.add(SalesReportCall::ClientLines.procedure(clientSalesLines));
    registry.add(SalesReportCall::GrossProfitLines.procedure(grossProfitLines));
}
