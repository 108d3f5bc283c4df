-- The column groups the table scripts share. A line "    @name" in a
-- script stands for the group's columns, in order, so every script still
-- creates exactly the tables it always did. A group may name values {1},
-- {2} …, given as "@name(first | second)": statements that differ only in
-- their table names are written once.

-- A bill's key, number, date and period.
@bill-key
    BILLID VARCHAR(20) NOT NULL PRIMARY KEY,
    CODE VARCHAR(30),
    BILLDATE DATE,
    YYYYMM VARCHAR(6),

-- A line of goods: the item, its store, pieces and weight, priced per tonne or per piece.
@goods-line
    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,
    BILLID VARCHAR(20) NOT NULL,
    STOREID VARCHAR(10),
    GOODSID VARCHAR(25),
    JianShu INTEGER,
    LingTou NUMERIC(18,6),
    UNITQTY NUMERIC(18,6) DEFAULT 0,
    FuZhuQTY VARCHAR(50),
    QUANTITY NUMERIC(18,6) DEFAULT 0,
    PRICETYPE INTEGER DEFAULT 1,
    UNITPRICE NUMERIC(18,6) DEFAULT 0,

-- The staff, posting and invoice columns of a trade bill.
@trade-head
    EMPID VARCHAR(20),
    BUMENID VARCHAR(20),
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),
    FLAGPOST INTEGER DEFAULT 0,
    MEMO VARCHAR(200),
    SFLAG INTEGER DEFAULT 0,
    PAYTYPEID VARCHAR(20),
    BANKID VARCHAR(20),
    INVOICECODE VARCHAR(30),
    INVOICEDATE DATE,
    INVOICEFLAG INTEGER,
    OLDBILLCODE VARCHAR(30),
    REFERBILLCODE VARCHAR(30),
    YaoPiaoFlag INTEGER DEFAULT 0,

-- A statement bill's header.
@statement-bill
    BILLID VARCHAR(30) NOT NULL PRIMARY KEY,
    CODE VARCHAR(20),
    BILLTYPE INTEGER DEFAULT 711,
    BILLDATE DATE,
    YYYYMM VARCHAR(20),
    MAKEMAN VARCHAR(20),
    EMPID VARCHAR(20),
    POSTMAN VARCHAR(20),
    FLAGPOST INTEGER DEFAULT 0,
    DanWeiName VARCHAR(100),
    MEMO VARCHAR(100),
    OLDBILLCODE VARCHAR(30),
    REFERBILLCODE VARCHAR(30),
    SFLAG INTEGER DEFAULT 0,
    UNITID VARCHAR(20),

-- A warehouse line's price, origin, note, cost and stock-ledger row.
@warehouse-line-cost
    PRICE NUMERIC(18,6) DEFAULT 0,
    DISC NUMERIC(18,4) DEFAULT 100,
    TAXRATE NUMERIC(18,4) DEFAULT 0,
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    MEMO VARCHAR(200),
    APRICE NUMERIC(18,6),
    DETAILBILLFLOWID INTEGER,

-- A warehouse bill's partner, staff, payment and invoice columns.
@warehouse-head
    CLIENTID VARCHAR(20),
    VENDORID VARCHAR(20),
    SFLAG INTEGER DEFAULT 0,
    OLDBILLCODE VARCHAR(30),
    REFERBILLCODE VARCHAR(30),
    BUMENID VARCHAR(20),
    EMPID VARCHAR(20),
    BANKID VARCHAR(20),
    PAYTYPEID VARCHAR(20),
    INVOICEDATE DATE,
    INVOICECODE VARCHAR(30),
    INVOICEFLAG INTEGER,
    MEMO VARCHAR(200),
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),

-- A statement row's cells.
@statement-cells
    ITEMNO VARCHAR(30) NOT NULL PRIMARY KEY,
    BILLID VARCHAR(30) NOT NULL,
    XuHao INTEGER,
    A VARCHAR(500),
    B VARCHAR(500),
    C VARCHAR(500),
    D VARCHAR(500),
    E VARCHAR(500),
    F VARCHAR(500),

-- A settlement's payment, staff and posting columns.
@settlement-head
    PAYTYPEID VARCHAR(20),
    bankid VARCHAR(20),
    OLDBILLCODE VARCHAR(30),
    BUMENID VARCHAR(20),
    EMPID VARCHAR(20),
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),
    FLAGPOST INTEGER DEFAULT 0,
    MEMO VARCHAR(200),
    SFLAG INTEGER DEFAULT 0,

-- A line naming the bill it settles or invoices and how much of it.
@related-bill-line
    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,
    BILLID VARCHAR(20) NOT NULL,
    REBILLID VARCHAR(20),
    REBILLTYPE INTEGER,
    REBILLCODE VARCHAR(30),
    REBILLDATE DATE,
    REBILLSUMAMT NUMERIC(18,4) DEFAULT 0,
    REBILLDISCAMT NUMERIC(18,4) DEFAULT 0,
    AMT NUMERIC(18,4) DEFAULT 0,

-- A client's or vendor's particulars and opening balance.
@partner
    CODE VARCHAR(15),
    NAME VARCHAR(48),
    AREAID VARCHAR(20),
    LEV INTEGER,
    bumenid VARCHAR(20),
    EMPID VARCHAR(20),
    CONTATOR VARCHAR(8),
    PHONE VARCHAR(20),
    MOBILEPHONE VARCHAR(15),
    legalrep VARCHAR(20),
    tel2 VARCHAR(20),
    FAX VARCHAR(15),
    ZIP VARCHAR(8),
    ADDRESS VARCHAR(48),
    HeSuanFlag INTEGER DEFAULT 0,
    EMAIL VARCHAR(30),
    URL VARCHAR(30),
    BANK VARCHAR(40),
    BANKID VARCHAR(40),
    TAXID VARCHAR(25),
    CREDIT NUMERIC(18,4) DEFAULT 0,
    QiXianDays INTEGER DEFAULT 0,
    shiptype VARCHAR(20),
    shipto VARCHAR(20),
    MEMO VARCHAR(20),
    BEGINAMOUNT NUMERIC(18,4) DEFAULT 0,

-- A cash bill's staff and posting columns.
@cash-head
    EMPID VARCHAR(20),
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),
    FLAGPOST INTEGER DEFAULT 0,
    MEMO VARCHAR(100),
    SFLAG INTEGER DEFAULT 0,
    OLDBILLCODE VARCHAR(30),
    REFERBILLCODE VARCHAR(30),

-- A money-ledger row's bill.
@ledger-row
    ID INTEGER NOT NULL PRIMARY KEY,
    YYYYMM VARCHAR(6) NOT NULL,
    BILLDATE DATE,
    BILLID VARCHAR(20) NOT NULL,
    BILLCODE VARCHAR(30),
    BILLTYPE INTEGER NOT NULL,

-- A sales bill's invoice status and freight: carriers, cars, destinations, prices and totals.
@sales-freight
    STATUS INTEGER DEFAULT 0,
    CARCODE VARCHAR(200),
    ChaCheSID VARCHAR(20),
    ChaCheSCarNO VARCHAR(50),
    ChaCheSCarTO VARCHAR(50),
    ChaChePrice NUMERIC(18,4) DEFAULT 0,
    PanYunSID VARCHAR(20),
    PanYunSCarNO VARCHAR(50),
    PanYunSCarTO VARCHAR(50),
    PanYunPrice NUMERIC(18,4) DEFAULT 0,
    QiTaFeiYong NUMERIC(18,4) DEFAULT 0,
    YunFeiZhiFuFX VARCHAR(50),
    SumQuanTITY NUMERIC(18,6) DEFAULT 0,
    VendorHKSum NUMERIC(18,4) DEFAULT 0,

-- A purchase bill's invoice status and freight: carriers, cars, prices and totals.
@purchase-freight
    STATUS INTEGER DEFAULT 0,
    CARCODE VARCHAR(200),
    ChaCheSID VARCHAR(20),
    ChaCheSCarNO VARCHAR(50),
    ChaChePrice NUMERIC(18,4) DEFAULT 0,
    PanYunSID VARCHAR(20),
    PanYunSCarNO VARCHAR(50),
    PanYunPrice NUMERIC(18,4) DEFAULT 0,
    QiTaFeiYong NUMERIC(18,4) DEFAULT 0,
    YunFeiZhiFuFX VARCHAR(50),
    SumQuanTITY NUMERIC(18,6) DEFAULT 0,
    VendorHKSum NUMERIC(18,4) DEFAULT 0,

-- A sales line's terms: discount, tax, freight share, prices, size, origin, length and note.
@sales-line-terms
    DISC NUMERIC(18,4) DEFAULT 100,
    TAXRATE NUMERIC(18,4) DEFAULT 0,
    YunFeiFT NUMERIC(18,4) DEFAULT 0,
    DXSPrice NUMERIC(18,4),
    MXSPrice NUMERIC(18,4),
    SpecNameD VARCHAR(50),
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    ZongLen NUMERIC(18,4),
    MEMO VARCHAR(200),

-- A purchase line's terms: discount, tax, freight share, origin, length, dates and note.
@purchase-line-terms
    DISC NUMERIC(18,4) DEFAULT 100,
    TAXRATE NUMERIC(18,4) DEFAULT 0,
    YunFeiFT NUMERIC(18,4) DEFAULT 0,
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    ZongLen NUMERIC(18,4),
    PRODUCTDATE DATE,
    VALIDDATE DATE,
    MEMO VARCHAR(200),

-- A return line's terms, price and cost.
@return-line-terms
    DISC NUMERIC(18,4) DEFAULT 100,
    TAXRATE NUMERIC(18,4) DEFAULT 0,
    CaiZhi VARCHAR(50),
    ChanDi VARCHAR(50),
    MEMO VARCHAR(200),
    PRICE NUMERIC(18,6),
    APRICE NUMERIC(18,6),

-- A settlement's partner, type, amounts and invoice.
@settlement-amounts
    VENDOR_CLIENT_ID VARCHAR(20),
    SFKTYPE INTEGER,
    AMT NUMERIC(18,4) DEFAULT 0,
    WFPAMT NUMERIC(18,4) DEFAULT 0,
    INVOICECODE VARCHAR(30),
    INVOICEDATE DATE,
    INVOICEFLAG INTEGER,

-- A bill's note, old numbers, flag and the people who made and posted it.
@bill-notes
    MEMO VARCHAR(200),
    OLDBILLCODE VARCHAR(30),
    REFERBILLCODE VARCHAR(30),
    SFLAG INTEGER DEFAULT 0,
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),

-- A money-lines bill's payment method, account, client and department.
@money-lines-head
    PAYTYPEID VARCHAR(20),
    VENDORID VARCHAR(20),
    CLIENTID VARCHAR(20),
    ClientFlag INTEGER DEFAULT 0,
    BUMENID VARCHAR(20),

-- A money line: its type (in STOREID), note and amount (in QUANTITY).
@money-line
    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,
    BILLID VARCHAR(20) NOT NULL,
    STOREID VARCHAR(20),
    MEMO VARCHAR(50),
    QUANTITY NUMERIC(18,4) DEFAULT 0,
    DISC NUMERIC(18,4) DEFAULT 0,

-- A day-totals row's day, kind, partner ({1}, its flag {2}) and salesman.
@day-total-keys
    BILLDATE DATE,
    BILLTYPE INTEGER NOT NULL,
    {1} VARCHAR(20),
    {2} INTEGER,
    EMPID VARCHAR(20),
    BUMENID VARCHAR(20),

-- A day-totals row's sums of weight, pieces and amount (the tax follows).
@day-total-amounts
    QUANTITY NUMERIC(18,6) DEFAULT 0,
    UNITQTY NUMERIC(18,6) DEFAULT 0,
    AMT NUMERIC(18,4) DEFAULT 0,

-- On PostgreSQL: a posted head's write notes its old and new day in {1}.
@noted-day-head
/* PostgreSQL */ CREATE FUNCTION {1}_HEAD() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP <> 'INSERT' AND OLD.FLAGPOST = 1 THEN INSERT INTO {1} (BILLDATE) VALUES (OLD.BILLDATE); END IF; IF TG_OP <> 'DELETE' AND NEW.FLAGPOST = 1 THEN INSERT INTO {1} (BILLDATE) VALUES (NEW.BILLDATE); END IF; RETURN NULL; END $$;

-- Every write to a posted bill of head {2} and lines {3} notes its day in
-- {1}: a head's write when one of the columns {4} changes, a line's when one
-- of {5} does. On PostgreSQL the lines' function is {6}, the heads' is
-- @noted-day-head's.
@noted-day-bill
/* SQLite */ CREATE TRIGGER {2}_TOTALDAY_I AFTER INSERT ON {2} WHEN NEW.FLAGPOST = 1 BEGIN INSERT INTO {1} (BILLDATE) VALUES (NEW.BILLDATE); END;
/* SQLite */ CREATE TRIGGER {2}_TOTALDAY_U AFTER UPDATE OF {4} ON {2} WHEN OLD.FLAGPOST = 1 OR NEW.FLAGPOST = 1 BEGIN INSERT INTO {1} (BILLDATE) VALUES (OLD.BILLDATE); INSERT INTO {1} (BILLDATE) VALUES (NEW.BILLDATE); END;
/* SQLite */ CREATE TRIGGER {2}_TOTALDAY_D AFTER DELETE ON {2} WHEN OLD.FLAGPOST = 1 BEGIN INSERT INTO {1} (BILLDATE) VALUES (OLD.BILLDATE); END;
/* SQLite */ CREATE TRIGGER {3}_TOTALDAY_I AFTER INSERT ON {3} BEGIN INSERT INTO {1} (BILLDATE) SELECT BILLDATE FROM {2} WHERE BILLID = NEW.BILLID AND FLAGPOST = 1; END;
/* SQLite */ CREATE TRIGGER {3}_TOTALDAY_U AFTER UPDATE OF {5} ON {3} BEGIN INSERT INTO {1} (BILLDATE) SELECT BILLDATE FROM {2} WHERE BILLID IN (OLD.BILLID, NEW.BILLID) AND FLAGPOST = 1; END;
/* SQLite */ CREATE TRIGGER {3}_TOTALDAY_D AFTER DELETE ON {3} BEGIN INSERT INTO {1} (BILLDATE) SELECT BILLDATE FROM {2} WHERE BILLID = OLD.BILLID AND FLAGPOST = 1; END;
/* PostgreSQL */ CREATE FUNCTION {6}() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP <> 'INSERT' THEN INSERT INTO {1} (BILLDATE) SELECT BILLDATE FROM {2} WHERE BILLID = OLD.BILLID AND FLAGPOST = 1; END IF; IF TG_OP <> 'DELETE' THEN INSERT INTO {1} (BILLDATE) SELECT BILLDATE FROM {2} WHERE BILLID = NEW.BILLID AND FLAGPOST = 1; END IF; RETURN NULL; END $$;
/* PostgreSQL */ CREATE TRIGGER {2}_TOTALDAY AFTER INSERT OR DELETE OR UPDATE OF {4} ON {2} FOR EACH ROW EXECUTE FUNCTION {1}_HEAD();
/* PostgreSQL */ CREATE TRIGGER {3}_TOTALDAY AFTER INSERT OR DELETE OR UPDATE OF {5} ON {3} FOR EACH ROW EXECUTE FUNCTION {6}();
