#pragma once

// The sales books the sales reports and the delivery form are measured on:
// one posted delivery of one line per delivery row of the ledger. Kept
// books carry the name "sales", so every program that keeps them must fill
// them alike.
#include "ReportBooks.h"

namespace ReportBench {

// One of the clients, who take the deliveries in turn by their ledger row
// (books kept before every delivery went to one client C00001 have none).
inline const QString SalesClient = QStringLiteral("C1000042");

inline void fillSales(SqlConnection &conn, const Books &)
{
    conn.exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, ClientFlag, FLAGPOST) "
                             "SELECT BILLID, BILLCODE, BILLDATE, YYYYMM, %1, 0, 1 FROM DETAILBILLFLOW WHERE BILLTYPE = 2")
                  .arg(ScaleBooks::code("C", QStringLiteral("1 + DETAILBILLFLOWID % 5000"), 6)));
    conn.exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, PRICETYPE, "
                             "UNITPRICE, DISC, TAXRATE, APRICE, DETAILBILLFLOWID) "
                             "SELECT ITEMNO, BILLID, STOREID, GOODSID, MQTY, QTY, 1, 4200, 100, 13, 3900, DETAILBILLFLOWID "
                             "FROM DETAILBILLFLOW WHERE BILLTYPE = 2"));
    conn.exec(QStringLiteral("UPDATE DETAILBILLFLOW SET SALEAMT = ROUND(QTY * 4200, 2), TAXAMT = ROUND(QTY * 4746, 2) "
                             "WHERE BILLTYPE = 2"));
}

inline Books &salesBooks(SqlEngine engine)
{
    return books(engine, "sales", fillSales);
}

} // namespace ReportBench
