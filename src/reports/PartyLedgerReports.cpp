/*
 * Builds the ledger of a client, vendor, carrier or account from one table row of texts plus a
 * procedure contract. The constructor copies that row into a ReportDefinition, creates the filters
 * and passes the definition to build. The bound call reads the filters when it is invoked, so it
 * sees the choice made by then. Either m_party or m_account is set, not both, and the later steps
 * branch on which: prepareQuery insists on a picked party, while FormShow fills the account list.
 */
#include "PartyLedgerReports.h"

#include "ConditionPanel.h"
#include "ReportColumns.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/PartyLedgerProcedures.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

using ReportColumns::column;

// The party of a ledger: always applies, so a label stands where the
// picked filters have their box.
class PartyPick : public PickedFilter
{
public:
    using PickedFilter::PickedFilter;

    bool isTicked() const override { return true; }

    void place(QGridLayout *grid, int row, int column) override
    {
        // The base places its widgets first, then the box is hidden rather than deleted, so code
        // that still asks for box() finds it. The label takes the cell at the same row and column.
        PickedFilter::place(grid, row, column);
        box()->hide();
        grid->addWidget(new QLabel(caption()), row, column);
    }
};

// The texts are plain pointers to literals, which last for the whole run. The contract is held by
// reference and has to outlive the row.
struct LedgerForm
{
    const char *formName;
    const char *caption;
    const ProcedureContract<PartyLedgerCall::LedgerIn> &call;
    const char *choice;             // label of the party or account
    const char *missing;            // warning when no party is chosen
    const char *dataSetName;
    const char *exportTitle;
    GridExportFormat format;
    const char *in;
    const char *out;
    const char *balance;
};

// The rows are local statics built on the first call, so the returned reference stays valid.
// Account leaves the switch by break and gets the row after it, as would a value outside the enum.
const LedgerForm &formOf(PartyLedgerReport::Party party)
{
    static const LedgerForm client{"FormCLIENTINOUTMXBREP", "应收帐款明细帐", PartyLedgerCall::ClientLedger,
                                   "客户名称", "请选择客户", "应收帐款明细帐", "应收帐款明细帐", GridExportFormat::Sylk,
                                   "本期发生", "本期收款", "期末应收"};
    static const LedgerForm vendor{"FormVENDORINOUTMXBREP", "应付帐款明细帐", PartyLedgerCall::VendorLedger,
                                   "供应商", "请选择供应商", "应付帐款明细表", "应付帐款明细帐", GridExportFormat::Sylk,
                                   "本期发生", "本期付款", "期末应付"};
    static const LedgerForm carrier{"FormYunShuDWINOUTMXBREP", "运输单位应付帐款明细帐",
                                    PartyLedgerCall::CarrierLedger, "运输单位", "请选择运输单位", "应付帐款明细表", "应付帐款明细帐",
                                    GridExportFormat::Html, "本期发生", "本期付款", "期末应付"};
    // The warning text is null because prepareQuery reads it only where m_party exists, and the
    // account form has none.
    static const LedgerForm account{"FormBANKINOUTMXBREP", "现金银行明细帐", PartyLedgerCall::AccountLedger, "帐户名称",
                                    nullptr, "现金银行明细表", "现金银行明细帐", GridExportFormat::Html, "本期收入",
                                    "本期支出", "期末结存"};
    switch (party) {
    case PartyLedgerReport::Party::Client: return client;
    case PartyLedgerReport::Party::Vendor: return vendor;
    case PartyLedgerReport::Party::Carrier: return carrier;
    case PartyLedgerReport::Party::Account: break;
    }
    return account;
}

// Anything but Client and Vendor falls to the carrier picker. The constructor does not ask for
// Account, which has a list instead. The lambda supplies the extra argument that SelectYunShuDW
// takes beyond what a RecordPicker is given.
RecordPicker pickerOf(PartyLedgerReport::Party party)
{
    switch (party) {
    case PartyLedgerReport::Party::Client: return SelectClient;
    case PartyLedgerReport::Party::Vendor: return SelectVendor;
    default: break;
    }
    // The carrier's car number goes into the scratch row too; unused here.
    return [](DataSet *row, const QString &field) { return SelectYunShuDW(row, field, QStringLiteral("GOODSID")); };
}

// Turns a picked key into the name to show, with the same fall-through to the carrier as pickerOf.
// Without the data module the name is empty.
QString nameOf(PartyLedgerReport::Party party, const QString &key)
{
    if (!DmData)
        return QString();
    switch (party) {
    case PartyLedgerReport::Party::Client: return DmData->GetClientName(key);
    case PartyLedgerReport::Party::Vendor: return DmData->GetVendorName(key);
    default: break;
    }
    return DmData->GetYunShuDWName(key);
}

} // namespace

PartyLedgerReport::PartyLedgerReport(Party party, QWidget *parent) : TFormReportBase(parent), m_kind(party)
{
    const LedgerForm &f = formOf(party);
    ReportDefinition d;
    d.formName = QLatin1String(f.formName);
    d.caption = QString::fromUtf8(f.caption);
    d.queryCaption = QStringLiteral("汇总");
    d.columns = {column("BILLTYPENAME", 12, "业务类型"), column("BILLCODE", 16, "单据号"),
                 column("BILLDATE", 10, "开单日期"),     column("INAMOUNT", 15, f.in),
                 column("OUTAMOUNT", 15, f.out),         column("EAMOUNT", 15, f.balance)};
    // Only the client ledger shows a department. The field is calculated: calcFields fills it from
    // the BuMenID of the row.
    if (party == Party::Client) {
        d.columns << column("BuMenName", 12, "部门");
        d.calculatedFields = {{QStringLiteral("BuMenName"), FieldType::String}};
    }
    d.dataSetDisplayName = QString::fromUtf8(f.dataSetName);
    d.exportTitle = QString::fromUtf8(f.exportTitle);
    d.exportFormat = f.format;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    d.drillDown = true;
    d.columnLayout = false;

    m_dates = new DateRangeFilter(QStringLiteral("起始日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), false);
    d.filters << m_dates;
    // The whole key travels, never cut: a longer key is another party; an
    // account key of any length travels with its item.
    if (party == Party::Account) {
        m_account = new ChoiceFilter(QString::fromUtf8(f.choice), QStringLiteral("帐户名称"));
        // Nothing can be typed, so the choice is limited to the items that fillAccounts adds.
        m_account->combo()->setEditable(false);
        d.filters << m_account;
    } else {
        // The lambda copies the party kind, since it is used after the constructor's argument is
        // gone.
        m_party = new PartyPick(QString::fromUtf8(f.choice), QStringLiteral("客户名称"), pickerOf(party),
                                [party](const QString &k) { return nameOf(party, k); });
        d.filters << m_party;
    }
    d.call = reportCall(f.call, [this] {
        return PartyLedgerCall::LedgerIn{.party = m_account ? m_account->value() : m_party->value(),
                                         .begin = m_dates->value(), .end = m_dates->endValue()};
    });
    build(d);
    // A ledger has no totals.
    grid()->setFooterVisible(false);
    // The formats are set after each opening. A column the result lacks is skipped, and 1234.5
    // shows as 1,234.50.
    dataSet()->afterOpen = [](DataSet &ds) {
        for (const char *name : {"INAMOUNT", "OUTAMOUNT", "EAMOUNT"})
            if (Field *field = ds.findField(QLatin1String(name)))
                field->setDisplayFormat(QStringLiteral("#,##0.00"));
    };
}

void PartyLedgerReport::FormShow()
{
    // Each showing reads the accounts again, so new ones appear, but an account chosen earlier
    // gives way to the first in the list.
    TFormReportBase::FormShow();
    if (m_account)
        fillAccounts();
}

void PartyLedgerReport::fillAccounts()
{
    // Cleared first, or a second call would list each account twice. Without the data module the
    // list stays empty.
    m_account->clearItems();
    if (DmData) {
        DataSet accounts(DmData->cntRemote, QStringLiteral("select * from bank   order by CODE"));
        accounts.open();
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            const QString id = accounts.fieldByName(QStringLiteral("BANKID"))->asString();
            // An account with id 01 and name Cash is listed as "01    Cash", while the item's
            // value is 01 alone.
            m_account->addItem(id + QStringLiteral("    ") + accounts.fieldByName(QStringLiteral("BANKNAME"))->asString(),
                               id);
        }
    }
    m_account->combo()->setCurrentIndex(m_account->combo()->count() > 0 ? 0 : -1);
}

void PartyLedgerReport::prepareQuery()
{
    // A key of blanks counts as no choice. Trimming serves this test only; the procedure gets the
    // key as picked.
    if (m_party && m_party->value().trimmed().isEmpty())
        AbortWithWarning(QString::fromUtf8(formOf(m_kind).missing));
}

void PartyLedgerReport::calcFields(DataSet &row)
{
    // The name is looked up row by row, and an empty text is written when there is no data module.
    const QString department = row.fieldByName(QStringLiteral("BuMenID"))->asString();
    row.fieldByName(QStringLiteral("BuMenName"))->setAsString(DmData ? DmData->GetBumenName(department) : QString());
}
