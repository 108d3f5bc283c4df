/*
 * Prices steel by purchase batch from the table CGRKGoodsPrice. A query first runs the stored
 * procedure, then lists the batches with stock left, while the calculated fields add the item and
 * store names to each row. The prices per unit follow from the prices per tonne through derive,
 * which serves both the edit of a single field and the adjustment of a whole row.
 */
#include "UFormGoodsPriceBATCH.h"

#include "core/UDmData.h"
#include "platform/DataSet.h"
#include "platform/StoredProc.h"

namespace {

// The price per unit of a price per tonne: LSRATE is tonnes a unit, of
// nine decimals, more than a Decimal holds.
void derive(DataSet &row, const char *perTonne, const char *perUnit)
{
    // With 4000 per tonne and an LSRATE of 0.025 the unit price is 4000 x 0.025 = 100. LSRATE is
    // already in tonnes, so no shift by a thousand is passed, unlike the RATE sum in the by-goods
    // window.
    row.fieldByName(QLatin1String(perUnit))
        ->setAsDecimal(PriceTimes(row.fieldByName(QLatin1String(perTonne))->asDecimal(),
                                row.fieldByName(QStringLiteral("LSRATE"))->asWideDecimal()));
}

} // namespace

// DSPRICE, DSPRICETax, MSPRICE and MSPRICETax appear in the second field list and again as the F
// columns. The third list holds just the two prices per tonne.
TFormGoodsPriceBATCH::TFormGoodsPriceBATCH(QWidget *parent)
    : TFormGoodsPriceBase(
          {QStringLiteral("钢材产品定价-按采购批次"),
           QStringLiteral("CGRKGoodsPrice"),
           QStringLiteral("ID"),
           {{QStringLiteral("goodsCODE"), QStringLiteral("钢材编码")},
            {QStringLiteral("goodsname"), QStringLiteral("钢材名称")},
            {QStringLiteral("SPECNAME"), QStringLiteral("钢材规格")}},
           {{QStringLiteral("DSPRICE"), QStringLiteral("销售报价(吨)")},
            {QStringLiteral("DSPRICETax"), QStringLiteral("销售报价(吨)-含税价")},
            {QStringLiteral("MSPRICE"), QStringLiteral("销售价(每数量单位)")},
            {QStringLiteral("MSPRICETax"), QStringLiteral("销售价(每数量单位)-含税价")}},
           {{QStringLiteral("DSPRICE"), QStringLiteral("销售报价")},
            {QStringLiteral("DSPRICETax"), QStringLiteral("销售报价-含税价")}},
           {QStringLiteral("goodsCODE\t14\t钢材编码\tT"), QStringLiteral("goodsname\t14\t钢材名称\tT"),
            QStringLiteral("SPECNAME\t12\t钢材规格\tT"), QStringLiteral("MODELNAME\t10\t材质\tT"),
            QStringLiteral("MAKEAREA\t10\t产地\tT"), QStringLiteral("unit\t6\t单位\tT"),
            QStringLiteral("CGDSPRICE\t12\t采购价(吨)\tT"), QStringLiteral("CGMSPRICE\t12\t采购价(数量)\tT"),
            QStringLiteral("CODE\t14\t单据号\tT"), QStringLiteral("BILLDate\t10\t单据日期\tT"),
            QStringLiteral("DSPRICE\t12\t销售价(吨)\tF"), QStringLiteral("DSPRICETax\t14\t销售价(吨)-含税价\tF"),
            QStringLiteral("MSPRICE\t12\t销售价(数量)\tF"), QStringLiteral("MSPRICETax\t14\t销售价(数量)-含税价\tF"),
            QStringLiteral("STORENAME\t12\t仓库名称\tT"), QStringLiteral("DEQTY\t12\t库存重量(吨)\tT"),
            QStringLiteral("MEQTY\t10\t库存数量\tT"), QStringLiteral("QUANTITY\t10\t重量(吨)\tT"),
            QStringLiteral("UNITQTY\t10\t数量\tT")},
           // The shared template's name for the rows, as the by-goods window's.
           QStringLiteral("当前库存表"),
           QStringLiteral("goodsname"),
           QStringLiteral("SPECNAME"),
           QStringLiteral("goodsCODE")},
          parent)
{
    // Without DmData the procedure is created with no connection; the window is its parent and
    // deletes it.
    CGRKGoodsPrice_Update =
        new StoredProc(DmData ? DmData->cntRemote : nullptr, QStringLiteral("CGRKGoodsPrice_Update"), this);
    // The calculation below writes into calculated fields by name, so a name set there has to be
    // declared here.
    for (const char *name : {"goodsCODE", "goodsname", "unit", "SPECNAME", "MODELNAME", "MAKEAREA", "STORENAME"})
        qryPrice->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    qryPrice->setFieldType(QStringLiteral("BILLDate"), FieldType::Date);
    qryPrice->onCalcFields = [](DataSet &row) {
        // Without DmData there is nowhere to look names up, so the calculated fields are left
        // unset.
        if (!DmData)
            return;
        DmData->FillGoodsBasicFields(&row);
        row.fieldByName(QStringLiteral("STORENAME"))
            ->setAsString(DmData->GetStoreName(row.fieldByName(QStringLiteral("STOREID"))->asString()));
    };
    const QString format = QStringLiteral("##,###.00;-##,###.00;#;#");
    // The purchase prices share the format of the sales prices; weights and quantities are not
    // given it.
    for (const char *name : {"CGDSPRICE", "CGMSPRICE", "DSPRICE", "DSPRICETax", "MSPRICE", "MSPRICETax"})
        displayFormats.insert(QLatin1String(name), format);
}

void TFormGoodsPriceBATCH::ToolButton5Click()
{
    // This has to come before the select, which would otherwise list the table as it stood before
    // the update.
    CGRKGoodsPrice_Update->execProc();
    // The brackets keep the OR together when conditions are added with AND, which binds tighter. A
    // batch with no weight left but a quantity of 3 is still listed.
    openList(QStringLiteral("SELECT * ") + QStringLiteral(" From CGRKGoodsPrice")
             + conditionWhere(QStringLiteral("  WHERE    ( DEQTY>0 OR MEQTY>0)  ")) + QStringLiteral(" order by goodsid,billdate "));
}

// Each price per tonne drives its own price per unit, taxed or untaxed. It does not work
// backwards: a typed MSPRICE or MSPRICETax matches neither test and stays as entered.
void TFormGoodsPriceBATCH::fieldChanged(Field &field)
{
    if (field.fieldName().compare(QLatin1String("DSPRICE"), Qt::CaseInsensitive) == 0)
        derive(*field.dataSet(), "DSPRICE", "MSPRICE");
    else if (field.fieldName().compare(QLatin1String("DSPRICETax"), Qt::CaseInsensitive) == 0)
        derive(*field.dataSet(), "DSPRICETax", "MSPRICETax");
}

// Recomputes both unit prices, whichever tonne price was changed, so each pair agrees afterwards.
// A unit price typed by hand is overwritten.
void TFormGoodsPriceBATCH::adjustRow(DataSet &row)
{
    derive(row, "DSPRICE", "MSPRICE");
    derive(row, "DSPRICETax", "MSPRICETax");
}
