#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "WhereReport.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

const char *const PriceTypeName = "CASE VIEWXSCK.PRICETYPE WHEN 1 THEN '重量' WHEN 0 THEN '数量' ELSE '' END";
const char *const GoodsCode = "VIEWXSCK.GOODSCODE";
const char *const GoodsUnit = "VIEWXSCK.UNIT";

// The sales lines with their goods' code and unit, under the name the
// forms' WHERE texts use. SQLite merges the view's two halves in the order
// asked when nothing is joined to them and the order is read: each half
// walks its heads' index, so the first lines of a month come before the
// rest is read. PostgreSQL reads a list in parts from a view of its own
// that merges the heads of both kinds in their order.
QString lines(const ProcedureContext &c)
{
    return c.connection().isPostgres() && c.firstRows() > 0 ? QStringLiteral("VIEWXSCKINORDER VIEWXSCK")
                                                            : QStringLiteral("VIEWXSCKGOODSCODE VIEWXSCK");
}

// The lines a reader that takes every one left reads on PostgreSQL: the
// view planned for all its rows, whose rows are the in-order view's and
// come in the same order (each line last by its number).
const QString WholeLines = QStringLiteral("VIEWXSCKGOODSCODE VIEWXSCK");

// The lines in client order: SQLite walks the heads' index by client,
// date and bill, which its view names; PostgreSQL's in-order view takes
// that index by itself.
QString linesByClient(const ProcedureContext &c)
{
    return c.connection().isPostgres() ? lines(c) : QStringLiteral("VIEWXSCKBYCLIENT VIEWXSCK");
}

// The client's name (a vendor acting as client by its flag).
WhereReport::PartnerName clientName(const ProcedureContext &c)
{
    return {c, QStringLiteral("VIEWXSCK"), QStringLiteral("ClientFlag"), QStringLiteral("CLIENTID"), QStringLiteral("VENDOR"),
            QStringLiteral("CLIENT")};
}

// GOODSXSCKMXB: the lines with the client's name, the quantity and the
// weight apart, and the figures of the bill.
void goodsSalesLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, lines(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, GoodsUnit},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.UNITQTY"},
                 {"FuZhuQTY", QMetaType::QString, "VIEWXSCK.FuZhuQTY"},
                 {"DunQTY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"TAXAMT", QMetaType::Double, "VIEWXSCK.TAXAMT"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner, WholeLines);
}

// CLIENTXSCKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces).
void clientSalesLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, linesByClient(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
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
                 {"SpecNameD", QMetaType::QString, "VIEWXSCK.SpecNameD"},
                 {"SORTCLIENTID", QMetaType::QString, "VIEWXSCK.CLIENTID", true}},
                QStringLiteral("ORDER BY VIEWXSCK.CLIENTID, VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner,
                WholeLines);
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
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, lines(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, GoodsUnit},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"APRICE", QMetaType::Double, "COALESCE(VIEWXSCK.APRICE, 0)"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"XSCBAMT", QMetaType::Double, LineCost},
                 {"MLRAMT", QMetaType::Double, LineProfit},
                 {"MLV", QMetaType::Double, LineMargin},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner, WholeLines);
}

} // namespace

void registerSalesReportProcedures(ProcedureRegistry &registry)
{
    registry.add(SalesReportCall::GoodsLines.procedure(goodsSalesLines));
    registry.add(SalesReportCall::ClientLines.procedure(clientSalesLines));
    registry.add(SalesReportCall::GrossProfitLines.procedure(grossProfitLines));
}
