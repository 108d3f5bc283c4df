/*
 * Sets up three stock reports: the movement detail, the movement summary per item, and the stock
 * of goods side by side per store. The first two share a base that makes their filters and turns
 * them into procedure inputs; the summary then adds its period and transfer flag. In both,
 * commonFilters() has to run before fillStoreList() or commonInputs(), which use the filters it
 * makes. The detail works out its prices per unit itself, by whole columns after loading and by
 * single row afterwards. The third report stands apart and sends its conditions as one where text.
 */
#include "StockMovementReport.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"
#include "StoreList.h"

#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "database/StockFigures.h"
#include "platform/DataSet.h"
#include "platform/Money.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using ReportColumns::AmountFormat;
using ReportColumns::column;
using ReportColumns::WeightFormat;

// Formats set on the fields each time the data set opens.
void setFormats(DataSet &ds, const QStringList &fields, const QString &format)
{
    // A name for which the data set has no field is skipped, so the lists may name columns that a
    // result lacks.
    for (const QString &f : fields)
        if (Field *field = ds.findField(f))
            field->setDisplayFormat(format);
}

} // namespace

// The filter pointers get their values in commonFilters(), which the derived constructors call
// before anything reads them.
TFormStockMovementBase::TFormStockMovementBase(QWidget *parent) : TFormReportBase(parent) {}

// The stores are listed anew on each show through the form's own fillStoreList(). A refill puts
// the choice back on the first item, so a store chosen earlier is not kept.
void TFormStockMovementBase::FormShow()
{
    TFormReportBase::FormShow();
    fillStoreList();
}

int TFormStockMovementBase::costingMethod() const
{
    // The item "3   全月一次加权平均法" gives "3" and so 3. With no text, toInt() gives 0, the same number
    // as for all methods. This holds for one-digit numbers, so a longer one would be cut.
    return m_costing->text().left(1).toInt();
}

// The conditions both forms show, in one order.
QList<ReportFilter *> TFormStockMovementBase::commonFilters()
{
    // A call makes new filters and points the members at them, so a form calls this once; a second
    // call would leave the members on filters other than those in the first list.
    m_dates = new DateRangeFilter(QStringLiteral("起始日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), false);
    m_store = new StoreListFilter;
    m_costing = new ChoiceFilter(QStringLiteral("成本价核算方式"), QStringLiteral("成本价核算方式"));
    // The text has to begin with the same digit as the key, because costingMethod() reads the text
    // and not the key.
    m_costing->addItem(QStringLiteral("0   全部核算方式"), QStringLiteral("0"));
    m_costing->addItem(QStringLiteral("1   移动加权法"), QStringLiteral("1"));
    m_costing->addItem(QStringLiteral("3   全月一次加权平均法"), QStringLiteral("3"));
    m_category = new PickedFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
                                  [](const QString &key) { return DmData ? DmData->GetGoodsTypeName(key) : QString(); });
    m_code = new TextFilter(QStringLiteral("钢材编号"), QStringLiteral("钢材编码"));
    m_name = new TextFilter(QStringLiteral("钢材名称"), QStringLiteral("钢材名称"));
    m_model = new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质"));
    return {m_dates, m_store, m_costing, m_category, m_code, m_name, m_model};
}

StockMovementCall::MovementIn TFormStockMovementBase::commonInputs() const
{
    // The period stays empty and the transfer flag 0 here; the detail sends them so, and the
    // summary overwrites both. The store goes through value() and not paramValue(), so an empty
    // store list sends an empty store.
    return {.store = m_store->value(),
            .begin = m_dates->value(),
            .end = m_dates->endValue(),
            .period = {},
            .withTransfers = 0,
            .category = m_category->paramValue(),
            .code = m_code->paramValue(),
            .name = m_name->paramValue(),
            .costing = short(costingMethod()),
            .model = m_model->paramValue()};
}

// --- detail ---

TFormSTOREMXB::TFormSTOREMXB(QWidget *parent) : TFormStockMovementBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormSTOREMXB");
    d.caption = QStringLiteral("库存明细表");
    d.queryCaption = QStringLiteral("汇总");
    // Receipts, issues and balance repeat the same five columns: quantity, price per unit, weight,
    // price by weight and amount. The first price of each five is worked out here, while the other
    // four are not among the calculated fields and have to come with the rows.
    d.columns = {column("BILLCODE", 14, "单据号"),       column("GOODSNAME", 14, "钢材名称"),
                 column("SPECNAME", 10, "规格"),         column("BILLDATE", 10, "开单日期"),
                 column("BILLTYPENAME", 10, "业务类型"), column("UNIT", 5, "单位"),
                 column("MINQTY", 8, "数量", "本期收入"), column("MINPRICE", 9, "数量单价", "本期收入"),
                 column("INQTY", 9, "重量(吨)", "本期收入"), column("INPRICE", 9, "单价", "本期收入"),
                 column("INAMOUNT", 11, "金额", "本期收入"), column("MOUTQTY", 8, "数量", "本期发出"),
                 column("MOUTPRICE", 9, "数量单价", "本期发出"), column("OUTQTY", 9, "重量(吨)", "本期发出"),
                 column("OUTPRICE", 9, "单价", "本期发出"), column("OUTAMOUNT", 11, "金额", "本期发出"),
                 column("MEQTY", 8, "数量", "结存"),     column("MEPRICE", 9, "数量单价", "结存"),
                 column("EQTY", 9, "重量(吨)", "结存"),  column("EPRICE", 9, "单价", "结存"),
                 column("EAMOUNT", 11, "金额", "结存"),  column("GoodsCode", 10, "钢材编码"),
                 column("MAKEAREA", 8, "产地D"),         column("MODELNAME", 8, "材质D"),
                 column("SPECNAMED", 10, "规格D")};
    const FieldType t = FieldType::String, f = FieldType::Float;
    // Item data and the three prices per unit are filled in by calcColumns(). The prices keep six
    // decimals, the precision that perUnit() works to.
    d.calculatedFields = {{QStringLiteral("goodsCODE"), t}, {QStringLiteral("goodsname"), t},
                          {QStringLiteral("unit"), t},      {QStringLiteral("SPECNAME"), t},
                          {QStringLiteral("MODELNAME"), t}, {QStringLiteral("MAKEAREA"), t},
                          {QStringLiteral("MINPRICE"), f, 6},  {QStringLiteral("MOUTPRICE"), f, 6},
                          {QStringLiteral("MEPRICE"), f, 6}};
    d.dataSetDisplayName = QStringLiteral("库存明细表");
    d.exportTitle = QStringLiteral("库存明细表");
    d.figuresByColumn = true;
    d.drillDown = true;
    d.filters = commonFilters();
    d.call = reportCall(StockMovementCall::Detail, [this] { return commonInputs(); });
    // During construction this virtual call reaches the version of this very class, and it needs
    // the store list that commonFilters() has just made.
    fillStoreList();
    build(d);
    // The handler goes on after build(), and it takes the data set as its argument, so it holds no
    // pointer to the form.
    dataSet()->afterOpen = [](DataSet &ds) {
        setFormats(ds, {QStringLiteral("INQTY"), QStringLiteral("INPRICE"), QStringLiteral("OUTQTY"),
                        QStringLiteral("OUTPRICE"), QStringLiteral("EQTY"), QStringLiteral("EPRICE")},
                   WeightFormat);
        // Prices per unit are stored with six decimals but shown in the amount format, unlike the
        // prices by weight above.
        setFormats(ds, {QStringLiteral("MINQTY"), QStringLiteral("MINPRICE"), QStringLiteral("INAMOUNT"),
                        QStringLiteral("MOUTQTY"), QStringLiteral("MOUTPRICE"), QStringLiteral("OUTAMOUNT"),
                        QStringLiteral("MEQTY"), QStringLiteral("MEPRICE"), QStringLiteral("EAMOUNT")},
                   AmountFormat);
    };
}

void TFormSTOREMXB::fillStoreList()
{
    // Costs per store: one store at a time; costs over all stores: the
    // all-stores item only.
    switch (GetStoreCostingMode()) {
    // With no all-stores item, the first store is the one chosen after the fill.
    case 1:
        storeList()->fill(StoreListFilter::AllItem::None);
        storeList()->combo()->setEnabled(true);
        break;
    // The single item needs no choosing, so the box is locked; its key is still "0000".
    case 0:
        storeList()->fill(StoreListFilter::AllItem::NameOnly);
        storeList()->combo()->setEnabled(false);
        break;
    // Another mode leaves the list empty, so the store sent is empty too. The box stays enabled or
    // disabled as it was.
    default:
        storeList()->clearItems();
        break;
    }
}

namespace {

// The detail's prices per unit: each from its amount and quantity.
constexpr const char *PerUnit[][3] = {{"MINPRICE", "INAMOUNT", "MINQTY"},
                                      {"MOUTPRICE", "OUTAMOUNT", "MOUTQTY"},
                                      {"MEPRICE", "EAMOUNT", "MEQTY"}};

// A price per unit only where the quantity, rounded to a whole number, is
// not nil (under half a unit); to the six decimals prices have.
std::optional<Decimal> perUnit(const Decimal &amount, const Decimal &count)
{
    // The comparison is on scaled units and both bounds are strict: 0.4 and -0.4 give no price,
    // while 0.5 and -0.5 do. This also keeps a zero count away from the division.
    if (count.units() > -Decimal::One / 2 && count.units() < Decimal::One / 2)
        return std::nullopt;
    return StockFigures::unitPrice(amount, count);
}

} // namespace

// The item data and prices per unit fill whole columns once the rows are
// read: a month is a million rows of a few thousand items.
void TFormSTOREMXB::calcColumns(DataSet &rows)
{
    for (const auto &[price, amount, qty] : PerUnit) {
        // Declared outside the inner block because the prices outlive the amounts and counts they
        // are made from.
        std::vector<std::optional<Decimal>> prices;
        {
            // Let go before the prices are written: a part is a million rows.
            const std::vector<Decimal> amounts = rows.decimalColumn(rows.fieldByName(QLatin1String(amount)));
            const std::vector<Decimal> counts = rows.decimalColumn(rows.fieldByName(QLatin1String(qty)));
            // The three columns are matched by position: index i has to mean the same row in
            // amounts, counts and prices.
            prices.resize(amounts.size());
            for (std::size_t i = 0; i < prices.size(); ++i)
                prices[i] = perUnit(amounts[i], counts[i]);
        }
        // A row with no price is passed as an empty optional, the counterpart of clear() in
        // calcFields().
        rows.setDecimalColumn(rows.fieldByName(QLatin1String(price)), prices);
    }
    // The prices read nothing from the item data, so this step can come after them.
    if (DmData)
        DmData->FillGoodsBasicFields(&rows);
}

// A row posted or restored.
void TFormSTOREMXB::calcFields(DataSet &row)
{
    // Uses the same table and the same perUnit() rule as calcColumns(), so a changed row gets the
    // price a fresh load would give it. Item data is not filled in here.
    for (const auto &[price, amount, qty] : PerUnit) {
        Field *target = row.fieldByName(QLatin1String(price));
        // When the quantity falls under half a unit, the price is cleared so that the one from the
        // former quantity does not stay.
        if (const auto value = perUnit(row.fieldByName(QLatin1String(amount))->asDecimal(),
                                       row.fieldByName(QLatin1String(qty))->asDecimal()))
            target->setAsDecimal(*value);
        else
            target->clear();
    }
}

// --- summary ---

TFormSTOREHZB::TFormSTOREHZB(QWidget *parent) : TFormStockMovementBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormSTOREHZB");
    d.caption = QStringLiteral("库存汇总表");
    d.queryCaption = QStringLiteral("汇总");
    d.columns = {column("GoodsCode", 10, "钢材编号"),    column("GOODSNAME", 14, "钢材名称"),
                 column("SPECNAME", 10, "钢材规格"),     column("MODELNAME", 8, "材质"),
                 column("MAKEAREA", 8, "产地"),          column("UNIT", 5, "单位"),
                 // Wide enough for the footers: the stock's totals reach tens of
                 // billions on the amounts and millions of tonnes.
                 column("MBQTY", 8, "数量", "上期结存"),     column("BQTY", 13, "重量", "上期结存"),
                 column("BAMOUNT", 16, "金额", "上期结存"),  column("MINQTY", 8, "数量", "本期收入"),
                 column("INQTY", 11, "重量", "本期收入"),    column("INAMOUNT", 14, "金额", "本期收入"),
                 column("MOUTQTY", 8, "数量", "本期发出"),   column("OUTQTY", 11, "重量", "本期发出"),
                 column("OUTAMOUNT", 14, "金额", "本期发出"), column("MEQTY", 8, "数量", "本期结存"),
                 column("EQTY", 13, "重量", "本期结存"),     column("EAMOUNT", 16, "金额", "本期结存"),
                 column("USERNAME1", 10, "自定义列1"),   column("USERNAME2", 10, "自定义列2"),
                 column("DSPRICETax", 10, "销售价含税(吨)"), column("MQTYSPRICE", 10, "销售价(每数量单位)")};
    d.calculatedFields = ReportColumns::stockItemFields();
    // No grid column shows ChangDu. It is declared beside the item fields as itemFields() does for
    // the stock ledger without metres, which also uses FillGoodsFieldsById().
    d.calculatedFields += {{QStringLiteral("ChangDu"), FieldType::String}};
    d.totalLabelField = QStringLiteral("GOODSNAME");
    using Sum = ReportTotal::Sum;
    // Weights are summed as Sum::Rounded and amounts as Sum::Plain. The counts MBQTY, MINQTY,
    // MOUTQTY and MEQTY get no total.
    d.totals = {{QStringLiteral("BQTY"), Sum::Rounded, 2, QStringLiteral("上期结存数量")},
                {QStringLiteral("BAMOUNT"), Sum::Plain, 2, QStringLiteral("上期结存金额")},
                {QStringLiteral("INQTY"), Sum::Rounded, 2, QStringLiteral("本期收入数量")},
                {QStringLiteral("INAMOUNT"), Sum::Plain, 2, QStringLiteral("本期收入金额")},
                {QStringLiteral("OUTQTY"), Sum::Rounded, 2, QStringLiteral("本期发出数量")},
                {QStringLiteral("OUTAMOUNT"), Sum::Plain, 2, QStringLiteral("本期发出金额")},
                {QStringLiteral("EQTY"), Sum::Rounded, 2, QStringLiteral("本期结存数量")},
                {QStringLiteral("EAMOUNT"), Sum::Plain, 2, QStringLiteral("本期结存金额")}};
    // Every total is a column of the procedure, which sums them: the first
    // screen needs no item data looked up for the other rows.
    d.totalsFromProcedure = true;
    d.dataSetDisplayName = QStringLiteral("库存汇总表");
    d.exportTitle = QStringLiteral("库存汇总表");
    m_transfers = new OptionFilter(QStringLiteral("含同价调拨"));
    // Ticked from the start, so the first query counts same-price transfers unless the user takes
    // the tick away.
    m_transfers->box()->setChecked(true);
    d.filters = commonFilters() << m_transfers;
    d.call = reportCall(StockMovementCall::Summary, [this] {
        // Starts from the shared inputs and fills the two members they leave unset. The current
        // period is read when the query asks for it, so a period change while the form is open is
        // picked up.
        StockMovementCall::MovementIn inputs = commonInputs();
        inputs.period = SystemInfo.CurYYYYMM;
        inputs.withTransfers = short(m_transfers->flag());
        return inputs;
    });
    fillStoreList();
    build(d);
    // Sets the four amounts to two decimals; the formats of weights and counts are not touched
    // here.
    dataSet()->afterOpen = [](DataSet &ds) {
        setFormats(ds, {QStringLiteral("BAMOUNT"), QStringLiteral("INAMOUNT"), QStringLiteral("OUTAMOUNT"),
                        QStringLiteral("EAMOUNT")},
                   QStringLiteral("0.00"));
    };
}

void TFormSTOREHZB::fillStoreList()
{
    // Unlike the detail, the summary lists the stores in every costing mode. Outside mode 1 the
    // box is locked on the first item, which is all stores.
    storeList()->fill(StoreListFilter::AllItem::WithCode);
    storeList()->combo()->setEnabled(GetStoreCostingMode() == 1);
}

void TFormSTOREHZB::calcColumns(DataSet &rows)
{
    // Without DmData the item columns stay unfilled; the totals do not depend on them.
    if (DmData)
        DmData->FillGoodsFieldsById(&rows);
}

void TFormSTOREHZB::addQueryVariables(QVariantMap &variables) const
{
    // The variable is inserted whether ticked or not, with an empty text for no tick, so a
    // template that names it finds it in both cases.
    variables.insert(QStringLiteral("含同价调拨"), m_transfers->isTicked() ? QStringLiteral("√") : QString());
}

// --- stock by goods and store ---

TFormGOODS_STOREMXB::TFormGOODS_STOREMXB(QWidget *parent) : TFormReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormGOODS_STOREMXB");
    d.caption = QStringLiteral("钢材货位报表");
    d.exportTitle = QStringLiteral("钢材货位报表");
    // No columns are declared for this form, since the procedure's result decides them.
    d.columnLayout = false;
    d.printable = false;
    auto *category = new PickedFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
                                      [](const QString &key) { return DmData ? DmData->GetGoodsTypeName(key) : QString(); });
    // The category itself, not its sub-categories.
    category->setClause(ReportClauses::keyEquals(QStringLiteral("LCODE")));
    d.filters << category;
    // These filters carry a clause on a goods column instead of feeding a procedure input of their
    // own; the panel joins the clauses into one text.
    for (const auto &[caption, column] : {std::pair{"钢材编号", "CODE"}, std::pair{"钢材名称", "NAME"},
                                          std::pair{"钢材规格", "SPECNAME"}}) {
        auto *f = new TextFilter(QString::fromUtf8(caption), QString());
        f->setClause(ReportClauses::goodsContains(QLatin1String(column)));
        d.filters << f;
    }
    m_show = new RadioFilter;
    // The keys "1" for quantity and "2" for weight go to the procedure unchanged.
    m_show->addItem(QStringLiteral("按数量显示"), QStringLiteral("1"));
    m_show->addItem(QStringLiteral("按重量显示"), QStringLiteral("2"));
    m_reserved = new OptionFilter(QStringLiteral("包含留货仓库"));
    m_reserved->box()->setChecked(true);
    d.filters << m_show << m_reserved;
    // panel() is asked when the lambda runs and not here, where build() has yet to be called.
    d.call = reportCall(StockMovementCall::GoodsByStore, [this] {
        return StockMovementCall::ByStoreIn{.where = panel()->whereText(QStringLiteral("  ")), .show = m_show->value(),
                                            .reserved = short(m_reserved->flag())};
    });
    build(d);
}
