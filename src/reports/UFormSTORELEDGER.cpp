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
    // The cost price to three decimals and the value to cents, with
    // thousands separators; a nil shows blank.
    dataSet()->afterOpen = [](DataSet &ds) {
        if (Field *price = ds.findField(QStringLiteral("EPRICE")))
            price->setDisplayFormat(QStringLiteral("##,###.000;-##,###.000;#;#"));
        if (Field *value = ds.findField(QStringLiteral("EAMOUNT")))
            value->setDisplayFormat(QStringLiteral("##,###.00;-##,###.00;#;#"));
    };
}

void TFormSTORELEDGER::prepareQuery()
{
    TFormStockLedgerBase::prepareQuery();
    const QHash<QString, Decimal> prices = DmData ? DmData->GetCostPrices(queriedStore()) : QHash<QString, Decimal>();
    m_priced.reserve(int(prices.size()));
    m_prices.clear();
    m_prices.reserve(size_t(prices.size()));
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        m_priced.insertFirst(it.key(), int(m_prices.size()));
        m_prices.push_back(it.value());
    }
}

void TFormSTORELEDGER::calcFields(DataSet &row)
{
    fillStockRow(row, true);
    const QString goods = rowField("GOODSID")->asString();
    const int known = m_priced.find(goods);
    // A price is exact to six decimals: the double a look-up hands over
    // reads back as those.
    const Decimal price = known >= 0 ? m_prices[size_t(known)]
                          : DmData ? Decimal::fromDouble(DmData->GetCostPrice(goods, queriedStore()))
                                   : Decimal();
    const Decimal weight = rowField("EQTY")->asDecimal();
    const Decimal count = rowField("UNITQTY")->asDecimal();
    const Decimal perMetre = rowField("MiZhong")->asDecimal();
    // Goods kept by count have no weight; their cost price is per piece.
    const Decimal basis = !weight.isZero() ? weight : count;
    const Decimal amount = Money::roundLedger(WideDecimal(basis) * price);
    rowField("EPRICE")->setAsDecimal(price);
    rowField("EAMOUNT")->setAsDecimal(amount);
    if (!perMetre.isZero())
        SetFieldExact(rowField("ZongLen"), WideDecimal(weight).shifted(3) / WideDecimal(perMetre));
    if (!count.isZero())
        rowField("MEPRICE")->setAsDecimal(Money::roundCents(WideDecimal(amount) / count));
}
