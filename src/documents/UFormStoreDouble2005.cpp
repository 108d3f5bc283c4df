/*
 * Declares a money bill with lines and leaves its behaviour to TFormDouble. Only the bill type and
 * the list columns are set here, among them the payment method, where the money goes and the
 * posting state.
 */
#include "UFormStoreDouble2005.h"
#include "DocumentForms.h"

const FormRegistry::Declared<TFormStoreDouble2005> declared(DocumentFormTable);

MoneyLinesDeclaration TFormStoreDouble2005::declaration()
{
    MoneyLinesDeclaration d;
    d.bill.billType = billTypeOf<TFormStoreDouble2005>();
    // The order of the entries is the order of the columns; the field name precedes the first tab.
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("PAYTYPENAME\t10\t收款方式\tT"), QStringLiteral("VENDORName\t14\t收款去向\tT"),
        QStringLiteral("OLDBILLCODE\t10\t票号\tT"),    QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
        QStringLiteral("MEMO\t16\t备注\tT"),           QStringLiteral("EMPNAME\t8\t经手人\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormStoreDouble2005::TFormStoreDouble2005(QWidget *parent)
    : TFormDouble(declaration(), parent)
{
}
