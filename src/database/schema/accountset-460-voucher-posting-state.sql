-- Posting a day's vouchers finds the period's unposted ones, and the count
-- of its unaudited ones, on these instead of reading every head of the
-- period: a busy period holds tens of thousands of vouchers.
CREATE INDEX CW_PingZhengM_POSTSTATE ON CW_PingZhengM (YYYYMM, (COALESCE(FLAGPOST, 0)), (COALESCE(FLAGCheck, 0)));
CREATE INDEX CW_PingZhengM_CHECKSTATE ON CW_PingZhengM (YYYYMM, (COALESCE(FLAGCheck, 0)));
