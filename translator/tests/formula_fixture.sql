-- A small function library with the column order of the script editor's formula.db.
CREATE TABLE Function (
    funcname TEXT, type INTEGER, filename TEXT, compiled INTEGER, para_type TEXT, para_name TEXT,
    "return" INTEGER, displayname TEXT, prefix TEXT, leading TEXT, trailing TEXT,
    sub_type INTEGER, isMain INTEGER, detailInfo TEXT);
INSERT INTO Function VALUES ('Average', 0, 'Average.zep', 1, '6,4', 'Price,Length', 4, '平均值', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('MA', 3, 'MA.zep', 1, '4,4,6', 'a,b,c', 4, '均线', '', '', '', 2, 1, '说明|||');
INSERT INTO Function VALUES ('Close', 1, '', 1, '4', 'offset', 4, '收盘价序列', 'Data(0).', 'a,,b', ',c,', 0, 0, '');
INSERT INTO Function VALUES ('Odd', 1, '', 1, '4,6', 'x', 1, 'Odd', NULL, NULL, NULL, 0, 0, NULL);
INSERT INTO Function VALUES ('Bare', 1, '', 0, '', 'ignored', 7, 'Bare', '', '', '', 0, 0, '');
CREATE TABLE Constant (name TEXT, cn_name TEXT, type INTEGER);
INSERT INTO Constant VALUES ('COLOR_RED', '红色', 0);
INSERT INTO Constant VALUES ('RED_ONE', '红色', 1);
