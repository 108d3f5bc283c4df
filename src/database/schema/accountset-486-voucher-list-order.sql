-- The voucher lists of a period come in voucher-number order: walked in
-- this index the first screen shows without sorting the period's lines.
CREATE INDEX CW_PingZhengM_NUMBERS ON CW_PingZhengM (YYYYMM, CredNO);
