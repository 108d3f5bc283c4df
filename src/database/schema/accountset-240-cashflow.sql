-- Cash-flow items and each voucher's allocation of its cash movement to
-- them. Debit is the item's inflow, Credit its outflow for that voucher;
-- the opening figures sit under the voucher key '11111111'. The columns
-- keep this order: rows are copied to and from the work rows by position.
-- The work rows (CW_CashItemTMP, same shape) are a temporary table of each
-- connection, created by the allocation itself, so two workstations
-- allocating at once never see each other's rows.
CREATE TABLE CW_Cash (
    CW_CashID VARCHAR(50) NOT NULL PRIMARY KEY,
    Name VARCHAR(200),
    DCFlag INTEGER DEFAULT 1,
    DetailFlag INTEGER DEFAULT 1,
    Remark VARCHAR(500),
    flag_modify INTEGER DEFAULT 0,
    flag_active INTEGER DEFAULT 0
);

CREATE TABLE CW_CashItem (
    CW_CashID VARCHAR(50) NOT NULL,
    BILLID VARCHAR(20) NOT NULL,
    Debit NUMERIC(18,2) DEFAULT 0,
    Credit NUMERIC(18,2) DEFAULT 0,
    PRIMARY KEY (BILLID, CW_CashID)
);
CREATE INDEX CW_CashItem_CashID ON CW_CashItem (CW_CashID);
