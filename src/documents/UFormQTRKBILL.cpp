/*
 * Receives goods for a stock-in type, with the layout and amount calculation of the other stock
 * bills. The form adds a type lookup, department and old bill code to the header, and defaults for
 * new lines.
 */
#include "UFormQTRKBILL.h"
#include "DocumentForms.h"

#include "core/SysParams.h"
#include "core/UDmData.h"

const FormRegistry::Declared<TFormQTRKBILL> declared(DocumentFormTable);

BillDeclaration TFormQTRKBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormQTRKBILL>();
    d.lineColumns = stockLineColumns(true);
    d.listColumns = stockListColumns();
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    d.header = {HeaderField::lookup(QStringLiteral("入库类别："), "wwDBLookupCombo3", QStringLiteral("CLIENTID"),
                                    [] { return DmData ? DmData->Look_RUKUTYPE : nullptr; }, QStringLiteral("RUKUTYPEID"),
                                    QStringLiteral("NAME")),
                HeaderField::department(), oldBillCode()};
    d.masterCalc = [](DataSet &m) {
        // CLIENTID holds the stock-in type here, so the name comes from the type lookup; without
        // DmData it is left alone.
        if (DmData)
            m.setFieldValue(QStringLiteral("CLIENTNAME"), DmData->GetRukuTypeName(m.fieldValue(QStringLiteral("CLIENTID")).toString()));
    };
    return d;
}

TFormQTRKBILL::TFormQTRKBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
}

void TFormQTRKBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    // Overrides the base defaults, hence the order; a receipt takes the purchase tax rate.
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    lines.setFieldValue(QStringLiteral("TAXRATE"), QVariant::fromValue(GetPurchaseTaxRate()));
}
