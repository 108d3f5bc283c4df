/*
 * Describes payments to vendors for the shared settlement form, which does the work from this
 * declaration.
 */
#include "UFormCGFKBILL.h"
#include "DocumentForms.h"

const FormRegistry::Declared<TFormCGFKBILL> declared(DocumentFormTable);

SettlementDeclaration TFormCGFKBILL::declaration()
{
    SettlementDeclaration d;
    d.bill.billType = billTypeOf<TFormCGFKBILL>();
    // The two flags together select the kind: not a client, so a vendor; not an invoice, so a
    // payment.
    d.client = false;
    d.invoice = false;
    d.word = QStringLiteral("付款");
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),      QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("VENDOR_CLIENT_NAME\t16\t供应商\tT"), QStringLiteral("SFKTYPENAME\t10\t付款类型\tT"),
        QStringLiteral("AMT\t12\t付款金额\tT"),       QStringLiteral("BANKNAME\t12\t付款来源\tT"),
        QStringLiteral("PAYTYPENAME\t10\t付款方式\tT"), QStringLiteral("OLDBILLCODE\t12\t票号\tT"),
        QStringLiteral("BUMENNAME\t10\t部门\tT"),         QStringLiteral("EMPNAME\t8\t经手人\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),   QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

// The declaration is static because it is needed before the base, and so the form itself, is
// constructed.
TFormCGFKBILL::TFormCGFKBILL(QWidget *parent)
    : SettlementBillForm(declaration(), parent)
{
}
