/*
 * Answers four order reports, sales or purchase, each listed either by partner or by goods.
 * Registration ties each call to a small description of its report, and one shared routine turns
 * that into SQL, a column list and a callback that computes each row. The three are linked by
 * position alone: the callback reads the SELECT by index and writes values in the order of the
 * column list, so a change to one must be carried through the others.
 */
#include "OrderReportProcedures.h"

#include "ProcedureRegistry.h"
#include "TradeAmounts.h"
#include "platform/DataSetCells.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

enum class Side { Sales, Purchase };

// One of the four order reports: whose orders, and whether a row names
// the partner (the goods reports) or the goods (the partner reports).
struct OrderReport
{
    Side side;
    bool partnerColumn;
};

// Takes a date, a date with time, or text, since the type of a date column depends on the driver.
// Of text only the first ten characters count: "2024-03-05 00:00:00" gives 5 March 2024. Null or
// unreadable text gives an invalid date.
QDate dateOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Runs the form's WHERE text, whole, over the order-line view alone (so
// its unprefixed BILLDATE, UNITQTY, WCunitQTY and SFLAG are the view's)
// and works out per line the amount ordered and what is still open.
void orderLines(ProcedureContext &c, const OrderReport &r)
{
    const bool sales = r.side == Side::Sales;
    const QString view = sales ? QStringLiteral("VIEWXSDD") : QStringLiteral("VIEWCGDD");
    const QString partner = sales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
    const QString flag = sales ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag");
    // A partner of the other list (flag 1) is named from that list.
    const QString own = sales ? QStringLiteral("CLIENT") : QStringLiteral("VENDOR");
    const QString other = sales ? QStringLiteral("VENDOR") : QStringLiteral("CLIENT");
    const QString ownKey = sales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
    // The order keeps its partner in one column whichever list it comes from: on a sales order
    // with flag 1, CLIENTID holds a VENDORID.
    const QString otherKey = sales ? QStringLiteral("VENDORID") : QStringLiteral("CLIENTID");

    // The two partner joins exclude each other by flag, with a null flag read as 0, so a key
    // present in both lists still yields one name and one row. Being left joins, they keep a line
    // whose goods or partner is gone. All places are filled by one arg() call, so a percent sign
    // in the WHERE text, as in LIKE '%1%', is not taken for a placeholder.
    QString sql = QStringLiteral(
                      "SELECT v.ITEMNO, v.BILLID, v.BILLTYPE, v.CODE, v.BILLDATE, g.CODE, g.NAME, g.SPECNAME, g.modelNAME, "
                      "g.UNIT, v.UNITQTY, v.QUANTITY, v.PRICETYPE, v.UNITPRICE, v.DISC, v.TAXRATE, v.WCunitqty, "
                      "v.WCquantity, v.WCTAXAMT, v.zzunitqty, v.zzquantity, v.SFLAG, COALESCE(po.NAME, px.NAME) "
                      "FROM (SELECT * FROM %1 %2) v "
                      "LEFT JOIN GOODS g ON g.GOODSID = v.GOODSID "
                      "LEFT JOIN %3 po ON po.%4 = v.%5 AND COALESCE(v.%6, 0) <> 1 "
                      "LEFT JOIN %7 px ON px.%8 = v.%5 AND v.%6 = 1 ")
                      .arg(view, c.text(QStringLiteral("@WHERESTING")), own, ownKey, partner, flag, other, otherKey);
    // The partner is filled into the ORDER BY piece before it is appended; calling arg() on the
    // whole statement would also reach into the WHERE text.
    sql += r.partnerColumn ? QStringLiteral("ORDER BY g.CODE, v.BILLDATE, v.CODE, v.ITEMNO")
                           : QStringLiteral("ORDER BY v.%1, v.BILLDATE, v.CODE, v.ITEMNO").arg(partner);

    struct Out
    {
        // Scale is the number of decimals, 6 for quantities and 2 for amounts; -1 marks columns
        // that are not decimal figures.
        const char *name;
        QMetaType::Type type;
        int scale;
    };
    QList<Out> columns{{"ID", QMetaType::QString, -1},      {"BILLID", QMetaType::QString, -1},
                       {"BILLTYPE", QMetaType::Int, -1},    {"BILLCODE", QMetaType::QString, -1},
                       {"BILLDATE", QMetaType::QDate, -1}};
    // One name column or four goods columns: the row callback branches on the same flag and must
    // write the same number of values.
    if (r.partnerColumn)
        columns.append({sales ? "CLIENTNAME" : "VENDORNAME", QMetaType::QString, -1});
    else
        columns += QList<Out>{{"GOODSCODE", QMetaType::QString, -1}, {"GOODSNAME", QMetaType::QString, -1},
                              {"SPECNAME", QMetaType::QString, -1},  {"MODELNAME", QMetaType::QString, -1}};
    columns += QList<Out>{{"UNIT", QMetaType::QString, -1},        {"UNITQTY", QMetaType::Double, 6},
                          {"QUANTITY", QMetaType::Double, 6},      {"TAXAMT", QMetaType::Double, 2},
                          {"WCunitqty", QMetaType::Double, 6},     {"WCquantity", QMetaType::Double, 6},
                          {"WCTAXAMT", QMetaType::Double, 2},      {"zzunitqty", QMetaType::Double, 6},
                          {"zzquantity", QMetaType::Double, 6},    {"WEIunitqty", QMetaType::Double, 6},
                          {"WEIquantity", QMetaType::Double, 6},   {"WEITAXAMT", QMetaType::Double, 2}};
    RowSet rows;
    for (const Out &o : columns) {
        rows.columns << QLatin1String(o.name);
        rows.types << o.type;
        rows.scales << o.scale;
    }

    const bool partnerColumn = r.partnerColumn;
    // Fields are read by index because CODE occurs twice in the SELECT, as the order's and as the
    // goods' code.
    WhereReport::answer(c, std::move(rows), sql, [partnerColumn](const QSqlQuery &q, DataSetCells::RowWriter &out) {
        const auto number = [&q](int column) { return SqlConnection::decimalValue(q, column); };
        const auto text = [&q, &out](int column) { out.text(q.value(column).toString()); };
        const Decimal unitQty = number(10), quantity = number(11);
        // A null price type becomes -1, since toInt() would turn it into 0 and price the line by
        // units.
        const int priceType = q.value(12).isNull() ? -1 : q.value(12).toInt();
        // With UNITQTY 10 and QUANTITY 2.5, type 1 prices 2.5 and type 0 prices 10; any other type
        // prices nothing, so the ordered amount is worked out on zero.
        const Decimal priced = priceType == 1 ? quantity : priceType == 0 ? unitQty : Decimal();
        // The amount with tax as the order form shows it.
        const Decimal ordered = TradeAmounts::amounts(number(14), number(13), priced, number(15)).taxAmt;
        const Decimal doneUnits = number(16), doneWeight = number(17), doneAmount = number(18);
        // A null SFLAG reads as 0, so the line counts as still running.
        const bool terminated = q.value(21).toInt() == 1;
        // What termination closed is not open any more; the form shows
        // ordered − executed − open as the terminated amount.
        const Decimal openUnits = terminated ? Decimal() : unitQty - doneUnits - number(19);
        const Decimal openWeight = terminated ? Decimal() : quantity - doneWeight - number(20);
        // Ordered 1000 and executed 600 leaves 400 open. Once terminated the open amount is 0, and
        // the form's subtraction gives those 400 as terminated.
        const Decimal openAmount = terminated ? Decimal() : ordered - doneAmount;

        text(0);
        text(1);
        out.integer(q.value(2).toInt());
        text(3);
        out.day(dateOf(q.value(4)));
        if (partnerColumn) {
            text(22);
        } else {
            for (int column : {5, 6, 7, 8})
                text(column);
        }
        text(9);
        // The order is that of the last eleven columns: ordered, executed, zz and open figures,
        // with no amount among the zz ones.
        for (const Decimal &figure : {unitQty, quantity, ordered, doneUnits, doneWeight, doneAmount, number(19),
                                      number(20), openUnits, openWeight, openAmount})
            out.number(figure);
    });
}

void add(ProcedureRegistry &registry, const WhereReport::Call &call, OrderReport report)
{
    // The description is captured by value because the procedure runs after this function has
    // returned.
    registry.add(call.report([report](ProcedureContext &c) { orderLines(c, report); }));
}

} // namespace

void registerOrderReportProcedures(ProcedureRegistry &registry)
{
    // False lists goods columns under a partner report, true the partner's name under a goods
    // report.
    add(registry, OrderReportCall::ClientSalesOrders, {Side::Sales, false});
    add(registry, OrderReportCall::GoodsSalesOrders, {Side::Sales, true});
    add(registry, OrderReportCall::VendorPurchaseOrders, {Side::Purchase, false});
    add(registry, OrderReportCall::GoodsPurchaseOrders, {Side::Purchase, true});
}
