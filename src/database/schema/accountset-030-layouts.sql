-- Column layouts of the bill and report grids (SETCOL) and of the tree
-- lists (SETCOLDBTREE), per bill or list name and edition flag; the QS
-- columns hold the defaults that "restore defaults" brings back.
CREATE TABLE SETCOL (
    BILLNAME VARCHAR(50) NOT NULL,
    ProgramName VARCHAR(20) NOT NULL,
    ID VARCHAR(20) NOT NULL,
    FEILDNAME VARCHAR(20),
    LEN VARCHAR(20),
    CHINESENAME VARCHAR(20),
    FABC VARCHAR(20),
    FGROUP VARCHAR(20),
    SHOWFLAG INTEGER,
    HAVEGROUP INTEGER,
    QSLEN VARCHAR(20),
    QSCHINESENAME VARCHAR(20),
    QSSHOWFLAG INTEGER,
    PRIMARY KEY (BILLNAME, ProgramName, ID)
);
CREATE TABLE SETCOLDBTREE (
    BILLNAME VARCHAR(50) NOT NULL,
    ProgramName VARCHAR(50) NOT NULL,
    USERID VARCHAR(50),
    FEILDNAME VARCHAR(80) NOT NULL,
    DBCaption VARCHAR(50),
    DBWidth INTEGER,
    DBVisible INTEGER,
    DBIndex INTEGER,
    DBColIndex INTEGER,
    DBRowIndex INTEGER,
    DBBandIndex INTEGER,
    DBLineCount INTEGER,
    DBSortOrder VARCHAR(50),
    QSDBCaption VARCHAR(50),
    QSDBWidth INTEGER,
    QSDBVisible INTEGER,
    QSDBIndex INTEGER,
    QSDBColIndex INTEGER,
    PRIMARY KEY (BILLNAME, ProgramName, FEILDNAME)
);
