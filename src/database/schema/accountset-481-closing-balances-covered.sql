-- The current stock, its cost prices and the stock alarm read the period's
-- closing balance of every item and store. SQLite keeps this table's rows
-- apart from its key, so a read by period walked the key and looked each
-- row up in the table; this index holds the closing figures beside the key
-- and is read alone, in about half the time. PostgreSQL reads the period
-- in one pass over the table, and an index that posting keeps changing
-- would not be read alone there.
/* SQLite */ CREATE INDEX GOODSINIT_CLOSING ON GOODSINIT (YYYYMM, GOODSID, STOREID, EMQTY, EQTY, EAMOUNT);
