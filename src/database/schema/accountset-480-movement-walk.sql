-- The stock movement detail walks the ledger item after item in code
-- order, each item's rows by date and posting order. Through the costing
-- index, whose store stands before the date, each item's rows were sorted
-- again on every query; this index holds them in the walk's order, and the
-- items' code order with their key, so the walk needs no sort. The store
-- and bill type let it pass over rows it leaves out without reading them.
-- The amount stays out: the costing run rewrites it, and an index holding
-- it doubled the run on SQLite and made PostgreSQL write every index again
-- for each row it revalues.
CREATE INDEX DETAILBILLFLOW_MOVES ON DETAILBILLFLOW (YYYYMM, GOODSID, BILLDATE, DETAILBILLFLOWID, STOREID, BILLTYPE);

CREATE INDEX GOODS_CODE_ORDER ON GOODS (CODE, GOODSID);
