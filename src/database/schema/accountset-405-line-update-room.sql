-- Posting writes each line's ledger row into it and the costing run its
-- cost, often every line of the issue bills of a period: with room left
-- in each page PostgreSQL keeps the new line version on its page instead
-- of adding a copy and an entry in every index. Applies to pages written
-- from now on.
/* PostgreSQL */ ALTER TABLE STOREXSCKD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREQTCKD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STORECGTHD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STORECKDBD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STORECKPDD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREXSTHD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREJGDD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREQGDD SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREQGDS SET (fillfactor = 50);
/* PostgreSQL */ ALTER TABLE STOREQGADD SET (fillfactor = 50);
