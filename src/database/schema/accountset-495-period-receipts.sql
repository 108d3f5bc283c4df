-- The period's receipts (every ledger row in, the opening stock's too) per
-- item and store, kept beside the balance by posting, its cancel and the
-- costing run: the first-in-first-out stock values what is on hand from
-- the newest receipts, and summing half a million ledger rows on each
-- query cost it most of its time. Weight and the value of the rows with
-- weight; quantity and the value of the rows with quantity (a row counts
-- for each measure it has more than nothing of).
ALTER TABLE GOODSINIT ADD COLUMN RCVQTY NUMERIC(18,6) DEFAULT 0;
ALTER TABLE GOODSINIT ADD COLUMN RCVQTYAMOUNT NUMERIC(18,4) DEFAULT 0;
ALTER TABLE GOODSINIT ADD COLUMN RCVMQTY NUMERIC(18,6) DEFAULT 0;
ALTER TABLE GOODSINIT ADD COLUMN RCVMQTYAMOUNT NUMERIC(18,4) DEFAULT 0;

UPDATE GOODSINIT SET RCVQTY = r.RCVQTY, RCVQTYAMOUNT = r.RCVQTYAMOUNT, RCVMQTY = r.RCVMQTY,
       RCVMQTYAMOUNT = r.RCVMQTYAMOUNT
FROM (SELECT YYYYMM, GOODSID, STOREID,
             ROUND(SUM(CASE WHEN QTY > 0 THEN QTY ELSE 0 END), 6) AS RCVQTY,
             ROUND(SUM(CASE WHEN QTY > 0 THEN AMOUNT ELSE 0 END), 4) AS RCVQTYAMOUNT,
             ROUND(SUM(CASE WHEN MQTY > 0 THEN MQTY ELSE 0 END), 6) AS RCVMQTY,
             ROUND(SUM(CASE WHEN MQTY > 0 THEN AMOUNT ELSE 0 END), 4) AS RCVMQTYAMOUNT
      FROM DETAILBILLFLOW WHERE INOUTFLAG = 1
      GROUP BY YYYYMM, GOODSID, STOREID) r
WHERE r.YYYYMM = GOODSINIT.YYYYMM AND r.GOODSID = GOODSINIT.GOODSID AND r.STOREID = GOODSINIT.STOREID;
