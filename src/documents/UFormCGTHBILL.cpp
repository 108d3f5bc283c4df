/*
 * Describes returns to vendors by joining the return form's purchase line columns with the
 * purchase receipt's list.
 */
#include "UFormCGTHBILL.h"
#include "DocumentForms.h"

#include "UFormStoreDouble.h"

const FormRegistry::Declared<TFormCGTHBILL> declared(DocumentFormTable);

ReturnBillDeclaration TFormCGTHBILL::declaration()
{
    ReturnBillDeclaration d;
    d.side = Freight::Side::Purchase;
    d.bill.billType = billTypeOf<TFormCGTHBILL>();
    d.bill.lineColumns = ReturnBillForm::lineColumns(d.side);
    // The purchase receipt's list; its cash column is the refund here.
    d.bill.listColumns = TFormStoreDouble::declaration().bill.listColumns;
    // The prefix includes the tab, so only the field named exactly SFLAG matches, whatever width
    // or caption the receipt gives it.
    for (QString &column : d.bill.listColumns)
        if (column.startsWith(QLatin1String("SFLAG\t")))
            column = QStringLiteral("SFLAG\t6\t退还现款\tT");
    return d;
}

TFormCGTHBILL::TFormCGTHBILL(QWidget *parent)
    : ReturnBillForm(declaration(), parent)
{
}
