-- The standard cash-flow items (codes 2-2): three activity groups, each
-- with its inflow (DCFlag 1) and outflow (-1) lines. Only detail items take
-- amounts; a group has no direction of its own.
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('01', '经营活动产生的现金流量', 0, 0);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0101', '销售商品、提供劳务收到的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0102', '收到的税费返还', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0103', '收到其他与经营活动有关的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0104', '购买商品、接受劳务支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0105', '支付给职工以及为职工支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0106', '支付的各项税费', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0107', '支付其他与经营活动有关的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('02', '投资活动产生的现金流量', 0, 0);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0201', '收回投资收到的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0202', '取得投资收益收到的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0203', '处置固定资产、无形资产和其他长期资产收回的现金净额', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0204', '收到其他与投资活动有关的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0205', '购建固定资产、无形资产和其他长期资产支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0206', '投资支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0207', '支付其他与投资活动有关的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('03', '筹资活动产生的现金流量', 0, 0);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0301', '吸收投资收到的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0302', '取得借款收到的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0303', '收到其他与筹资活动有关的现金', 1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0304', '偿还债务支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0305', '分配股利、利润或偿付利息支付的现金', -1, 1);
INSERT INTO CW_Cash (CW_CashID, Name, DCFlag, DetailFlag) VALUES ('0306', '支付其他与筹资活动有关的现金', -1, 1);
