#pragma once

#include "ProcedureContract.h"

class ProcedureRegistry;

// The financial statements: CW_LRBMB_CRAET_CW_LRB, CW_ZCFZBMB_CRAET_CW_ZCFZB
// and CW_XJLLBMB_CRAET_CW_XJLLB make a statement from a template for a year
// or a month; CW_LRB_JiSuan, CW_ZCFZB_JiSuan and CW_XJLLB_JiSuan work one
// out again. Each runs in one transaction and refuses with an error that
// says why.
void registerStatementProcedures(ProcedureRegistry &registry);

namespace StatementCall {

// Making a statement from a template for a period ("2016年" or "2016年03月").
struct CreateIn
{
    QString templateId;
    QString period;
};
struct CreateOut
{
    QString reason;
};
inline const ProcedureContract<CreateIn, CreateOut> CreateProfit{
    "CW_LRBMB_CRAET_CW_LRB",
    {in("@BILLID", &CreateIn::templateId, 20), in("@YearMonth", &CreateIn::period, 10),
     out("@RETURNSTRING", &CreateOut::reason, 100)}};
inline const ProcedureContract<CreateIn, CreateOut> CreateBalanceSheet{
    "CW_ZCFZBMB_CRAET_CW_ZCFZB",
    {in("@BILLID", &CreateIn::templateId, 20), in("@YearMonth", &CreateIn::period, 10),
     out("@RETURNSTRING", &CreateOut::reason, 100)}};
inline const ProcedureContract<CreateIn, CreateOut> CreateCashFlow{
    "CW_XJLLBMB_CRAET_CW_XJLLB",
    {in("@BILLID", &CreateIn::templateId, 20), in("@YearMonth", &CreateIn::period, 10),
     out("@RETURNSTRING", &CreateOut::reason, 100)}};

// Working a statement out again. The cash-flow statement's flag is an
// input of its procedure, the others' an output.
struct RecalculateIn
{
    QString billId;
    int flag = 0;
};
struct RecalculateOut
{
    QString reason;
    std::optional<int> flag;
};
inline const ProcedureContract<RecalculateIn, RecalculateOut> RecalculateProfit{
    "CW_LRB_JiSuan",
    {in("@BILLID", &RecalculateIn::billId, 50), out("@RETURNSTRING", &RecalculateOut::reason, 60),
     out("@flagreturn", &RecalculateOut::flag)}};
inline const ProcedureContract<RecalculateIn, RecalculateOut> RecalculateBalanceSheet{
    "CW_ZCFZB_JiSuan",
    {in("@BILLID", &RecalculateIn::billId, 22), out("@RETURNSTRING", &RecalculateOut::reason, 60),
     out("@flagreturn", &RecalculateOut::flag)}};
inline const ProcedureContract<RecalculateIn, RecalculateOut> RecalculateCashFlow{
    "CW_XJLLB_JiSuan",
    {in("@BILLID", &RecalculateIn::billId, 30), out("@RETURNSTRING", &RecalculateOut::reason, 60),
     in("@flagreturn", &RecalculateIn::flag)}};

} // namespace StatementCall
