/*
 * Shows order lines with four groups of figures: ordered, executed, terminated and open. One
 * protected constructor builds the whole report from a side, a column choice and a stored
 * procedure call, and the four form classes at the end differ only in those arguments and their
 * titles. The filters add text to a where clause that goes with the procedure call. The terminated
 * amount is derived per row in calcFields(), after which display formats and a delegate shape what
 * the grid shows.
 */
#include "OrderExecutionReports.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/UDmData.h"
#include "database/OrderReportProcedures.h"
#include "platform/DataGrid.h"
#include "platform/Decimal.h"

#include <QCheckBox>
#include <QStyledItemDelegate>

namespace {

using ReportColumns::AmountFormat;
using ReportColumns::column;
using ReportColumns::WeightFormat;

// The figures' masks leave a zero blank ("...;#;#"): a cell whose text
// holds no digit but 0 shows nothing.
class BlankZeroDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Judges the formatted text, not the number, so a value that merely rounds to zero is blanked
    // as well: 0.004 shown as 0.00 has no digit from 1 to 9 and disappears, while -0.50 stays
    // because of its 5. Text without digits also comes out empty, so the delegate suits figure
    // columns only.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        for (const QChar c : text)
            if (c.isDigit() && c != QLatin1Char('0'))
                return text;
        return QString();
    }
};

// Lets the four picked filters share one null check on the data module; without it the name is
// empty.
QString nameBy(QString (TDmData::*lookup)(const QString &), const QString &key)
{
    return DmData ? (DmData->*lookup)(key) : QString();
}

} // namespace

OrderExecutionReport::OrderExecutionReport(Side side, bool partnerColumn, const QString &formName,
                                           const QString &caption, const WhereReport::Call &procedure,
                                           QWidget *parent)
    : TFormReportBase(parent), m_side(side)
{
    const bool sales = side == Side::Sales;
    // Qualifies the key columns in the filter clauses. The clauses become part of the procedure's
    // condition, so these names have to be ones its query knows.
    const QString prefix = sales ? QStringLiteral("VIEWXSDD.") : QStringLiteral("VIEWCGDD.");

    ReportDefinition d;
    d.formName = formName;
    d.caption = caption;
    d.style = ReportDataStyle::WhereProcedure;
    // Keeps the address only, so the Call has to outlive the report's use of it. The forms below
    // pass named OrderReportCall objects; a temporary would leave the pointer dangling.
    d.whereCall = &procedure;
    // A condition that holds for every row, so that each clause can begin with AND whichever
    // filters contribute, and the text stays valid when none does.
    d.whereHead = QStringLiteral("  where 1=1 ");
    d.columns = {column("BILLCODE", 14, "单号"), column("BILLDATE", 10, "单据日期")};
    if (partnerColumn)
        d.columns << (sales ? column("CLIENTNAME", 20, "客户") : column("VENDORNAME", 20, "供应商"));
    else
        d.columns << column("GOODSCODE", 12, "钢材编号") << column("GOODSNAME", 14, "钢材名称")
                  << column("SPECNAME", 12, "规格") << column("MODELNAME", 8, "材质");
    d.columns << column("UNIT", 6, "单位");
    // Each row is a group heading with its fields for pieces, weight and amount. The loop below
    // turns it into three adjacent columns, so the first row gives UNITQTY, QUANTITY and TAXAMT
    // under one heading.
    const struct
    {
        const char *group, *units, *weight, *amount;
    } groups[] = {{"订货", "UNITQTY", "QUANTITY", "TAXAMT"},
                  {"已执行", "WCunitqty", "WCquantity", "WCTAXAMT"},
                  {"终止", "zzunitqty", "zzquantity", "ZhongZhiTaxAMT"},
                  {"未执行", "WEIunitqty", "WEIquantity", "WEITAXAMT"}};
    for (const auto &g : groups)
        d.columns << column(g.units, 8, "数量", g.group) << column(g.weight, 10, "重量", g.group)
                  << column(g.amount, 12, "金额", g.group);
    // Of the terminated figures only the amount is calculated, in calcFields(); zzunitqty and
    // zzquantity have to come with the rows.
    d.calculatedFields = {{QStringLiteral("ZhongZhiTaxAMT"), FieldType::Float, 2}};
    // The sales forms know the data set and the export by the purchase
    // title, as their templates do.
    d.dataSetDisplayName = QStringLiteral("供应商采购订单明细表");
    d.exportTitle = QStringLiteral("供应商采购订单明细表");
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), true, this);
    m_store = new PickedFilter(QStringLiteral("仓  库"), QStringLiteral("仓库"), SelectStore,
                               [](const QString &key) { return nameBy(&TDmData::GetStoreName, key); }, this);
    m_store->setClause(ReportClauses::keyEquals(prefix + QStringLiteral("STOREID")));
    // Both sides share m_partner, so partner() and the print variables work alike, but picker,
    // name lookup and key column have to change together: a client key must not be compared with
    // VENDORID.
    if (sales) {
        m_partner = new PickedFilter(QStringLiteral("客户"), QStringLiteral("客户"), SelectClient,
                                     [](const QString &key) { return nameBy(&TDmData::GetClientName, key); },
                                     this);
        m_partner->setClause(ReportClauses::keyEquals(prefix + QStringLiteral("CLIENTID")));
    } else {
        m_partner = new PickedFilter(QStringLiteral("供应商"), QStringLiteral("供应商"), SelectVendor,
                                     [](const QString &key) { return nameBy(&TDmData::GetVendorName, key); },
                                     this);
        m_partner->setClause(ReportClauses::keyEquals(prefix + QStringLiteral("VENDORID")));
    }
    m_employee = new PickedFilter(QStringLiteral("业务员"), QStringLiteral("业务员"), SelectEmploy,
                                  [](const QString &key) { return nameBy(&TDmData::GetEmployName, key); },
                                  this);
    m_employee->setClause(ReportClauses::keyEquals(prefix + QStringLiteral("EMPID")));
    m_code = new TextFilter(QStringLiteral("货品编号"), QStringLiteral("货品编码"), this);
    // Rows carry a GOODSID while the user types part of a code, hence the subselect on Goods. The
    // prefix is filled in before the typed text is appended, so a %1 inside that text is not taken
    // for a placeholder. `prefix` is captured by value because the clause is built later.
    m_code->setClause([prefix](const QString &text) {
        return QStringLiteral("  AND   %1GOODSID IN ( select  GOODSID from Goods   where  CODE LIKE   ").arg(prefix)
               + LikeOperand(text, LikeMatch::Contains) + QStringLiteral("  )");
    });
    m_hideCompleted = new OptionFilter(QStringLiteral("不显示订单已经完成的"), this);
    // Completion is judged by pieces. COALESCE counts a null as nothing executed: 10 ordered and
    // null executed compares 10 with 0 and stays listed, where a bare comparison with null would
    // drop the line.
    m_hideCompleted->setFixedClause(QStringLiteral(" AND UNITQTY <> COALESCE(WCunitQTY,0) "));
    m_hideCompleted->box()->setChecked(true);
    m_hideTerminated = new OptionFilter(QStringLiteral("不显示终止执行的订单"), this);
    m_hideTerminated->setFixedClause(QStringLiteral(" AND SFLAG <> 1 "));
    m_hideTerminated->box()->setChecked(true);
    d.filters = {m_dates, m_store, m_partner, m_employee, m_code, m_hideCompleted, m_hideTerminated};
    build(d);
    // Single cells rather than whole rows can be selected. The footer is hidden because the
    // definition above sets no totals.
    grid()->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid()->setFooterVisible(false);
    // One delegate serves all the columns named here, and as a child of the report it lives as
    // long as the report does. Columns not named keep their zeros.
    auto *blankZero = new BlankZeroDelegate(this);
    for (const char *name : {"QUANTITY", "TAXAMT", "WCquantity", "WCTAXAMT", "ZhongZhiTaxAMT", "WEIquantity", "WEITAXAMT"})
        grid()->setFieldDelegate(QLatin1String(name), blankZero);
    // Formats are applied once the data set is open, when its fields can be looked up; a field the
    // result lacks gives null and is passed over.
    dataSet()->afterOpen = [](DataSet &ds) {
        for (const char *name : {"QUANTITY", "WCquantity", "WEIquantity"})
            if (Field *f = ds.findField(QLatin1String(name)))
                f->setDisplayFormat(WeightFormat);
        for (const char *name : {"TAXAMT", "WCTAXAMT", "ZhongZhiTaxAMT", "WEITAXAMT"})
            if (Field *f = ds.findField(QLatin1String(name)))
                f->setDisplayFormat(AmountFormat);
    };
}

// With 1000.00 ordered, 600.00 executed and 0 open, 400.00 was terminated. While the order runs,
// the open 400.00 brings the result to 0, which the delegate leaves blank.
void OrderExecutionReport::calcFields(DataSet &)
{
    // Ordered − executed − open: what termination closed (open is 0 once
    // the order is terminated).
    rowField("ZhongZhiTaxAMT")
        ->setAsDecimal(rowField("TAXAMT")->asDecimal() - rowField("WCTAXAMT")->asDecimal()
                       - rowField("WEITAXAMT")->asDecimal());
}

// An unticked partner prints as empty, since it does not narrow the query even if a name is still
// picked. Purchase needs no entry because its partner filter already carries that name.
void OrderExecutionReport::addQueryVariables(QVariantMap &variables) const
{
    variables.insert(QStringLiteral("货品类别"), QString());
    // Print names the partner "供应商" in every form, the client too.
    if (m_side == Side::Sales)
        variables.insert(QStringLiteral("供应商"), m_partner->isTicked() ? m_partner->name() : QString());
}

// `false` selects the goods code, name, specification and model columns, so the procedure given
// has to return those fields.
TFormCLIENTXSDDMXB::TFormCLIENTXSDDMXB(QWidget *parent)
    : OrderExecutionReport(Side::Sales, false, QStringLiteral("FormCLIENTXSDDMXB"), QStringLiteral("客户销售订单细表"),
                           OrderReportCall::ClientSalesOrders, parent)
{
}

// `true` replaces the goods columns with the client's name, so this procedure has to return
// CLIENTNAME.
TFormGOODSXSDDMXB::TFormGOODSXSDDMXB(QWidget *parent)
    : OrderExecutionReport(Side::Sales, true, QStringLiteral("FormGOODSXSDDMXB"), QStringLiteral("商品销售订单明细表"),
                           OrderReportCall::GoodsSalesOrders, parent)
{
}

// The purchase side switches the clause prefix and the partner filter to the vendor's; the columns
// are the goods again.
TFormVENDORCGDDMXB::TFormVENDORCGDDMXB(QWidget *parent)
    : OrderExecutionReport(Side::Purchase, false, QStringLiteral("FormVENDORCGDDMXB"),
                           QStringLiteral("供应商采购订单明细表"), OrderReportCall::VendorPurchaseOrders, parent)
{
}

// Here the partner column is VENDORNAME, which the procedure has to return.
TFormGOODSCGDDMXB::TFormGOODSCGDDMXB(QWidget *parent)
    : OrderExecutionReport(Side::Purchase, true, QStringLiteral("FormGOODSCGDDMXB"), QStringLiteral("商品采购订单明细表"),
                           OrderReportCall::GoodsPurchaseOrders, parent)
{
}
