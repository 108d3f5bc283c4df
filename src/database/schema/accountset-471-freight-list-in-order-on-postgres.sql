-- PostgreSQL's freight list in its order, for reading it from its first
-- rows: the heads of receipts and deliveries are one union walked by day
-- and number (an index of each in that order), each head's lines looked up
-- by its key in its own kind's lines only (a lateral union whose halves
-- the head's kind switches off), so a cursor over a month gives its first
-- rows without sorting the month's lines first. The rows and their column
-- types are those of VIEWYunFeiMXB, which the footers' sums keep reading.
-- SQLite walks its view's halves by day already.

/* PostgreSQL */ CREATE INDEX STORECGRKM_DAYCODE ON STORECGRKM (BILLDATE, CODE);

/* PostgreSQL */ CREATE INDEX STOREXSCKM_DAYCODE ON STOREXSCKM (BILLDATE, CODE);

/* PostgreSQL */ CREATE VIEW VIEWYunFeiMXBINORDER AS
SELECT m.BILLTYPE, CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END AS YunShuDWID,
       CASE s.N WHEN 1 THEN m.ChaCheSCarNO ELSE m.PanYunSCarNO END AS CarNO,
       CASE s.N WHEN 1 THEN m.ChaChePrice ELSE m.PanYunPrice END AS YunFeiPrice,
       m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO, d.GOODSID, m.ClientID,
       COALESCE(m.ClientFlag, 0) AS ClientFlag, m.VendorID, COALESCE(m.VendorFlag, 0) AS VendorFlag, d.QUANTITY,
       m.OLDBILLCODE
FROM (SELECT BILLID, 1 AS BILLTYPE, CODE, BILLDATE, ChaCheSID, ChaCheSCarNO, ChaChePrice, PanYunSID, PanYunSCarNO,
             PanYunPrice, YunFeiZhiFuFX, CAST(NULL AS VARCHAR(20)) AS ClientID, 0 AS ClientFlag, VENDORID AS VendorID,
             VendorFlag, OLDBILLCODE, FLAGPOST
      FROM STORECGRKM
      UNION ALL
      SELECT BILLID, 2, CODE, BILLDATE, ChaCheSID, ChaCheSCarNO, ChaChePrice, PanYunSID, PanYunSCarNO,
             PanYunPrice, YunFeiZhiFuFX, CLIENTID, ClientFlag, CAST(NULL AS VARCHAR(20)), 0, OLDBILLCODE, FLAGPOST
      FROM STOREXSCKM) m
CROSS JOIN (SELECT 1 AS N UNION ALL SELECT 2) s
CROSS JOIN LATERAL (SELECT ITEMNO, GOODSID, QUANTITY FROM STORECGRKD WHERE m.BILLTYPE = 1 AND BILLID = m.BILLID
                    UNION ALL
                    SELECT ITEMNO, GOODSID, QUANTITY FROM STOREXSCKD WHERE m.BILLTYPE = 2 AND BILLID = m.BILLID) d
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END, '')) <> ''
      AND TRIM(COALESCE(d.GOODSID, '')) <> '';
