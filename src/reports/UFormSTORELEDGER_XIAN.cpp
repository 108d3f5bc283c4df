/*
 * Shows current stock whose cost price and value arrive ready-made from the database procedure.
 * The constructor passes the columns and footers to the stock ledger base, and calcColumns only
 * adds the item details to the rows read.
 */
#include "UFormSTORELEDGER_XIAN.h"

#include "core/UDmData.h"

namespace {

// The totalled columns are wide enough for their footers.
QStringList columns()
{
    // Each entry is tab-separated, starting with field name, width and heading: EQTY is 13 wide
    // under its weight heading. The field names have to match those of the data.
    return {QStringLiteral("GoodsCode\t12\t钢材编号\tT"), QStringLiteral("GOODSNAME\t16\t钢材名称\tT"),
            QStringLiteral("SPECNAME\t12\t规格\tT"),      QStringLiteral("MODELNAME\t10\t材质\tT"),
            QStringLiteral("MAKEAREA\t10\t产地\tT"),      QStringLiteral("MEQTY\t10\t数量\tT"),
            QStringLiteral("UNIT\t6\t单位\tT"),           QStringLiteral("EQTY\t13\t重量(吨)\tT"),
            QStringLiteral("EPRICE\t10\t成本价\tT"),      QStringLiteral("EAMOUNT\t16\t库存金额\tT"),
            QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT")};
}

} // namespace

TFormSTORELEDGER_XIAN::TFormSTORELEDGER_XIAN(QWidget *parent)
    : TFormStockLedgerBase(Kind::Fifo,
                           [] {
                               ReportDefinition d;
                               d.formName = QStringLiteral("FormSTORELEDGER_XIAN");
                               d.caption = QStringLiteral("当前库存表-先进先出法");
                               d.columns = columns();
                               // EPRICE and EAMOUNT are not declared as calculated fields, because
                               // the query itself delivers them.
                               d.calculatedFields = itemFields(false);
                               d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 2, QStringLiteral("数量合计")},
                                           {QStringLiteral("EAMOUNT"), ReportTotal::Sum::Plain, 2, QStringLiteral("金额合计")}};
                               // Both are columns of the procedure, which sums them.
                               d.totalsFromProcedure = true;
                               return d;
                           }(),
                           parent)
{
}

// Without DmData the item details stay unfilled, while the procedure's own figures are unaffected.
void TFormSTORELEDGER_XIAN::calcColumns(DataSet &rows)
{
    // Cost price and value come from the procedure.
    if (DmData)
        DmData->FillGoodsFieldsById(&rows);
}
