-- The stock movement of a few days reads the ledger rows of the periods
-- concerned up to the range's last day, not the whole ledger. The costing
-- run never rewrites these columns, so its updates stay in place.
CREATE INDEX DETAILBILLFLOW_DATES ON DETAILBILLFLOW (YYYYMM, BILLDATE);
