-- Vouchers, voucher summaries and the tables the chart of accounts refers
-- to. docs/finance-ledger.md tells how ledgers and statements read them.

-- Voucher heads. CredNO is the serial within the period (YYYYMM), CredCode
-- the number within the period and voucher word (CredTypeID); the save
-- keeps both unique (CW_PingZheng_Fix_Cred_Code_NO). FLAGCheck/BillCheck
-- audit, FLAGPOST/BillPost posting to the books. CODE, the lists' order, is
-- period-word-number once saved.
CREATE TABLE CW_PingZhengM (
    BILLID VARCHAR(20) NOT NULL PRIMARY KEY,
    CODE VARCHAR(30),
    YYYYMM VARCHAR(6),
    BILLDATE DATE,
    BILLTYPE INTEGER DEFAULT 888,
    CredTypeID INTEGER,
    CredCode INTEGER,
    CredNO INTEGER,
    BillNumber INTEGER DEFAULT 0,
    BillMaker VARCHAR(50),
    FLAGCheck INTEGER DEFAULT 0,
    BillCheck VARCHAR(50),
    FLAGPOST INTEGER DEFAULT 0,
    BillPost VARCHAR(50),
    CredNOCF INTEGER DEFAULT 0,
    CredCodeCF INTEGER DEFAULT 0,
    CashMustFlag INTEGER DEFAULT 0,
    CashFlag INTEGER DEFAULT 0,
    MAKEMAN VARCHAR(20),
    POSTMAN VARCHAR(20),
    MEMO VARCHAR(200),
    status INTEGER DEFAULT 0
);
CREATE INDEX CW_PingZhengM_YYYYMM ON CW_PingZhengM (YYYYMM, CredTypeID);

-- Voucher lines: one side per line, amounts signed as entered.
CREATE TABLE CW_PingZhengD (
    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,
    BILLID VARCHAR(20) NOT NULL,
    brief VARCHAR(200),
    ItemBM VARCHAR(20),
    debit NUMERIC(18,2) DEFAULT 0,
    credit NUMERIC(18,2) DEFAULT 0,
    moneyid VARCHAR(10),
    STOREID VARCHAR(10),
    MEMO VARCHAR(200)
);
CREATE INDEX CW_PingZhengD_BILLID ON CW_PingZhengD (BILLID);
CREATE INDEX CW_PingZhengD_ItemBM ON CW_PingZhengD (ItemBM);

-- Standard summary texts of voucher lines.
CREATE TABLE CW_ZhaiYao (
    CW_ZhaiYaoID VARCHAR(20) NOT NULL PRIMARY KEY,
    CODE VARCHAR(20),
    CW_ZhaiYaoNAME VARCHAR(20),
    REMARK VARCHAR(20),
    flag_modify INTEGER DEFAULT 0,
    flag_active INTEGER DEFAULT 0
);

-- Currencies offered to one-currency accounts.
CREATE TABLE moneyhl (
    moneyid VARCHAR(10) NOT NULL PRIMARY KEY,
    name VARCHAR(10),
    rate NUMERIC(18,6) DEFAULT 1
);

-- Opening balances of detail accounts at the start of the finance books:
-- qcye signed in the account's own direction (jhd), ljjf/ljdf the debit and
-- credit of the year before the start period.
CREATE TABLE kmqc (
    itembm VARCHAR(20) NOT NULL PRIMARY KEY,
    qcye NUMERIC(18,2) DEFAULT 0,
    ljjf NUMERIC(18,2) DEFAULT 0,
    ljdf NUMERIC(18,2) DEFAULT 0
);
-- Opening balances by department and by project.
CREATE TABLE bmqc (
    itembm VARCHAR(20) NOT NULL,
    BUMENID VARCHAR(10) NOT NULL,
    balance NUMERIC(18,2) DEFAULT 0,
    PRIMARY KEY (itembm, BUMENID)
);
CREATE TABLE xmqc (
    itembm VARCHAR(20) NOT NULL,
    XMID VARCHAR(20) NOT NULL,
    balance NUMERIC(18,2) DEFAULT 0,
    PRIMARY KEY (itembm, XMID)
);

INSERT INTO moneyhl (moneyid, name, rate) VALUES ('RMB', '人民币', 1);
INSERT INTO moneyhl (moneyid, name, rate) VALUES ('USD', '美元', 7);

INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME, REMARK) VALUES ('00000001', 'SK', '收到货款', '');
INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME, REMARK) VALUES ('00000002', 'FK', '支付货款', '');
INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME, REMARK) VALUES ('00000003', 'TX', '提取现金', '');
INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME, REMARK) VALUES ('00000004', 'XS', '销售收入', '');
