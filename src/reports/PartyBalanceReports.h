#pragma once

#include "UFormReportBase.h"

class DateRangeFilter;
class OptionFilter;
class TextFilter;

// Balances of clients, vendors, carriers or cash and bank accounts over a
// date range: per party the opening, what the range raised and settled,
// and the closing, all from the database.
class PartyBalanceReport : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Party { Client, Vendor, Carrier, Account };
    explicit PartyBalanceReport(Party party, QWidget *parent = nullptr);

    DateRangeFilter *dates() const { return m_dates; }
    // Null where the form has no such condition.
    TextFilter *areaFilter() const { return m_area; }
    TextFilter *codeFilter() const { return m_code; }
    TextFilter *nameFilter() const { return m_name; }
    OptionFilter *zeroBox() const { return m_zero; }

protected:
    void addQueryVariables(QVariantMap &variables) const override;

private:
    Party m_party;
    DateRangeFilter *m_dates;
    TextFilter *m_area = nullptr;
    TextFilter *m_code = nullptr;
    TextFilter *m_name = nullptr;
    OptionFilter *m_zero = nullptr;
};

// 应收帐款汇总表
class TFormCLIENTYYYYMMDD : public PartyBalanceReport
{
    Q_OBJECT
public:
    explicit TFormCLIENTYYYYMMDD(QWidget *parent = nullptr) : PartyBalanceReport(Party::Client, parent) {}
};

// 应付帐款汇总表
class TFormVENDORYYYYMMDD : public PartyBalanceReport
{
    Q_OBJECT
public:
    explicit TFormVENDORYYYYMMDD(QWidget *parent = nullptr) : PartyBalanceReport(Party::Vendor, parent) {}
};

// 运输单位应付帐款汇总表
class TFormYunShuDWYYYYMMDD : public PartyBalanceReport
{
    Q_OBJECT
public:
    explicit TFormYunShuDWYYYYMMDD(QWidget *parent = nullptr) : PartyBalanceReport(Party::Carrier, parent) {}
};

// 现金银行汇总表
class TFormBANKYYYYMMDD : public PartyBalanceReport
{
    Q_OBJECT
public:
    explicit TFormBANKYYYYMMDD(QWidget *parent = nullptr) : PartyBalanceReport(Party::Account, parent) {}
};
