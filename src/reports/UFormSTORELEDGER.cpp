/*
 * Builds the current stock list with cost price and stock value. The constructor hands the stock
 * ledger base a finished report definition; prepareQuery then loads the cost prices of the queried
 * store, and calcColumns passes costRow to the base's column filling, which adds price, value,
 * length and price per unit to a row. m_priced and m_prices carry the prices from the query to the
 * rows, so they have to be loaded before the rows are worked out.
 */
#include "UFormSTORELEDGER.h"

#include "database/ItemBalances.h"
#include "database/StockFigures.h"
#include "platform/Money.h"
#include "core/UDmData.h"
#include "core/syspublic.h"

TFormSTORELEDGER::TFormSTORELEDGER(QWidget *parent)
    : TFormStockLedgerBase(
          Kind::Valued,
          [] {
              // This runs before the base is constructed, so it captures nothing and touches no
              // member.
              ReportDefinition d;
              d.formName = QStringLiteral("FormSTORELEDGER");
              d.caption = QStringLiteral("当前库存表---（数量与金额样式）");
              d.columns = stockColumns(true);
              d.calculatedFields = itemFields(true);
              // The cost price and the weights at six decimals, the value at
              // the ledger's four, the price per unit in cents.
              const struct
              {
                  const char *name;
                  int scale;
              } numbers[] = {{"EPRICE", 6},        {"EAMOUNT", 4}, {"LLZhongLiang", 6}, {"KeYongQuanTity", 6},
                             {"KeYongUnitQty", 6}, {"ZongLen", 6}, {"MEPRICE", 2}};
              for (const auto &n : numbers)
                  d.calculatedFields.append({QLatin1String(n.name), FieldType::Float, n.scale});
              d.totals = {{QStringLiteral("EQTY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("数量合计")},
                          {QStringLiteral("EAMOUNT"), ReportTotal::Sum::Plain, 2, QStringLiteral("金额合计")},
                          {QStringLiteral("LLZhongLiang"), ReportTotal::Sum::Rounded, 3, QStringLiteral("理论重量合计")}};
              // The procedure sums them as the rows work them out.
              d.totalsFromProcedure = true;
              return d;
          }(),
          parent)
{
    // The cost price to three decimals and the value to cents, with
    // thousands separators; a nil shows blank.
    dataSet()->afterOpen = [](DataSet &ds) {
        // A field missing from the opened data is skipped.
        if (Field *price = ds.findField(QStringLiteral("EPRICE")))
            price->setDisplayFormat(QStringLiteral("##,###.000;-##,###.000;#;#"));
        if (Field *value = ds.findField(QStringLiteral("EAMOUNT")))
            value->setDisplayFormat(QStringLiteral("##,###.00;-##,###.00;#;#"));
    };
}

void TFormSTORELEDGER::prepareQuery()
{
    TFormStockLedgerBase::prepareQuery();
    // The cost prices and the stock come from the same balances: read once.
    if (DmData)
        holdWhileQuerying(std::make_shared<ItemBalances::ReadOnce>(*DmData->cntRemote));
    QStringList items;
    m_prices.clear();
    // Without DmData both lists stay empty, and costRow then works with a default price.
    if (DmData)
        DmData->GetCostPrices(queriedStore(), items, m_prices);
    // items and m_prices run in parallel: the item at position 4 has its price at position 4, so
    // the table holds positions, not prices.
    m_priced.reserve(int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        m_priced.insertFirst(items[i], int(i));
}

void TFormSTORELEDGER::calcColumns(DataSet &rows)
{
    fillStockColumns(rows, true, [this](DataSet &row) { costRow(row); });
}

void TFormSTORELEDGER::costRow(DataSet &row)
{
    CostFields &f = m_fields;
    // The fields are looked up again only when the row's layout changes. The initialisers follow
    // the member order of CostFields: EQTY becomes weight, UNITQTY count and MiZhong perMetre, so
    // changing one order alone would mix up the figures.
    if (f.layout != row.layoutId())
        f = {row.layoutId(),     rowField("GOODSID"), rowField("EQTY"),    rowField("UNITQTY"), rowField("MiZhong"),
             rowField("EPRICE"), rowField("EAMOUNT"), rowField("ZongLen"), rowField("MEPRICE")};
    const QString goods = f.goods->asString();
    const int known = m_priced.find(goods);
    const Decimal price = known >= 0 ? m_prices[size_t(known)]
                          : DmData ? DmData->GetCostPrice(goods, queriedStore())
                                   : Decimal();
    const Decimal weight = f.weight->asDecimal();
    const Decimal count = f.count->asDecimal();
    const Decimal perMetre = f.perMetre->asDecimal();
    const Decimal amount = StockFigures::value(weight, count, price);
    f.price->setAsDecimal(price);
    f.amount->setAsDecimal(amount);
    // Tonnes become kilograms before the division: 2 at 4 per metre is 2000 / 4 = 500. A zero
    // weight per metre leaves the length unwritten.
    if (!perMetre.isZero())
        SetFieldExact(f.length, WideDecimal(weight).shifted(3) / WideDecimal(perMetre));
    // A value of 1000 over 3 units gives 333.33; with no units there is nothing to divide by.
    if (!count.isZero())
        f.countPrice->setAsDecimal(Money::roundCents(WideDecimal(amount) / count));
}
