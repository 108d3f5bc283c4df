#include "UFormSTORELEDGER_QTY.h"

TFormSTORELEDGER_QTY::TFormSTORELEDGER_QTY(QWidget *parent)
    : TFormStockLedgerBase(Kind::Quantities, QStringLiteral("FormSTORELEDGER_QTY"), QStringLiteral("当前库存表"),
                           stockColumns(false), parent)
{
    ReportDefinition &d = mutableDefinition();
    d.calculatedFields = itemFields(false);
    for (const char *name : {"LLZhongLiang", "KeYongQuanTity", "KeYongUnitQty"})
        d.calculatedFields.append({QLatin1String(name), FieldType::Float});
    d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("数量合计")},
                {QStringLiteral("LLZhongLiang"), ReportTotal::Sum::Rounded, 3, QStringLiteral("理论重量合计")}};
    finishSetup();
}

void TFormSTORELEDGER_QTY::calcFields(DataSet &row)
{
    // No cost price here: these users may not see it.
    fillStockRow(row, false);
}
