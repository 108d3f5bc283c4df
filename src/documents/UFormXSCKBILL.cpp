/*
 * Declares the sales delivery bill as data and registers its form in the document table. The
 * constructor hands the declaration to TradeBillForm, which supplies the working form. Only the
 * side, bill type, print formats, columns and the item text used in questions are set here.
 */
#include "UFormXSCKBILL.h"
#include "DocumentForms.h"

#include "TradeBill.h"
#include "platform/CurrentValue.h"

const FormRegistry::Declared<TFormXSCKBILL> declared(DocumentFormTable);

TradeBillDeclaration TFormXSCKBILL::declaration()
{
    TradeBillDeclaration d;
    d.side = Freight::Side::Sales;
    d.bill.billType = billTypeOf<TFormXSCKBILL>();
    d.bill.printFormats = 2;
    d.bill.lineColumns = TradeBill::lineColumns(d.side, QStringLiteral("总长(米)"));
    d.bill.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("CLIENTNAME\t16\t客户\tT"),     QStringLiteral("SFLAG\t6\t现款销售\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),
        QStringLiteral("STATUS\t6\t已开发票\tT"),      QStringLiteral("INVOICECODE\t10\t发票号\tT"),
        QStringLiteral("INVOICEDATE\t10\t发票日期\tT"), QStringLiteral("INVOICENAME\t8\t发票类型\tT"),
        QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"), QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    return d;
}

TFormXSCKBILL::TFormXSCKBILL(QWidget *parent)
    : TradeBillForm(declaration(), parent)
{
}

QString TFormXSCKBILL::questionItem() const
{
    // Code and name are joined without a separator, so code A1 and name 钢板 read as A1钢板.
    return currentValue<QString>(qryDetail, "GoodsCode") + currentValue<QString>(qryDetail, "GoodsName");
}
