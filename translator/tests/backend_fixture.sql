-- The library rows the back-end test scripts call, with the column order of formula.db.
CREATE TABLE Function (
    funcname TEXT, type INTEGER, filename TEXT, compiled INTEGER, para_type TEXT, para_name TEXT,
    "return" INTEGER, displayname TEXT, prefix TEXT, leading TEXT, trailing TEXT,
    sub_type INTEGER, isMain INTEGER, detailInfo TEXT);
INSERT INTO Function VALUES ('PlotNumeric', 1, '', 1, '7,4', 'Name,Value', 0, '输出数值型值', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('Close', 1, '', 1, '4', 'Offset', 4, '收盘价', 'Data(0).', '', '', 0, 0, '');
INSERT INTO Function VALUES ('AverageFC', 0, 'AverageFC.zep', 1, '6,4', 'Price,Length', 4, '快速平均', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('MA', 0, 'MA.zep', 1, '6,4', 'Price,Length', 4, '均线', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('XAverage', 0, 'XAverage.zep', 1, '6,4', 'Price,Length', 4, '指数平均', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('CrossOver', 0, 'CrossOver.zep', 1, '6,6', 'Price1,Price2', 1, '上穿', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('TrueHigh', 0, 'TrueHigh.zep', 1, '', '', 4, '真实高点', '', '', '', 0, 0, '');
CREATE TABLE Constant (name TEXT, cn_name TEXT, type INTEGER);
INSERT INTO Constant VALUES ('0xFF0000', 'COLOR_RED', 0);
