-- Bills that move stock: opening stock, purchase receipt, sales delivery.
-- Masters carry the bill's period (YYYYMM) and posted mark (FLAGPOST 1);
-- lines are keyed by ITEMNO. Posting writes APRICE (cost per tonne, or per
-- unit for goods kept by count) and DETAILBILLFLOWID (the stock-ledger row)
-- into each line; the settlement columns SUMAMT, DISCAMT and FaPiaoAMT of
-- receipts and deliveries belong to the database.

-- Opening stock: its lines become the stock the books start with.
CREATE TABLE STORECSHM (
    @bill-key
    BILLTYPE INTEGER DEFAULT -1,
    MEMO VARCHAR(200),
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),
    EMPID VARCHAR(20),
    FLAGPOST INTEGER DEFAULT 0
);
CREATE INDEX STORECSHM_YYYYMM ON STORECSHM (YYYYMM);
CREATE TABLE STORECSHD (
    @goods-line
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    MEMO VARCHAR(200),
    APRICE NUMERIC(18,6),
    DETAILBILLFLOWID INTEGER
);
CREATE INDEX STORECSHD_BILLID ON STORECSHD (BILLID);

-- Purchase receipt (bill type 1).
CREATE TABLE STORECGRKM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 1,
    VENDORID VARCHAR(20),
    VendorFlag INTEGER DEFAULT 0,
    CLIENTID VARCHAR(20),
    @trade-head
    @purchase-freight
    GeXiangFYSum NUMERIC(18,4) DEFAULT 0,
    SUMAMT NUMERIC(18,4) DEFAULT 0,
    DISCAMT NUMERIC(18,4) DEFAULT 0,
    FaPiaoAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STORECGRKM_YYYYMM ON STORECGRKM (YYYYMM);
CREATE INDEX STORECGRKM_VENDORID ON STORECGRKM (VENDORID);
CREATE TABLE STORECGRKD (
    @goods-line
    @purchase-line-terms
    RECODE VARCHAR(50),
    REITEMNO VARCHAR(50),
    REGJRKCODE VARCHAR(50),
    REGJRKITEMNO VARCHAR(50),
    APRICE NUMERIC(18,6),
    DETAILBILLFLOWID INTEGER
);
CREATE INDEX STORECGRKD_BILLID ON STORECGRKD (BILLID);

-- Sales delivery (bill type 2). REDETAILBILLFLOWID on a line names the
-- receipt (its stock-ledger row) the goods are taken from, for goods costed
-- by specific identification.
CREATE TABLE STOREXSCKM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 2,
    CLIENTID VARCHAR(20),
    ClientFlag INTEGER DEFAULT 0,
    VENDORID VARCHAR(20),
    @trade-head
    @sales-freight
    GeXiangFYSum NUMERIC(18,4) DEFAULT 0,
    SUMAMT NUMERIC(18,4) DEFAULT 0,
    DISCAMT NUMERIC(18,4) DEFAULT 0,
    FaPiaoAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREXSCKM_YYYYMM ON STOREXSCKM (YYYYMM);
CREATE INDEX STOREXSCKM_CLIENTID ON STOREXSCKM (CLIENTID);
CREATE TABLE STOREXSCKD (
    @goods-line
    @sales-line-terms
    RECODE VARCHAR(50),
    REITEMNO VARCHAR(50),
    PRICE NUMERIC(18,6),
    APRICE NUMERIC(18,6),
    DETAILBILLFLOWID INTEGER,
    REDETAILBILLFLOWID INTEGER
);
CREATE INDEX STOREXSCKD_BILLID ON STOREXSCKD (BILLID);

-- Every bill with its posted mark and period, for the start of the books
-- and the month-end. Each bill kind added later joins this view.
CREATE VIEW VIEWBILL AS
SELECT 'STORECSHM' AS TABLENAME, BILLID, CODE, BILLDATE, YYYYMM, COALESCE(FLAGPOST, 0) AS FLAGPOST FROM STORECSHM
UNION ALL
SELECT 'STORECGRKM', BILLID, CODE, BILLDATE, YYYYMM, COALESCE(FLAGPOST, 0) FROM STORECGRKM
UNION ALL
SELECT 'STOREXSCKM', BILLID, CODE, BILLDATE, YYYYMM, COALESCE(FLAGPOST, 0) FROM STOREXSCKM;
