-- The purchase reports read the lines of posted purchase receipts (1) and
-- purchase returns (7). A return's quantities and amounts are negative, so
-- sums over both give the net purchase. Amounts are the ones posting wrote
-- to the line's ledger row (goods amount, amount with tax): the bill's own
-- cents; a line without its ledger row (a bill brought in as posted) shows
-- the amounts of its figures. A return's vendor is a plain vendor (flag 0),
-- as its ledger row.
CREATE VIEW VIEWCGRK AS
SELECT m.BILLID, 1 AS BILLTYPE, m.CODE, m.BILLDATE, m.VENDORID, COALESCE(m.VendorFlag, 0) AS VendorFlag, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.MEMO, d.APRICE, m.MEMO AS BILLMEMO,
       COALESCE(l.SALEAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC / 100, 2))
           AS AMT,
       COALESCE(l.TAXAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC
                                * (100 + d.TAXRATE) / 10000, 2)) AS TAXAMT,
       COALESCE(l.AMOUNT, 0) AS COSTAMT
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 7 AS BILLTYPE, m.CODE, m.BILLDATE, m.VENDORID, 0, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, -d.UNITQTY, -d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.MEMO, d.APRICE, m.MEMO,
       -COALESCE(l.SALEAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC / 100, 2)),
       -COALESCE(l.TAXAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC
                                 * (100 + d.TAXRATE) / 10000, 2)),
       -COALESCE(l.AMOUNT, 0)
FROM STORECGTHD d
JOIN STORECGTHM m ON m.BILLID = d.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
WHERE m.FLAGPOST = 1;

-- The same lines with the goods code and unit. The price reference reads
-- the receipts of it (BILLTYPE 1).
DROP VIEW VIEWCGRKGOODSCODE;
CREATE VIEW VIEWCGRKGOODSCODE AS
SELECT v.BILLID, v.BILLTYPE, v.CODE, v.BILLDATE, v.VENDORID, v.VendorFlag, v.EMPID, v.BUMENID, v.OLDBILLCODE,
       v.ITEMNO, v.GOODSID, v.STOREID, v.UNITQTY, v.QUANTITY, v.FuZhuQTY, v.UNITPRICE, v.PRICETYPE, v.DISC,
       v.TAXRATE, v.ChanDi, v.CaiZhi, v.MEMO, v.APRICE, v.AMT, v.TAXAMT, v.COSTAMT, g.CODE AS GOODSCODE, g.UNIT
FROM VIEWCGRK v
LEFT JOIN GOODS g ON g.GOODSID = v.GOODSID;

-- Per vendor: one row per posted bill. VendorHKSum is what the bill owes
-- the vendor: the goods money the receipt stores (amounts with tax, other
-- fees and the freight the vendor advanced); a return takes off its SUMAMT.
CREATE VIEW VIEWCGRK_2014 AS
SELECT m.BILLID, 1 AS BILLTYPE, m.CODE, m.BILLDATE, m.VENDORID, COALESCE(m.VendorFlag, 0) AS VendorFlag, m.EMPID,
       m.BUMENID,
       COALESCE((SELECT SUM(l.SALEAMT) FROM STORECGRKD d JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
                 WHERE d.BILLID = m.BILLID), 0) AS AMT,
       COALESCE((SELECT SUM(l.TAXAMT) FROM STORECGRKD d JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
                 WHERE d.BILLID = m.BILLID), 0) AS TAXAMT,
       COALESCE(m.VendorHKSum, 0) AS VendorHKSum
FROM STORECGRKM m
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 7, m.CODE, m.BILLDATE, m.VENDORID, 0, m.EMPID, m.BUMENID,
       -COALESCE((SELECT SUM(l.SALEAMT) FROM STORECGTHD d JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
                  WHERE d.BILLID = m.BILLID), 0),
       -COALESCE((SELECT SUM(l.TAXAMT) FROM STORECGTHD d JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
                  WHERE d.BILLID = m.BILLID), 0),
       -COALESCE(m.SUMAMT, 0)
FROM STORECGTHM m
WHERE m.FLAGPOST = 1;

-- The reports pick bills by date.
CREATE INDEX STORECGRKM_BILLDATE ON STORECGRKM (BILLDATE);
CREATE INDEX STORECGTHM_BILLDATE ON STORECGTHM (BILLDATE);
