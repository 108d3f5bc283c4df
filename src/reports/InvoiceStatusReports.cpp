/*
 * Lists the bills that call for an invoice, with what has been invoiced and what is still open,
 * for sales or for purchases. One constructor serves both sides and reads two bill tables, the
 * trade bills and the returns, with a single WHERE text. InvoiceStateFilter adds the choice
 * between issued and not issued to the date and partner filters. After the read, partner name,
 * issued mark, invoice type and open amount are worked out here, in calcFields for one row and in
 * calcColumns for many, and the two must agree.
 */
#include "InvoiceStatusReports.h"

#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/UDmData.h"
#include "database/BillKinds.h"
#include "platform/DataGrid.h"
#include "platform/Decimal.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace {

// Takes the look-up as a member pointer, so clients and vendors share one null check. Without a
// data module the name is empty.
QString nameBy(QString (TDmData::*lookup)(const QString &), const QString &key)
{
    return DmData ? (DmData->*lookup)(key) : QString();
}

} // namespace

// --- InvoiceStateFilter ---

InvoiceStateFilter::InvoiceStateFilter(QObject *parent)
    : ReportFilter(QString(), QString(), parent),
      m_buttons{new QRadioButton(QStringLiteral("全部")), new QRadioButton(QStringLiteral("已开发票")),
                new QRadioButton(QStringLiteral("未开发票"))}
{
    // The buttons have no parent yet, so Qt would not make them exclude each other by itself; the
    // group does. Their order in m_buttons must match the State values, which serve as indexes.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : m_buttons)
        group->addButton(b);
    m_buttons[All]->setChecked(true);
    // Only two cases are needed, as the filter is not ticked in state All. A null status counts as
    // not issued; a status other than 0, 1 or null shows up under All only.
    setClause([this](const QString &) {
        return state() == Issued ? QStringLiteral(" AND  status = 1 ") : QStringLiteral(" AND  COALESCE(status,0) = 0 ");
    });
}

// The buttons themselves hold the state, there is no second copy to keep in step. With neither of
// the two checked the answer is All.
InvoiceStateFilter::State InvoiceStateFilter::state() const
{
    return m_buttons[Issued]->isChecked() ? Issued : m_buttons[NotIssued]->isChecked() ? NotIssued : All;
}

void InvoiceStateFilter::setState(State state)
{
    // Checking one button is enough, the exclusive group unchecks the previous one.
    m_buttons[state]->setChecked(true);
}

void InvoiceStateFilter::place(QGridLayout *grid, int row, int column)
{
    // The layout makes the buttons children of the holder, which owns them from then on. The
    // holder spans two grid columns, and the stretch keeps the buttons together on the left.
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton *b : m_buttons)
        layout->addWidget(b);
    layout->addStretch();
    grid->addWidget(holder, row, column, 1, 2);
}

// --- InvoiceStatusReport ---

InvoiceStatusReport::InvoiceStatusReport(Side side, QWidget *parent) : TFormReportBase(parent), m_side(side)
{
    const bool sales = side == Side::Sales;
    ReportDefinition d;
    d.formName = sales ? QStringLiteral("FormXSFaPiaoTJB") : QStringLiteral("FormCGFaPiaoTJB");
    d.caption = sales ? QStringLiteral("销售发票清单报表") : QStringLiteral("采购发票清单报表");
    d.queryCaption = QStringLiteral("汇总");
    // The partner's flag names a partner of the other list.
    d.selectLines = sales ? QStringList{QStringLiteral("SELECT  CODE,BILLTYPE,BILLID,CLIENTID,BILLDATE,invoiceFlag,invoiceCode,"
                                                       "invoiceDate,"),
                                        QStringLiteral(" FaPiaoAMT as  SUMQTY,SUMAMT,status,ClientFlag")}
                          : QStringList{QStringLiteral("SELECT  CODE,BILLTYPE,BILLID,VendorID,BILLDATE,invoiceFlag,invoiceCode,"
                                                       "invoiceDate,"),
                                        QStringLiteral(" FaPiaoAMT as SUMQTY,SUMAMT,status,VendorFlag")};
    const BillKind::Side kindSide = sales ? BillKind::Side::Sales : BillKind::Side::Purchase;
    // The trade bills are the main source and the returns of the same side the second one.
    d.viewName = BillKinds::tradeOf(kindSide).master;
    d.unionViewName = BillKinds::byPosting(BillKind::Posting::Return, kindSide).master;
    // Every row carries its bill's key and type.
    d.unionRowsApart = true;
    // The one text is applied to both tables, so it has to admit both bill types of the side. The
    // bracket keeps the flags after it valid for either type.
    d.whereHead = sales ? QStringLiteral("  where  ((BILLTYPE  = 2)  OR (BILLTYPE  = 12))   AND YaoPiaoFlag = 1 AND FlagPost=1 ")
                        : QStringLiteral("  where  ((BILLTYPE  = 1)  OR (BILLTYPE  = 7))   AND YaoPiaoFlag = 1 AND FlagPost=1");
    d.orderBy = QStringLiteral(" ORDER BY BILLDATE,CODE");
    // PostgreSQL reads the first rows from both kinds' heads merged in day
    // and number order.
    d.listView = [sales, view = d.viewName] {
        return ReportColumns::linesInOrderView(DmData ? DmData->cntRemote : nullptr, view,
                                               sales ? QStringLiteral("VIEWXSFAPIAOINORDER")
                                                     : QStringLiteral("VIEWCGFAPIAOINORDER"));
    };
    d.order = [] { return ReportColumns::billsInDayOrder(DmData ? DmData->cntRemote : nullptr); };
    const QString nameField = sales ? QStringLiteral("CLIENTNAME") : QStringLiteral("VENDORNAME");
    d.columns = {QStringLiteral("BILLDATE\t10\t开单日期\tT"),
                 QStringLiteral("CODE\t14\t单据号\tT"),
                 nameField + (sales ? QStringLiteral("\t24\t客户名称\tT") : QStringLiteral("\t24\t供应商\tT")),
                 QStringLiteral("STATUS\t8\t已开发票\tT"),
                 QStringLiteral("invoiceName\t10\t发票类型\tT"),
                 QStringLiteral("invoiceDate\t10\t发票日期\tT"),
                 QStringLiteral("invoiceCode\t16\t发票号\tT"),
                 QStringLiteral("SUMAMT\t12\t单据金额\tT"),
                 QStringLiteral("SUMQTY\t12\t已开发票金额\tT"),
                 sales ? QStringLiteral("WeiKaiPiao\t12\t未开发票金额\tT") : QStringLiteral("WeiKaiPiao\t12\t未开票金额\tT")};
    d.calculatedFields = {{nameField, FieldType::String},
                          {QStringLiteral("invoiceName"), FieldType::String},
                          {QStringLiteral("WeiKaiPiao"), FieldType::Float, 4},
                          // The issued mark as the templates print it.
                          {QStringLiteral("StatusMark"), FieldType::String}};
    d.totalLabelField = nameField;
    // The open amount is no column of the query, so its footer names the two fields it comes from:
    // 1000 billed and 600 invoiced leave 400.
    d.totals = {{QStringLiteral("SUMAMT"), ReportTotal::Sum::Cents, 2, QStringLiteral("单据金额合计")},
                {QStringLiteral("SUMQTY"), ReportTotal::Sum::Cents, 2, QStringLiteral("已开票金额合计")},
                {QStringLiteral("WeiKaiPiao"), ReportTotal::Sum::Cents, 2, QStringLiteral("未开票金额合计"),
                 {QStringLiteral("SUMAMT"), QStringLiteral("SUMQTY")}}};
    // Both lists know the data set by this name, as their templates do.
    d.dataSetDisplayName = QStringLiteral("销售按单毛利计算（不含税价）");
    d.exportTitle = QStringLiteral("销售发票清单报表");
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.drillDown = true;
    d.columnLayout = false;
    d.figuresByColumn = true;
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), true, this);
    m_state = new InvoiceStateFilter(this);
    m_invoiceDates = new DateRangeFilter(QStringLiteral("发票日期"), QStringLiteral("发票开始日期"),
                                         QStringLiteral("发票截止日期"), true, this);
    // Points this range at the invoice date; otherwise both date filters would test the same
    // column.
    m_invoiceDates->setDateColumn(QStringLiteral("invoiceDate"));
    if (sales) {
        m_partner = new PickedFilter(QStringLiteral("客户"), QStringLiteral("客户"), SelectClient,
                                     [](const QString &key) { return nameBy(&TDmData::GetClientName, key); },
                                     this);
        m_partner->setClause(ReportClauses::keyEquals(QStringLiteral("CLIENTID")));
    } else {
        m_partner = new PickedFilter(QStringLiteral("供应商"), QStringLiteral("供应商"), SelectVendor,
                                     [](const QString &key) { return nameBy(&TDmData::GetVendorName, key); },
                                     this);
        m_partner->setClause(ReportClauses::keyEquals(QStringLiteral("VendorID")));
    }
    d.filters = {m_dates, m_state, m_invoiceDates, m_partner};
    build(d);
    // The grid draws STATUS as a check mark, while StatusMark carries the mark as text for
    // printing.
    grid()->setFieldDelegate(QStringLiteral("STATUS"), new ReportColumns::CheckMarkDelegate(this));
}

void InvoiceStatusReport::calcFields(DataSet &)
{
    const bool sales = m_side == Side::Sales;
    const QString partner = rowField(sales ? "CLIENTID" : "VENDORID")->asString();
    // A partner of the other list (flag 1) is named from that list.
    const bool other = rowField(sales ? "ClientFlag" : "VendorFlag")->asInteger() == 1;
    // The two flags differ exactly when the partner is a client: a sale with flag 0, or a purchase
    // with flag 1. A sale with flag 1 and a purchase with flag 0 name a vendor.
    rowField(sales ? "CLIENTNAME" : "VENDORNAME")
        ->setAsString(sales != other ? nameBy(&TDmData::GetClientName, partner)
                                     : nameBy(&TDmData::GetVendorName, partner));
    rowField("StatusMark")->setAsString(rowField("status")->asInteger() == 1 ? QStringLiteral("√") : QString());
    rowField("invoiceName")->setAsString(TDmData::GetInvoiceTypeName(rowField("invoiceFlag")->asInteger()));
    // Not rounded; an empty amount counts as 0.
    rowField("WeiKaiPiao")->setAsDecimal(rowField("SUMAMT")->asDecimal() - rowField("SUMQTY")->asDecimal());
}

// calcFields over the rows read, a partner's name looked up once.
void InvoiceStatusReport::calcColumns(DataSet &rows)
{
    const bool sales = m_side == Side::Sales;
    // The column vectors start at 0 but rowValue counts rows of the whole set. With from at 200,
    // index 3 belongs to row 203.
    const int from = rows.columnRowsFrom();
    const int key = rows.fieldByName(QLatin1String(sales ? "CLIENTID" : "VENDORID"))->index();
    const std::vector<int> other = rows.integerColumn(rows.fieldByName(QLatin1String(sales ? "ClientFlag" : "VendorFlag")));
    const std::vector<int> status = rows.integerColumn(rows.fieldByName(QStringLiteral("status")));
    const std::vector<Decimal> amount = rows.decimalColumn(rows.fieldByName(QStringLiteral("SUMAMT")));
    const std::vector<Decimal> invoiced = rows.decimalColumn(rows.fieldByName(QStringLiteral("SUMQTY")));
    const size_t count = other.size();
    std::vector<QString> names(count), marks(count);
    std::vector<std::optional<Decimal>> open(count);
    // One cache for vendors (0) and one for clients (1), indexed by the bool below. They stay
    // apart because the same key may stand for a different partner in each list.
    QHash<QString, QString> known[2];
    const QString issued = QStringLiteral("√");
    for (size_t i = 0; i < count; ++i) {
        const QString partner = rows.rowValue(from + int(i), key).toString();
        const bool client = sales != (other[i] == 1);
        auto &seen = known[client];
        // An empty answer is cached too, so an unknown key is asked for only once. The name is
        // copied out in the same round, since a later insert may invalidate the iterator.
        auto it = seen.constFind(partner);
        if (it == seen.constEnd())
            it = seen.insert(partner, client ? nameBy(&TDmData::GetClientName, partner)
                                               : nameBy(&TDmData::GetVendorName, partner));
        names[i] = *it;
        if (status[i] == 1)
            marks[i] = issued;
        open[i] = amount[i] - invoiced[i];
    }
    rows.setTextColumn(rows.fieldByName(QLatin1String(sales ? "CLIENTNAME" : "VENDORNAME")), names);
    rows.setTextColumn(rows.fieldByName(QStringLiteral("StatusMark")), marks);
    TDmData::FillInvoiceTypeNames(&rows, "invoiceFlag", "invoiceName");
    rows.setDecimalColumn(rows.fieldByName(QStringLiteral("WeiKaiPiao")), open);
}

// The entry is made on the purchase side even when no vendor is ticked, with an empty text. The
// sales side needs nothing here, as its partner filter is itself captioned "客户".
void InvoiceStatusReport::addQueryVariables(QVariantMap &variables) const
{
    // The purchase list's print names the vendor "客户" as well.
    if (m_side == Side::Purchase)
        variables.insert(QStringLiteral("客户"), m_partner->isTicked() ? m_partner->name() : QString());
}

// The two forms only fix the side; all behaviour is in the shared base.
TFormXSFaPiaoTJB::TFormXSFaPiaoTJB(QWidget *parent) : InvoiceStatusReport(Side::Sales, parent) {}

TFormCGFaPiaoTJB::TFormCGFaPiaoTJB(QWidget *parent) : InvoiceStatusReport(Side::Purchase, parent) {}
