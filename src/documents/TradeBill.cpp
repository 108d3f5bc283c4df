/*
 * Gives the trade bill forms their line grid description, the calculated master fields and the
 * price and weight checks on sales lines. The checks share one pattern: they return early when
 * their system setting is off, then walk the lines through forEachLine, which puts the current
 * line back however the walk ends. A declined question stops the posting by throwing out of that
 * walk, so callers have no result to test, and an exception from a job reaches them unchanged.
 */
#include "TradeBill.h"

#include "TradeLineMath.h"

#include "core/SysParams.h"
#include "core/UDmData.h"
#include "core/SystemInfo.h"
#include "core/b_Global.h"
#include "platform/Exceptions.h"
#include "platform/CurrentValue.h"

namespace TradeBill {

void ask(const QString &question)
{
    if (!Global->Dialog.AskYesNo(question, ApplicationTitle()))
        throw SilentAbort();
}

void forEachLine(DataSet *lines, const std::function<void()> &job)
{
    // An inactive or empty set runs no job, so a job may assume a current line.
    if (!lines->isActive() || lines->isEmpty())
        return;
    const DataSet::Bookmark where = lines->bookmark();
    lines->disableControls();
    const auto restore = [&] {
        // The job may have removed the remembered line, so the bookmark is tested first. Controls
        // come back on after the move, which keeps the grid from following the walk.
        if (lines->bookmarkValid(where))
            lines->gotoBookmark(where);
        lines->enableControls();
    };
    try {
        for (lines->first(); !lines->eof(); lines->next())
            job();
    } catch (...) {
        // A declined question throws from inside the job; without this step the grid would stay
        // disabled and the cursor on the line that was asked about.
        restore();
        throw;
    }
    restore();
}

QStringList lineColumns(Freight::Side side, const QString &totalLengthCaption)
{
    const bool sales = side == Freight::Side::Sales;
    // Each entry is field, width, caption and a T or F flag, separated by tabs. The sales
    // additions go in at their place in the sequence, so the typed size stands beside the item's
    // own.
    QStringList c{
        QStringLiteral("T\t2\tT\tT"),
        QStringLiteral("STOREID\t6\t仓库编码\tF"),
        QStringLiteral("STORENAME\t10\t仓库名称\tT"),
        QStringLiteral("GOODSID\t10\t钢材编号\tF"),
        QStringLiteral("GOODSNAME\t12\t钢材名称\tT"),
        QStringLiteral("SPECNAME\t10\t规格\tT"),
    };
    if (sales)
        c << QStringLiteral("SpecNameD\t10\t规格D\tF");
    c << QStringLiteral("ChangDuMi\t8\t长度(米)\tT")
      << QStringLiteral("ChanDi\t8\t产地\tF")
      << QStringLiteral("CaiZhi\t8\t材质\tF")
      << QStringLiteral("MAKEAREA\t8\t产地D\tT")
      << QStringLiteral("MODELNAME\t8\t材质D\tT")
      << QStringLiteral("JianShu\t6\t件数\tF")
      << QStringLiteral("Rate1\t6\t每件数量\tT")
      << QStringLiteral("LingTou\t6\t零头\tF")
      << QStringLiteral("UNITQTY\t8\t数量\tF")
      << QStringLiteral("UNIT\t4\t单位\tT")
      << QStringLiteral("FuZhuQTY\t10\t辅助数量\tT")
      << QStringLiteral("QUANTITY\t9\t重量(吨)\tF")
      << QStringLiteral("LSRATE\t8\t理算系数\tT")
      << QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT")
      << QStringLiteral("UNITPRICE\t9\t单价\tF")
      << QStringLiteral("PRICETYPENAME\t6\t计价类别\tF")
      << QStringLiteral("DISC\t7\t折扣比率\tF")
      << QStringLiteral("TAXRATE\t5\t税率\tF")
      << QStringLiteral("TAXJIN\t10\t税金\tT")
      << QStringLiteral("AMT\t11\t货款金额\tT")
      << QStringLiteral("TAXAMT\t11\t价税合计\tT")
      << QStringLiteral("YunFeiFT\t9\t运费分摊\tF")
      << QStringLiteral("MEMO\t12\t备注\tF")
      << QStringLiteral("USERNAME1\t10\t自定义列1\tT")
      << QStringLiteral("USERNAME2\t10\t自定义列2\tT");
    if (sales)
        c << QStringLiteral("DXSPrice\t9\t销售价(吨)\tT") << QStringLiteral("MXSPrice\t9\t销售价(数量)\tT");
    c << QStringLiteral("MiZhong\t8\t米重(公斤)\tT")
      << QStringLiteral("ZongLen\t8\t") + totalLengthCaption + QStringLiteral("\tF");
    return c;
}

QList<CalculatedField> masterCalcFields(const QStringList &names)
{
    QList<CalculatedField> fields = Freight::masterCalcFields();
    for (const QString &name : names)
        fields.append({name, FieldType::String});
    return fields;
}

void calculateInvoiceAndFreight(DataSet &master)
{
    master.setFieldValue(QStringLiteral("INVOICENAME"),
                         TDmData::GetInvoiceTypeName(master.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
    Freight::calculateMaster(master);
}

void checkMinimumSalesPrices(DataSet *lines)
{
    if (SystemInfo.LoginUserID == QLatin1String("0001") || GetMinPriceAlarm().trimmed() != QLatin1String("1"))
        return;
    using namespace TradeLineMath;
    // The unit price is compared as entered, before discount and tax. A zero minimum means none is
    // set, and a price equal to the minimum passes.
    forEachLine(lines, [lines] {
        const Decimal minimum = MinimumPrice(*lines);
        if (PriceTypeField(*lines) == PerTonne && !minimum.isZero() && UnitPrice(*lines) < minimum)
            AbortWithWarning(QStringLiteral("此") + GoodsName(*lines) + QStringLiteral(" 销售单价不能小于最低销售价,不能保存单据"));
    });
}

void askSalesLineQuestions(DataSet *lines, const std::function<QString()> &item)
{
    const bool weights = GetWeightLimitAlarm().trimmed() == QLatin1String("1");
    const bool prices = GetMinPriceAlarm().trimmed() == QLatin1String("1");
    if (!weights && !prices)
        return;
    using namespace TradeLineMath;
    forEachLine(lines, [&] {
        const QString name = item();
        const Decimal pieces = Units(*lines);
        const WideDecimal tonnes = Tonnes(*lines);
        const Decimal maxRate = MaxRate(*lines);
        const Decimal minRate = MinRate(*lines);
        const bool theoretical = !TheoreticalRate(*lines).isZero();
        // The limits are tonnes per piece: 100 pieces at a maximum of 0.05 allow 5 tonnes, so 5.01
        // asks and exactly 5 does not. A zero limit or a zero theoretical rate skips the question.
        if (weights && theoretical && !maxRate.isZero() && tonnes > pieces * maxRate)
            ask(QStringLiteral("此") + name + QStringLiteral("吨数高于理论重量限定值, 是否继续记账？"));
        if (weights && theoretical && !minRate.isZero() && pieces * minRate > tonnes)
            ask(QStringLiteral("此") + name + QStringLiteral("吨数低于理论重量限定值, 是否继续记账？"));
        const Decimal minimum = MinimumPrice(*lines);
        // The price per tonne itself, not the shown one. A per-unit line
        // whose weight is unknown has no price per tonne to compare.
        const std::optional<WideDecimal> tonnePrice = lines->findField(QLatin1String(TonnePrice.name))
                                                          ? tonnePriceWithTax(readLine(*lines))
                                                          : std::nullopt;
        // This price includes discount and tax, unlike the one in checkMinimumSalesPrices. A yes
        // goes on to the next line, a no ends the whole walk.
        if (prices && !minimum.isZero() && tonnePrice && WideDecimal(minimum) > *tonnePrice)
            ask(QStringLiteral("此") + name + QStringLiteral("吨价格低于最低售货价, 是否继续记账？"));
    });
}

} // namespace TradeBill
