-- The sales line list walks the heads by number, each head's lines by bill
-- and each line's goods by key. Read from the tables, a head and an item
-- were each a look-up in pages spread over the file besides the index
-- step; these indexes hold what the list reads of a head and of an item
-- beside their keys and are read alone. The heads' index takes the place
-- of the one on the same first columns. The lines keep their index by
-- bill: one that held their columns too was walked out of its order by
-- the lists in date order and made a month of one item slower to find.
-- PostgreSQL reads a month in one pass over each table and keeps its
-- indexes and views.
/* SQLite */ CREATE INDEX STOREXSCKM_CODELIST ON STOREXSCKM (CODE, BILLDATE, FLAGPOST, BILLID, CLIENTID, ClientFlag,
                                                             VENDORID, EMPID, BUMENID, OLDBILLCODE);

/* SQLite */ DROP INDEX STOREXSCKM_CODE;

/* SQLite */ CREATE INDEX STOREXSTHM_CODELIST ON STOREXSTHM (CODE, BILLDATE, FLAGPOST, BILLID, CLIENTID, ClientFlag,
                                                             VENDORID, EMPID, BUMENID, OLDBILLCODE);

/* SQLite */ DROP INDEX STOREXSTHM_CODE;

-- SQLite takes the goods' key for the item and reads its code and unit
-- from the table unless the view names this index.
/* SQLite */ CREATE INDEX GOODS_CODEUNIT ON GOODS (GOODSID, CODE, UNIT);

/* SQLite */ DROP VIEW VIEWXSCKGOODSCODE_2011;

/* SQLite */ DROP VIEW VIEWXSCKGOODSCODE;

/* SQLite */ CREATE VIEW VIEWXSCKGOODSCODE AS
SELECT m.BILLID, 2 AS BILLTYPE, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.SpecNameD, d.MEMO, d.APRICE,
       COALESCE(l.SALEAMT, 0) AS AMT, COALESCE(l.TAXAMT, 0) AS TAXAMT, COALESCE(l.AMOUNT, 0) AS COSTAMT,
       g.CODE AS GOODSCODE, g.UNIT
FROM STOREXSCKM m
JOIN STOREXSCKD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 12, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, CAST(-d.UNITQTY AS NUMERIC), CAST(-d.QUANTITY AS NUMERIC),
       d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, CAST(NULL AS VARCHAR(50)),
       d.MEMO, d.APRICE, -COALESCE(l.SALEAMT, 0), -COALESCE(l.TAXAMT, 0), -COALESCE(l.AMOUNT, 0), g.CODE, g.UNIT
FROM STOREXSTHM m
JOIN STOREXSTHD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;

/* SQLite */ CREATE VIEW VIEWXSCKGOODSCODE_2011 AS
SELECT BILLID, BILLTYPE, CODE, BILLDATE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID, GOODSCODE, UNIT,
       QUANTITY, UNITQTY, AMT, TAXAMT, APRICE, COSTAMT
FROM VIEWXSCKGOODSCODE;
