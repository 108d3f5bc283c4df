/*
 * Builds the balance summaries of clients, vendors, carriers and cash accounts from one class,
 * driven by a table of what differs. formOf() picks the table entry, and the constructor turns it
 * into columns, totals and only those filters the form has. A lambda kept in the definition later
 * gathers the filter values into the procedure's input. Filters a form lacks stay null pointers,
 * which that lambda relies on to pass them as not set.
 */
#include "PartyBalanceReports.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/SystemInfo.h"
#include "database/PartyLedgerProcedures.h"
#include "platform/DataSet.h"

#include <QCheckBox>

namespace {

using ReportColumns::column;

// What the four forms differ in.
struct BalanceForm
{
    const char *formName;
    const char *caption;
    // A reference, so the contract has to outlive the entries, which themselves last until the
    // program ends.
    const ProcedureContract<PartyLedgerCall::BalancesIn> &call;
    const char *dataSetName;        // also the export title
    const char *code;               // code caption; null: no code column or filter
    const char *name;               // name column caption
    const char *codeFilter;         // filter captions, also their print variables
    const char *nameFilter;
    bool area;                      // "区域编码" filter and the zero box
    const char *zeroBox;
    const char *figures[4];         // captions of BAMOUNT, INAMOUNT, OUTAMOUNT, EAMOUNT, also the footer variables
    GridExportFormat format;
};

// The entries are function-local statics, built on the first call, so the returned reference stays
// valid for the whole run.
const BalanceForm &formOf(PartyBalanceReport::Party party)
{
    static const BalanceForm client{"FormCLIENTYYYYMMDD", "应收帐款汇总表", PartyLedgerCall::ClientBalances,
                                    "应收帐款汇总表", "客户编码", "客户名称", "客户编码", "客户名称", true, "显示期末结存应收款为0的客户",
                                    {"期初应收款", "本期增加应收款", "本期承收应收款", "期末结存应收款"},
                                    GridExportFormat::Sylk};
    static const BalanceForm vendor{"FormVENDORYYYYMMDD", "应付帐款汇总表", PartyLedgerCall::VendorBalances,
                                    "应付帐款汇总表", "供应商编码", "供应商名称", "供应商编码", "供应商", true, "显示期末结存应付款为0的供应商",
                                    {"期初应付款", "本期增加应付款", "本期承付应付款", "期末结存应付款"},
                                    GridExportFormat::Sylk};
    // The carrier and cash forms write HTML, as their ledgers do.
    static const BalanceForm carrier{"FormYunShuDWYYYYMMDD", "运输单位应付帐款汇总表",
                                     PartyLedgerCall::CarrierBalances, "应付帐款汇总表", "运输单位编码", "运输单位名称",
                                     "运输单位编码", "运输单位", false, nullptr,
                                     {"期初应付款", "本期增加应付款", "本期承付应付款", "期末结存应付款"},
                                     GridExportFormat::Html};
    static const BalanceForm account{"FormBANKYYYYMMDD", "现金银行汇总表", PartyLedgerCall::AccountBalances,
                                     "现金银行汇总表", nullptr, "帐户名称", nullptr, nullptr, false, nullptr,
                                     {"期初结存金额", "本期收入金额", "本期发出金额", "期末结存金额"},
                                     GridExportFormat::Html};
    // There is no default, so a compiler can warn when a new party is not handled. Account breaks
    // out to the final return, which also gives every path a result.
    switch (party) {
    case PartyBalanceReport::Party::Client: return client;
    case PartyBalanceReport::Party::Vendor: return vendor;
    case PartyBalanceReport::Party::Carrier: return carrier;
    case PartyBalanceReport::Party::Account: break;
    }
    return account;
}

// In the order of BalanceForm::figures: the constructor pairs the two by index, so reordering one
// alone would put captions and footer variables on the wrong amounts.
const char *const Figures[] = {"BAMOUNT", "INAMOUNT", "OUTAMOUNT", "EAMOUNT"};

} // namespace

PartyBalanceReport::PartyBalanceReport(Party party, QWidget *parent) : TFormReportBase(parent), m_party(party)
{
    const BalanceForm &f = formOf(party);
    // The account form's name field is called differently; the column and the total label below
    // both use this one value.
    const QString nameField = party == Party::Account ? QStringLiteral("BANKNAME") : QStringLiteral("NAME");
    ReportDefinition d;
    d.formName = QLatin1String(f.formName);
    d.caption = QString::fromUtf8(f.caption);
    d.queryCaption = QStringLiteral("汇总");
    if (f.code)
        d.columns << column("CODE", 12, f.code);
    // The temporary byte array lives until the end of the statement, which covers the call to
    // column().
    d.columns << column(nameField.toLatin1().constData(), 24, f.name);
    for (int i = 0; i < 4; ++i) {
        d.columns << column(Figures[i], 15, f.figures[i]);
        d.totals << ReportTotal{QLatin1String(Figures[i]), ReportTotal::Sum::Plain, 2, QString::fromUtf8(f.figures[i])};
    }
    // The label goes under the name column because every form has one, while the account form has
    // no code column.
    d.totalLabelField = nameField;
    d.dataSetDisplayName = QString::fromUtf8(f.dataSetName);
    d.exportTitle = d.dataSetDisplayName;
    d.exportFormat = f.format;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.columnLayout = false;

    m_dates = new DateRangeFilter(QStringLiteral("起始日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), false);
    d.filters << m_dates;
    // Assigned only where the form has the condition. The lambda below tests the pointers, so
    // m_area, m_code, m_name and m_zero have to be null beforehand.
    if (f.area)
        d.filters << (m_area = new TextFilter(QStringLiteral("区域编码"), QStringLiteral("区域编码")));
    // Code and name filters come as a pair: an entry with a codeFilter needs a nameFilter too.
    if (f.codeFilter) {
        m_code = new TextFilter(QString::fromUtf8(f.codeFilter), QString::fromUtf8(f.codeFilter));
        m_name = new TextFilter(QString::fromUtf8(f.nameFilter), QString::fromUtf8(f.nameFilter));
        d.filters << m_code << m_name;
    }
    if (f.zeroBox)
        d.filters << (m_zero = new OptionFilter(QString::fromUtf8(f.zeroBox)));
    // A condition the form lacks goes as not set. The box asks to show the
    // nil balances; the procedure's flag asks to leave them out.
    d.call = reportCall(f.call, [this] {
        // Turns a missing filter into NotSetParam, so one call layout serves all four forms.
        const auto text = [](const ReportFilter *filter) { return filter ? filter->paramValue() : NotSetParam; };
        // Evaluated when the lambda runs, so it reads the conditions as they then stand. The &&
        // binds before the ?:, so a ticked box gives leaveOutNil 0, while an unticked box or a
        // form without one gives 1.
        return PartyLedgerCall::BalancesIn{.begin = m_dates->value(), .end = m_dates->endValue(),
                                           .period = SystemInfo.CurYYYYMM, .area = text(m_area), .code = text(m_code),
                                           .name = text(m_name), .leaveOutNil = m_zero && m_zero->isTicked() ? 0 : 1};
    });
    build(d);
    // Applied once the fields can be looked up, skipping any the result lacks; 1234.5 then shows
    // as 1,234.50.
    dataSet()->afterOpen = [](DataSet &ds) {
        for (const char *name : Figures)
            if (Field *field = ds.findField(QLatin1String(name)))
                field->setDisplayFormat(QStringLiteral("#,##0.00"));
    };
}

// Client and vendor have an area filter of that name, so they need no entry here, and the account
// form gets none.
void PartyBalanceReport::addQueryVariables(QVariantMap &variables) const
{
    // The carrier's template names an area like the partners' do.
    if (m_party == Party::Carrier)
        variables.insert(QStringLiteral("区域编码"), QString());
}
