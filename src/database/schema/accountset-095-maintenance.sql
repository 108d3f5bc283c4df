-- Bill kinds with their number prefixes, as the options window lists them.
CREATE TABLE billname (
    BILLTYPEID INTEGER NOT NULL PRIMARY KEY,
    NAME VARCHAR(50),
    BILLFLAG VARCHAR(10)
);

INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (1, '采购入库', 'RK');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (2, '销售出库', 'XK');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (3, '其他收入', 'QS');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (4, '销售收款', 'SK');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (5, '转仓单', 'DB');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (6, '仓库盘点单', 'PD');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (7, '采购退货', 'CT');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (8, '采购付款', 'FK');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (9, '入库单', 'QR');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (10, '出库单', 'QC');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (11, '银行存取款单', 'MV');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (12, '销售退货', 'XT');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (13, '费用开支', 'FY');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (16, '运费付款单', 'YF');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (21, '采购发票登记', 'CF');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (22, '销售发票登记', 'XF');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (102, '销售订单', 'XD');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (103, '采购订单', 'CD');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (201, '加工单', 'JG');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (202, '切割单', 'QG');
INSERT INTO billname (BILLTYPEID, NAME, BILLFLAG) VALUES (203, 'A型切割单', 'QA');

-- The fields an Excel workbook may fill, by the captions the workbook's
-- first row uses. SortNo keeps the order the import lists them in.
CREATE TABLE Sys_DictTable (
    SortNo INTEGER NOT NULL PRIMARY KEY,
    tableName VARCHAR(30) NOT NULL,
    fieldName VARCHAR(50) NOT NULL,
    chineseName VARCHAR(50) NOT NULL,
    ExeclIn INTEGER DEFAULT 0,
    ExeclInMUST INTEGER DEFAULT 0
);

INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (101, 'GOODS', 'CODE', '钢材编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (102, 'GOODS', 'NAME', '钢材名称', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (103, 'GOODS', 'SPECNAME', '钢材规格', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (104, 'GOODS', 'LCODE', '钢材类别编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (105, 'GOODS', 'UNIT', '数量单位', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (106, 'GOODS', 'RATE', '理算系数', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (107, 'GOODS', 'modelNAME', '钢材材质', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (108, 'GOODS', 'MAKEAREA', '钢材产地', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (109, 'GOODS', 'MEMO', '备注', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (201, 'VENDOR', 'CODE', '供应商编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (202, 'VENDOR', 'NAME', '供应商名称', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (203, 'VENDOR', 'AREAID', '地区编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (204, 'VENDOR', 'CONTATOR', '联系人', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (205, 'VENDOR', 'PHONE', '电话', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (206, 'VENDOR', 'ADDRESS', '地址', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (207, 'VENDOR', 'BANK', '开户银行', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (208, 'VENDOR', 'BANKID', '银行帐号', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (209, 'VENDOR', 'TAXID', '税号', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (210, 'VENDOR', 'BEGINAMOUNT', '期初应付款', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (301, 'CLIENT', 'CODE', '客户编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (302, 'CLIENT', 'NAME', '客户名称', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (303, 'CLIENT', 'AREAID', '地区编号', 1, 1);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (304, 'CLIENT', 'CONTATOR', '联系人', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (305, 'CLIENT', 'PHONE', '电话', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (306, 'CLIENT', 'ADDRESS', '地址', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (307, 'CLIENT', 'BANK', '开户银行', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (308, 'CLIENT', 'BANKID', '银行帐号', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (309, 'CLIENT', 'TAXID', '税号', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (310, 'CLIENT', 'CREDIT', '信用额度', 1, 0);
INSERT INTO Sys_DictTable (SortNo, tableName, fieldName, chineseName, ExeclIn, ExeclInMUST) VALUES (311, 'CLIENT', 'BEGINAMOUNT', '期初应收款', 1, 0);
