/*
 * Sets up the purchase receipt as a trade bill on the purchase side. The declaration picks that
 * side and the columns of the bill list, and TradeBillForm does the rest of the work. The
 * constructor only adds date handling for two line fields.
 */
#include "UFormStoreDouble.h"
#include "DocumentForms.h"

#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"

const FormRegistry::Declared<TFormStoreDouble> declared(DocumentFormTable);

TradeBillDeclaration TFormStoreDouble::declaration()
{
    TradeBillDeclaration d;
    d.side = Freight::Side::Purchase;
    d.bill.billType = billTypeOf<TFormStoreDouble>();
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("VENDORName\t16\t供应商\tT"),   QStringLiteral("SFLAG\t6\t现款采购\tT"),
        QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),     QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("INVOICECODE\t10\t发票号\tT"),  QStringLiteral("INVOICEDATE\t10\t发票日期\tT"),
        QStringLiteral("INVOICENAME\t8\t发票类型\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormStoreDouble::TFormStoreDouble(QWidget *parent)
    : TradeBillForm(declaration(), parent)
{
    // Production and expiry dates of a line, when the column layout shows them.
    for (const QString &field : {QStringLiteral("PRODUCTDATE"), QStringLiteral("VALIDDATE")}) {
        // The field gets its date type and the grid its date editor together, so that typed and
        // stored values agree. Both run after the base constructor, which provides qryDetail and
        // wwDBGrid1.
        qryDetail->setFieldType(field, FieldType::Date);
        wwDBGrid1->setFieldDelegate(field, new DateDelegate(this));
    }
}
