-- The costing run rewrites the cost of every issue it re-values, often
-- half the ledger rows of a period: with 40 % of each page free PostgreSQL
-- keeps each new row version on its page (no index entries), where 30 %
-- left a fifth of them to move. Applies to pages written from now on.
/* PostgreSQL */ ALTER TABLE DETAILBILLFLOW SET (fillfactor = 60);
