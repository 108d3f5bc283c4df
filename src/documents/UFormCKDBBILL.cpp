/*
 * Declares the transfer of goods between two stores as a warehouse bill. The header's partner
 * fields are reused for stores: CLIENTID holds the one the goods leave, VENDORID the one they
 * enter. Both are picked from the same store list, and their names are calculated for the bill
 * list.
 */
#include "UFormCKDBBILL.h"
#include "DocumentForms.h"

#include "core/UDmData.h"

#include <QPushButton>

const FormRegistry::Declared<TFormCKDBBILL> declared(DocumentFormTable);

namespace {

QStringList lineColumns()
{
    // A copy of the shared columns, so the changed price entry stays with this bill.
    QStringList c = WarehouseBillForm::stockLineColumns(false);
    for (QString &entry : c)
        if (entry.startsWith(QLatin1String("UNITPRICE\t")))
            entry = QStringLiteral("UNITPRICE\t9\t单价\tT");
    return c;
}

} // namespace

BillDeclaration TFormCKDBBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormCKDBBILL>();
    d.lineColumns = lineColumns();
    d.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("CLIENTNAME\t12\t转出仓库\tT"), QStringLiteral("VENDORName\t12\t转入仓库\tT"),
        QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"), QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("EMPNAME\t8\t经手人\tT"),      QStringLiteral("MEMO\t16\t备注\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),      QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    // AMT has to be declared here for lineAmount to have a field to write into.
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    // Both ends are stores.
    d.masterCalc = [](DataSet &m) {
        // Without DmData the two name columns are left unfilled.
        if (!DmData)
            return;
        m.setFieldValue(QStringLiteral("CLIENTNAME"), DmData->GetStoreName(m.fieldValue(QStringLiteral("CLIENTID")).toString()));
        m.setFieldValue(QStringLiteral("VENDORName"), DmData->GetStoreName(m.fieldValue(QStringLiteral("VENDORID")).toString()));
    };
    // A callable instead of a pointer, so DmData is looked up when the list is asked for; without
    // it the answer is null.
    const auto stores = [] { return DmData ? DmData->Look_stock : nullptr; };
    d.header = {HeaderField::lookup(QStringLiteral("转出仓库："), "wwDBLookupCombo3", QStringLiteral("CLIENTID"), stores,
                                    QStringLiteral("STOREID"), QStringLiteral("STORENAME")),
                HeaderField::lookup(QStringLiteral("转入仓库："), "wwDBLookupCombo4", QStringLiteral("VENDORID"), stores,
                                    QStringLiteral("STOREID"), QStringLiteral("STORENAME")),
                oldBillCode(), typedPriceSwitch()};
    return d;
}

TFormCKDBBILL::TFormCKDBBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
}

void TFormCKDBBILL::newLine(DataSet &lines)
{
    // The base goes first, so that the values set below win over its defaults.
    WarehouseBillForm::newLine(lines);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    // The stores are the header's; the line keeps a placeholder.
    lines.setFieldValue(QStringLiteral("STOREID"), QStringLiteral("000000"));
}
