-- Settings of the account set: one row, GUID '0001'.
CREATE TABLE ACCINFO (
    GUID VARCHAR(10) NOT NULL PRIMARY KEY,
    DANWEINAME VARCHAR(50),
    ADDRESSPHONE VARCHAR(50),
    BANK VARCHAR(50),
    STATUS INTEGER DEFAULT 0,
    STARTDATE DATE,
    YYYYMMFS INTEGER DEFAULT 1,
    YYYYMMFSDATE INTEGER DEFAULT 31,
    NEGCLOSEOFF INTEGER DEFAULT 0,
    JISUANAPRICE INTEGER DEFAULT 0,
    STOREHSFS INTEGER DEFAULT 0,
    XS_TAXRATE NUMERIC(18,4) DEFAULT 0,
    CG_TAXRATE NUMERIC(18,4) DEFAULT 0,
    XSPriceN NUMERIC(18,4) DEFAULT 0,
    DanJuUNITQTY_XS INTEGER DEFAULT 0,
    DanJuQUANTITY_XS INTEGER DEFAULT 3,
    KuCunBJType VARCHAR(50),
    PRINTCOUNT INTEGER DEFAULT 1,
    STEP0 INTEGER DEFAULT 4,
    STEP1 INTEGER DEFAULT 2,
    STEP2 INTEGER DEFAULT 2,
    STEP3 INTEGER DEFAULT 2,
    STEP4 INTEGER DEFAULT 2,
    STEP5 INTEGER DEFAULT 2,
    STEP6 INTEGER DEFAULT 0,
    STEP7 INTEGER DEFAULT 0,
    STEP8 INTEGER DEFAULT 0,
    STEP9 INTEGER DEFAULT 0,
    CW_STATUS INTEGER DEFAULT 0,
    CW_STARTDATE DATE,
    CW_STARTYYYYMM VARCHAR(6),
    CW_JXC_JieHe_Flag INTEGER DEFAULT 0,
    CW_KuaiJiZhiDu VARCHAR(50),
    CW_CredType INTEGER DEFAULT 1,
    BenNianLRKeMu VARCHAR(20),
    VERSION VARCHAR(20)
);

-- Switches and periods, one row per option.
CREATE TABLE accoptions (
    optionname VARCHAR(50) NOT NULL PRIMARY KEY,
    optionvalue VARCHAR(50),
    MEMO VARCHAR(200)
);

CREATE TABLE DanWei (
    单位编码 VARCHAR(10) NOT NULL PRIMARY KEY,
    单位名称 VARCHAR(100),
    税务登记号 VARCHAR(50),
    开户银行及帐号 VARCHAR(100)
);

-- Users and rights; "0001" is the administrator. PSWord holds a salted
-- hash ("pbkdf2$..."), or the plain or scrambled forms of older rows.
CREATE TABLE Users (
    UserID VARCHAR(50) NOT NULL PRIMARY KEY,
    User_Name VARCHAR(50),
    Remark VARCHAR(50),
    CBPriceQX INTEGER DEFAULT 0,
    PSWord VARCHAR(200)
);

CREATE TABLE FunctionM (
    Function_Id VARCHAR(20) NOT NULL PRIMARY KEY,
    Parent_Function_Id VARCHAR(20),
    Program_Name VARCHAR(20),
    Function_Desc VARCHAR(50),
    Control_Owner VARCHAR(30),
    Control_Name VARCHAR(30),
    Control_Desc VARCHAR(50),
    Control_Type VARCHAR(30),
    Flag_ShortCut INTEGER DEFAULT 0,
    ShortCut_Form_Name VARCHAR(30),
    ShortCut_Caption VARCHAR(50),
    ShortCut_Image BLOB,
    ShortCut_Hint VARCHAR(50),
    NeedBusinessControl INTEGER DEFAULT 0,
    BusinessControlType INTEGER
);

CREATE TABLE Security (
    UserID VARCHAR(50) NOT NULL,
    Function_Id VARCHAR(20) NOT NULL,
    CanAccess INTEGER DEFAULT 1,
    Parent_Function_Id VARCHAR(20),
    CONTROL_TYPE VARCHAR(20),
    PRIMARY KEY (UserID, Function_Id)
);

-- Counters of the key and bill-number procedures.
CREATE TABLE KeyCounter (
    CounterName VARCHAR(100) NOT NULL PRIMARY KEY,
    CounterValue INTEGER NOT NULL
);

-- Scratch rows of the pickers; nothing is ever stored here.
CREATE TABLE SYSTEM (
    VENDORID VARCHAR(50),
    CLIENTID VARCHAR(50),
    GOODSID VARCHAR(50),
    CredTypeID INTEGER,
    CredNO INTEGER,
    CredCode INTEGER
);
