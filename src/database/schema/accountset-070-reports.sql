-- The stock of every item in every store in the current stock period, with
-- the item's data the report conditions filter on.
CREATE VIEW VIEWSTORESTOCK AS
SELECT i.GOODSID, i.STOREID, i.EMQTY AS UNITQTY, i.EQTY, i.EAMOUNT,
       g.CODE AS GOODSCODE, g.NAME AS GOODSNAME, g.LCODE, g.SPECNAME, g.modelNAME, g.MAKEAREA
FROM GOODSINIT i
JOIN GOODS g ON g.GOODSID = i.GOODSID
WHERE i.YYYYMM = (SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM');
