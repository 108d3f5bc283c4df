#pragma once

class ProcedureRegistry;

// Voucher keys and numbering, account codes and the chart's derived columns:
// GET_CWPZ_BILLID, GET_Cred_Code_NO, Check_Cred_Code_NO,
// CW_PingZheng_Fix_Cred_Code_NO, GET_ItemInfo_ItemBM, CW_GET_Next_Item_len,
// Update_Iteminfo_fullname_ALL.
void registerFinanceProcedures(ProcedureRegistry &registry);

// The finance books: opening balances and their trial check, start and
// un-start, posting and un-posting, the profit-and-loss carry-forward, the
// period close and its undo.
void registerFinanceBooksProcedures(ProcedureRegistry &registry);

// The ledgers and balance summaries: CW_RJZINOUTMXB, CW_INOUTMXB,
// CW_ZongFenLeiZhang, CW_KeMuYuEHZB, CW_ShiSuanPHB.
void registerLedgerProcedures(ProcedureRegistry &registry);
