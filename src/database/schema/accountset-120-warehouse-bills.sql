-- Warehouse bills: transfer, stock count, other stock-in and stock-out.
-- Posting writes APRICE and DETAILBILLFLOWID into the lines as for the
-- receipts and deliveries.
-- Transfer (bill type 5): CLIENTID is the store moved from, VENDORID the
-- store moved to, SFLAG 1 when the typed price values the move; the lines'
-- STOREID is only a placeholder.
CREATE TABLE STORECKDBM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 5,
    @warehouse-head
    FLAGPOST INTEGER DEFAULT 0
);
CREATE INDEX STORECKDBM_YYYYMM ON STORECKDBM (YYYYMM);
CREATE TABLE STORECKDBD (
    @goods-line
    @warehouse-line-cost
    REDETAILBILLFLOWID INTEGER
);
CREATE INDEX STORECKDBD_BILLID ON STORECKDBD (BILLID);
-- Stock count (bill type 6): per line the counted UNITQTY and QUANTITY and
-- the book stock in UNITPRICE (quantity) and PRICE (weight) as the form read
-- it when the line's item and store were entered; posting books the
-- difference from them.
CREATE TABLE STORECKPDM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 6,
    @warehouse-head
    FLAGPOST INTEGER DEFAULT 0
);
CREATE INDEX STORECKPDM_YYYYMM ON STORECKPDM (YYYYMM);
CREATE TABLE STORECKPDD (
    @goods-line
    @warehouse-line-cost
    REDETAILBILLFLOWID INTEGER
);
CREATE INDEX STORECKPDD_BILLID ON STORECKPDD (BILLID);
-- Other stock-in (bill type 9): CLIENTID is the stock-in type.
CREATE TABLE STOREQTRKM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 9,
    @warehouse-head
    FLAGPOST INTEGER DEFAULT 0
);
CREATE INDEX STOREQTRKM_YYYYMM ON STOREQTRKM (YYYYMM);
CREATE TABLE STOREQTRKD (
    @goods-line
    @warehouse-line-cost
    REDETAILBILLFLOWID INTEGER
);
CREATE INDEX STOREQTRKD_BILLID ON STOREQTRKD (BILLID);
-- Other stock-out (bill type 10): CLIENTID is the stock-out type, SFLAG 1
-- when the typed price values the issue.
CREATE TABLE STOREQTCKM (
    @bill-key
    BILLTYPE INTEGER DEFAULT 10,
    @warehouse-head
    FLAGPOST INTEGER DEFAULT 0
);
CREATE INDEX STOREQTCKM_YYYYMM ON STOREQTCKM (YYYYMM);
CREATE TABLE STOREQTCKD (
    @goods-line
    @warehouse-line-cost
    REDETAILBILLFLOWID INTEGER
);
CREATE INDEX STOREQTCKD_BILLID ON STOREQTCKD (BILLID);
-- The lines of posted purchase receipts and sales deliveries with their
-- bill, for the price reference.
CREATE VIEW VIEWCGRKGOODSCODE AS
SELECT m.BILLDATE, m.CODE, m.VENDORID AS vendorid, m.VendorFlag, d.GOODSID, d.UNITPRICE AS unitprice, d.PRICETYPE,
       d.UNITQTY, d.QUANTITY, g.UNIT,
       ROUND(CASE WHEN d.PRICETYPE = 1 THEN d.QUANTITY ELSE d.UNITQTY END * d.UNITPRICE * d.DISC / 100, 2) AS AMT,
       d.STOREID, d.ChanDi AS chandi, d.CaiZhi AS caizhi, d.MEMO
FROM STORECGRKD d JOIN STORECGRKM m ON m.BILLID = d.BILLID LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
CREATE VIEW VIEWXSCKGOODSCODE AS
SELECT m.BILLDATE, m.CODE, m.CLIENTID, m.ClientFlag, d.GOODSID, d.UNITPRICE AS unitprice, d.PRICETYPE,
       d.UNITQTY, d.QUANTITY, g.UNIT,
       ROUND(CASE WHEN d.PRICETYPE = 1 THEN d.QUANTITY ELSE d.UNITQTY END * d.UNITPRICE * d.DISC / 100, 2) AS AMT,
       d.STOREID, d.ChanDi AS chandi, d.CaiZhi AS caizhi, d.MEMO
FROM STOREXSCKD d JOIN STOREXSCKM m ON m.BILLID = d.BILLID LEFT JOIN GOODS g ON g.GOODSID = d.GOODSID
WHERE m.FLAGPOST = 1;
