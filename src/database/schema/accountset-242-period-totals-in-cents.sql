-- The cached period totals again, added up in whole cents: SQLite adds
-- REAL amounts with floating-point noise, and a negative total a hair
-- short of its cent was read one cent short.
UPDATE CW_KeMuQiJianHZ SET
    debit = COALESCE((SELECT SUM(ROUND(COALESCE(d.debit, 0) * 100)) / 100
                      FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID
                      WHERE m.FLAGPOST = 1 AND d.ItemBM = CW_KeMuQiJianHZ.itembm AND m.YYYYMM = CW_KeMuQiJianHZ.YYYYMM), 0),
    credit = COALESCE((SELECT SUM(ROUND(COALESCE(d.credit, 0) * 100)) / 100
                       FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID
                       WHERE m.FLAGPOST = 1 AND d.ItemBM = CW_KeMuQiJianHZ.itembm AND m.YYYYMM = CW_KeMuQiJianHZ.YYYYMM), 0);
