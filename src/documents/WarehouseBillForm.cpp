/*
 * Holds what the warehouse bills share: header fields built from the declaration, the amount of a
 * line, the standard columns and the lock on the price column. The lock is set once in the
 * constructor and checked again at each key press in the line grid, because nothing here listens
 * to the switch itself. The static functions are building blocks for declaring single bills.
 */
#include "WarehouseBillForm.h"

#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"

#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "platform/Decimal.h"
#include "platform/Money.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace BillFormBuilder;

WarehouseBillForm::WarehouseBillForm(const BillDeclaration &bill, QWidget *parent)
    : TFormDoubleTable(bill, parent)
{
    addHeaderFields(Panel7, static_cast<QHBoxLayout *>(Panel7->layout()), declaration().header);
    // The header fields must be built before this lookup. A bill that declares no such switch
    // leaves the pointer null, and lockPriceCell() then leaves the price column as declared.
    CheckBoxSFLAG = qobject_cast<DBCheckBox *>(headerWidget("CheckBoxSFLAG"));
    lockPriceCell();
    // The price lock follows the switch at each key press in the lines.
    wwDBGrid1->view()->installEventFilter(this);
}

void WarehouseBillForm::lineAmount(DataSet &line)
{
    // Without an AMT field or a PRICETYPE value there is nothing to compute, and the line stays
    // untouched.
    const Field *type = line.findField(QStringLiteral("PRICETYPE"));
    if (!type || type->isNull() || !line.findField(QStringLiteral("AMT")))
        return;
    const int priceType = type->asInteger();
    if (priceType != 0 && priceType != 1)
        return;
    // With PRICETYPE 1, QUANTITY 1.234 and UNITPRICE 3500.55 give 4319.6787, stored as 4319.68.
    // With 0, UNITQTY takes the place of QUANTITY.
    const Decimal q = Decimal::fromVariant(line.fieldValue(priceType == 1 ? QStringLiteral("QUANTITY")
                                                                          : QStringLiteral("UNITQTY")));
    const Decimal price = Decimal::fromVariant(line.fieldValue(QStringLiteral("UNITPRICE")));
    line.setFieldValue(QStringLiteral("AMT"), QVariant::fromValue(Money::roundCents(q * price)));
}

QStringList WarehouseBillForm::stockLineColumns(bool withStore)
{
    // Entries are tab-separated: field, width, caption and a flag, which is T on names and results
    // such as AMT and F on columns such as UNITQTY that are entered. The store pair goes before
    // the goods.
    QStringList c{QStringLiteral("T\t2\tT\tT")};
    if (withStore)
        c << QStringLiteral("STOREID\t8\t仓库编码\tF") << QStringLiteral("STORENAME\t10\t仓库名称\tT");
    c << QStringLiteral("GOODSID\t10\t钢材编号\tF") << QStringLiteral("GOODSNAME\t12\t钢材名称\tT")
      << QStringLiteral("SPECNAME\t10\t规格\tT") << QStringLiteral("ChangDu\t6\t长度\tT")
      << QStringLiteral("ChanDi\t8\t产地\tF") << QStringLiteral("CaiZhi\t8\t材质\tF")
      << QStringLiteral("MAKEAREA\t8\t产地D\tT") << QStringLiteral("MODELNAME\t8\t材质D\tT")
      << QStringLiteral("JianShu\t6\t件数\tF") << QStringLiteral("Rate1\t6\t每件数量\tT")
      << QStringLiteral("LingTou\t6\t零头\tF") << QStringLiteral("UNITQTY\t8\t数量\tF")
      << QStringLiteral("UNIT\t4\t单位\tT") << QStringLiteral("FuZhuQTY\t10\t辅助数量\tT")
      << QStringLiteral("QUANTITY\t9\t重量(吨)\tF") << QStringLiteral("LSRATE\t7\t理算系数\tT")
      << QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT") << QStringLiteral("PRICETYPENAME\t6\t计价类别\tT")
      << QStringLiteral("UNITPRICE\t9\t单价\tF") << QStringLiteral("AMT\t10\t金额\tT")
      << QStringLiteral("MEMO\t12\t备注\tF") << QStringLiteral("USERNAME1\t8\t自定义列1\tT")
      << QStringLiteral("USERNAME2\t8\t自定义列2\tT");
    return c;
}

QStringList WarehouseBillForm::stockListColumns()
{
    return {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("BUMENNAME\t10\t部门名称\tT"),  QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("MEMO\t16\t备注\tT"),
        QStringLiteral("EMPNAME\t8\t业务员\tT"),       QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
}

HeaderField WarehouseBillForm::oldBillCode()
{
    return HeaderField::edit(QStringLiteral("原始单号："), "wwDBEdit4", QStringLiteral("OLDBILLCODE"));
}

HeaderField WarehouseBillForm::typedPriceSwitch()
{
    return HeaderField::check(QStringLiteral("是否手工输入单价"), "CheckBoxSFLAG", QStringLiteral("SFLAG"));
}

void WarehouseBillForm::lockPriceCell()
{
    if (!CheckBoxSFLAG)
        return;
    // With no open master or no current row the price counts as not typed, so the column is
    // locked.
    const bool typed = qryMaster->isActive() && qryMaster->recNo() >= 0
                       && qryMaster->fieldValue(QStringLiteral("SFLAG")).toInt() == 1;
    QList<GridColumn> columns = wwDBGrid1->columns();
    bool changed = false;
    // readOnly equal to typed means that the column contradicts the switch, and only then is it
    // flipped. Ticked and read-only becomes writable; ticked and writable stays. The columns are
    // set again only after a real change, not at each key.
    for (GridColumn &c : columns)
        if (c.field.compare(QLatin1String("UNITPRICE"), Qt::CaseInsensitive) == 0 && c.readOnly == typed) {
            c.readOnly = !typed;
            changed = true;
        }
    if (changed)
        wwDBGrid1->setColumns(columns);
}

bool WarehouseBillForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the view handles the key, so the very press that would start typing a
    // price already meets the right lock. The event still goes on to the base.
    if (event->type() == QEvent::KeyPress && watched == wwDBGrid1->view())
        lockPriceCell();
    return TFormDoubleTable::eventFilter(watched, event);
}
