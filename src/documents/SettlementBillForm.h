#pragma once

#include "framework/UFormDoubleTableSFK.h"

class DBLookupCombo;
class QLabel;

// What one receipt, payment or invoice registration is: its kind and side
// and the captions its header shows.
struct SettlementDeclaration
{
    BillDeclaration bill;           // formName, billType, listColumns
    bool client = true;             // partner: client (true) or vendor
    bool invoice = false;           // invoice registration
    QString word;                   // 收款 / 付款 (receipts and payments)
};

// Receipts, payments and invoice registrations: the partner, the amount
// (and waiver), kind, method and account or the invoice's fields; the
// partner's open bills as lines, refilled when the partner or the kind
// changes; the automatic allocation and the save checks.
class SettlementBillForm : public TFormDoubleTableSFK
{
    Q_OBJECT
public:
    SettlementBillForm(const SettlementDeclaration &bill, QWidget *parent = nullptr);

    const SettlementDeclaration &settlement() const { return m_bill; }

    // The partner picker, then the related bills refilled.
    void wwDBComboDlgVENDOR_CLIENTCustomDlg();
    // The partner's open bills as the lines (the partner already chosen).
    void FillReBills();
    // 自动收款 / 自动付款 / 自动开票.
    void ButtonSelectMBClick() { allocate(); }

    DBLookupCombo *wwDBLookupComboSFKTYPE = nullptr;
    DBLookupCombo *wwDBLookupComboPAYTYPE = nullptr;
    DBLookupCombo *wwDBLookupComboBANK = nullptr;
    DataSet *LookPayTypes;
    DataSet *LookBanks;
    DataSet *LookKinds;
    DataSet *LookInvoiceTypes;

protected:
    void buildHeader(QBoxLayout *rows) override;
    void masterNames(DataSet &master) override;
    QList<CalculatedField> familyMasterFields() const override;
    QString allocateCaption() const override;
    void allocate() override;
    void newBill(DataSet &master) override;
    void BeforeSaveBill() override;
    void editingChanged(bool editing) override;

private:
    void masterFieldChanged(Field *field);
    void showKindControls();
    int advanceKind() const { return m_bill.client ? 5 : 2; }
    int offsetKind() const { return m_bill.client ? 6 : 3; }

    SettlementDeclaration m_bill;
    QList<QWidget *> m_moneyControls;   // hidden for an offset
    bool m_refilling = false;
};
