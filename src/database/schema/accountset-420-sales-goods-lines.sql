-- The sales lines with their goods code read the ledger's amounts through
-- one join on the ledger row's key, outside the lines: a query that asks
-- for no amount (the sales detail) then reads no ledger row, on either
-- engine, while the summaries still get the bills' own cents.
DROP VIEW VIEWXSCKGOODSCODE_2011;
DROP VIEW VIEWXSCKGOODSCODE;
CREATE VIEW VIEWXSCKGOODSCODE AS
SELECT v.BILLID, v.BILLTYPE, v.CODE, v.BILLDATE, v.CLIENTID, v.ClientFlag, v.VENDORID, v.EMPID, v.BUMENID,
       v.OLDBILLCODE, v.ITEMNO, v.GOODSID, v.STOREID, v.UNITQTY, v.QUANTITY, v.FuZhuQTY, v.UNITPRICE,
       v.PRICETYPE, v.DISC, v.TAXRATE, v.ChanDi, v.CaiZhi, v.SpecNameD, v.MEMO, v.APRICE,
       v.SIGN * COALESCE(l.SALEAMT, 0) AS AMT, v.SIGN * COALESCE(l.TAXAMT, 0) AS TAXAMT,
       v.SIGN * COALESCE(l.AMOUNT, 0) AS COSTAMT, g.CODE AS GOODSCODE, g.UNIT
FROM (SELECT m.BILLID, 2 AS BILLTYPE, 1 AS SIGN, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID,
             m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY,
             d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, d.SpecNameD, d.MEMO, d.APRICE,
             d.DETAILBILLFLOWID
      FROM STOREXSCKD d
      JOIN STOREXSCKM m ON m.BILLID = d.BILLID
      WHERE m.FLAGPOST = 1
      UNION ALL
      SELECT m.BILLID, 12, -1, m.CODE, m.BILLDATE, m.CLIENTID, m.ClientFlag, m.VENDORID, m.EMPID,
             m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, -d.UNITQTY, -d.QUANTITY, d.FuZhuQTY,
             d.UNITPRICE, d.PRICETYPE, d.DISC, d.TAXRATE, d.ChanDi, d.CaiZhi, NULL, d.MEMO, d.APRICE,
             d.DETAILBILLFLOWID
      FROM STOREXSTHD d
      JOIN STOREXSTHM m ON m.BILLID = d.BILLID
      WHERE m.FLAGPOST = 1) v
LEFT JOIN DETAILBILLFLOW l ON l.DETAILBILLFLOWID = v.DETAILBILLFLOWID
LEFT JOIN GOODS g ON g.GOODSID = v.GOODSID;

-- Per goods item, for the gross profit (as before, over the view above).
CREATE VIEW VIEWXSCKGOODSCODE_2011 AS
SELECT BILLID, BILLTYPE, CODE, BILLDATE, CLIENTID, ClientFlag, EMPID, BUMENID, STOREID, GOODSID, GOODSCODE, UNIT,
       QUANTITY, UNITQTY, AMT, TAXAMT, APRICE
FROM VIEWXSCKGOODSCODE;
