/*
 * Defines the current stock list in quantities and weights and hands it to the stock ledger base
 * on construction. When rows arrive, calcColumns leaves all the filling to the base's
 * fillStockColumns.
 */
#include "UFormSTORELEDGER_QTY.h"

TFormSTORELEDGER_QTY::TFormSTORELEDGER_QTY(QWidget *parent)
    : TFormStockLedgerBase(
          Kind::Quantities,
          [] {
              ReportDefinition d;
              d.formName = QStringLiteral("FormSTORELEDGER_QTY");
              d.caption = QStringLiteral("当前库存表");
              d.columns = stockColumns(false);
              d.calculatedFields = itemFields(false);
              // Six decimals keep these figures finer than the three shown in the footers, and no
              // price or value is declared among them.
              for (const char *name : {"LLZhongLiang", "KeYongQuanTity", "KeYongUnitQty"})
                  d.calculatedFields.append({QLatin1String(name), FieldType::Float, 6});
              d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("数量合计")},
                          {QStringLiteral("LLZhongLiang"), ReportTotal::Sum::Rounded, 3, QStringLiteral("理论重量合计")}};
              // The procedure sums them as the rows work them out.
              d.totalsFromProcedure = true;
              return d;
          }(),
          parent)
{
}

void TFormSTORELEDGER_QTY::calcColumns(DataSet &rows)
{
    // No cost price here: these users may not see it.
    fillStockColumns(rows, false);
}
