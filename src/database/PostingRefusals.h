#pragma once

#include "Refusals.h"

// The refusals of the posting procedures and of the stock books' own
// procedures, one table per procedure. Posting steps, the guards every
// bill kind passes and the cancel checks refuse by code; %1.. are the
// figures and words the reason names (a bill code, a goods name, 客户 or
// 供应商 ...).
namespace PostingRefusals {

// STORE_Tally: posting a bill of any kind.
enum Post {
    PostNotProvided = 1,    // the kind's name
    PostNoBill,
    BooksNotStarted,
    BooksStarted,
    OtherPeriod,
    EmptyBill,
    NoClient,
    NoVendor,
    NoCarrier,
    NoPaymentSource,
    NoReceiptSource,
    NoReceiptTarget,
    TransferAccountsEmpty,
    TransferSameAccount,
    AmountNotPositive,
    CashWithoutAccount,
    FreightWithoutCarrier,
    GoodsWithoutStore,      // goods name
    TransferStoresEmpty,
    TransferSameStore,
    CountBothWays,          // goods name
    OrderLinesGone,         // order code
    NoProductStore,
    NoMaterials,
    ProductFiguresZero,
    MaterialKeysEmpty,
    MaterialFiguresZero,
    InvoiceMismatch,
    ReceiptMismatch,
    PaymentMismatch,
    WrongReceiptType,
    WrongPaymentType,
    AdvanceWaived,          // 免收金额 / 免付金额
    AdvanceWithLines,
    LineWithoutBill,
    LineBillGone,           // bill code, 客户 / 供应商
    OppositeToOpen,         // bill code, open word, open amount, act word, amount
    BeyondOpen,             // bill code, open word, open amount, act word, amount
    AdvanceShort,           // 客户 / 供应商, advance word, held, used
    DateInvalid,            // the date as written
    DateBeforeStart,        // date, start period
    DateBeyondPeriods,      // date, last date
    HeaderNegative,         // caption
    LineNegative,           // line, caption
    LineFigureZero,         // line, caption
    LineFiguresZero,        // line, captions
    PricedByWeightWithoutWeight,    // line
    TotalNegative,          // caption
    KeyGone,                // key word, key
};

// STORE_Tally_DEL: cancelling a posted bill.
enum Cancel {
    CancelNotProvided = 1,  // the kind's name
    CancelNoBill,
    SettledOrInvoiced,
    DrawnByBatch,
    OrderExecuted,
    UsedByBill,             // kind name, bill code, act word
    DrawnByBill,            // kind name, bill code
    AdvanceUsed,            // advance word, kind name, bill code
};

// CREAT_QGD: the material list of a cutting bill.
enum Cutting { NoCuttingBill = 1, CuttingPosted };

// SM_DataToNextDel: reopening the stock period before.
enum Reopen { PeriodChanged = 1, AtStartPeriod, PostedInPeriod };

// SM_Data_DEL: deleting bills and books up to a period.
enum Delete { NoEndPeriod = 1, EndAtCurrentPeriod, NoDeleteOption };

const RefusalTable &post();
const RefusalTable &cancel();
const RefusalTable &cutting();
const RefusalTable &reopen();
const RefusalTable &deletion();

// Every table, for the test that reads them all.
QList<const RefusalTable *> all();

} // namespace PostingRefusals
