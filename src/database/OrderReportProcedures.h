#pragma once

#include "WhereReport.h"

class ProcedureRegistry;

// The order execution reports: the lines of posted sales orders
// (CLIENTXSDDMXB, GOODSXSDDMXB) and purchase orders (VENDORCGDDMXB,
// GOODSCGDDMXB) under a WHERE text, with their ordered, executed,
// terminated and open figures.
void registerOrderReportProcedures(ProcedureRegistry &registry);

namespace OrderReportCall {
inline const WhereReport::Call ClientSalesOrders = WhereReport::call("CLIENTXSDDMXB", 1000);
inline const WhereReport::Call GoodsSalesOrders = WhereReport::call("GOODSXSDDMXB", 1000);
// The form calls the first procedure of its group by number.
inline const WhereReport::Call VendorPurchaseOrders = WhereReport::call("VENDORCGDDMXB;1", 1800);
inline const WhereReport::Call GoodsPurchaseOrders = WhereReport::call("GOODSCGDDMXB", 1000);
} // namespace OrderReportCall
