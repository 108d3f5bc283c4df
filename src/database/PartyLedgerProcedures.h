#pragma once

class ProcedureRegistry;

// Balances and ledgers of clients, vendors, carriers and cash and bank
// accounts over a date range, from the money ledgers: per party the
// opening balance, what the range raised and settled, and the closing
// (CLIENTYYYYMMDD, VENDORYYYYMMDD, YunShuDWYYYYMMDD, BANKYYYYMMDD); per
// bill of one party its increase, settlement and the balance after it
// (CLIENTINOUTMXBREP, VENDORINOUTMXBREP, YunShuDWINOUTMXBREP,
// bankINOUTMXBREP).
void registerPartyLedgerProcedures(ProcedureRegistry &registry);
