-- The purchase line list walks the heads by number, each head's lines by
-- bill and each line's goods by key, as the sales list does: the heads'
-- indexes hold what it reads of a head beside the number and take the
-- place of the ones on the same first columns, and the view names the
-- goods' index that holds code and unit (script 473); its rows are
-- unchanged. PostgreSQL keeps its indexes and views.
/* SQLite */ CREATE INDEX STORECGRKM_CODELIST ON STORECGRKM (CODE, BILLDATE, FLAGPOST, BILLID, VENDORID, VendorFlag, EMPID,
                                                             BUMENID, OLDBILLCODE);

/* SQLite */ DROP INDEX STORECGRKM_CODE;

/* SQLite */ CREATE INDEX STORECGTHM_CODELIST ON STORECGTHM (CODE, BILLDATE, FLAGPOST, BILLID, VENDORID, EMPID, BUMENID,
                                                             OLDBILLCODE);

/* SQLite */ DROP INDEX STORECGTHM_CODE;

/* SQLite */ DROP VIEW VIEWCGRKLINEGOODS;

/* SQLite */ CREATE VIEW VIEWCGRKLINEGOODS AS
SELECT m.BILLID, 1 AS BILLTYPE, m.CODE, m.BILLDATE, m.VENDORID, COALESCE(m.VendorFlag, 0) AS VendorFlag, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.MEMO, d.APRICE, g.CODE AS GOODSCODE, g.UNIT
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 7, m.CODE, m.BILLDATE, m.VENDORID, 0, m.EMPID,
       m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, CAST(-d.UNITQTY AS NUMERIC),
       CAST(-d.QUANTITY AS NUMERIC), d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi,
       d.MEMO, d.APRICE, g.CODE, g.UNIT
FROM STORECGTHD d
JOIN STORECGTHM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
