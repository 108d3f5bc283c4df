-- Order execution and invoice status reports.
--
-- A running order has SFLAG 0. Rows written before the column had its
-- default, or cleared by hand, hold NULL, which fails the reports'
-- " AND SFLAG <> 1 " and the order-line pick's "sflag=0": they are mended
-- here, and the views read a NULL as 0 whatever is written later.
UPDATE STOREXSDDM SET SFLAG = 0 WHERE SFLAG IS NULL;
UPDATE STORECGDDM SET SFLAG = 0 WHERE SFLAG IS NULL;

-- The lines of posted sales orders (102) with what deliveries executed
-- and what termination closed. The executed and terminated figures are
-- rounded to their column's scale, so that a sum of executions compares
-- equal to the ordered quantity on SQLite too.
CREATE VIEW VIEWXSDD AS
SELECT m.BILLID, 102 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.CLIENTID, m.ClientFlag, m.EMPID, m.BUMENID,
       COALESCE(m.SFLAG, 0) AS SFLAG, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.PRICETYPE,
       d.UNITPRICE, d.DISC, d.TAXRATE,
       ROUND(COALESCE(d.WCunitqty, 0), 6) AS WCunitqty, ROUND(COALESCE(d.WCquantity, 0), 6) AS WCquantity,
       ROUND(COALESCE(d.WCTAXAMT, 0), 4) AS WCTAXAMT,
       ROUND(COALESCE(d.zzunitqty, 0), 6) AS zzunitqty, ROUND(COALESCE(d.zzquantity, 0), 6) AS zzquantity
FROM STOREXSDDD d
JOIN STOREXSDDM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1;

-- The same for posted purchase orders (103) and the receipts drawn on them.
CREATE VIEW VIEWCGDD AS
SELECT m.BILLID, 103 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.VENDORID, m.VendorFlag, m.EMPID, m.BUMENID,
       COALESCE(m.SFLAG, 0) AS SFLAG, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.PRICETYPE,
       d.UNITPRICE, d.DISC, d.TAXRATE,
       ROUND(COALESCE(d.WCunitqty, 0), 6) AS WCunitqty, ROUND(COALESCE(d.WCquantity, 0), 6) AS WCquantity,
       ROUND(COALESCE(d.WCTAXAMT, 0), 4) AS WCTAXAMT,
       ROUND(COALESCE(d.zzunitqty, 0), 6) AS zzunitqty, ROUND(COALESCE(d.zzquantity, 0), 6) AS zzquantity
FROM STORECGDDD d
JOIN STORECGDDM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1;

-- The invoice lists read the issued mark of returns as of deliveries and
-- receipts; the return masters lacked it.
ALTER TABLE STOREXSTHM ADD COLUMN STATUS INTEGER DEFAULT 0;
ALTER TABLE STORECGTHM ADD COLUMN STATUS INTEGER DEFAULT 0;
