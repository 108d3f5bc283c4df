/*
 * Builds the shared part of the current-stock forms and works out the figures of their rows. The
 * constructor completes the definition a form hands in with the filters, the procedure call and
 * the titles, then builds the form. For a query, prepareQuery() settles the store key in
 * m_queriedStore and inputs() passes that key on with the filters' values, so prepareQuery() has
 * to come first. Once rows are there, fillStockColumns() fills in item data and then the row
 * figures. A form has to make the same choice of length in itemFields(), fillStockColumns() and
 * stockColumns().
 */
#include "StockLedgerReport.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"
#include "StoreList.h"

#include "core/SystemInfo.h"
#include "database/StockFigures.h"
#include "core/UDmData.h"
#include "core/syspublic.h"
#include "platform/DataSet.h"

#include <QComboBox>

namespace {

const QString AllStores = QStringLiteral("0000");

// The FIFO form has neither option, so a null pointer counts as not ticked and gives 0.
int flagOf(const OptionFilter *option)
{
    return option ? option->flag() : 0;
}

} // namespace

// The definition comes in by value, so the assignments here change this copy. What they set wins
// over what the form declared, while columns, calculated fields and totals pass through untouched.
TFormStockLedgerBase::TFormStockLedgerBase(Kind kind, ReportDefinition d, QWidget *parent) : TFormReportBase(parent)
{
    d.queryCaption = QStringLiteral("汇总");
    d.totalLabelField = QStringLiteral("GOODSNAME");
    d.dataSetDisplayName = QStringLiteral("当前库存表");
    d.templateName = QStringLiteral("FormSTORELEDGER");
    d.exportTitle = QStringLiteral("当前库存余额");
    m_store = new StoreListFilter;
    m_category = new PickedFilter(QStringLiteral("钢材类别"), QStringLiteral("钢材类别"), SelectGoodsType,
                                  [](const QString &key) { return DmData ? DmData->GetGoodsTypeName(key) : QString(); });
    m_code = new TextFilter(QStringLiteral("钢材编码"), QStringLiteral("钢材编码"));
    m_name = new TextFilter(QStringLiteral("钢材名称"), QStringLiteral("钢材名称"));
    m_model = new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质"));
    m_spec = new TextFilter(QStringLiteral("钢材规格"), QStringLiteral("钢材规格"));
    d.filters = {m_store, m_category, m_code, m_name, m_model, m_spec};
    // The FIFO form keeps these three pointers at nullptr, and inputs() and flagOf() allow for
    // that.
    if (kind != Kind::Fifo) {
        m_origin = new TextFilter(QStringLiteral("钢材产地"), QStringLiteral("钢材产地"));
        m_zero = new OptionFilter(QStringLiteral("显示库存重量为0的货品"));
        m_reserved = new OptionFilter(QStringLiteral("按全部仓库查询--剔除留货仓库与预售仓库"));
        d.filters << m_origin << m_zero << m_reserved;
    }
    // The lambda reads the filters when it is run, so it sees the conditions as they stand then
    // and not those at construction.
    d.call = reportCall(kind == Kind::Fifo ? StockReportCall::CurrentStockFifo : StockReportCall::CurrentStock,
                        [this] { return inputs(); });
    fillStoreList();
    build(d);
}

// The FIFO form's procedure takes the conditions it has.
StockReportCall::StockIn TFormStockLedgerBase::inputs() const
{
    // A filter the form lacks counts as a condition not set, which is how the FIFO form gets by
    // with no origin filter.
    const auto text = [](const ReportFilter *f) { return f ? f->paramValue() : NotSetParam; };
    return {.store = m_queriedStore,
            .period = SystemInfo.CurYYYYMM,
            .category = text(m_category),
            .code = text(m_code),
            .name = text(m_name),
            .costing = 0,
            .model = text(m_model),
            .withNil = short(flagOf(m_zero)),
            .spec = text(m_spec),
            .origin = text(m_origin),
            .leaveOutReserved = short(flagOf(m_reserved))};
}

void TFormStockLedgerBase::fillStoreList()
{
    m_store->fill(StoreListFilter::AllItem::WithCode);
}

void TFormStockLedgerBase::FormShow()
{
    TFormReportBase::FormShow();
    // The stores may have changed since the form was made; the choice made
    // before stays when its store is still there.
    const QString chosen = m_store->value();
    // The refill moves the choice to the first item, so the key had to be read before this line.
    fillStoreList();
    // findData() gives -1 for a store that is gone, and index 0 is then the all-stores item that
    // fillStoreList() puts first.
    const int index = m_store->combo()->findData(chosen);
    m_store->combo()->setCurrentIndex(index >= 0 ? index : 0);
}

void TFormStockLedgerBase::prepareQuery()
{
    // An empty key, as from an empty list, is taken as all stores.
    const QString store = m_store->value().trimmed();
    m_queriedStore = store.isEmpty() ? AllStores : store;
}

QList<CalculatedField> TFormStockLedgerBase::itemFields(bool lengthInMetres)
{
    // The metre variant declares length and weight per metre as numbers with four decimals; the
    // other declares the length as text under another field name, ChangDu.
    const FieldType t = FieldType::String, f = FieldType::Float;
    QList<CalculatedField> fields = ReportColumns::stockItemFields();
    fields << CalculatedField{QStringLiteral("FuZhuQTY"), t};
    if (lengthInMetres)
        fields << CalculatedField{QStringLiteral("ChangDuMi"), f, 4} << CalculatedField{QStringLiteral("MiZhong"), f, 4};
    else
        fields << CalculatedField{QStringLiteral("ChangDu"), t};
    return fields;
}

void TFormStockLedgerBase::fillStockColumns(DataSet &rows, bool lengthInMetres, const DataSet::Event &more) const
{
    // Item data goes in first because the row pass below reads it. Without DmData this step is
    // skipped and the row figures are still worked out.
    if (DmData) {
        if (lengthInMetres)
            DmData->FillGoodsFieldsLen(&rows);
        else
            DmData->FillGoodsFieldsById(&rows);
    }
    // `more` is held by reference and runs last on a row, so it can read the figures set before
    // it.
    rows.calcEachRow([this, &more](DataSet &row) {
        TDmData::FillFuZhuQty(&row);
        RowFields &f = m_fields;
        // The pointers hold for one field layout and are looked up again when the row's layout id
        // differs. The list is positional and has to follow the member order of RowFields.
        if (f.layout != row.layoutId())
            f = {row.layoutId(),         rowField("UNITQTY"),      rowField("EQTY"),
                 rowField("ZaiTuUNITQTY"), rowField("ZaiTuQuanTity"), rowField("LSRATE"),
                 rowField("LLZhongLiang"), rowField("KeYongQuanTity"), rowField("KeYongUnitQty")};
        const Decimal count = f.unitQty->asDecimal();
        // LSRATE is kilograms a unit.
        f.theoretical->setAsDecimal(StockFigures::theoreticalWeight(f.rate->asDecimal(), count));
        // Available stock is what is on hand plus what is in transit: 10 tonnes and 2.5 tonnes
        // give 12.5. The quantity below follows the same sum.
        f.freeWeight->setAsDecimal(f.weight->asDecimal() + f.transitWeight->asDecimal());
        f.freeQty->setAsDecimal(count + f.transitQty->asDecimal());
        if (more)
            more(row);
    });
}

QStringList TFormStockLedgerBase::stockColumns(bool withCost)
{
    // The totalled columns are wide enough for their footers: a whole stock
    // reaches millions of tonnes and tens of billions in value.
    const QStringList all{QStringLiteral("GoodsCode\t12\t钢材编号\tT"),        QStringLiteral("GOODSNAME\t16\t钢材名称\tT"),
                          QStringLiteral("SPECNAME\t12\t规格\tT"),             QStringLiteral("ChangDuMi\t8\t长度(米)\tT"),
                          QStringLiteral("MODELNAME\t10\t材质\tT"),            QStringLiteral("MAKEAREA\t10\t产地\tT"),
                          QStringLiteral("ZaiTuUNITQTY\t10\t在途数量\tT"),     QStringLiteral("KeYongUnitQty\t10\t可用库存数量\tT"),
                          QStringLiteral("UNITQTY\t10\t库存数量\tT"),          QStringLiteral("UNIT\t6\t单位\tT"),
                          QStringLiteral("FuZhuQTY\t12\t辅助数量\tT"),         QStringLiteral("ZaiTuQuanTity\t10\t在途重量(吨)\tT"),
                          QStringLiteral("KeYongQuanTity\t10\t可用库存重量(吨)\tT"), QStringLiteral("EQTY\t14\t库存重量(吨)\tT"),
                          QStringLiteral("EPRICE\t10\t成本价\tT"),             QStringLiteral("EAMOUNT\t16\t库存金额\tT"),
                          QStringLiteral("DSPRICE\t10\t销售报价(吨)\tT"),      QStringLiteral("LLZhongLiang\t13\t理论重量\tT"),
                          QStringLiteral("DSPRICETax\t10\t销售报价(吨)含税\tT"), QStringLiteral("LSRATE\t8\t理论系数\tT"),
                          QStringLiteral("MQTYSPRICE\t10\t销售报价(每数量单位)\tT"), QStringLiteral("USERNAME1\t10\t自定义列1\tT"),
                          QStringLiteral("USERNAME2\t10\t自定义列2\tT"),       QStringLiteral("MiZhong\t8\t米重(公斤)\tT"),
                          QStringLiteral("ZongLen\t10\t总长度(米)\tT"),        QStringLiteral("MEPRICE\t10\t数量成本价\tT")};
    if (withCost)
        return all;
    // The columns dropped when costs are not shown. MiZhong is among them, a field that
    // itemFields() declares for the metre variant alone.
    static const QStringList costOnly{QStringLiteral("EPRICE"), QStringLiteral("EAMOUNT"), QStringLiteral("MiZhong"),
                                      QStringLiteral("ZongLen"), QStringLiteral("MEPRICE")};
    QStringList columns;
    for (const QString &entry : all) {
        // The field name is the text before the first tab, so the EPRICE entry gives "EPRICE" and
        // is left out. ChangDuMi is swapped for ChangDu in its place, which keeps the length as
        // the fourth column.
        const QString field = entry.section(QLatin1Char('\t'), 0, 0);
        if (field == QLatin1String("ChangDuMi"))
            columns << QStringLiteral("ChangDu\t8\t长度\tT");
        else if (!costOnly.contains(field))
            columns << entry;
    }
    return columns;
}
