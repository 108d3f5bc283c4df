/*
 * Runs the bills that settle other bills: receipts, payments, and invoices issued or received. One
 * declaration with an invoice flag, a client flag and a word for the action selects captions,
 * lookups and database calls. Choosing a partner or another kind refills the lines with that
 * partner's bills, and automatic allocation spreads the amount over them; both then recompute the
 * unallocated rest and the footers. While code itself writes to the master, m_refilling keeps the
 * field-change handler from starting the same work again. Saving checks the required fields, posts
 * the open line and tests the rest.
 */
#include "SettlementBillForm.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "database/BillKinds.h"
#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "framework/UFormSingleTable.h"
#include "platform/Exceptions.h"
#include "platform/CurrentValue.h"

#include <QScopedValueRollback>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>

using namespace BillFormBuilder;

namespace {

BillDeclaration withLines(SettlementDeclaration d)
{
    // The invoice flag is tested before the client flag, so invoices of both sides share these
    // headings, and only receipts and payments are told apart.
    const QString settled = d.invoice ? QStringLiteral("已开票金额") : d.client ? QStringLiteral("已收金额") : QStringLiteral("已付金额");
    const QString open = d.invoice ? QStringLiteral("未开票金额") : d.client ? QStringLiteral("未收金额") : QStringLiteral("未付金额");
    // The heading for this bill's own amount joins the prefix to the declared word: with 收款 it
    // would read 本次收款.
    const QString now = d.invoice ? QStringLiteral("本次开票金额") : QStringLiteral("本次") + d.word;
    // In this list only the amount settled now and the memo end in F; the columns describing the
    // settled bill end in T.
    d.bill.lineColumns = {
        QStringLiteral("REBILLCODE\t16\t单号\tT"),          QStringLiteral("REBILLDATE\t10\t单据日期\tT"),
        QStringLiteral("REBILLTYPENAME\t10\t单据类型\tT"),  QStringLiteral("REBILLSUMAMT\t12\t总金额\tT"),
        QStringLiteral("REBILLDISCAMT\t12\t%1\tT").arg(settled), QStringLiteral("REBILL_WS_AMT\t12\t%1\tT").arg(open),
        QStringLiteral("AMT\t12\t%1\tF").arg(now),           QStringLiteral("MEMO\t24\t备注\tF"),
    };
    return d.bill;
}

} // namespace

SettlementBillForm::SettlementBillForm(const SettlementDeclaration &bill, QWidget *parent)
    : TFormDoubleTableSFK(withLines(bill), parent),
      LookPayTypes(new DataSet(this)),
      LookBanks(new DataSet(this)),
      LookKinds(new DataSet(this)),
      LookInvoiceTypes(new DataSet(this)),
      m_bill(bill)
{
    // Called in the body, once m_bill and the four lookup sets exist and this class's overrides
    // are in effect. buildHeader depends on both.
    FormCreate();
    // A notification without a field names no changed value and is ignored. The rest goes through
    // runGuarded, since refilling the lines reaches the database.
    connect(dsMaster, &DataSource::dataChanged, this, [this](Field *field) {
        if (field)
            runGuarded([this, field] { masterFieldChanged(field); });
    });
    showKindControls();
}

// Only invoices get the name field. masterNames looks it up with findField, so it can serve the
// other bills without it.
QList<CalculatedField> SettlementBillForm::familyMasterFields() const
{
    if (m_bill.invoice)
        return {{QStringLiteral("INVOICENAME"), FieldType::String}};
    return {};
}

QString SettlementBillForm::allocateCaption() const
{
    return m_bill.invoice ? QStringLiteral("自动开票") : QStringLiteral("自动") + m_bill.word;
}

void SettlementBillForm::buildHeader(QBoxLayout *rows)
{
    SqlConnection *connection = DBOperation1->AConnection;
    // The kind list is limited to one side, flag 1 for client bills and 0 for vendor bills. All
    // four sets are opened for every variant, before any combo is attached to them.
    const QList<std::pair<DataSet *, QString>> lists{
        {LookPayTypes, QStringLiteral("select * from PAYTYPE order by CODE")},
        {LookBanks, QStringLiteral("select * from BANK order by CODE")},
        {LookKinds, QStringLiteral("select * from SFKTYPE WHERE FLAG = %1 order by SFKTYPE").arg(m_bill.client ? 1 : 0)},
        {LookInvoiceTypes, QStringLiteral("select * from INVOICETYPE order by INVOICEFLAG")},
    };
    for (const auto &[list, sql] : lists) {
        list->setConnection(connection);
        list->setSql(sql);
        DBOperation1->OpenDataSet(list);
    }
    QWidget *panel = Panel7;
    const auto row = [&] {
        auto *r = new QHBoxLayout;
        rows->addLayout(r);
        return r;
    };
    // The label is returned along with the combo because some callers must hide both together.
    const auto combo = [&](QHBoxLayout *r, const QString &caption, const char *name, DataSet *list,
                           const QString &field, const QString &key, const QString &display) {
        auto *label = new QLabel(caption, panel);
        r->addWidget(label);
        auto *c = new DBLookupCombo(panel);
        c->setObjectName(QLatin1String(name));
        c->setLookup(list, key, display);
        c->setDataSource(dsMaster, field);
        c->setMinimumWidth(110);
        r->addWidget(c);
        addHeaderEditor(c);
        return std::pair{label, c};
    };
    // A read-only box isn't registered as a header editor.
    const auto edit = [&](QHBoxLayout *r, const QString &caption, const char *name, const QString &field,
                          bool readOnly = false) {
        QLineEdit *e = fieldEdit(panel, r, caption, name, dsMaster, field, readOnly);
        if (!readOnly)
            addHeaderEditor(e);
        return e;
    };
    // The edit is read-only and isn't registered with addHeaderEditor, so each command passed in
    // must check for itself that the master is being edited. The command is captured by value
    // because the button outlives this function.
    const auto pick = [&](QHBoxLayout *r, const QString &caption, const char *name, const QString &field,
                          std::function<void()> command) {
        QLineEdit *e = fieldEdit(panel, r, caption, name, dsMaster, field, true);
        pickerButton(e, [command] { runGuarded(command); });
        e->setMinimumWidth(180);
        return e;
    };

    QHBoxLayout *first = row();
    const QString partner = m_bill.client ? QStringLiteral("客户：") : QStringLiteral("供应商：");
    pick(first, partner, "wwDBComboDlgVENDOR_CLIENT", QStringLiteral("VENDOR_CLIENT_NAME"),
         [this] { wwDBComboDlgVENDOR_CLIENTCustomDlg(); });
    // The invoice layout ends with the early return below. The kind, payment method and account
    // combos are then never assigned, and m_moneyControls stays empty.
    if (m_bill.invoice) {
        combo(first, QStringLiteral("发票类型："), "wwDBLookupComboINVOICE", LookInvoiceTypes, QStringLiteral("INVOICEFLAG"),
              QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
        edit(first, QStringLiteral("发票号："), "wwDBEditINVOICECODE", QStringLiteral("INVOICECODE"));
        addHeaderEditor(dateEdit(panel, first, QStringLiteral("发票日期："), "wwDBDateTimePickerINVOICE", dsMaster,
                                 QStringLiteral("INVOICEDATE")));
        first->addStretch();
        QHBoxLayout *second = row();
        edit(second, QStringLiteral("发票金额："), "wwDBEdit9", QStringLiteral("AMT"));
        edit(second, QStringLiteral("未分配金额："), "wwDBEditWFPAMT", QStringLiteral("WFPAMT"), true);
        pick(second, QStringLiteral("部门："), "wwDBComboDlgbumen", QStringLiteral("BUMENNAME"),
             [this] { if (qryMaster->isEditing()) SelectBumen(qryMaster, QStringLiteral("BUMENID")); });
        second->addStretch();
        return;
    }
    // Only the combo is kept; this label is never hidden, since the kind must remain selectable.
    wwDBLookupComboSFKTYPE = combo(first, m_bill.word + QStringLiteral("类型："), "wwDBLookupComboSFKTYPE", LookKinds,
                                   QStringLiteral("SFKTYPE"), QStringLiteral("SFKTYPE"), QStringLiteral("NAME"))
                                 .second;
    edit(first, m_bill.word + QStringLiteral("金额："), "wwDBEdit9", QStringLiteral("AMT"));
    edit(first, m_bill.client ? QStringLiteral("免收金额：") : QStringLiteral("免付金额："), "wwDBEdit4",
         QStringLiteral("MianAMT"));
    edit(first, QStringLiteral("未分配金额："), "wwDBEditWFPAMT", QStringLiteral("WFPAMT"), true);
    first->addStretch();
    QHBoxLayout *second = row();
    const auto [methodLabel, method] = combo(second, m_bill.word + QStringLiteral("方式："), "wwDBLookupComboPAYTYPE",
                                             LookPayTypes, QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPEID"),
                                             QStringLiteral("PAYTYPENAME"));
    // The first name, bankid, is the master's field, and BANKID is the key in the bank list.
    const auto [accountLabel, account] =
        combo(second, m_bill.client ? QStringLiteral("收款去向：") : QStringLiteral("付款来源："), "wwDBLookupComboBANK",
              LookBanks, QStringLiteral("bankid"), QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
    wwDBLookupComboPAYTYPE = method;
    wwDBLookupComboBANK = account;
    // The label is made by hand and fieldEdit gets an empty caption, because fieldEdit returns
    // just the edit and the label has to be hidden with it.
    auto *ticketLabel = new QLabel(QStringLiteral("票号："), panel);
    second->addWidget(ticketLabel);
    QLineEdit *ticket = fieldEdit(panel, second, QString(), "wwDBEditOLDBILLCODE", dsMaster, QStringLiteral("OLDBILLCODE"));
    addHeaderEditor(ticket);
    // Labels and editors are listed together, so that an offset bill leaves no caption standing
    // alone.
    m_moneyControls = {methodLabel, method, accountLabel, account, ticketLabel, ticket};
    pick(second, QStringLiteral("部门："), "wwDBComboDlgbumen", QStringLiteral("BUMENNAME"),
         [this] { if (qryMaster->isEditing()) SelectBumen(qryMaster, QStringLiteral("BUMENID")); });
    second->addStretch();
}

void SettlementBillForm::masterNames(DataSet &master)
{
    if (!DmData)
        return;
    const QString id = currentValue<QString>(&master, "VENDOR_CLIENT_ID").trimmed();
    // A partner taken from the other table (flag 1) is named from there.
    const Field *flag = master.findField(m_bill.client ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag"));
    const bool other = flag && flag->asInteger() == 1;
    // The flag reverses the bill's own side. On a receipt, client is true: flag 0 gives the
    // client's name, flag 1 makes true != true, which is false, and gives the vendor's. On a
    // payment, flag 1 gives the client's.
    const bool asClient = m_bill.client != other;
    // Both names are looked up with findField, so a master that lacks one of the fields just goes
    // without it.
    if (Field *name = master.findField(QStringLiteral("VENDOR_CLIENT_NAME")))
        name->setValue(asClient ? DmData->GetClientName(id) : DmData->GetVendorName(id));
    if (Field *invoice = master.findField(QStringLiteral("INVOICENAME")))
        invoice->setValue(TDmData::GetInvoiceTypeName(master.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
}

void SettlementBillForm::newBill(DataSet &master)
{
    TFormDoubleTableSFK::newBill(master);
    // A receipt or payment starts as the plain kind: settling open bills.
    if (!m_bill.invoice)
        master.setFieldValue(QStringLiteral("SFKTYPE"), kind()->settledKind);
}

void SettlementBillForm::wwDBComboDlgVENDOR_CLIENTCustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    bool picked = false;
    {
        // Setting the partner would otherwise trigger a refill through masterFieldChanged,
        // followed by the one below. The inner block releases the flag before that single refill.
        const QScopedValueRollback refilling(m_refilling, true);
        const QString field = QStringLiteral("VENDOR_CLIENT_ID");
        // Invoices choose from the plain client or vendor list, other bills through the View
        // pickers.
        if (m_bill.invoice)
            picked = m_bill.client ? SelectClient(qryMaster, field) : SelectVendor(qryMaster, field);
        else
            picked = m_bill.client ? SelectClientView(qryMaster, field) : SelectVendorView(qryMaster, field);
    }
    // If nothing was picked, the existing lines are left as they were.
    if (picked)
        FillReBills();
}

void SettlementBillForm::FillReBills()
{
    if (!qryMaster->isEditing())
        return;
    {
        // The flag covers both the fill and the recompute, and the rollback restores its former
        // value even if a database call throws.
        const QScopedValueRollback refilling(m_refilling, true);
        const QString partner = currentValue<QString>(qryMaster, "VENDOR_CLIENT_ID").trimmed();
        const int mode = m_bill.client ? 1 : 0;
        if (m_bill.invoice)
            DBOperation1->FillInvoiceReBills(qryMaster, qryDetail, partner, mode);
        else
            DBOperation1->FillPaymentReBills(qryMaster, qryDetail, partner, mode);
        // The rest depends on the lines, so it is recomputed once they have been filled; the
        // footers come last and show the final figures.
        RecomputeUnallocated();
    }
    UpdateFooters();
}

void SettlementBillForm::allocate()
{
    if (!qryMaster->isEditing())
        return;
    {
        const QScopedValueRollback refilling(m_refilling, true);
        // Receipts and payments also have a waived amount, MianAMT, so they take the variant with
        // the waiver. Invoices have no such box.
        if (m_bill.invoice)
            DBOperation1->AllocateReBills(qryMaster, qryDetail);
        else
            DBOperation1->AllocateReBillsWithWaiver(qryMaster, qryDetail);
        RecomputeUnallocated();
    }
    UpdateFooters();
}

void SettlementBillForm::masterFieldChanged(Field *field)
{
    // Changes made while m_refilling is set come from this form's own code, which does its own
    // recompute.
    if (m_refilling || !qryMaster->isEditing())
        return;
    // Upper case makes the comparison independent of the field's spelling: MianAMT arrives as
    // MIANAMT.
    const QString name = field->fieldName().toUpper();
    // A new amount or waiver leaves the line amounts alone; only the unallocated rest is
    // recomputed.
    if (name == QLatin1String("AMT") || name == QLatin1String("MIANAMT")) {
        const QScopedValueRollback refilling(m_refilling, true);
        RecomputeUnallocated();
    } else if (name == QLatin1String("SFKTYPE")) {
        // The kind decides which money controls apply, and the lines are refilled for it. Without
        // a partner there is nothing to list, so the refill is skipped.
        showKindControls();
        if (!currentValue<QString>(qryMaster, "VENDOR_CLIENT_ID").trimmed().isEmpty())
            FillReBills();
    } else if (name == QLatin1String("VENDOR_CLIENT_ID")) {
        // Unlike a change of kind, this refills even when the partner has been cleared.
        FillReBills();
    }
}

void SettlementBillForm::showKindControls()
{
    // An invoice, an inactive query or a missing row counts as not being an offset bill, so the
    // money controls remain visible.
    const bool offset = !m_bill.invoice && qryMaster->isActive() && qryMaster->recNo() >= 0
                        && qryMaster->fieldByName(QStringLiteral("SFKTYPE"))->asInteger() == offsetKind();
    for (QWidget *w : std::as_const(m_moneyControls))
        w->setVisible(!offset);
}

void SettlementBillForm::editingChanged(bool editing)
{
    TFormDoubleTableSFK::editingChanged(editing);
    // Runs after the base class has handled the change, so the visibility matches the row as it
    // now stands.
    showKindControls();
}

// The order matters: required fields are checked first, then the open line is posted, then the
// rest is recomputed and judged. Judging it earlier would miss an amount still being typed.
void SettlementBillForm::BeforeSaveBill()
{
    if (!qryMaster->isActive() || qryMaster->recNo() < 0 || !qryMaster->isEditing())
        return;
    const int kind = qryMaster->fieldByName(QStringLiteral("SFKTYPE"))->asInteger();
    if (m_bill.invoice) {
        // The box is followed by the field to fill in.
        const auto focus = [this](const char *name) {
            if (auto *w = findChild<QWidget *>(QLatin1String(name)))
                w->setFocus(Qt::OtherFocusReason);
        };
        if (qryMaster->fieldByName(QStringLiteral("INVOICEDATE"))->isNull()) {
            // The focus moves before the warning because AbortWithWarning ends the save at that
            // point.
            focus("wwDBDateTimePickerINVOICE");
            AbortWithWarning(QStringLiteral("发票日期不能为空。"));
        }
        if (currentValue<QString>(qryMaster, "INVOICECODE").trimmed().isEmpty()) {
            focus("wwDBEditINVOICECODE");
            AbortWithWarning(QStringLiteral("发票号不能为空。"));
        }
    } else if (kind != offsetKind()) {
        // An offset bill skips both checks, as its payment method and account are hidden from the
        // user.
        if (currentValue<QString>(qryMaster, "PAYTYPEID").trimmed().isEmpty())
            AbortWithWarning(m_bill.word + QStringLiteral("方式不能为空。"));
        if (currentValue<QString>(qryMaster, "bankid").trimmed().isEmpty())
            AbortWithWarning(m_bill.word + QStringLiteral("来源不能为空。"));
    }
    // What is typed in the lines counts: the line being edited goes in first.
    if (qryDetail->isEditing())
        qryDetail->post();
    m_refilling = true;
    RecomputeUnallocated();
    m_refilling = false;
    // Only a receipt or payment of the advance kind may keep an unallocated rest. With 200.00 left
    // over, an advance is saved, while an invoice or any other kind is refused; a negative rest is
    // refused likewise.
    if ((m_bill.invoice || kind != advanceKind())
        && !qryMaster->fieldByName(QStringLiteral("WFPAMT"))->asDecimal().isZero())
        AbortWithWarning(m_bill.invoice ? QStringLiteral("发票金额和发票明细项总金额不相等。")
                                        : m_bill.word + QStringLiteral("金额和") + m_bill.word
                                              + QStringLiteral("明细项总金额不相等。"));
}
