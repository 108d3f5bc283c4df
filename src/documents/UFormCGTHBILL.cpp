#include "UFormCGTHBILL.h"

#include "UFormStoreDouble.h"

ReturnBillDeclaration TFormCGTHBILL::declaration()
{
    ReturnBillDeclaration d;
    d.side = Freight::Side::Purchase;
    d.bill.billType = billTypeOf<TFormCGTHBILL>();
    d.bill.lineColumns = {
        QStringLiteral("T\t2\tT\tT"),                QStringLiteral("STOREID\t6\t仓库编码\tF"),
        QStringLiteral("STORENAME\t10\t仓库名称\tT"), QStringLiteral("GOODSID\t10\t钢材编号\tF"),
        QStringLiteral("GOODSNAME\t12\t钢材名称\tT"), QStringLiteral("SPECNAME\t10\t规格\tT"),
        QStringLiteral("ChangDu\t8\t长度\tT"),        QStringLiteral("ChanDi\t8\t产地\tF"),
        QStringLiteral("CaiZhi\t8\t材质\tF"),         QStringLiteral("MAKEAREA\t8\t产地D\tT"),
        QStringLiteral("MODELNAME\t8\t材质D\tT"),     QStringLiteral("JianShu\t6\t件数\tF"),
        QStringLiteral("Rate1\t6\t每件数量\tT"),      QStringLiteral("LingTou\t6\t零头\tF"),
        QStringLiteral("UNITQTY\t8\t数量\tF"),        QStringLiteral("UNIT\t4\t单位\tT"),
        QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"),  QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),
        QStringLiteral("LSRATE\t8\t理算系数\tT"),     QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT"),
        QStringLiteral("UNITPRICE\t9\t单价\tF"),      QStringLiteral("PRICETYPENAME\t6\t计价类别\tF"),
        QStringLiteral("DISC\t7\t折扣比率\tF"),       QStringLiteral("TAXRATE\t5\t税率\tF"),
        QStringLiteral("TAXJIN\t10\t税金\tT"),        QStringLiteral("AMT\t11\t货款金额\tT"),
        QStringLiteral("TAXAMT\t11\t价税合计\tT"),    QStringLiteral("MEMO\t12\t备注\tF"),
        QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT"),
    };
    // The purchase receipt's list; its cash column is the refund here.
    d.bill.listColumns = TFormStoreDouble::declaration().bill.listColumns;
    for (QString &column : d.bill.listColumns)
        if (column.startsWith(QLatin1String("SFLAG\t")))
            column = QStringLiteral("SFLAG\t6\t退还现款\tT");
    return d;
}

TFormCGTHBILL::TFormCGTHBILL(QWidget *parent)
    : ReturnBillForm(declaration(), parent)
{
}
