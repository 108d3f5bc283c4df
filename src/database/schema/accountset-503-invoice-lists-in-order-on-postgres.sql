-- PostgreSQL: the invoice lists read a month's heads of both kinds in day
-- and number order. Its planner merges the halves of a UNION ALL from their
-- date indexes only when neither half has a WHERE of its own, so the lists'
-- first rows come from these unions, filtered above them; otherwise the
-- cursor sorts the whole month before its first row. The footers and a
-- reader that takes the rest at once read the heads themselves.
/* PostgreSQL */ CREATE VIEW VIEWXSFAPIAOINORDER AS
SELECT CODE, BILLTYPE, BILLID, CLIENTID, ClientFlag, BILLDATE, invoiceFlag, invoiceCode, invoiceDate, FaPiaoAMT,
       SUMAMT, status, YaoPiaoFlag, FlagPost
FROM STOREXSCKM
UNION ALL
SELECT CODE, BILLTYPE, BILLID, CLIENTID, ClientFlag, BILLDATE, invoiceFlag, invoiceCode, invoiceDate, FaPiaoAMT,
       SUMAMT, status, YaoPiaoFlag, FlagPost
FROM STOREXSTHM;

/* PostgreSQL */ CREATE VIEW VIEWCGFAPIAOINORDER AS
SELECT CODE, BILLTYPE, BILLID, VendorID, VendorFlag, BILLDATE, invoiceFlag, invoiceCode, invoiceDate, FaPiaoAMT,
       SUMAMT, status, YaoPiaoFlag, FlagPost
FROM STORECGRKM
UNION ALL
SELECT CODE, BILLTYPE, BILLID, VendorID, VendorFlag, BILLDATE, invoiceFlag, invoiceCode, invoiceDate, FaPiaoAMT,
       SUMAMT, status, YaoPiaoFlag, FlagPost
FROM STORECGTHM;
