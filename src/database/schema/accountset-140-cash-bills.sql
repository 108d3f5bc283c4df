-- Cash and bank bills. The bank transfer (bill type 11) and the freight
-- payment (16) are one master row each, no lines; the other income (3)
-- and the expense (13) have money lines. Their masters reuse the trade
-- masters' columns: on the transfer VENDORID is the account paid from,
-- BUMENID the account paid into and DISCAMT the amount; on the freight
-- payment VENDORID is the carrier, BUMENID its car number, CLIENTID the
-- payment method, BANKID the account paid from, DISCAMT the amount paid
-- and SUMAMT the amount written off; on the expense and income bills
-- VENDORID is the cash or bank account and a line's STOREID its expense or
-- income type (OUTTYPE / INTYPE LCODE) with the amount in QUANTITY.

CREATE TABLE STOREMOVEM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 11,
    VENDORID VARCHAR(20),
    BUMENID VARCHAR(20),
    CLIENTID VARCHAR(20),
    BANKID VARCHAR(20),
    @cash-head
    DISCAMT NUMERIC(18,4) DEFAULT 0,
    SUMAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREMOVEM_YYYYMM ON STOREMOVEM (YYYYMM);
CREATE INDEX STOREMOVEM_CODE ON STOREMOVEM (CODE);

CREATE TABLE STOREYunFeiFKM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 16,
    VENDORID VARCHAR(20),
    BUMENID VARCHAR(30),
    CLIENTID VARCHAR(20),
    BANKID VARCHAR(20),
    @cash-head
    DISCAMT NUMERIC(18,4) DEFAULT 0,
    SUMAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREYunFeiFKM_YYYYMM ON STOREYunFeiFKM (YYYYMM);
CREATE INDEX STOREYunFeiFKM_CODE ON STOREYunFeiFKM (CODE);
CREATE INDEX STOREYunFeiFKM_VENDORID ON STOREYunFeiFKM (VENDORID);

CREATE TABLE STOREFYKZM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 13,
    @money-lines-head
    @cash-head
    DISCAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREFYKZM_YYYYMM ON STOREFYKZM (YYYYMM);
CREATE INDEX STOREFYKZM_CODE ON STOREFYKZM (CODE);
CREATE TABLE STOREFYKZD (
    @money-line
);
CREATE INDEX STOREFYKZD_BILLID ON STOREFYKZD (BILLID);

CREATE TABLE STOREQTSRM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 3,
    @money-lines-head
    @cash-head
    DISCAMT NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREQTSRM_YYYYMM ON STOREQTSRM (YYYYMM);
CREATE INDEX STOREQTSRM_CODE ON STOREQTSRM (CODE);
CREATE TABLE STOREQTSRD (
    @money-line
);
CREATE INDEX STOREQTSRD_BILLID ON STOREQTSRD (BILLID);
