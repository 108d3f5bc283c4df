#pragma once

#include "ProcedureContract.h"

class ProcedureRegistry;

// Balances and ledgers of clients, vendors, carriers and cash and bank
// accounts over a date range, from the money ledgers: per party the
// opening balance, what the range raised and settled, and the closing
// (CLIENTYYYYMMDD, VENDORYYYYMMDD, YunShuDWYYYYMMDD, BANKYYYYMMDD); per
// bill of one party its increase, settlement and the balance after it
// (CLIENTINOUTMXBREP, VENDORINOUTMXBREP, YunShuDWINOUTMXBREP,
// bankINOUTMXBREP).
void registerPartyLedgerProcedures(ProcedureRegistry &registry);

namespace PartyLedgerCall {

// The balances of the parties over a date range (yyyy-MM-dd) as of the
// current period; a text condition not set is "GGGG", @ZEROFLAG 1 leaves
// out the nil closing balances. Each kind of party takes the conditions
// it has.
struct BalancesIn
{
    QString begin;
    QString end;
    QString period;
    QString area;       // @LCODE
    QString code;
    QString name;
    int leaveOutNil = 0;
};
inline const ProcedureContract<BalancesIn> ClientBalances{
    "CLIENTYYYYMMDD",
    {in("@Begin_Date", &BalancesIn::begin, 10), in("@End_date", &BalancesIn::end, 10),
     in("@YYYYMM", &BalancesIn::period, 10), in("@LCODE", &BalancesIn::area, 10),
     in("@CLIENTCODE", &BalancesIn::code, 10), in("@CLIENTNAME", &BalancesIn::name, 20),
     in("@ZEROFLAG", &BalancesIn::leaveOutNil)}};
inline const ProcedureContract<BalancesIn> VendorBalances{
    "VENDORYYYYMMDD",
    {in("@Begin_Date", &BalancesIn::begin, 10), in("@End_date", &BalancesIn::end, 10),
     in("@YYYYMM", &BalancesIn::period, 10), in("@LCODE", &BalancesIn::area, 10),
     in("@VENDORCODE", &BalancesIn::code, 20), in("@VENDORNAME", &BalancesIn::name, 20),
     in("@ZEROFLAG", &BalancesIn::leaveOutNil)}};
inline const ProcedureContract<BalancesIn> CarrierBalances{
    "YunShuDWYYYYMMDD",
    {in("@Begin_Date", &BalancesIn::begin, 10), in("@End_date", &BalancesIn::end, 10),
     in("@YYYYMM", &BalancesIn::period, 10), in("@YunShuDWCODE", &BalancesIn::code, 50),
     in("@YunShuDWNAME", &BalancesIn::name, 50)}};
inline const ProcedureContract<BalancesIn> AccountBalances{
    "BANKYYYYMMDD",
    {in("@Begin_Date", &BalancesIn::begin, 10), in("@End_date", &BalancesIn::end, 10),
     in("@YYYYMM", &BalancesIn::period, 10)}};

// One party's bills over a date range. The key is as long as the keys: a
// key is never cut, so it cannot select another party whose key is its
// beginning.
struct LedgerIn
{
    QString party;
    QString begin;
    QString end;
};
inline const ProcedureContract<LedgerIn> ClientLedger{
    "CLIENTINOUTMXBREP",
    {in("@CLIENTID", &LedgerIn::party, 20), in("@Begin_Date", &LedgerIn::begin, 10), in("@End_date", &LedgerIn::end, 10)}};
inline const ProcedureContract<LedgerIn> VendorLedger{
    "VENDORINOUTMXBREP",
    {in("@VENDORID", &LedgerIn::party, 20), in("@Begin_Date", &LedgerIn::begin, 10), in("@End_date", &LedgerIn::end, 10)}};
inline const ProcedureContract<LedgerIn> CarrierLedger{
    "YunShuDWINOUTMXBREP",
    {in("@YunShuDWID", &LedgerIn::party, 20), in("@Begin_Date", &LedgerIn::begin, 10),
     in("@End_date", &LedgerIn::end, 10)}};
inline const ProcedureContract<LedgerIn> AccountLedger{
    "bankINOUTMXBREP",
    {in("@BANKID", &LedgerIn::party, 20), in("@Begin_Date", &LedgerIn::begin, 10), in("@End_date", &LedgerIn::end, 10)}};

} // namespace PartyLedgerCall
