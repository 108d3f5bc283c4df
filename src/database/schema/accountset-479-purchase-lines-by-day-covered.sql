-- The purchase lines by date (the goods and the vendor lists) walked the
-- heads' index of the days and sorted each day's bills by number before
-- its first line, and read every head from the table. These indexes of
-- the heads by day and number hold what the lists read of a head and take
-- the place of those by day alone; the view names the goods' index that
-- holds code and unit (script 473). Its rows are those of before, and the
-- lists by number keep walking their own index. PostgreSQL keeps its
-- indexes and views.
/* SQLite */ CREATE INDEX STORECGRKM_DAYLIST ON STORECGRKM (BILLDATE, CODE, FLAGPOST, BILLID, VENDORID, VendorFlag, EMPID,
                                                            BUMENID, OLDBILLCODE);

/* SQLite */ CREATE INDEX STORECGTHM_DAYLIST ON STORECGTHM (BILLDATE, CODE, FLAGPOST, BILLID, VENDORID, EMPID, BUMENID,
                                                            OLDBILLCODE);

/* SQLite */ DROP INDEX STORECGRKM_BILLDATE;

/* SQLite */ DROP INDEX STORECGTHM_BILLDATE;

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
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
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
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
