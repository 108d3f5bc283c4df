/*
 * Declares the purchase order by taking the purchase receipt's declaration and replacing its role,
 * bill type and some columns.
 */
#include "UFormCGDDBILL.h"
#include "DocumentForms.h"

#include "TradeBill.h"
#include "UFormStoreDouble.h"

const FormRegistry::Declared<TFormCGDDBILL> declared(DocumentFormTable);

TradeBillDeclaration TFormCGDDBILL::declaration()
{
    // The receipt's columns, with the order's own.
    TradeBillDeclaration d = TFormStoreDouble::declaration();
    d.role = TradeBillDeclaration::Role::Order;
    d.bill.billType = billTypeOf<TFormCGDDBILL>();
    d.bill.lineColumns = TradeBill::lineColumns(d.side);
    const int memo = d.bill.lineColumns.indexOf(QStringLiteral("MEMO\t12\t备注\tF"));
    // Lands directly behind the memo. The search needs the exact entry text: if the memo's width
    // or caption changed, indexOf would give -1 and this column would come first.
    d.bill.lineColumns.insert(memo + 1, QStringLiteral("REGJRKCODE\t12\t估价入库单号\tT"));
    for (QString &column : d.bill.listColumns)
        if (column.startsWith(QLatin1String("SFLAG\t")))
            column = QStringLiteral("SFLAG\t6\t终止执行\tT");
    return d;
}

TFormCGDDBILL::TFormCGDDBILL(QWidget *parent)
    : TradeBillForm(declaration(), parent)
{
}
