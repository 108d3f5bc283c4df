#include "UFormYunShuQingDan.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "database/BillKinds.h"
#include "database/DayTotals.h"
#include "platform/DataSet.h"
#include "platform/Money.h"

#include <QHash>

namespace {

using ReportColumns::column;

// A row's kind as the list names it, and its freight to the cent by the
// bills' rounding rule: the same for a row worked out alone and for the
// rows of a read worked out by the column.
QString kindName(int code)
{
    const BillKind *kind = BillKinds::byCode(code);
    return kind ? kind->freightListName : QString();
}

Decimal freight(const Decimal &quantity, const Decimal &price)
{
    return Money::roundProductCents(quantity, price);
}

} // namespace

TFormYunShuQingDan::TFormYunShuQingDan(QWidget *parent) : TFormReportBase(parent)
{
    ReportDefinition d;
    d.formName = QStringLiteral("FormYunShuQingDan");
    d.caption = QStringLiteral("运输清单");
    // The partners' flags name a vendor acting as client from the vendors.
    d.selectLines = {QStringLiteral("SELECT BILLTYPE,YunShuDWID,CarNO,YunFeiPrice,YunFeiZhiFuFX,BILLID,BILLDATE,CODE,GOODSID,"
                                    "ClientID,VendorID, "),
                     QStringLiteral(" QUANTITY,OLDBILLCODE,ClientFlag,VendorFlag")};
    // The view's rows kept in the list's order (FREIGHTLINE, kept at every
    // write to the bills): a month is one range of its index, no join and
    // no sort, whatever the conditions.
    d.viewName = QStringLiteral("FREIGHTLINE");
    // Within a day by bill, line and carrier, so the list reads the same
    // each time.
    d.orderBy = QStringLiteral(" ORDER BY BILLDATE, CODE, ITEMNO, BILLTYPE, YunShuDWID");
    d.columns = {column("BILLDATE", 10, "单据日期"),  column("YunShuDWName", 16, "运输单位"),
                 column("CarNO", 10, "车号"),         column("GoodsCode", 10, "钢材编号"),
                 column("GOODSNAME", 14, "钢材名称"), column("SPECNAME", 10, "规格"),
                 column("MODELNAME", 8, "材质"),      column("MAKEAREA", 8, "产地"),
                 column("UNIT", 5, "单位"),           column("QUANTITY", 10, "运输数量"),
                 column("YunFeiPrice", 10, "运输单价"), column("AMT", 12, "运输金额"),
                 column("BILLTYPEName", 10, "业务类型"), column("OLDBILLCODE", 12, "原始单号"),
                 column("CODE", 14, "单据号"),        column("USERNAME1", 10, "自定义列1"),
                 column("USERNAME2", 10, "自定义列2"), column("ClientName", 16, "客户名称"),
                 column("VendorName", 16, "供应商名称")};
    const FieldType t = FieldType::String, f = FieldType::Float;
    d.calculatedFields = ReportColumns::stockItemFields();
    d.calculatedFields += {
        {QStringLiteral("ChangDu"), t},    {QStringLiteral("YunShuDWName"), t},
        {QStringLiteral("ClientName"), t}, {QStringLiteral("ClientCONTATOR"), t}, {QStringLiteral("ClientPHONE"), t},
        {QStringLiteral("VendorName"), t}, {QStringLiteral("VendorCONTATOR"), t}, {QStringLiteral("VendorPHONE"), t},
        {QStringLiteral("BILLTYPEName"), t}, {QStringLiteral("AMT"), f, 2}};
    d.totals = {{QStringLiteral("QUANTITY"), ReportTotal::Sum::Rounded, 3, QStringLiteral("运输数量合计")},
                {QStringLiteral("AMT"), ReportTotal::Sum::Plain, 2, QStringLiteral("运输金额合计"), {},
                 {QStringLiteral("QUANTITY"), QStringLiteral("YunFeiPrice")}}};
    d.figuresByColumn = true;
    // The display name and export title are the ones its template and users
    // know, though they read like other reports' titles.
    d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
    d.exportTitle = QStringLiteral("入库管理明细表");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.drillDown = true;
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"),
                                  true, this);
    m_carrier = new PickedFilter(
        QStringLiteral("运输单位"), QStringLiteral("运输单位"),
        [](DataSet *ds, const QString &field) { return SelectYunShuDW(ds, field, QStringLiteral("GOODSID")); },
        [](const QString &key) { return DmData ? DmData->GetYunShuDWName(key) : QString(); }, this);
    m_carrier->setClause(ReportClauses::keyEquals(QStringLiteral("YunShuDWID")));
    m_code = new TextFilter(QStringLiteral("钢材编码"), QStringLiteral("钢材编码"), this);
    m_code->setClause(ReportClauses::goodsContains(QStringLiteral("CODE")));
    m_material = new TextFilter(QStringLiteral("钢材材质"), QStringLiteral("钢材材质"), this);
    m_material->setClause(ReportClauses::goodsContains(QStringLiteral("modelNAME")));
    d.filters = {m_dates, m_carrier, m_code, m_material};
    // Footers of days and carriers from the totals kept per day and
    // carrier; the goods conditions need the lines.
    d.keptTotals = [this] {
        if (!m_code->clause().isEmpty() || !m_material->clause().isEmpty() || !DmData)
            return QString();
        DayTotals::refreshFreight(*DmData->cntRemote);
        return QStringLiteral("FREIGHTDAYTOTAL");
    };
    build(d);
    dataSet()->afterOpen = [](DataSet &ds) {
        const std::pair<const char *, const char *> formats[] = {
            {"QUANTITY", "#,##0.000"}, {"YunFeiPrice", "#,##0.00"}, {"AMT", "#,##0.00"}};
        for (const auto &[field, format] : formats)
            if (Field *f = ds.findField(QLatin1String(field)))
                f->setDisplayFormat(QLatin1String(format));
    };
}

// The kinds' names and the amounts, then the goods, carriers, clients and
// vendors, fill whole columns once the rows are read.
void TFormYunShuQingDan::calcColumns(DataSet &rows)
{
    // One column at a time, each list let go before the next is made: a
    // month is over a million rows.
    {
        // A month holds a few kinds: each name made once, the rows written
        // by its place.
        QStringList names;
        QHash<int, int> placeOfKind;
        std::vector<int> which = rows.integerColumn(rowField("BILLTYPE"));
        int lastKind = 0, lastPlace = -1;
        for (int &kind : which) {
            if (lastPlace < 0 || kind != lastKind) {
                lastKind = kind;
                auto known = placeOfKind.constFind(kind);
                if (known == placeOfKind.constEnd()) {
                    known = placeOfKind.insert(kind, int(names.size()));
                    names.append(kindName(kind));
                }
                lastPlace = *known;
            }
            kind = lastPlace;
        }
        rows.setTextColumn(rowField("BILLTYPEName"), names, which);
    }
    {
        std::vector<std::optional<Decimal>> amounts;
        {
            const std::vector<Decimal> quantities = rows.decimalColumn(rowField("QUANTITY"));
            const std::vector<Decimal> prices = rows.decimalColumn(rowField("YunFeiPrice"));
            amounts.reserve(quantities.size());
            for (size_t i = 0; i < quantities.size(); ++i)
                amounts.push_back(freight(quantities[i], prices[i]));
        }
        rows.setDecimalColumn(rowField("AMT"), amounts);
    }
    if (!DmData)
        return;
    DmData->FillGoodsFieldsById(&rows);
    DmData->FillYunShuDWNames(&rows, "YunShuDWID", "YunShuDWName");
    DmData->FillClientFields(&rows);
    DmData->FillVendorFields(&rows);
}

void TFormYunShuQingDan::calcFields(DataSet &row)
{
    rowField("BILLTYPEName")->setAsString(kindName(rowField("BILLTYPE")->asInteger()));
    rowField("AMT")->setAsDecimal(freight(rowField("QUANTITY")->asDecimal(), rowField("YunFeiPrice")->asDecimal()));
}

void TFormYunShuQingDan::addQueryVariables(QVariantMap &variables) const
{
    // Conditions the form does not offer print empty.
    variables.insert(QStringLiteral("业务员"), QString());
    variables.insert(QStringLiteral("钢材类别"), QString());
}
