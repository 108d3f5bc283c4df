-- The sales reports ask for a span of bill dates: a day's sales read that
-- day's bills, not the whole table.
CREATE INDEX STOREXSCKM_BILLDATE ON STOREXSCKM (BILLDATE);
CREATE INDEX STOREXSTHM_BILLDATE ON STOREXSTHM (BILLDATE);
