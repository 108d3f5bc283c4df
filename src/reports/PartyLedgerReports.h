#pragma once

#include "UFormReportBase.h"

class ChoiceFilter;
class DateRangeFilter;
class PickedFilter;

// The ledger of one client, vendor, carrier or cash and bank account over
// a date range: its opening balance, then one row per bill with what it
// raised and settled and the balance after it. A row opens its bill.
class PartyLedgerReport : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Party { Client, Vendor, Carrier, Account };
    explicit PartyLedgerReport(Party party, QWidget *parent = nullptr);

    DateRangeFilter *dates() const { return m_dates; }
    // The party ledgers' picker; null in the cash and bank ledger.
    PickedFilter *partyFilter() const { return m_party; }
    // The cash and bank ledger's account list; null in the others.
    ChoiceFilter *accountList() const { return m_account; }

    // The accounts again, in code order, the first chosen.
    void fillAccounts();

protected:
    void FormShow() override;
    void prepareQuery() override;
    void calcFields(DataSet &row) override;

private:
    Party m_kind;
    DateRangeFilter *m_dates;
    PickedFilter *m_party = nullptr;
    ChoiceFilter *m_account = nullptr;
};

// 应收帐款明细帐
class TFormCLIENTINOUTMXBREP : public PartyLedgerReport
{
    Q_OBJECT
public:
    explicit TFormCLIENTINOUTMXBREP(QWidget *parent = nullptr) : PartyLedgerReport(Party::Client, parent) {}
};

// 应付帐款明细帐
class TFormVENDORINOUTMXBREP : public PartyLedgerReport
{
    Q_OBJECT
public:
    explicit TFormVENDORINOUTMXBREP(QWidget *parent = nullptr) : PartyLedgerReport(Party::Vendor, parent) {}
};

// 运输单位应付帐款明细帐
class TFormYunShuDWINOUTMXBREP : public PartyLedgerReport
{
    Q_OBJECT
public:
    explicit TFormYunShuDWINOUTMXBREP(QWidget *parent = nullptr) : PartyLedgerReport(Party::Carrier, parent) {}
};

// 现金银行明细帐
class TFormBANKINOUTMXBREP : public PartyLedgerReport
{
    Q_OBJECT
public:
    explicit TFormBANKINOUTMXBREP(QWidget *parent = nullptr) : PartyLedgerReport(Party::Account, parent) {}
};
