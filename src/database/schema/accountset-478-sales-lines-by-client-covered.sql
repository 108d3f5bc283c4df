-- The sales lines by client walk the heads by client, date and bill, each
-- head's lines by bill and each line's goods by key. The heads' index by
-- client held only its order, so every head was a look-up in the table,
-- and the view joined the goods by their table: these indexes hold what
-- the list reads of a head beside its order and take the place of the
-- ones on the same first columns, and the view names the goods' index that
-- holds code and unit (script 473). Its rows are those of before.
-- PostgreSQL keeps its indexes and views.
/* SQLite */ CREATE INDEX STOREXSCKM_CLIENTLIST ON STOREXSCKM (CLIENTID, BILLDATE, CODE, FLAGPOST, BILLID, ClientFlag,
                                                               VENDORID, EMPID, BUMENID, OLDBILLCODE);

/* SQLite */ CREATE INDEX STOREXSTHM_CLIENTLIST ON STOREXSTHM (CLIENTID, BILLDATE, CODE, FLAGPOST, BILLID, ClientFlag,
                                                               VENDORID, EMPID, BUMENID, OLDBILLCODE);

/* SQLite */ DROP VIEW VIEWXSCKBYCLIENT;

/* SQLite */ DROP INDEX STOREXSCKM_CLIENTDATE;

/* SQLite */ DROP INDEX STOREXSTHM_CLIENTDATE;

/* SQLite */ CREATE VIEW VIEWXSCKBYCLIENT AS
SELECT m.BILLID, 2 AS BILLTYPE, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.SpecNameD, d.MEMO, d.APRICE,
       COALESCE(l.SALEAMT, 0) AS AMT, COALESCE(l.TAXAMT, 0) AS TAXAMT, COALESCE(l.AMOUNT, 0) AS COSTAMT,
       g.CODE AS GOODSCODE, g.UNIT
FROM STOREXSCKM m INDEXED BY STOREXSCKM_CLIENTLIST
JOIN STOREXSCKD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1
UNION ALL
SELECT m.BILLID, 12, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, CAST(-d.UNITQTY AS NUMERIC), CAST(-d.QUANTITY AS NUMERIC),
       d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, CAST(NULL AS VARCHAR(50)),
       d.MEMO, d.APRICE, -COALESCE(l.SALEAMT, 0), -COALESCE(l.TAXAMT, 0), -COALESCE(l.AMOUNT, 0), g.CODE, g.UNIT
FROM STOREXSTHM m INDEXED BY STOREXSTHM_CLIENTLIST
JOIN STOREXSTHD d ON d.BILLID = m.BILLID
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID
LEFT JOIN GOODS g INDEXED BY GOODS_CODEUNIT ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
