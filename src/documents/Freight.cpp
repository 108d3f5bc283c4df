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

// The master's freight fields.
constexpr TypedField<QString> ForkliftCarrier{"ChaCheSID"}, HaulageCarrier{"PanYunSID"};
constexpr TypedField<QString> ForkliftCarrierName{"ChaCheSName"}, HaulageCarrierName{"PanYunSName"};
// Holds one of the texts from directions(); the code below only asks whether it equals WePay.
constexpr TypedField<QString> PaidBy{"YunFeiZhiFuFX"};
constexpr TypedField<Decimal> Weight{"SumQuanTITY"}, ForkliftPrice{"ChaChePrice"}, HaulagePrice{"PanYunPrice"};
constexpr TypedField<Decimal> ForkliftSum{"ChaCheSum"}, HaulageSum{"PanYunSum"}, FreightSum{"YunFeiSum"};
constexpr TypedField<Decimal> OtherFees{"QiTaFeiYong"}, PartnerSum{"VendorHKSum"}, AllCharges{"GeXiangFYSum"};
// A line's weight, its money with tax and its freight share.
constexpr TypedField<Decimal> LineWeight{"QUANTITY"}, LineMoney{"TAXAMT"}, Share{"YunFeiFT"};

Decimal sum(DataSet &lines, const TypedField<Decimal> &field)
{
    return SumFieldDecimal(&lines, QLatin1String(field.name));
}

// Puts the share into the current line and posts it.
void setShare(DataSet &lines, const Decimal &share)
{
    if (!lines.isEditing())
        lines.edit();
    Share.set(lines, share);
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

// These are the fields calculateMaster() fills, so the two lists have to stay in step.
QList<CalculatedField> masterCalcFields()
{
    return {{QLatin1String(ForkliftCarrierName.name), FieldType::String},
            {QLatin1String(HaulageCarrierName.name), FieldType::String},
            {QLatin1String(ForkliftSum.name), FieldType::Float, 2},
            {QLatin1String(HaulageSum.name), FieldType::Float, 2},
            {QLatin1String(FreightSum.name), FieldType::Float, 2}};
}

// Each charge is rounded by itself before adding, so the total equals the two sums shown on the
// master. With weight 1.111 and both prices 4, each charge is 4.44 and the total 8.88, where
// rounding once would give 8.89.
Decimal freightTotal(const DataSet &master, const Decimal &weight)
{
    return Money::roundCents(weight * ForkliftPrice(master)) + Money::roundCents(weight * HaulagePrice(master));
}

// Uses the weight stored on the master, not the lines; updateTotals() is what brings that weight
// up to date.
void calculateMaster(DataSet &master)
{
    if (DmData) {
        ForkliftCarrierName.set(master, DmData->GetYunShuDWName(ForkliftCarrier(master)));
        HaulageCarrierName.set(master, DmData->GetYunShuDWName(HaulageCarrier(master)));
    }
    const Decimal weight = Weight(master);
    const Decimal forklift = Money::roundCents(weight * ForkliftPrice(master));
    const Decimal haulage = Money::roundCents(weight * HaulagePrice(master));
    ForkliftSum.set(master, forklift);
    HaulageSum.set(master, haulage);
    FreightSum.set(master, forklift + haulage);
}

// Leaves a master that is not being edited untouched. With line money 1000, other fees 50 and
// freight 30, all charges are 1080; the partner sum is 1050 when PaidBy is WePay and 1080
// otherwise.
void updateTotals(DataSet &master, DataSet &lines)
{
    if (!master.isEditing())
        return;
    const Decimal weight = sum(lines, LineWeight);
    const Decimal goods = sum(lines, LineMoney) + OtherFees(master);
    const Decimal all = goods + freightTotal(master, weight);
    Weight.set(master, weight);
    PartnerSum.set(master, PaidBy(master) == WePay ? goods : all);
    AllCharges.set(master, all);
}

// Overwrites the share of every line and posts each one, then returns to the line the user was on.
void allocate(Side side, DataSet &master, DataSet &lines)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    if (lines.isEditing())
        lines.post();
    updateTotals(master, lines);
    // A sale whose freight is not WePay carries no shares. The total then stays zero and the loop
    // writes zero to each line, which also removes shares from an earlier spread; checkShares()
    // demands the same.
    const bool clear = side == Side::Sales && PaidBy(master) != WePay;
    const Decimal weight = sum(lines, LineWeight);
    const Decimal total = clear ? Decimal() : freightTotal(master, weight);

    const DataSet::Bookmark where = lines.bookmark();
    lines.disableControls();
    try {
        // The last line with weight takes what the rounding left over.
        int last = -1;
        // If no line has weight, last stays -1, but the total is then zero too, so neither the
        // remainder nor the division below is reached.
        for (lines.first(); !lines.eof(); lines.next())
            if (!LineWeight(lines).isZero())
                last = lines.recNo();
        Decimal given;
        for (lines.first(); !lines.eof(); lines.next()) {
            Decimal share;
            // A total of 10.00 over three equal weights gives 3.33, 3.33 and then 10.00 - 6.66 =
            // 3.34, so the shares add up exactly. Lines without weight get zero.
            if (!total.isZero() && lines.recNo() == last)
                share = total - given;
            else if (!total.isZero())
                share = Money::roundCents(WideDecimal(LineWeight(lines)) / WideDecimal(weight) * total);
            given += share;
            setShare(lines, share);
        }
    } catch (...) {
        // Controls must come back on failure as well; shares posted before the exception stay in
        // the lines.
        lines.enableControls();
        throw;
    }
    if (lines.bookmarkValid(where))
        lines.gotoBookmark(where);
    lines.enableControls();
    updateTotals(master, lines);
}

// Accepts the shares only in the state allocate() leaves: equal to the master's freight sum, or
// zero for a sale that is not WePay. Against a freight sum of 10.00, shares of 9.99 are refused
// and 10.002 passes.
void checkShares(Side side, const DataSet &master, const Decimal &sharesInCents)
{
    // Shares are whole cents; the tolerance only forgives a stored amount
    // of more decimals.
    const Decimal tolerance = Decimal::fromUnits(3000);     // 0.003
    if (side == Side::Purchase || PaidBy(master) == WePay) {
        if ((FreightSum(master) - sharesInCents).abs() > tolerance)
            AbortWithWarning(QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据"));
    } else if (sharesInCents.abs() > tolerance) {
        AbortWithWarning(QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据"));
    }
}

} // namespace Freight
