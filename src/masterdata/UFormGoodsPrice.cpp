/*
 * Lists steel items from Goods and lets their sales prices be edited. Rows come either from the
 * typed conditions or from a click in the category tree; each route builds a full select statement
 * and hands it to openList. The constructor gives the base class its table, key, captions and
 * columns, and fieldChanged works out the price per unit when the price per tonne changes.
 */
#include "UFormGoodsPrice.h"

#include "core/Pickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "framework/UFormSingleTable.h"
#include "platform/DataSet.h"

#include <QHBoxLayout>

namespace {

// Starts and ends with a blank because it is joined straight onto the where clause. The tree query
// aliases the table as G and spells out its own copy of this order, so a change has to be made in
// both.
const QString OrderBy = QStringLiteral(" order by name,SPECname,QieChangDu,QieKuanDu,code ");

} // namespace

// The second field list names the five prices, and the same five carry the F mark in the
// tab-separated column entries. The third list leaves out MQTYSPRICE, the one price per unit.
TFormGoodsPrice::TFormGoodsPrice(QWidget *parent)
    : TFormGoodsPriceBase(
          {QStringLiteral("钢材产品定价"),
           QStringLiteral("GOODS"),
           QStringLiteral("GOODSID"),
           {{QStringLiteral("CODE"), QStringLiteral("钢材编码")},
            {QStringLiteral("NAME"), QStringLiteral("钢材名称")},
            {QStringLiteral("SPECNAME"), QStringLiteral("钢材规格")}},
           {{QStringLiteral("DSPRICE"), QStringLiteral("销售报价(吨)")},
            {QStringLiteral("DSPRICETax"), QStringLiteral("销售报价(吨)-含税价")},
            {QStringLiteral("DMINSPRICE"), QStringLiteral("最低报价(吨)")},
            {QStringLiteral("DMinSPRICETax"), QStringLiteral("最低报价(吨)-含税价")},
            {QStringLiteral("MQTYSPRICE"), QStringLiteral("销售报价(每数量单位)")}},
           {{QStringLiteral("DSPRICE"), QStringLiteral("销售报价")},
            {QStringLiteral("DSPRICETax"), QStringLiteral("销售报价-含税价")},
            {QStringLiteral("DMINSPRICE"), QStringLiteral("最低报价")},
            {QStringLiteral("DMinSPRICETax"), QStringLiteral("最低报价-含税价")}},
           {QStringLiteral("CODE\t14\t钢材编码\tT"), QStringLiteral("NAME\t14\t钢材名称\tT"),
            QStringLiteral("SPECNAME\t12\t钢材规格\tT"), QStringLiteral("ChangDu\t8\t长度\tT"),
            QStringLiteral("MODELNAME\t10\t材质\tT"), QStringLiteral("MAKEAREA\t10\t产地\tT"),
            QStringLiteral("UNIT\t6\t单位\tT"), QStringLiteral("DSPRICE\t12\t销售报价(吨)\tF"),
            QStringLiteral("DSPRICETax\t14\t销售报价(吨)-含税价\tF"), QStringLiteral("DMINSPRICE\t12\t最低报价(吨)\tF"),
            QStringLiteral("DMinSPRICETax\t14\t最低报价(吨)-含税\tF"),
            QStringLiteral("MQTYSPRICE\t14\t销售报价(每数量单位)\tF")},
           QStringLiteral("当前库存表"),
           QStringLiteral("NAME"),
           QStringLiteral("SPECNAME"),
           QStringLiteral("CODE")},
          parent)
{
    // The print template names the item as the batch window's rows do.
    qryPrice->addCalculatedField(QStringLiteral("GoodsCode"), FieldType::String, 30);
    qryPrice->addCalculatedField(QStringLiteral("GOODSNAME"), FieldType::String, 50);
    qryPrice->onCalcFields = [](DataSet &row) {
        row.fieldByName(QStringLiteral("GoodsCode"))->setAsString(row.fieldByName(QStringLiteral("CODE"))->asString());
        row.fieldByName(QStringLiteral("GOODSNAME"))->setAsString(row.fieldByName(QStringLiteral("NAME"))->asString());
    };
    cxDBTreeList = new DBTreeList(this);
    cxDBTreeList->setObjectName(QStringLiteral("cxDBTreeList"));
    cxDBTreeList->setMaximumWidth(220);
    // Without DmData the tree is still created and placed, but stays without data or columns.
    if (DmData) {
        cxDBTreeList->setDataSet(DmData->Look_GoodsType);
        cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("LCODE"), QStringLiteral("PREVNO"));
        cxDBTreeList->treeModel()->setColumns({{QStringLiteral("LCodeName"), QStringLiteral("类别编码")}});
        cxDBTreeList->expandAll();
    }
    bodyLayout->insertWidget(0, cxDBTreeList);
    connect(cxDBTreeList, &DBTreeList::rowClicked, this, guarded([this] { cxDBTreeListDblClick(); }));
}

void TFormGoodsPrice::ToolButton5Click()
{
    // The test 1=1 holds for each row, so the statement has a valid where clause even when no
    // condition is typed.
    openList(QStringLiteral("SELECT * ") + QStringLiteral(" From Goods") + conditionWhere(QStringLiteral("  WHERE     1=1  "))
             + OrderBy);
}

void TFormGoodsPrice::cxDBTreeListDblClick()
{
    // The click is ignored while there is no current category to read a code from.
    if (!DmData || !DmData->Look_GoodsType->isActive() || DmData->Look_GoodsType->isEmpty())
        return;
    const QString code = DmData->Look_GoodsType->fieldByName(QStringLiteral("LCODE"))->asString().trimmed();
    // The conditions typed in the window play no part here; the category alone decides the rows.
    openList(QStringLiteral(" select G.* from  Goods G where ") + GoodsCategoryMatch(QStringLiteral("G.LCODE"), code)
             + QStringLiteral("  order by G.name,G.SPECname,G.QieChangDu,G.QieKuanDu,G.code"));
}

void TFormGoodsPrice::fieldChanged(Field &field)
{
    // A quote per tonne gives the quote per unit: RATE is kilograms a unit.
    if (field.fieldName().compare(QLatin1String("DSPRICE"), Qt::CaseInsensitive) != 0)
        return;
    // With DSPRICE 4000 and RATE 25 the unit price is 4000 x 25 / 1000 = 100. Writing MQTYSPRICE
    // cannot start this sum again, since its name fails the test above.
    DataSet *row = field.dataSet();
    row->fieldByName(QStringLiteral("MQTYSPRICE"))
        ->setAsDecimal(PriceTimes(field.asDecimal(), WideDecimal(row->fieldByName(QStringLiteral("RATE"))->asDecimal()), -3));
}
