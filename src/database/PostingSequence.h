#pragma once

#include "ProcedureContract.h"

class ProcedureRegistry;

// YYYYMMPOSTBILL(@YYYYMM): the bills posted to the stock ledger in a period,
// one row each, in the order they were posted.
void registerPostingSequenceProcedures(ProcedureRegistry &registry);

namespace PostingSequenceCall {

struct PeriodIn
{
    QString period;     // yyyyMM
};
// YYYYMMPOSTBILL: the bills of a period in the order they were posted.
inline const ProcedureContract<PeriodIn> PostedBills{"YYYYMMPOSTBILL", {in("@YYYYMM", &PeriodIn::period, 10)}};

} // namespace PostingSequenceCall
