-- The purchase lines with their goods code and unit, each kind's lines
-- joined to their goods in their own half of the view and each column of
-- one affinity in both halves: SQLite then merges the halves in the order
-- a report asks for, each walking its heads' index, and the first lines of
-- a month come before the rest is read. The rows and columns are those of
-- before; PostgreSQL keeps its view.
/* SQLite */ DROP VIEW VIEWCGRKGOODSCODE;

/* SQLite */ CREATE VIEW VIEWCGRKGOODSCODE AS
SELECT m.BILLID, 1 AS BILLTYPE, m.CODE, m.BILLDATE, m.VENDORID, COALESCE(m.VendorFlag, 0) AS VendorFlag, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.MEMO, d.APRICE,
       COALESCE(l.SALEAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC / 100, 2))
           AS AMT,
       COALESCE(l.TAXAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC
                                * (100 + d.TAXRATE) / 10000, 2)) AS TAXAMT,
       COALESCE(l.AMOUNT, 0) AS COSTAMT, g.CODE AS GOODSCODE, g.UNIT
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 7, m.CODE, m.BILLDATE, m.VENDORID, 0, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, CAST(-d.UNITQTY AS NUMERIC),
       CAST(-d.QUANTITY AS NUMERIC), d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi,
       d.MEMO, d.APRICE,
       -COALESCE(l.SALEAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC / 100, 2)),
       -COALESCE(l.TAXAMT, ROUND(CASE WHEN d.PRICETYPE = 0 THEN d.UNITQTY ELSE d.QUANTITY END * d.UNITPRICE * d.DISC
                                 * (100 + d.TAXRATE) / 10000, 2)),
       -COALESCE(l.AMOUNT, 0), g.CODE, g.UNIT
FROM STORECGTHD d
JOIN STORECGTHM m ON m.BILLID = d.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
