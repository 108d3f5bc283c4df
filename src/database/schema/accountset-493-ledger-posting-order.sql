-- The period's ledger rows in the order they were posted: the list of a
-- period's bills in posting order walks this index and shows its first
-- bills before the rest of the period is read.
CREATE INDEX DETAILBILLFLOW_POSTED ON DETAILBILLFLOW (YYYYMM, DETAILBILLFLOWID);
