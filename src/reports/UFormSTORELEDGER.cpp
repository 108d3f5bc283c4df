#include "UFormSTORELEDGER.h"

#include "platform/Money.h"
#include "core/UDmData.h"
#include "core/syspublic.h"

TFormSTORELEDGER::TFormSTORELEDGER(QWidget *parent)
    : TFormStockLedgerBase(Kind::Valued, QStringLiteral("FormSTORELEDGER"),
                           QStringLiteral("当前库存表---（数量与金额样式）"), stockColumns(true), parent)
{
    ReportDefinition &d = mutableDefinition();
    d.calculatedFields = itemFields(true);
    for (const char *name : {"EPRICE", "EAMOUNT", "LLZhongLiang", "KeYongQuanTity", "KeYongUnitQty", "ZongLen", "MEPRICE"})
        d.calculatedFields.append({QLatin1String(name), FieldType::Float});
    d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("数量合计")},
                {QStringLiteral("EAMOUNT"), ReportTotal::Sum::Plain, 2, QStringLiteral("金额合计")},
                {QStringLiteral("LLZhongLiang"), ReportTotal::Sum::Rounded, 3, QStringLiteral("理论重量合计")}};
    finishSetup();
}

void TFormSTORELEDGER::prepareQuery()
{
    TFormStockLedgerBase::prepareQuery();
    m_costPrices = DmData ? DmData->GetCostPrices(queriedStore()) : QHash<QString, double>();
}

void TFormSTORELEDGER::calcFields(DataSet &row)
{
    fillStockRow(row, true);
    auto number = [this](const char *field) { return rowField(field)->asFloat(); };
    auto set = [this](const char *field, double value) { rowField(field)->setAsFloat(value); };
    const QString goods = rowField("GOODSID")->asString();
    const auto known = m_costPrices.constFind(goods);
    const double price = known != m_costPrices.constEnd() ? *known
                         : DmData                         ? DmData->GetCostPrice(goods, queriedStore())
                                                          : 0.0;
    const double weight = number("EQTY");
    const double count = number("UNITQTY");
    const double perMetre = number("MiZhong");
    // Goods kept by count have no weight; their cost price is per piece.
    const double basis = weight != 0 ? weight : count;
    const Decimal amount = Money::roundLedger(Decimal::fromDouble(basis) * Decimal::fromDouble(price));
    set("EPRICE", price);
    set("EAMOUNT", amount.toDouble());
    if (perMetre != 0)
        set("ZongLen", weight / perMetre * 1000);
    if (count != 0)
        set("MEPRICE", Money::roundCents(WideDecimal(amount) / Decimal::fromDouble(count)).toDouble());
}
