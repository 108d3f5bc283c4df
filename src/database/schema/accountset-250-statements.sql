-- Financial statements and their templates: a header per document and its
-- cells row by row. A template's value cells hold formulas
-- (docs/statement-formulas.md); a statement keeps its rows' formulas in
-- GONGSHI, so that recalculating it does not depend on the template any more.

-- 利润表模板
CREATE TABLE STORECW_LRBMBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_LRBMBD (
    @statement-cells
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_LRBMBD_BILLID ON STORECW_LRBMBD (BILLID);

-- 利润表
CREATE TABLE STORECW_LRBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_LRBD (
    @statement-cells
    GONGSHI VARCHAR(4000),
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_LRBD_BILLID ON STORECW_LRBD (BILLID);

-- 资产负债表模板
CREATE TABLE STORECW_ZCFZBMBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_ZCFZBMBD (
    @statement-cells
    G VARCHAR(500),
    H VARCHAR(500),
    I VARCHAR(500),
    J VARCHAR(500),
    K VARCHAR(500),
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_ZCFZBMBD_BILLID ON STORECW_ZCFZBMBD (BILLID);

-- 资产负债表
CREATE TABLE STORECW_ZCFZBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_ZCFZBD (
    @statement-cells
    G VARCHAR(500),
    H VARCHAR(500),
    I VARCHAR(500),
    K VARCHAR(500),
    GONGSHI VARCHAR(4000),
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_ZCFZBD_BILLID ON STORECW_ZCFZBD (BILLID);

-- 现金流量表模板
CREATE TABLE STORECW_XJLLBMBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_XJLLBMBD (
    @statement-cells
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_XJLLBMBD_BILLID ON STORECW_XJLLBMBD (BILLID);

-- 现金流量表
CREATE TABLE STORECW_XJLLBM (
    @statement-bill
    BUMENID VARCHAR(20)
);
CREATE TABLE STORECW_XJLLBD (
    @statement-cells
    GONGSHI VARCHAR(4000),
    GOODSID VARCHAR(20),
    UNITID VARCHAR(20)
);
CREATE INDEX STORECW_XJLLBD_BILLID ON STORECW_XJLLBD (BILLID);

-- The carry-forward's share of the cached period totals: the profit
-- statement reads profit and loss without the vouchers that carry it to
-- 本年利润.
ALTER TABLE CW_KeMuQiJianHZ ADD COLUMN jzdebit NUMERIC(18,2) DEFAULT 0;
ALTER TABLE CW_KeMuQiJianHZ ADD COLUMN jzcredit NUMERIC(18,2) DEFAULT 0;
UPDATE CW_KeMuQiJianHZ SET
    jzdebit = COALESCE((SELECT SUM(COALESCE(d.debit, 0)) FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID
                        WHERE m.FLAGPOST = 1 AND m.JieZhuanFlag = 1 AND m.YYYYMM = CW_KeMuQiJianHZ.YYYYMM
                          AND d.ItemBM = CW_KeMuQiJianHZ.itembm), 0),
    jzcredit = COALESCE((SELECT SUM(COALESCE(d.credit, 0)) FROM CW_PingZhengD d JOIN CW_PingZhengM m ON m.BILLID = d.BILLID
                         WHERE m.FLAGPOST = 1 AND m.JieZhuanFlag = 1 AND m.YYYYMM = CW_KeMuQiJianHZ.YYYYMM
                           AND d.ItemBM = CW_KeMuQiJianHZ.itembm), 0);
