-- The warehouse-document reports read the lines of posted other stock-in
-- (9) and other stock-out (10) bills, stock counts (6) and transfers (5),
-- each with its bill and the goods code. AMT is the amount the bill shows
-- for a line: the weight (PRICETYPE 1) or the quantity (0) times the typed
-- price, to cents; another price type has none.
CREATE VIEW VIEWQTRKGOODSCODE AS
SELECT m.BILLID, 9 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.CLIENTID, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE,
       d.ChanDi, d.CaiZhi, d.MEMO, g.CODE AS GOODSCODE, g.UNIT,
       COALESCE(ROUND(CASE d.PRICETYPE WHEN 1 THEN d.QUANTITY WHEN 0 THEN d.UNITQTY ELSE 0 END * d.UNITPRICE, 2), 0)
           AS AMT
FROM STOREQTRKD d
JOIN STOREQTRKM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;

-- CLIENTID is the stock-out type.
CREATE VIEW VIEWQTCKGOODSCODE AS
SELECT m.BILLID, 10 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.CLIENTID, m.VENDORID, m.EMPID, m.BUMENID,
       m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE, d.PRICETYPE,
       d.ChanDi, d.CaiZhi, d.MEMO, g.CODE AS GOODSCODE, g.UNIT,
       COALESCE(ROUND(CASE d.PRICETYPE WHEN 1 THEN d.QUANTITY WHEN 0 THEN d.UNITQTY ELSE 0 END * d.UNITPRICE, 2), 0)
           AS AMT
FROM STOREQTCKD d
JOIN STOREQTCKM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;

-- Counted UNITQTY and QUANTITY against the book UNITPRICE (quantity) and
-- PRICE (weight) that posting wrote, so counted minus book is what the
-- count booked.
CREATE VIEW VIEWCKPDGOODSCODE AS
SELECT m.BILLID, 6 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.EMPID, m.BUMENID, m.OLDBILLCODE, d.ITEMNO,
       d.GOODSID, d.STOREID, d.UNITQTY, d.QUANTITY, d.UNITPRICE, d.PRICE, d.ChanDi, d.CaiZhi, d.MEMO,
       g.CODE AS GOODSCODE, g.UNIT
FROM STORECKPDD d
JOIN STORECKPDM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;

-- The stores of a transfer are its master's: outStoreID moved from
-- (CLIENTID), INStoreID moved to (VENDORID); the lines' STOREID is only a
-- placeholder and is not offered.
CREATE VIEW VIEWCKDBGOODSCODE AS
SELECT m.BILLID, 5 AS BILLTYPE, m.CODE, m.BILLDATE, m.YYYYMM, m.CLIENTID AS outStoreID, m.VENDORID AS INStoreID,
       m.EMPID, m.BUMENID, m.OLDBILLCODE, d.ITEMNO, d.GOODSID, d.UNITQTY, d.QUANTITY, d.FuZhuQTY, d.UNITPRICE,
       d.PRICETYPE, d.ChanDi, d.CaiZhi, d.MEMO, g.CODE AS GOODSCODE, g.UNIT,
       COALESCE(ROUND(CASE d.PRICETYPE WHEN 1 THEN d.QUANTITY WHEN 0 THEN d.UNITQTY ELSE 0 END * d.UNITPRICE, 2), 0)
           AS AMT
FROM STORECKDBD d
JOIN STORECKDBM m ON m.BILLID = d.BILLID
LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
