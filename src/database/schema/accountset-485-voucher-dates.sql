-- The account summary, the cash-flow allocation list and the voucher lists
-- ask for vouchers by date: without an index on the date each of them read
-- every voucher head of every period.
CREATE INDEX CW_PingZhengM_DATE ON CW_PingZhengM (BILLDATE);

-- The lines of a voucher with what the summaries and the period totals sum,
-- so that the lines of a day's or a period's vouchers are read from the
-- index alone; it serves every look-up by voucher the old one did.
CREATE INDEX CW_PingZhengD_BILLSIDES ON CW_PingZhengD (BILLID, ItemBM, debit, credit);
DROP INDEX CW_PingZhengD_BILLID;
