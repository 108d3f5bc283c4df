-- Rows every account set starts with. The periods, the company texts and
-- the start dates are filled in by the code that creates the account set.
INSERT INTO ACCINFO (GUID, DANWEINAME, ADDRESSPHONE, BANK, STATUS, YYYYMMFS, YYYYMMFSDATE,
                     NEGCLOSEOFF, JISUANAPRICE, STOREHSFS, XS_TAXRATE, CG_TAXRATE, XSPriceN,
                     DanJuUNITQTY_XS, DanJuQUANTITY_XS, KuCunBJType, PRINTCOUNT,
                     CW_STATUS, CW_JXC_JieHe_Flag, CW_KuaiJiZhiDu, CW_CredType, BenNianLRKeMu, VERSION)
VALUES ('0001', '', '', '', 0, 1, 31, 0, 0, 0, 13, 13, 0, 0, 3, '重量', 1, 0, 0, '2013', 1, '4103', '1.8');

INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('YYYYMM', '', '进销存当前期间');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('CW_YYYYMM', '', '财务当前期间');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('BILLNOFLAG', '1', '单据编号方式: 1 年月, 0 年月日');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('ZhongLiangXZ', '0', '出库单重量超理论重量限值报警');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('XSPriceXZ', '0', '出库单价格低于最低销售价报警');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('FuKuCunOUTQty', '0', '出库单记帐库存不足按数量提示');
INSERT INTO accoptions (optionname, optionvalue, MEMO) VALUES ('MainPicture', '', '');

INSERT INTO DanWei (单位编码, 单位名称, 税务登记号, 开户银行及帐号) VALUES ('0001', '', '', '');

INSERT INTO Users (UserID, User_Name, Remark, CBPriceQX, PSWord) VALUES ('0001', '系统管理员', '', 1, '');

INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('00', '钢材类别', '', '钢材类别');

INSERT INTO INF_COSTINGTYPE (INF_COSTINGTYPEID, NAME) VALUES (1, '移动加权平均法');
INSERT INTO INF_COSTINGTYPE (INF_COSTINGTYPEID, NAME) VALUES (2, '个别计价法');
INSERT INTO INF_COSTINGTYPE (INF_COSTINGTYPEID, NAME) VALUES (3, '全月一次加权平均法');
INSERT INTO INF_COSTINGTYPE (INF_COSTINGTYPEID, NAME) VALUES (6, '先进先出法');

INSERT INTO INVOICETYPE (INVOICEFLAG, NAME) VALUES (1, '收据');
INSERT INTO INVOICETYPE (INVOICEFLAG, NAME) VALUES (2, '普通发票');
INSERT INTO INVOICETYPE (INVOICEFLAG, NAME) VALUES (3, '增值税发票');

INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (1, '应付帐款', 0);
INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (2, '预付帐款', 0);
INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (3, '预付冲应付', 0);
INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (4, '应收帐款', 1);
INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (5, '预收帐款', 1);
INSERT INTO SFKTYPE (SFKTYPE, NAME, FLAG) VALUES (6, '预收冲应收', 1);

-- Voucher words of the three schemes; CW_CredType 1 uses 记.
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (1, '记', 1, 1);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (2, '收', 2, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (3, '付', 2, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (4, '转', 2, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (5, '现收', 3, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (6, '现付', 3, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (7, '银收', 3, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (8, '银付', 3, 0);
INSERT INTO Credtype (CredTypeID, NAME, typeid, currSet) VALUES (9, '转', 3, 0);

INSERT INTO SEX (NAME) VALUES ('男');
INSERT INTO SEX (NAME) VALUES ('女');

INSERT INTO LEV (LEV, LEVNAME) VALUES (1, '一级');
INSERT INTO LEV (LEV, LEVNAME) VALUES (2, '二级');
INSERT INTO LEV (LEV, LEVNAME) VALUES (3, '三级');

-- A small chart of accounts for a trading company.
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('1001', '库存现金', '库存现金', '0000', 1, 1, 1, 1, 1);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('1002', '银行存款', '银行存款', '0000', 1, 1, 1, 1, 1);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('1122', '应收账款', '应收账款', '0000', 1, 1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('1405', '库存商品', '库存商品', '0000', 1, 1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('2202', '应付账款', '应付账款', '0000', 2, -1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('2221', '应交税费', '应交税费', '0000', 2, -1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('3001', '实收资本', '实收资本', '0000', 3, -1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('4103', '本年利润', '本年利润', '0000', 3, -1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('6001', '主营业务收入', '主营业务收入', '0000', 5, -1, 1, 1, 0);
INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag, xjll) VALUES ('6401', '主营业务成本', '主营业务成本', '0000', 5, 1, 1, 1, 0);
