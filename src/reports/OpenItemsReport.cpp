/*
 * Builds one report in a purchase and a sales variant, listing the bills whose SUMAMT less DISCAMT
 * is not zero. The constructor assembles query text, columns, totals and four filters into a
 * ReportDefinition and passes it to build(). The filter clauses carry SQL with named parameters
 * only, and bindValues(), hooked in before the data set opens, reads the values from the same
 * filters. The rows bring keys and flags, from which calcFields() and calcColumns() derive the
 * names to display; the two must agree on the fields they fill.
 */
#include "OpenItemsReport.h"

#include "ConditionPanel.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "database/BillKinds.h"

#include <QDate>

namespace {

// Takes the lookup as a pointer to member so that the partner, employee and department filters
// share one null check: without a data module a picked key gets an empty name.
QString nameBy(QString (TDmData::*lookup)(const QString &), const QString &key)
{
    return DmData ? (DmData->*lookup)(key) : QString();
}

} // namespace

OpenItemsReport::OpenItemsReport(Side side, QWidget *parent)
    : TFormReportBase(parent), m_side(side)
{
    const bool purchase = side == Side::Purchase;
    // Starts the names of the calculated partner fields: VendorName, VendorCONTATOR and
    // VendorPHONE on the purchase side, CLIENTName and so on for sales.
    const QString party = purchase ? QStringLiteral("Vendor") : QStringLiteral("CLIENT");
    ReportDefinition d;
    d.formName = purchase ? QStringLiteral("FormCGWFBILL") : QStringLiteral("FormXSWSBILL");
    d.caption = purchase ? QStringLiteral("采购未付款单据报表") : QStringLiteral("销售未收款单据报表");
    d.queryCaption = QStringLiteral("汇总");
    // EMPID and INVOICEFLAG have no grid column, but calcFields() needs them for the names.
    // COALESCE counts a null DISCAMT as nothing settled: 100 billed gives a QKAMT of 100, where a
    // bare subtraction would give null.
    d.selectLines = {purchase ? QStringLiteral("SELECT BILLID,BILLTYPE,VENDORID ,VendorFlag, CODE,EMPID,BILLDATE,INVOICEFLAG,SUMAMT")
                              : QStringLiteral("SELECT  BILLID,BILLTYPE,CLIENTID,ClientFlag, CODE,EMPID,BILLDATE,INVOICEFLAG,SUMAMT"),
                     QStringLiteral(" ,DISCAMT"), QStringLiteral(" ,SUMAMT-COALESCE(DISCAMT,0) AS QKAMT")};
    d.viewName = BillKinds::tradeOf(purchase ? BillKind::Side::Purchase : BillKind::Side::Sales).master;
    // Repeats the QKAMT expression because a WHERE clause cannot rely on a select alias. Testing
    // <> 0 rather than > 0 keeps overpaid bills: 100 billed and 120 settled leaves -20 and is
    // listed. The filter clauses begin with AND, so a condition has to stand here first.
    d.whereHead = QStringLiteral("  where  SUMAMT-COALESCE(DISCAMT,0) <> 0  ");
    d.orderBy = QStringLiteral(" ORDER BY billdate,CODE");
    const QString partyName = party + QStringLiteral("Name");
    d.columns = {partyName + (purchase ? QStringLiteral("\t20\t供应商\tT") : QStringLiteral("\t20\t客户\tT")),
                 QStringLiteral("BILLDATE\t10\t单据日期\tT"),
                 QStringLiteral("CODE\t14\t%1\tT").arg(purchase ? QStringLiteral("采购单号") : QStringLiteral("销售单号")),
                 QStringLiteral("EMPNAME\t8\t业务员\tT"),
                 QStringLiteral("INVOICENAME\t10\t发票类型\tT"),
                 QStringLiteral("SUMAMT\t12\t开单金额\tT"),
                 QStringLiteral("DISCAMT\t12\t%1\tT").arg(purchase ? QStringLiteral("已付金额") : QStringLiteral("已收金额")),
                 QStringLiteral("QKAMT\t12\t%1\tT").arg(purchase ? QStringLiteral("未付金额") : QStringLiteral("未收金额"))};
    // Fields the query does not return. EMPNAME and INVOICENAME are set by name in calcFields()
    // and calcColumns(), so a renaming has to reach both.
    d.calculatedFields = {{partyName, FieldType::String},
                          {party + QStringLiteral("CONTATOR"), FieldType::String},
                          {party + QStringLiteral("PHONE"), FieldType::String},
                          {QStringLiteral("EMPNAME"), FieldType::String},
                          {QStringLiteral("INVOICENAME"), FieldType::String}};
    d.totals = {{QStringLiteral("SUMAMT"), ReportTotal::Sum::Cents, 2, QStringLiteral("开票金额")},
                {QStringLiteral("DISCAMT"), ReportTotal::Sum::Cents, 2,
                 purchase ? QStringLiteral("已付金额") : QStringLiteral("已收金额")},
                {QStringLiteral("QKAMT"), ReportTotal::Sum::Cents, 2,
                 purchase ? QStringLiteral("未付金额") : QStringLiteral("未收金额")}};
    d.dataSetDisplayName = QStringLiteral("商品采购汇总表");
    d.exportTitle = purchase ? QStringLiteral("采购未付单据报表") : QStringLiteral("销售未收单据报表");
    d.drillDown = true;
    d.figuresByColumn = true;
    // The clauses name parameters; bindValues() gives them their values.
    m_dates = new DateRangeFilter(QStringLiteral("制单日期"), QStringLiteral("开始日期"),
                                  QStringLiteral("截止日期"), true, this);
    // Both ends are inclusive. The lambda ignores the text it is given, since the dates travel as
    // parameters.
    m_dates->setClause([](const QString &) { return QStringLiteral(" AND  BILLDATE >= :DATEFROM AND  BILLDATE <= :DATETO"); });
    // The lambdas capture `purchase` by value because they can run after the constructor's locals
    // are gone.
    m_partner = new PickedFilter(
        purchase ? QStringLiteral("供应商") : QStringLiteral("客  户"), QStringLiteral("供应商"),
        purchase ? RecordPicker(SelectVendor) : RecordPicker(SelectClient),
        [purchase](const QString &key) { return nameBy(purchase ? &TDmData::GetVendorName : &TDmData::GetClientName, key); },
        this);
    // The plain pickers list partners of their own table (flag 0): a
    // partner of the other table under the same key is someone else.
    m_partner->setClause([purchase](const QString &) {
        // A null flag counts as 0, so a bill that has none still matches; a bare comparison with 0
        // would drop it.
        return purchase ? QStringLiteral(" AND VENDORID = :PARTNER AND COALESCE(VendorFlag,0) = 0")
                        : QStringLiteral(" AND CLIENTID = :PARTNER AND COALESCE(ClientFlag,0) = 0");
    });
    m_employee = new PickedFilter(QStringLiteral("业务员"), QStringLiteral("业务员"), SelectEmploy,
                                  [](const QString &key) { return nameBy(&TDmData::GetEmployName, key); }, this);
    m_employee->setClause([](const QString &) { return QStringLiteral(" AND EMPID = :EMPID"); });
    m_department = new PickedFilter(QStringLiteral("部  门"), QStringLiteral("部门"), SelectBumen,
                                    [](const QString &key) { return nameBy(&TDmData::GetBumenName, key); }, this);
    // The department column is not in the select list, so it can narrow the rows but is not
    // available to the grid.
    m_department->setClause([](const QString &) { return QStringLiteral(" AND bumenID = :BUMENID"); });
    d.filters = {m_dates, m_partner, m_employee, m_department};
    build(d);
    // Binding at open time rather than here makes each query use the conditions as they then
    // stand.
    dataSet()->beforeOpen = [this](DataSet &query) { bindValues(query); };
}

// Sets only the parameters the statement contains: if a filter's clause is absent, so is its
// parameter, and the value is skipped. A new clause with a parameter needs a matching line here.
void OpenItemsReport::bindValues(DataSet &query) const
{
    const QStringList names = query.paramNames();
    // Compares without regard to case, so DATEFROM is still found if the statement's names come
    // back in another spelling.
    const auto bind = [&](const char *name, const QVariant &value) {
        if (names.contains(QLatin1String(name), Qt::CaseInsensitive))
            query.setParam(QLatin1String(name), value);
    };
    // Bound as a date, not as text. The filter text has to match the pattern: 2024-03-05 parses,
    // while 2024-3-5 yields an invalid QDate.
    bind("DATEFROM", QDate::fromString(m_dates->value(), QStringLiteral("yyyy-MM-dd")));
    bind("DATETO", QDate::fromString(m_dates->endValue(), QStringLiteral("yyyy-MM-dd")));
    // Blanks around a key are dropped, so a padded key is bound by its own characters.
    bind("PARTNER", m_partner->value().trimmed());
    bind("EMPID", m_employee->value().trimmed());
    bind("BUMENID", m_department->value().trimmed());
}

void OpenItemsReport::calcFields(DataSet &row)
{
    if (!DmData)
        return;
    if (m_side == Side::Purchase)
        DmData->FillVendorFields(&row);
    else
        DmData->FillClientFields(&row);
    row.fieldByName(QStringLiteral("EMPNAME"))->setValue(DmData->GetEmployName(row.fieldByName(QStringLiteral("EMPID"))->asString()));
    row.fieldByName(QStringLiteral("INVOICENAME"))
        ->setValue(TDmData::GetInvoiceTypeName(row.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
}

// calcFields over the rows read, each partner and employee looked up once.
void OpenItemsReport::calcColumns(DataSet &rows)
{
    // The same guard as in calcFields(): without the data module the invoice type names stay unset
    // too, although their lookup is static.
    if (!DmData)
        return;
    if (m_side == Side::Purchase)
        DmData->FillVendorFields(&rows);
    else
        DmData->FillClientFields(&rows);
    DmData->FillEmployNames(&rows, "EMPID", "EMPNAME");
    TDmData::FillInvoiceTypeNames(&rows, "INVOICEFLAG", "INVOICENAME");
}

// Gives the conditions this report has no filter for an empty value. The names are UTF-8 literals,
// hence fromUtf8(); a Latin-1 conversion would garble them.
void OpenItemsReport::addQueryVariables(QVariantMap &variables) const
{
    for (const char *name : {"仓库", "货品编码", "货品类别"})
        variables.insert(QString::fromUtf8(name), QString());
}
