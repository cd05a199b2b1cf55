-- The indicators the strategy generator offers, one row per display name of table Function
-- (foundation/databases/formula_standard.sql). CallTemplate takes the parameter variables joined
-- by "," and then the output variables joined by "," (the outputs alone for an indicator without
-- parameters) and calls the indicator's line word of the function library; Outputs names the
-- outputs in the order of that call. The quick conditions of each side and the extra right-hand
-- operands are joined by "|". Read by position.
CREATE TABLE FunCall (
    id              INTEGER PRIMARY KEY,
    DisplayName     TEXT,  -- 1
    CallTemplate    TEXT,  -- 2
    Outputs         TEXT,  -- 3
    LongConditions  TEXT,  -- 4
    ShortConditions TEXT,  -- 5
    ExtraOperands   TEXT   -- 6
);

INSERT INTO FunCall (DisplayName, CallTemplate, Outputs, LongConditions, ShortConditions, ExtraOperands) VALUES
 ('MA 移动平均线组合', 'AvgsheafLines(%s,%s);', 'MA1|MA2|MA3|MA4|MA5',
  'MA1上穿MA2|MA2上穿MA3|现价上穿MA1', 'MA1下穿MA2|MA2下穿MA3|现价下穿MA1', ''),
 ('Expoline 指数移动平均线', 'ExpolineLines(%s,%s);', 'EMA1|EMA2|EMA3|EMA4|EMA5',
  'EMA1上穿EMA2|EMA2上穿EMA3|收盘价>EMA1', 'EMA1下穿EMA2|EMA2下穿EMA3|收盘价<EMA1', ''),
 ('Bandline 均线通道', 'BandlineLines(%s,%s);', 'MAH|MAL|MAC',
  '收盘价上穿MAH|MAC向上', '收盘价下穿MAL|MAC向下', ''),
 ('Fallsline 瀑布线', 'FallslineLines(%s,%s);', 'PB1|PB2|PB3|PB4|PB5|PB6',
  'PB1上穿PB2|现价上穿PB1', 'PB1下穿PB2|现价下穿PB1', ''),
 ('Deviline 乖离率指标', 'DevilineLines(%s,%s);', 'Deviline1|Deviline2|Deviline3',
  'Deviline1上穿0|Deviline1向上', 'Deviline1下穿0|Deviline1向下', '0|-5|5'),
 ('Avgline', 'AvglineLines(%s,%s);', 'MA1',
  '现价上穿MA1|收盘价>MA1', '现价下穿MA1|收盘价<MA1', ''),
 ('Triavg 三重指数平滑移动平均线', 'TriavgLines(%s,%s);', 'Triavg|AvgTriavg|Ref',
  'Triavg上穿AvgTriavg|Triavg上穿Ref', 'Triavg下穿AvgTriavg|Triavg下穿Ref', '0'),
 ('Intline 持仓量指标', 'IntlineLines(%s);', 'OpenInt',
  'OpenInt向上', 'OpenInt向下', '0|10000|100000');
