#pragma once

class ProcedureRegistry;

// The financial statements: CW_LRBMB_CRAET_CW_LRB, CW_ZCFZBMB_CRAET_CW_ZCFZB
// and CW_XJLLBMB_CRAET_CW_XJLLB make a statement from a template for a year
// or a month; CW_LRB_JiSuan, CW_ZCFZB_JiSuan and CW_XJLLB_JiSuan work one
// out again. Each runs in one transaction and refuses with an error that
// says why.
void registerStatementProcedures(ProcedureRegistry &registry);
