/*
 * Describes the registration of vendors' invoices for the same settlement form that handles
 * payments.
 */
#include "UFormCGFPBILL.h"
#include "DocumentForms.h"

const FormRegistry::Declared<TFormCGFPBILL> declared(DocumentFormTable);

SettlementDeclaration TFormCGFPBILL::declaration()
{
    SettlementDeclaration d;
    d.bill.billType = billTypeOf<TFormCGFPBILL>();
    d.client = false;
    // This flag sets the form apart from the vendor payment, which has the same client value but
    // false here.
    d.invoice = true;
    // Invoice type, date and number take the place of the payment columns; AMT is shown as 发票金额.
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),      QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("VENDOR_CLIENT_NAME\t16\t供应商\tT"), QStringLiteral("INVOICENAME\t8\t发票类型\tT"),
        QStringLiteral("INVOICEDATE\t10\t发票日期\tT"),   QStringLiteral("INVOICECODE\t12\t发票号\tT"),
        QStringLiteral("AMT\t12\t发票金额\tT"),           QStringLiteral("BUMENNAME\t10\t部门\tT"),
        QStringLiteral("EMPNAME\t8\t经手人\tT"),          QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),          QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormCGFPBILL::TFormCGFPBILL(QWidget *parent)
    : SettlementBillForm(declaration(), parent)
{
}
