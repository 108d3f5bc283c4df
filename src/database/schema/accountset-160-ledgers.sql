-- Posted movements per detail account and period, so that ledgers and the
-- trial balance read twelve rows per account instead of every posted line.
-- Posting, un-posting, the carry-forward and reopening rebuild the rows of
-- the period they touch from the posted lines (docs/finance-ledger.md).
CREATE TABLE CW_KeMuQiJianHZ (
    itembm VARCHAR(20) NOT NULL,
    YYYYMM VARCHAR(6) NOT NULL,
    debit NUMERIC(18,2) DEFAULT 0,
    credit NUMERIC(18,2) DEFAULT 0,
    PRIMARY KEY (itembm, YYYYMM)
);
CREATE INDEX CW_KeMuQiJianHZ_YYYYMM ON CW_KeMuQiJianHZ (YYYYMM);

INSERT INTO CW_KeMuQiJianHZ (itembm, YYYYMM, debit, credit)
SELECT d.ItemBM, m.YYYYMM, SUM(COALESCE(d.debit, 0)), SUM(COALESCE(d.credit, 0))
FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID
WHERE m.FLAGPOST = 1 AND d.ItemBM IS NOT NULL AND m.YYYYMM IS NOT NULL
GROUP BY d.ItemBM, m.YYYYMM;

-- One row per voucher line for the account summary, grouped by the
-- top-level account.
CREATE VIEW VIEW_CW_PingZheng_Code4 AS
SELECT SUBSTR(d.ItemBM, 1, 4) AS ItemBMCODE, d.ItemBM, d.debit, d.credit AS Credit, m.BILLDATE,
       m.FLAGPOST AS FlagPost, m.CredTypeID, m.CredCode, m.YYYYMM, m.BILLID
FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID;

CREATE INDEX CW_PingZhengM_POST ON CW_PingZhengM (FLAGPOST, YYYYMM);
