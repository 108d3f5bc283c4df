-- The sales summaries (per day, month, client and goods) read totals per
-- day instead of every line of the range: a month of a busy trader is half
-- a million lines, joined to their heads and ledger rows on each query.
-- A day's totals are worked out again from its lines whenever something a
-- total depends on changed: every write to a posted sales bill or return
-- (head or line) notes its day in SALESTOTALDAY, whatever wrote it, and
-- the summaries bring the noted days up to date before they read. The
-- ledger rows' sales amounts of a posted bill are never rewritten: posting
-- writes them before the head is marked posted, cancelling removes them
-- before it is marked unposted, and the costing run touches costs only.

-- Each posted sales line and head as the totals count it: lines with their
-- figures (a return's negative), heads with what the client owes for the
-- bill (a delivery's goods money, a return's amount taken off).
CREATE VIEW VIEWXSCK_TOTALSOURCE AS
SELECT m.BILLDATE, 2 AS BILLTYPE, m.CLIENTID, m.ClientFlag, m.EMPID, m.BUMENID, d.STOREID, d.GOODSID, 1 AS ISLINE,
       d.QUANTITY, d.UNITQTY, COALESCE(l.SALEAMT, 0) AS AMT, COALESCE(l.TAXAMT, 0) AS TAXAMT, 0 AS VendorHKSum
FROM STOREXSCKM m
JOIN STOREXSCKD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLDATE, 2, m.CLIENTID, m.ClientFlag, m.EMPID, m.BUMENID, NULL, NULL, 0, 0, 0, 0, 0,
       COALESCE(m.VendorHKSum, 0)
FROM STOREXSCKM m
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLDATE, 12, m.CLIENTID, m.ClientFlag, m.EMPID, m.BUMENID, d.STOREID, d.GOODSID, 1, -d.QUANTITY, -d.UNITQTY,
       -COALESCE(l.SALEAMT, 0), -COALESCE(l.TAXAMT, 0), 0
FROM STOREXSTHM m
JOIN STOREXSTHD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLDATE, 12, m.CLIENTID, m.ClientFlag, m.EMPID, m.BUMENID, NULL, NULL, 0, 0, 0, 0, 0, -COALESCE(m.SUMAMT, 0)
FROM STOREXSTHM m
WHERE m.FLAGPOST = 1;

-- Per day, kind, client and salesman: the day, month and client summaries.
CREATE TABLE SALESDAYTOTAL (
    @day-total-keys(CLIENTID | ClientFlag)
    @day-total-amounts
    TAXAMT NUMERIC(18,4) DEFAULT 0,
    VendorHKSum NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX SALESDAYTOTAL_DATE ON SALESDAYTOTAL (BILLDATE);

-- The same per store and goods item as well: the goods summary.
CREATE TABLE SALESGOODSDAYTOTAL (
    @day-total-keys(CLIENTID | ClientFlag)
    STOREID VARCHAR(10),
    GOODSID VARCHAR(25),
    @day-total-amounts
    TAXAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX SALESGOODSDAYTOTAL_DATE ON SALESGOODSDAYTOTAL (BILLDATE);

-- The goods totals with the item's code, as the goods summary groups them.
CREATE VIEW VIEWXSCKGOODSTOTAL AS
SELECT t.BILLDATE, t.BILLTYPE, t.CLIENTID, t.ClientFlag, t.EMPID, t.BUMENID, t.STOREID, t.GOODSID, t.QUANTITY,
       t.UNITQTY, t.AMT, t.TAXAMT, g.CODE AS GOODSCODE
FROM SALESGOODSDAYTOTAL t
LEFT JOIN GOODS g ON g.GOODSID = t.GOODSID;

-- Days whose totals are to be worked out again (a day may stand more than
-- once; a bill without a date under a null).
CREATE TABLE SALESTOTALDAY (
    BILLDATE DATE
);

@noted-day-head(SALESTOTALDAY)
@noted-day-bill(SALESTOTALDAY | STOREXSCKM | STOREXSCKD | FLAGPOST, BILLDATE, CLIENTID, ClientFlag, EMPID, BUMENID, VendorHKSum | BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, DETAILBILLFLOWID | SALESTOTALDAY_XSCKD)
@noted-day-bill(SALESTOTALDAY | STOREXSTHM | STOREXSTHD | FLAGPOST, BILLDATE, CLIENTID, ClientFlag, EMPID, BUMENID, SUMAMT | BILLID, STOREID, GOODSID, UNITQTY, QUANTITY, DETAILBILLFLOWID | SALESTOTALDAY_XSTHD)

-- The books' totals as they stand.
INSERT INTO SALESDAYTOTAL (BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, QUANTITY, UNITQTY, AMT, TAXAMT, VendorHKSum)
SELECT BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT), SUM(TAXAMT),
       SUM(VendorHKSum)
FROM VIEWXSCK_TOTALSOURCE
GROUP BY BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID;
INSERT INTO SALESGOODSDAYTOTAL (BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID, QUANTITY, UNITQTY, AMT, TAXAMT)
SELECT BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT),
       SUM(TAXAMT)
FROM VIEWXSCK_TOTALSOURCE
WHERE ISLINE = 1
GROUP BY BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID;
