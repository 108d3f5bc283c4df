#pragma once

#include "Refusals.h"

// The refusals of the finance books' procedures, one table per procedure.
namespace FinanceBooksRefusals {

// CW_Data_START
enum Start { AlreadyStarted = 1, BadStartPeriod, OpeningUnbalanced, EarlierVouchers };
// CW_Data_START_DEL
enum Unstart { PostedVouchers = 1 };
// CW_DengZhang and CW_DengZhang_DEL
enum Post { PostNotStarted = 1, LineOffDetailAccount, VoucherUnbalanced };
// CW_JieZhuanSY
enum Carry { CarryNotStarted = 1, NoDirection, UnpostedVouchers, ProfitNotDetail, NothingToCarry, NoVoucherWord, NoNumber };
// CW_DataToNext
enum Close { BadPeriod = 1 };
// CW_DataToNextDel
enum Reopen { ReopenNotStarted = 1, PostedInPeriod, StartPeriodReached };

const RefusalTable &start();
const RefusalTable &unstart();
const RefusalTable &post();
const RefusalTable &carry();
const RefusalTable &close();
const RefusalTable &reopen();

} // namespace FinanceBooksRefusals
