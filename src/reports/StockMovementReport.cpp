#include "StockMovementReport.h"

#include "ConditionPanel.h"
#include "StoreList.h"

#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"
#include "platform/Money.h"

#include <QCheckBox>
#include <QComboBox>

#include <cmath>

namespace {

QString column(const char *field, int width, const char *title, const char *group = nullptr)
{
    QString entry = QStringLiteral("%1\t%2\t%3\tT").arg(QLatin1String(field)).arg(width).arg(QString::fromUtf8(title));
    if (group)
        entry += QLatin1Char('\t') + QString::fromUtf8(group);
    return entry;
}

const QString WeightFormat = QStringLiteral("##,###.000;-##,###.000;#;#");
const QString AmountFormat = QStringLiteral("##,###.00;-##,###.00;#;#");

// Formats set on the fields each time the data set opens.
void setFormats(DataSet &ds, const QStringList &fields, const QString &format)
{
    for (const QString &f : fields)
        if (Field *field = ds.findField(f))
            field->setDisplayFormat(format);
}

const auto S = QMetaType::QString;

std::function<QVariant()> textOf(const ReportFilter *f)
{
    return [f] { return QVariant(f->paramValue()); };
}

} // namespace

TFormStockMovementBase::TFormStockMovementBase(QWidget *parent) : TFormReportBase(parent) {}

void TFormStockMovementBase::FormShow()
{
    TFormReportBase::FormShow();
    fillStoreList();
}

int TFormStockMovementBase::costingMethod() const
{
    return m_costing->text().left(1).toInt();
}

QVariant TFormStockMovementBase::storeParam() const
{
    return m_store->value();
}

// The conditions both forms show, in one order.
void TFormStockMovementBase::addCommonFilters()
{
    ConditionPanel *p = panel();
    m_dates = p->add(new DateRangeFilter(QStringLiteral("起始日期"), QStringLiteral("开始日期"),
                                         QStringLiteral("截止日期"), false));
    m_store = p->add(new StoreListFilter);
    m_costing = p->add(new ChoiceFilter(QStringLiteral("成本价核算方式"), QStringLiteral("成本价核算方式")));
    m_costing->addItem(QStringLiteral("0   全部核算方式"), QStringLiteral("0"));
    m_costing->addItem(QStringLiteral("1   移动加权法"), QStringLiteral("1"));
    m_costing->addItem(QStringLiteral("3   全月一次加权平均法"), QStringLiteral("3"));
    m_category = p->add(new PickedFilter(
        QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
        [](const QString &key) { return DmData ? DmData->GetGoodsTypeName(key) : QString(); }));
    m_code = p->add(new TextFilter(QStringLiteral("钢材编号"), QStringLiteral("钢材编码")));
    m_name = p->add(new TextFilter(QStringLiteral("钢材名称"), QStringLiteral("钢材名称")));
    m_model = p->add(new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质")));
}

// --- detail ---

TFormSTOREMXB::TFormSTOREMXB(QWidget *parent) : TFormStockMovementBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormSTOREMXB");
    d.caption = QStringLiteral("库存明细表");
    d.queryCaption = QStringLiteral("汇总");
    d.style = ReportDataStyle::TypedProcedure;
    d.procedureName = QStringLiteral("STOREINOUTMXBREP");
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
    d.calculatedFields = {{QStringLiteral("goodsCODE"), t}, {QStringLiteral("goodsname"), t},
                          {QStringLiteral("unit"), t},      {QStringLiteral("SPECNAME"), t},
                          {QStringLiteral("MODELNAME"), t}, {QStringLiteral("MAKEAREA"), t},
                          {QStringLiteral("MINPRICE"), f},  {QStringLiteral("MOUTPRICE"), f},
                          {QStringLiteral("MEPRICE"), f}};
    d.dataSetDisplayName = QStringLiteral("库存明细表");
    d.exportTitle = QStringLiteral("库存明细表");
    d.drillDown = true;
    setDefinition(d);

    addCommonFilters();
    DateRangeFilter *dates = this->dates();
    mutableDefinition().params = {
        {QStringLiteral("@STOREID"), S, 10, [this] { return storeParam(); }},
        {QStringLiteral("@Begin_Date"), S, 12, [dates] { return QVariant(dates->value()); }},
        {QStringLiteral("@End_date"), S, 12, [dates] { return QVariant(dates->endValue()); }},
        {QStringLiteral("@LCODE"), S, 10, textOf(categoryFilter())},
        {QStringLiteral("@GOODSCODE"), S, 20, textOf(codeFilter())},
        {QStringLiteral("@GOODSNAME"), S, 20, textOf(nameFilter())},
        {QStringLiteral("@INF_COSTINGTYPEID"), QMetaType::Short, 0, [this] { return QVariant(costingMethod()); }},
        {QStringLiteral("@modelNAME"), S, 20, textOf(modelFilter())}};
    fillStoreList();
    finishSetup();
    dataSet()->afterOpen = [](DataSet &ds) {
        setFormats(ds, {QStringLiteral("INQTY"), QStringLiteral("INPRICE"), QStringLiteral("OUTQTY"),
                        QStringLiteral("OUTPRICE"), QStringLiteral("EQTY"), QStringLiteral("EPRICE")},
                   WeightFormat);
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
    case 1:
        storeList()->fill(StoreListFilter::AllItem::None);
        storeList()->combo()->setEnabled(true);
        break;
    case 0:
        storeList()->fill(StoreListFilter::AllItem::NameOnly);
        storeList()->combo()->setEnabled(false);
        break;
    default:
        storeList()->clearItems();
        break;
    }
}

// The item data fill whole columns once the rows are read: a month is a
// million rows of a few thousand items.
void TFormSTOREMXB::calcColumns(DataSet &rows)
{
    if (DmData)
        DmData->FillGoodsBasicFields(&rows);
}

void TFormSTOREMXB::calcFields(DataSet &row)
{
    auto number = [&row](const char *field) { return row.fieldByName(QLatin1String(field))->asDecimal(); };
    // A price per unit only where the quantity, rounded to a whole number,
    // is not nil; to the six decimals prices have.
    const auto perUnit = [&](const char *price, const char *amount, const char *qty) {
        Field *target = row.fieldByName(QLatin1String(price));
        const Decimal count = number(qty);
        if (!Money::round(count.abs(), 0).isZero())
            target->setAsDecimal(Money::round(WideDecimal(number(amount)) / WideDecimal(count), Decimal::Scale));
        else
            target->clear();
    };
    perUnit("MINPRICE", "INAMOUNT", "MINQTY");
    perUnit("MOUTPRICE", "OUTAMOUNT", "MOUTQTY");
    perUnit("MEPRICE", "EAMOUNT", "MEQTY");
}

// --- summary ---

TFormSTOREHZB::TFormSTOREHZB(QWidget *parent) : TFormStockMovementBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormSTOREHZB");
    d.caption = QStringLiteral("库存汇总表");
    d.queryCaption = QStringLiteral("汇总");
    d.style = ReportDataStyle::TypedProcedure;
    d.procedureName = QStringLiteral("STOREYYYYMMDD");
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
    const FieldType t = FieldType::String, f = FieldType::Float;
    d.calculatedFields = {
        {QStringLiteral("goodsCODE"), t}, {QStringLiteral("goodsname"), t},  {QStringLiteral("unit"), t},
        {QStringLiteral("SPECNAME"), t},  {QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer},
        {QStringLiteral("Dmaxpprice"), f}, {QStringLiteral("DMINSprice"), f}, {QStringLiteral("MQTYmaxpprice"), f},
        {QStringLiteral("MQTYMINSprice"), f}, {QStringLiteral("LSRATE"), f}, {QStringLiteral("USERNAME1"), t},
        {QStringLiteral("USERNAME2"), t}, {QStringLiteral("MODELNAME"), t},  {QStringLiteral("MAKEAREA"), t},
        {QStringLiteral("MaxRate"), f},   {QStringLiteral("MinRate"), f},    {QStringLiteral("UNIT1"), t},
        {QStringLiteral("Rate1"), f},     {QStringLiteral("ChangDu"), t}};
    d.totalLabelField = QStringLiteral("GOODSNAME");
    using Sum = ReportTotal::Sum;
    d.totals = {{QStringLiteral("BQTY"), Sum::Rounded, 2, QStringLiteral("上期结存数量")},
                {QStringLiteral("BAMOUNT"), Sum::Plain, 2, QStringLiteral("上期结存金额")},
                {QStringLiteral("INQTY"), Sum::Rounded, 2, QStringLiteral("本期收入数量")},
                {QStringLiteral("INAMOUNT"), Sum::Plain, 2, QStringLiteral("本期收入金额")},
                {QStringLiteral("OUTQTY"), Sum::Rounded, 2, QStringLiteral("本期发出数量")},
                {QStringLiteral("OUTAMOUNT"), Sum::Plain, 2, QStringLiteral("本期发出金额")},
                {QStringLiteral("EQTY"), Sum::Rounded, 2, QStringLiteral("本期结存数量")},
                {QStringLiteral("EAMOUNT"), Sum::Plain, 2, QStringLiteral("本期结存金额")}};
    d.dataSetDisplayName = QStringLiteral("库存汇总表");
    d.exportTitle = QStringLiteral("库存汇总表");
    setDefinition(d);

    addCommonFilters();
    DateRangeFilter *dates = this->dates();
    m_transfers = panel()->add(new OptionFilter(QStringLiteral("含同价调拨")));
    m_transfers->box()->setChecked(true);
    mutableDefinition().params = {
        {QStringLiteral("@STOREID"), S, 20, [this] { return storeParam(); }},
        {QStringLiteral("@Begin_Date"), S, 10, [dates] { return QVariant(dates->value()); }},
        {QStringLiteral("@End_date"), S, 10, [dates] { return QVariant(dates->endValue()); }},
        {QStringLiteral("@YYYYMM"), S, 10, [] { return QVariant(SystemInfo.CurYYYYMM); }},
        {QStringLiteral("@DBFLAG"), QMetaType::Short, 0, [this] { return QVariant(m_transfers->flag()); }},
        {QStringLiteral("@LCODE"), S, 10, textOf(categoryFilter())},
        {QStringLiteral("@GOODSCODE"), S, 30, textOf(codeFilter())},
        {QStringLiteral("@GOODSNAME"), S, 30, textOf(nameFilter())},
        {QStringLiteral("@INF_COSTINGTYPEID"), QMetaType::Short, 0, [this] { return QVariant(costingMethod()); }},
        {QStringLiteral("@modelNAME"), S, 20, textOf(modelFilter())}};
    fillStoreList();
    finishSetup();
    dataSet()->afterOpen = [](DataSet &ds) {
        setFormats(ds, {QStringLiteral("BAMOUNT"), QStringLiteral("INAMOUNT"), QStringLiteral("OUTAMOUNT"),
                        QStringLiteral("EAMOUNT")},
                   QStringLiteral("0.00"));
    };
}

void TFormSTOREHZB::fillStoreList()
{
    storeList()->fill(StoreListFilter::AllItem::WithCode);
    storeList()->combo()->setEnabled(GetStoreCostingMode() == 1);
}

void TFormSTOREHZB::calcColumns(DataSet &rows)
{
    if (DmData)
        DmData->FillGoodsFieldsById(&rows);
}

void TFormSTOREHZB::addQueryVariables(QVariantMap &variables) const
{
    variables.insert(QStringLiteral("含同价调拨"), m_transfers->isTicked() ? QStringLiteral("√") : QString());
}

// --- stock by goods and store ---

TFormGOODS_STOREMXB::TFormGOODS_STOREMXB(QWidget *parent) : TFormReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormGOODS_STOREMXB");
    d.caption = QStringLiteral("钢材货位报表");
    d.style = ReportDataStyle::TypedProcedure;
    d.procedureName = QStringLiteral("GOODS_STOREMXB");
    d.exportTitle = QStringLiteral("钢材货位报表");
    d.columnLayout = false;
    d.printable = false;
    setDefinition(d);

    ConditionPanel *p = panel();
    PickedFilter *category = p->add(new PickedFilter(
        QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
        [](const QString &key) { return DmData ? DmData->GetGoodsTypeName(key) : QString(); }));
    // The category itself, not its sub-categories.
    category->setClause(ReportClauses::keyEquals(QStringLiteral("LCODE")));
    for (const auto &[caption, column] : {std::pair{"钢材编号", "CODE"}, std::pair{"钢材名称", "NAME"},
                                          std::pair{"钢材规格", "SPECNAME"}}) {
        TextFilter *f = p->add(new TextFilter(QString::fromUtf8(caption), QString()));
        f->setClause(ReportClauses::goodsContains(QLatin1String(column)));
    }
    m_show = p->add(new RadioFilter);
    m_show->addItem(QStringLiteral("按数量显示"), QStringLiteral("1"));
    m_show->addItem(QStringLiteral("按重量显示"), QStringLiteral("2"));
    m_reserved = p->add(new OptionFilter(QStringLiteral("包含留货仓库")));
    m_reserved->box()->setChecked(true);
    mutableDefinition().params = {
        {QStringLiteral("@WHERESTING"), S, 300, [this] { return QVariant(panel()->whereText(QStringLiteral("  "))); }},
        {QStringLiteral("@ShowFLAG"), S, 10, [this] { return QVariant(m_show->value()); }},
        {QStringLiteral("@LiuHuoShowFLAG"), QMetaType::Short, 0, [this] { return QVariant(m_reserved->flag()); }}};
    finishSetup();
}
