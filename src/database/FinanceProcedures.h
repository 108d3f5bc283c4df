#pragma once

#include "ProcedureContract.h"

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

#include "stock/StockCalls.h"

namespace FinanceCall {

// GET_CWPZ_BILLID: the key of a new voucher.
struct KeyOut
{
    QString key;
};
inline const ProcedureContract<NoParams, KeyOut> VoucherKey{"GET_CWPZ_BILLID", {out("@R_KeyValue", &KeyOut::key, 20)}};

// GET_Cred_Code_NO: the next voucher serial and number of a voucher word.
struct WordIn
{
    int word = 0;       // @CredTypeID
};
struct NumberOut
{
    std::optional<int> serial;
    std::optional<int> number;
};
inline const ProcedureContract<WordIn, NumberOut> NextNumber{
    "GET_Cred_Code_NO",
    {in("@CredTypeID", &WordIn::word), out("@CredNo", &NumberOut::serial), out("@CredCode", &NumberOut::number)}};

// Check_Cred_Code_NO: whether another voucher has the serial or number.
struct CheckIn
{
    QString billId;
    int word = 0;
    int serial = 0;
    int number = 0;
};
struct CheckOut
{
    std::optional<int> serialTaken;
    std::optional<int> numberTaken;
};
inline const ProcedureContract<CheckIn, CheckOut> NumberTaken{
    "Check_Cred_Code_NO",
    {in("@BILLID", &CheckIn::billId, 20), in("@CredTypeID", &CheckIn::word), in("@CredNo", &CheckIn::serial),
     in("@CredCode", &CheckIn::number), out("@CredNoCF", &CheckOut::serialTaken),
     out("@CredCodeCF", &CheckOut::numberTaken)}};

// CW_PingZheng_Fix_Cred_Code_NO: moves a saved voucher to a free serial
// and number when another took them meanwhile.
struct BillIn
{
    QString billId;
};
struct FixOut
{
    std::optional<int> serial;
    std::optional<int> number;
    std::optional<int> changed;
};
inline const ProcedureContract<BillIn, FixOut> FixNumber{
    "CW_PingZheng_Fix_Cred_Code_NO",
    {in("@BILLID", &BillIn::billId, 20), out("@CredNo", &FixOut::serial), out("@CredCode", &FixOut::number),
     out("@Changed", &FixOut::changed)}};

// GET_ItemInfo_ItemBM: the next account code below a parent.
struct ParentIn
{
    QString parent;
};
struct CodeOut
{
    QString code;
};
inline const ProcedureContract<ParentIn, CodeOut> NextAccountCode{
    "GET_ItemInfo_ItemBM", {in("@PrevNO", &ParentIn::parent, 50), out("@bill_no_selfd", &CodeOut::code, 50)}};

// CW_GET_Next_Item_len: the length of the codes below a parent.
struct LengthOut
{
    std::optional<int> length;
};
inline const ProcedureContract<ParentIn, LengthOut> NextAccountCodeLength{
    "CW_GET_Next_Item_len", {in("@PrevNO", &ParentIn::parent, 30), out("@NextItemBMLen", &LengthOut::length)}};

// Update_Iteminfo_fullname_ALL: rebuilds the accounts' full names.
inline const ProcedureContract<> RebuildAccountNames{"Update_Iteminfo_fullname_ALL", {}};

// The finance books.
// initialCW_initbala: the opening rows of every detail account.
inline const ProcedureContract<> InitialOpeningRows{"initialCW_initbala", {}};

// GET_CW_initbala_PingHeng: the opening trial check's sums; flag 1 when
// it balances.
struct OpeningCheckOut
{
    Decimal yearDebit;      // @Debit_LeiJi
    Decimal yearCredit;     // @Credit_LeiJi
    Decimal debit;          // @Balance_Jie
    Decimal yearStartDebit; // @YearBalance_Jie
    Decimal credit;         // @Balance_Dai
    Decimal yearStartCredit;// @YearBalance_Dai
    std::optional<int> balanced;
};
inline const ProcedureContract<NoParams, OpeningCheckOut> OpeningCheck{
    "GET_CW_initbala_PingHeng",
    {out("@Debit_LeiJi", &OpeningCheckOut::yearDebit), out("@Credit_LeiJi", &OpeningCheckOut::yearCredit),
     out("@Balance_Jie", &OpeningCheckOut::debit), out("@YearBalance_Jie", &OpeningCheckOut::yearStartDebit),
     out("@Balance_Dai", &OpeningCheckOut::credit), out("@YearBalance_Dai", &OpeningCheckOut::yearStartCredit),
     out("@PingHengFlag", &OpeningCheckOut::balanced)}};

// CW_UpdateCW_INITBALAtotal: the opening trial balance's rows.
inline const ProcedureContract<> OpeningTrialBalance{"CW_UpdateCW_INITBALAtotal", {}};

// CW_Data_START: starts the finance books (the stock books' start's shape).
inline const ProcedureContract<StockCall::StartIn, StockCall::StartOut> StartBooks{
    "CW_Data_START",
    {in("@START_YYYYMM", &StockCall::StartIn::period, 10), in("@START_YYYYMMDD", &StockCall::StartIn::date),
     inOut("@IsSuccess", &StockCall::StartIn::success, &StockCall::StartOut::success)}};

struct ReasonOut
{
    QString reason;
    std::optional<int> success;
};
// CW_Data_START_DEL: takes the start back while no voucher is posted.
inline const ProcedureContract<NoParams, ReasonOut> UnstartBooks{
    "CW_Data_START_DEL", {out("@RETURNSTRING", &ReasonOut::reason, 60), out("@IsSuccess", &ReasonOut::success)}};

// CW_DengZhang: posts the audited vouchers; the unaudited count back.
struct UserIn
{
    QString user;
};
struct PostOut
{
    std::optional<int> unaudited;
};
inline const ProcedureContract<UserIn, PostOut> PostVouchers{
    "CW_DengZhang", {in("@UserName", &UserIn::user, 50), out("@Unaudited", &PostOut::unaudited)}};

// CW_DengZhang_DEL: takes the period's posting back.
inline const ProcedureContract<> UnpostVouchers{"CW_DengZhang_DEL", {}};

// CW_JieZhuanSY: carries profit and loss forward; flag 2 when done.
struct CarryIn
{
    int direction = 0;  // @JieZhuanFlag
    int postAtOnce = 0; // @DengZhangFlag
    QString user;
};
struct CarryOut
{
    QString reason;
    std::optional<int> flag;
};
inline const ProcedureContract<CarryIn, CarryOut> CarryProfitAndLoss{
    "CW_JieZhuanSY",
    {in("@JieZhuanFlag", &CarryIn::direction), in("@DengZhangFlag", &CarryIn::postAtOnce),
     out("@RETURNSTRING", &CarryOut::reason, 60), out("@flagreturn", &CarryOut::flag),
     in("@UserName", &CarryIn::user, 50)}};

// CW_DataToNext: closes the finance period.
inline const ProcedureContract<NoParams, StockCall::SuccessOut> ClosePeriod{
    "CW_DataToNext", {out("@IsSuccess", &StockCall::SuccessOut::success)}};

// CW_DataToNextDel: reopens the period before, taking back its carry
// forward when asked.
struct ReopenIn
{
    int deleteCarry = 0;    // @FlagDel
};
inline const ProcedureContract<ReopenIn, ReasonOut> ReopenPeriod{
    "CW_DataToNextDel",
    {in("@FlagDel", &ReopenIn::deleteCarry), out("@RETURNSTRING", &ReasonOut::reason, 60),
     out("@IsSuccess", &ReasonOut::success)}};

} // namespace FinanceCall

// The ledgers and summaries the finance reports show; each answers rows.
namespace LedgerCall {

// An account's lines between two periods (yyyyMM): CW_RJZINOUTMXB names
// them by period, CW_INOUTMXB by date.
struct AccountIn
{
    QString account;
    QString begin;
    QString end;
};
inline const ProcedureContract<AccountIn> Journal{
    "CW_RJZINOUTMXB",
    {in("@ItemBM", &AccountIn::account, 30), in("@Begin_YYYYMM", &AccountIn::begin, 10),
     in("@End_YYYYMM", &AccountIn::end, 10)}};
inline const ProcedureContract<AccountIn> DetailLedger{
    "CW_INOUTMXB",
    {in("@ItemBM", &AccountIn::account, 30), in("@Begin_Date", &AccountIn::begin, 10),
     in("@End_date", &AccountIn::end, 10)}};

// The accounts of a code range down to a level over two periods.
struct RangeIn
{
    QString firstAccount;
    QString lastAccount;
    QString begin;
    QString end;
    int level = 0;
};
inline const ProcedureContract<RangeIn> GeneralLedger{
    "CW_ZongFenLeiZhang",
    {in("@BeginItemBM", &RangeIn::firstAccount, 30), in("@ENDItemBM", &RangeIn::lastAccount, 30),
     in("@Begin_YYYYMM", &RangeIn::begin, 10), in("@End_YYYYMM", &RangeIn::end, 10),
     in("@KeMuJiBie", &RangeIn::level)}};
inline const ProcedureContract<RangeIn> BalanceSummary{
    "CW_KeMuYuEHZB",
    {in("@BeginItemBM", &RangeIn::firstAccount, 30), in("@ENDItemBM", &RangeIn::lastAccount, 30),
     in("@Begin_YYYYMM", &RangeIn::begin, 10), in("@End_YYYYMM", &RangeIn::end, 10),
     in("@KeMuJiBie", &RangeIn::level)}};

// Every account down to a level over two periods.
struct PeriodsIn
{
    QString begin;
    QString end;
    int level = 0;
};
inline const ProcedureContract<PeriodsIn> TrialBalance{
    "CW_ShiSuanPHB",
    {in("@Begin_YYYYMM", &PeriodsIn::begin, 10), in("@End_YYYYMM", &PeriodsIn::end, 10),
     in("@KeMuJiBie", &PeriodsIn::level)}};

} // namespace LedgerCall
