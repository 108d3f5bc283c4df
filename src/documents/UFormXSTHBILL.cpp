/*
 * Declares the sales return and registers its form. The declaration sets the side, the bill type
 * and the columns, and the constructor passes it to ReturnBillForm, which supplies the working
 * form.
 */
#include "UFormXSTHBILL.h"
#include "DocumentForms.h"

const FormRegistry::Declared<TFormXSTHBILL> declared(DocumentFormTable);

ReturnBillDeclaration TFormXSTHBILL::declaration()
{
    ReturnBillDeclaration d;
    d.side = Freight::Side::Sales;
    d.bill.billType = billTypeOf<TFormXSTHBILL>();
    // The line columns depend on the side, so d.side has to be set before this call.
    d.bill.lineColumns = ReturnBillForm::lineColumns(d.side);
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("CLIENTNAME\t16\t客户\tT"),     QStringLiteral("SFLAG\t6\t现款销售\tT"),
        QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),     QStringLiteral("INVOICECODE\t10\t发票号\tT"),
        QStringLiteral("INVOICEDATE\t10\t发票日期\tT"), QStringLiteral("INVOICENAME\t8\t发票类型\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t记帐状态\tT"), QStringLiteral("MEMO\t16\t备注\tT"),
        QStringLiteral("EMPNAME\t8\t业务员\tT"),       QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormXSTHBILL::TFormXSTHBILL(QWidget *parent)
    : ReturnBillForm(declaration(), parent)
{
}
