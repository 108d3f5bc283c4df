// The freight arithmetic of the trade bills: the master's totals, the
// spread over the lines and its save check, apart from the panel.
#include "Freight.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "platform/CurrentValue.h"
#include "platform/Money.h"

namespace Freight {

namespace {

void write(DataSet &ds, const char *field, const QVariant &value)
{
    if (Field *f = ds.findField(QLatin1String(field)))
        f->setValue(value);
}

// Puts the share into the current line and posts it.
void setShare(DataSet &lines, const Decimal &share)
{
    if (!lines.isEditing())
        lines.edit();
    lines.fieldByName(QStringLiteral("YunFeiFT"))->setAsDecimal(share);
    lines.post();
}

} // namespace

QStringList directions(Side side)
{
    return {WePay, side == Side::Sales ? WeAdvance : VendorAdvances};
}

QString goodsMoneyCaption(Side side)
{
    return side == Side::Sales ? QStringLiteral("应收客户货款总计") : QStringLiteral("应付供应货款总计");
}

QList<QPair<QString, FieldType>> masterCalcFields()
{
    return {{QStringLiteral("ChaCheSName"), FieldType::String},
            {QStringLiteral("PanYunSName"), FieldType::String},
            {QStringLiteral("ChaCheSum"), FieldType::Float},
            {QStringLiteral("PanYunSum"), FieldType::Float},
            {QStringLiteral("YunFeiSum"), FieldType::Float}};
}

Decimal freightTotal(const DataSet &master, const Decimal &weight)
{
    return Money::roundCents(weight * currentValue<Decimal>(master, "ChaChePrice"))
           + Money::roundCents(weight * currentValue<Decimal>(master, "PanYunPrice"));
}

void calculateMaster(DataSet &master)
{
    if (DmData) {
        write(master, "ChaCheSName", DmData->GetYunShuDWName(currentValue<QString>(master, "ChaCheSID")));
        write(master, "PanYunSName", DmData->GetYunShuDWName(currentValue<QString>(master, "PanYunSID")));
    }
    const Decimal weight = currentValue<Decimal>(master, "SumQuanTITY");
    const Decimal forklift = Money::roundCents(weight * currentValue<Decimal>(master, "ChaChePrice"));
    const Decimal haulage = Money::roundCents(weight * currentValue<Decimal>(master, "PanYunPrice"));
    write(master, "ChaCheSum", QVariant::fromValue(forklift));
    write(master, "PanYunSum", QVariant::fromValue(haulage));
    write(master, "YunFeiSum", QVariant::fromValue(forklift + haulage));
}

void updateTotals(DataSet &master, DataSet &lines)
{
    if (!master.isEditing())
        return;
    const Decimal weight = SumFieldDecimal(&lines, QStringLiteral("QUANTITY"));
    const Decimal goods = SumFieldDecimal(&lines, QStringLiteral("TAXAMT")) + currentValue<Decimal>(master, "QiTaFeiYong");
    const Decimal all = goods + freightTotal(master, weight);
    write(master, "SumQuanTITY", QVariant::fromValue(weight));
    write(master, "VendorHKSum", QVariant::fromValue(currentValue<QString>(master, "YunFeiZhiFuFX") == WePay ? goods : all));
    write(master, "GeXiangFYSum", QVariant::fromValue(all));
}

void allocate(Side side, DataSet &master, DataSet &lines)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    if (lines.isEditing())
        lines.post();
    updateTotals(master, lines);
    const bool clear = side == Side::Sales && currentValue<QString>(master, "YunFeiZhiFuFX") != WePay;
    const Decimal weight = SumFieldDecimal(&lines, QStringLiteral("QUANTITY"));
    const Decimal total = clear ? Decimal() : freightTotal(master, weight);

    const DataSet::Bookmark where = lines.bookmark();
    lines.disableControls();
    try {
        // The last line with weight takes what the rounding left over.
        int last = -1;
        for (lines.first(); !lines.eof(); lines.next())
            if (!currentValue<Decimal>(lines, "QUANTITY").isZero())
                last = lines.recNo();
        Decimal given;
        for (lines.first(); !lines.eof(); lines.next()) {
            Decimal share;
            if (!total.isZero() && lines.recNo() == last)
                share = total - given;
            else if (!total.isZero())
                share = Money::roundCents(WideDecimal(currentValue<Decimal>(lines, "QUANTITY")) / WideDecimal(weight) * total);
            given += share;
            setShare(lines, share);
        }
    } catch (...) {
        lines.enableControls();
        throw;
    }
    if (lines.bookmarkValid(where))
        lines.gotoBookmark(where);
    lines.enableControls();
    updateTotals(master, lines);
}

void checkShares(Side side, const DataSet &master, const Decimal &sharesInCents)
{
    // Shares are whole cents; the tolerance only forgives a stored amount
    // of more decimals.
    const Decimal tolerance = Decimal::fromUnits(3000);     // 0.003
    if (side == Side::Purchase || currentValue<QString>(master, "YunFeiZhiFuFX") == WePay) {
        if ((currentValue<Decimal>(master, "YunFeiSum") - sharesInCents).abs() > tolerance)
            AbortWithWarning(QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据"));
    } else if (sharesInCents.abs() > tolerance) {
        AbortWithWarning(QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据"));
    }
}

} // namespace Freight
