-- The finance books: opening balances and the marks of the period
-- operations. docs/finance-ledger.md tells how balances are read from them.

-- Opening balances, one row per detail account (initialCW_initbala keeps the
-- rows in step with the chart). balance is signed in the account's own
-- direction at the start period; debit and credit are the movements of the
-- year before it; plhavedone the year's profit-and-loss so far.
CREATE TABLE CW_initbala (
    itembm VARCHAR(20) NOT NULL PRIMARY KEY,
    dcflag INTEGER DEFAULT 1,
    debit NUMERIC(18,2) DEFAULT 0,
    credit NUMERIC(18,2) DEFAULT 0,
    balance NUMERIC(18,2) DEFAULT 0,
    plhavedone NUMERIC(18,2) DEFAULT 0
);

-- Replaced by CW_initbala; nothing ever wrote it.
DROP TABLE kmqc;

-- 1 on the vouchers the profit-and-loss carry-forward makes, so that
-- reopening a period can take them away again.
ALTER TABLE CW_PingZhengM ADD COLUMN JieZhuanFlag INTEGER DEFAULT 0;
