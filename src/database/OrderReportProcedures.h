#pragma once

class ProcedureRegistry;

// The order execution reports: the lines of posted sales orders
// (CLIENTXSDDMXB, GOODSXSDDMXB) and purchase orders (VENDORCGDDMXB,
// GOODSCGDDMXB) under a WHERE text, with their ordered, executed,
// terminated and open figures.
void registerOrderReportProcedures(ProcedureRegistry &registry);
