-- The freight list reads each bill line once for both its carriers (the
-- forklift contractor, slot 1, and the haulage contractor, slot 2) instead
-- of once per carrier: the same rows, half the joins.
DROP VIEW VIEWYunFeiMXB;
CREATE VIEW VIEWYunFeiMXB AS
SELECT 1 AS BILLTYPE, CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END AS YunShuDWID,
       CASE s.N WHEN 1 THEN m.ChaCheSCarNO ELSE m.PanYunSCarNO END AS CarNO,
       CASE s.N WHEN 1 THEN m.ChaChePrice ELSE m.PanYunPrice END AS YunFeiPrice,
       m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO, d.GOODSID, CAST(NULL AS VARCHAR(20)) AS ClientID,
       0 AS ClientFlag, m.VENDORID AS VendorID, COALESCE(m.VendorFlag, 0) AS VendorFlag, d.QUANTITY, m.OLDBILLCODE
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
CROSS JOIN (SELECT 1 AS N UNION ALL SELECT 2 AS N) s
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END, '')) <> ''
      AND TRIM(COALESCE(d.GOODSID, '')) <> ''
UNION ALL
SELECT 2, CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END,
       CASE s.N WHEN 1 THEN m.ChaCheSCarNO ELSE m.PanYunSCarNO END,
       CASE s.N WHEN 1 THEN m.ChaChePrice ELSE m.PanYunPrice END,
       m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO, d.GOODSID, m.CLIENTID, COALESCE(m.ClientFlag, 0),
       CAST(NULL AS VARCHAR(20)), 0, d.QUANTITY, m.OLDBILLCODE
FROM STOREXSCKD d
JOIN STOREXSCKM m ON m.BILLID = d.BILLID
CROSS JOIN (SELECT 1 AS N UNION ALL SELECT 2 AS N) s
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(CASE s.N WHEN 1 THEN m.ChaCheSID ELSE m.PanYunSID END, '')) <> ''
      AND TRIM(COALESCE(d.GOODSID, '')) <> '';
