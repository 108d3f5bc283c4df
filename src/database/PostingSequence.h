#pragma once

class ProcedureRegistry;

// YYYYMMPOSTBILL(@YYYYMM): the bills posted to the stock ledger in a period,
// one row each, in the order they were posted.
void registerPostingSequenceProcedures(ProcedureRegistry &registry);
