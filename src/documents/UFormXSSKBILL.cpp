/*
 * Declares the sales receipt, money collected from a client, and registers its form. The
 * constructor passes the declaration to SettlementBillForm, and nothing but data is set here.
 */
#include "UFormXSSKBILL.h"
#include "DocumentForms.h"

const FormRegistry::Declared<TFormXSSKBILL> declared(DocumentFormTable);

SettlementDeclaration TFormXSSKBILL::declaration()
{
    SettlementDeclaration d;
    d.bill.billType = billTypeOf<TFormXSSKBILL>();
    // The two flags choose the variant: the other party is a client, and the bill is not an
    // invoice. The word 收款 is the one the list captions use.
    d.client = true;
    d.invoice = false;
    d.word = QStringLiteral("收款");
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),      QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("VENDOR_CLIENT_NAME\t16\t客户\tT"), QStringLiteral("SFKTYPENAME\t10\t收款类型\tT"),
        QStringLiteral("AMT\t12\t收款金额\tT"),       QStringLiteral("BANKNAME\t12\t收款去向\tT"),
        QStringLiteral("PAYTYPENAME\t10\t收款方式\tT"), QStringLiteral("OLDBILLCODE\t12\t票号\tT"),
        QStringLiteral("BUMENNAME\t10\t部门\tT"),         QStringLiteral("EMPNAME\t8\t经手人\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),   QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormXSSKBILL::TFormXSSKBILL(QWidget *parent)
    : SettlementBillForm(declaration(), parent)
{
}
