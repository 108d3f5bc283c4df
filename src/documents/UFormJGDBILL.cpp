/*
 * Sets up the processing bill on top of WarehouseBillForm: stock lines with an amount, and a
 * header with client, department, fee and delivery date. The static declaration is handed to the
 * base constructor, which is why it cannot use the form itself. Client details are calculated per
 * master record, and new lines get their defaults in newLine.
 */
#include "UFormJGDBILL.h"
#include "DocumentForms.h"

#include "framework/BillFormBuilder.h"

#include "core/SysParams.h"
#include "core/UDmData.h"

const FormRegistry::Declared<TFormJGDBILL> declared(DocumentFormTable);

using namespace BillFormBuilder;

namespace {

QStringList lineColumns()
{
    QStringList c = WarehouseBillForm::stockLineColumns(true);
    // The store name column goes, and STOREID is rewritten in place under the store name title, so
    // it keeps its position among the columns.
    c.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("STORENAME\t")); });
    for (QString &entry : c)
        if (entry.startsWith(QLatin1String("STOREID\t")))
            entry = QStringLiteral("STOREID\t10\t仓库名称\tF");
    return c;
}

} // namespace

BillDeclaration TFormJGDBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormJGDBILL>();
    d.lineColumns = lineColumns();
    d.listColumns = stockListColumns();
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    d.masterCalcFields = {{QStringLiteral("ClientCONTATOR"), FieldType::String},
                          {QStringLiteral("ClientPHONE"), FieldType::String}};
    d.masterCalc = [](DataSet &m) {
        if (DmData)
            DmData->FillClientFields(&m);
    };
    d.header = {
        HeaderField::client(QStringLiteral("客户名称："), "wwDBLookupClient", "wwDBComboDlg2"),
        HeaderField::department(),
        HeaderField::edit(QStringLiteral("加工费用："), "wwDBEdit6", QStringLiteral("INVOICEAMT")),
        HeaderField::date(QStringLiteral("交货日期："), "wwDBDateTimePicker2", QStringLiteral("INVOICEDATE")),
    };
    return d;
}

TFormJGDBILL::TFormJGDBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    DBOperation1->SetComboDlgState();
}

void TFormJGDBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    // These follow the base call so that they win over anything it set. The tax rate is the
    // purchase one, read afresh for each new line.
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    lines.setFieldValue(QStringLiteral("TAXRATE"), QVariant::fromValue(GetPurchaseTaxRate()));
}

void TFormJGDBILL::wwDBComboDlg2CustomDlg()
{
    pickClient();
}

