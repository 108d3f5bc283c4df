-- Sales orders (bill type 102) and purchase orders (bill type 103). They
-- move no stock: posting only makes them available to deliveries and
-- receipts, whose lines name an order line by RECODE (the order's CODE)
-- and REITEMNO (the line's ITEMNO). Posting such a delivery or receipt
-- raises the line's executed quantity, weight and amount with tax
-- (WCunitqty, WCquantity, WCTAXAMT); cancelling it lowers them. Terminating
-- an order (SFLAG 1) writes the unexecuted remainder into zzunitqty and
-- zzquantity. On the sales order PAYTYPEID holds the order's store.

CREATE TABLE STOREXSDDM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 102,
    CLIENTID VARCHAR(20),
    ClientFlag INTEGER DEFAULT 0,
    VENDORID VARCHAR(20),
    @trade-head
    @sales-freight
    GeXiangFYSum NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STOREXSDDM_YYYYMM ON STOREXSDDM (YYYYMM);
CREATE INDEX STOREXSDDM_CLIENTID ON STOREXSDDM (CLIENTID);
CREATE INDEX STOREXSDDM_CODE ON STOREXSDDM (CODE);
CREATE TABLE STOREXSDDD (
    @goods-line
    @sales-line-terms
    WCunitqty NUMERIC(18,6) DEFAULT 0,
    WCquantity NUMERIC(18,6) DEFAULT 0,
    WCTAXAMT NUMERIC(18,4) DEFAULT 0,
    zzunitqty NUMERIC(18,6) DEFAULT 0,
    zzquantity NUMERIC(18,6) DEFAULT 0
);
CREATE INDEX STOREXSDDD_BILLID ON STOREXSDDD (BILLID);

CREATE TABLE STORECGDDM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 103,
    VENDORID VARCHAR(20),
    VendorFlag INTEGER DEFAULT 0,
    CLIENTID VARCHAR(20),
    @trade-head
    @purchase-freight
    GeXiangFYSum NUMERIC(18,4) DEFAULT 0
);
CREATE INDEX STORECGDDM_YYYYMM ON STORECGDDM (YYYYMM);
CREATE INDEX STORECGDDM_VENDORID ON STORECGDDM (VENDORID);
CREATE INDEX STORECGDDM_CODE ON STORECGDDM (CODE);
CREATE TABLE STORECGDDD (
    @goods-line
    @purchase-line-terms
    REGJRKCODE VARCHAR(50),
    REGJRKITEMNO VARCHAR(50),
    WCunitqty NUMERIC(18,6) DEFAULT 0,
    WCquantity NUMERIC(18,6) DEFAULT 0,
    WCTAXAMT NUMERIC(18,4) DEFAULT 0,
    zzunitqty NUMERIC(18,6) DEFAULT 0,
    zzquantity NUMERIC(18,6) DEFAULT 0
);
CREATE INDEX STORECGDDD_BILLID ON STORECGDDD (BILLID);
