-- The costing run rewrites the cost of most ledger rows of the period and
-- posting rewrites the balance rows: room left in each page lets
-- PostgreSQL keep the new row version on its page without touching the
-- indexes. Applies to pages written from now on.
/* PostgreSQL */ ALTER TABLE DETAILBILLFLOW SET (fillfactor = 70);
/* PostgreSQL */ ALTER TABLE GOODSINIT SET (fillfactor = 70);
