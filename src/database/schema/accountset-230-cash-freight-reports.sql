-- The income and expense reports, the freight list and the write-off
-- report read posted bills only: a draft has moved no money.

-- One row per line of a posted other-income (3) or expense (13) bill that
-- names its type: the lines posting counted into the account. The views
-- hand the master's payment method on under CLIENTID.
CREATE VIEW VIEWQTSR AS
SELECT m.BILLID, 3 AS BILLTYPE, m.BILLDATE, m.CODE, m.PAYTYPEID AS CLIENTID, m.VENDORID, m.EMPID, d.ITEMNO,
       d.STOREID, d.MEMO AS ZHAIYAO, d.QUANTITY
FROM STOREQTSRD d
JOIN STOREQTSRM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(d.STOREID, '')) <> '';

CREATE VIEW VIEWFYKZ AS
SELECT m.BILLID, 13 AS BILLTYPE, m.BILLDATE, m.CODE, m.PAYTYPEID AS CLIENTID, m.VENDORID, m.EMPID, d.ITEMNO,
       d.STOREID, d.MEMO AS ZHAIYAO, d.QUANTITY
FROM STOREFYKZD d
JOIN STOREFYKZM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(d.STOREID, '')) <> '';

-- The freight list: per goods line of a posted purchase receipt (1) or
-- sales delivery (2), one row for each carrier the bill names, the
-- forklift contractor and the haulage contractor, with its car and price
-- per tonne. The partner comes with its flag, so a vendor acting as client
-- is named from the vendors.
CREATE VIEW VIEWYunFeiMXB AS
SELECT 1 AS BILLTYPE, m.ChaCheSID AS YunShuDWID, m.ChaCheSCarNO AS CarNO, m.ChaChePrice AS YunFeiPrice,
       m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO, d.GOODSID, CAST(NULL AS VARCHAR(20)) AS ClientID,
       0 AS ClientFlag, m.VENDORID AS VendorID, COALESCE(m.VendorFlag, 0) AS VendorFlag, d.QUANTITY, m.OLDBILLCODE
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(m.ChaCheSID, '')) <> '' AND TRIM(COALESCE(d.GOODSID, '')) <> ''
UNION ALL
SELECT 1, m.PanYunSID, m.PanYunSCarNO, m.PanYunPrice, m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO,
       d.GOODSID, CAST(NULL AS VARCHAR(20)), 0, m.VENDORID, COALESCE(m.VendorFlag, 0), d.QUANTITY, m.OLDBILLCODE
FROM STORECGRKD d
JOIN STORECGRKM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(m.PanYunSID, '')) <> '' AND TRIM(COALESCE(d.GOODSID, '')) <> ''
UNION ALL
SELECT 2, m.ChaCheSID, m.ChaCheSCarNO, m.ChaChePrice, m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO,
       d.GOODSID, m.CLIENTID, COALESCE(m.ClientFlag, 0), CAST(NULL AS VARCHAR(20)), 0, d.QUANTITY, m.OLDBILLCODE
FROM STOREXSCKD d
JOIN STOREXSCKM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(m.ChaCheSID, '')) <> '' AND TRIM(COALESCE(d.GOODSID, '')) <> ''
UNION ALL
SELECT 2, m.PanYunSID, m.PanYunSCarNO, m.PanYunPrice, m.YunFeiZhiFuFX, m.BILLID, m.BILLDATE, m.CODE, d.ITEMNO,
       d.GOODSID, m.CLIENTID, COALESCE(m.ClientFlag, 0), CAST(NULL AS VARCHAR(20)), 0, d.QUANTITY, m.OLDBILLCODE
FROM STOREXSCKD d
JOIN STOREXSCKM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND TRIM(COALESCE(m.PanYunSID, '')) <> '' AND TRIM(COALESCE(d.GOODSID, '')) <> '';

-- The date ranges of the reports.
CREATE INDEX STOREQTSRM_BILLDATE ON STOREQTSRM (BILLDATE);
CREATE INDEX STOREFYKZM_BILLDATE ON STOREFYKZM (BILLDATE);
CREATE INDEX STORECGFKM_BILLDATE ON STORECGFKM (BILLDATE);
CREATE INDEX STOREXSSKM_BILLDATE ON STOREXSSKM (BILLDATE);
CREATE INDEX STOREYunFeiFKM_BILLDATE ON STOREYunFeiFKM (BILLDATE);
