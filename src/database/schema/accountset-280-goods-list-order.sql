-- The goods lists read every item in this order at start-up: walking an
-- index in it costs less than sorting 50 000 whole rows.
CREATE INDEX GOODS_LIST_ORDER ON GOODS (NAME, SPECNAME, QieChangDu, QieKuanDu, CODE);
