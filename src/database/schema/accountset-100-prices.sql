-- Sales prices per purchase batch: one row per line of a posted purchase
-- receipt (ID = the line's ITEMNO), kept up to date by CGRKGoodsPrice_Update.
-- LSRATE is the weight of one unit in tonnes (the item's RATE, kilograms per
-- unit, × 0.001), so that MSPRICE = DSPRICE × LSRATE is a price per unit.
-- DEQTY / MEQTY: weight and quantity of the batch still in stock.
CREATE TABLE CGRKGoodsPrice (
    ID VARCHAR(30) NOT NULL PRIMARY KEY,
    GOODSID VARCHAR(25),
    STOREID VARCHAR(10),
    CODE VARCHAR(50),
    BILLDate DATE,
    BILLID VARCHAR(20),
    ITEMNO VARCHAR(20),
    CGDSPRICE NUMERIC(18,4) DEFAULT 0,
    CGMSPRICE NUMERIC(18,4) DEFAULT 0,
    QUANTITY NUMERIC(18,6) DEFAULT 0,
    UNITQTY NUMERIC(18,6) DEFAULT 0,
    DEQTY NUMERIC(18,6) DEFAULT 0,
    MEQTY NUMERIC(18,6) DEFAULT 0,
    LSRATE NUMERIC(18,9) DEFAULT 0,
    DSPRICE NUMERIC(18,4) DEFAULT 0,
    DSPRICETax NUMERIC(18,4) DEFAULT 0,
    MSPRICE NUMERIC(18,4) DEFAULT 0,
    MSPRICETax NUMERIC(18,4) DEFAULT 0,
    FuZhuQTY VARCHAR(50),
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    MEMO VARCHAR(200),
    DISC NUMERIC(18,4),
    UNITPRICE NUMERIC(18,6),
    TAXRATE NUMERIC(18,4),
    PRICETYPE INTEGER,
    SpecNameD VARCHAR(50),
    YunFeiFT NUMERIC(18,4),
    JianShu INTEGER,
    LingTou NUMERIC(18,6),
    ZongLen NUMERIC(18,4)
);
CREATE INDEX CGRKGoodsPrice_GOODSID ON CGRKGoodsPrice (GOODSID, BILLDate);
