-- The eight standard indicators of the formula library and the shipped strategy MaCross
-- (plug-ins in system/formula/standard/).
-- type 3 = indicator; para_type 4 = Numeric; sub_type 1 trend, 2 oscillator, 3 volume and
-- open interest; isMain 1 = drawn over the K-lines.
INSERT INTO Function VALUES
 ('Fallsline', 3, 'Fallsline.zep', 1, '4,4,4,4,4,4', 'M1,M2,M3,M4,M5,M6', 0, 'Fallsline 瀑布线', '', '', '', 1, 1,
  'Fallsline|||M1,M2,M3,M4,M5,M6: 六条线的周期|||瀑布线: 每条线为一条指数平均与两条简单平均的平均值'),
 ('Avgline', 3, 'Avgline.zep', 1, '4', 'Length1', 0, 'Avgline', '', '', '', 1, 1,
  'Avgline|||Length1: 保留参数|||均价线: 当个交易日收盘价的平均值'),
 ('Triavg', 3, 'Triavg.zep', 1, '4,4', 'Length,SmoothLength', 0, 'Triavg 三重指数平滑移动平均线', '', '', '', 2, 0,
  'Triavg|||Length: 平滑周期, SmoothLength: 均线周期|||三重指数平滑移动平均线: 三重平滑均线的变化率及其均线'),
 ('Avgsheaf', 3, 'Avgsheaf.zep', 1, '4,4,4,4,4', 'MA1,MA2,MA3,MA4,MA5', 0, 'MA 移动平均线组合', '', '', '', 1, 1,
  'Avgsheaf|||MA1-MA5: 五条均线的周期|||移动平均线组合: 五条简单移动平均线'),
 ('Expoline', 3, 'Expoline.zep', 1, '4,4,4,4,4', 'N1,N2,N3,N4,N5', 0, 'Expoline 指数移动平均线', '', '', '', 1, 1,
  'Expoline|||N1-N5: 五条均线的周期|||指数移动平均线: 五条指数移动平均线'),
 ('Deviline', 3, 'Deviline.zep', 1, '4,4,4', 'N1,N2,N3', 0, 'Deviline 乖离率指标', '', '', '', 2, 0,
  'Deviline|||N1-N3: 三条均线的周期|||乖离率: 收盘价偏离均线的百分比'),
 ('Bandline', 3, 'Bandline.zep', 1, '4', 'N1', 0, 'Bandline 均线通道', '', '', '', 1, 1,
  'Bandline|||N1: 通道周期|||均线通道: 最高价, 最低价与收盘价的指数移动平均线'),
 ('Intline', 3, 'Intline.zep', 1, '', '', 0, 'Intline 持仓量指标', '', '', '', 3, 0,
  'Intline|||无参数|||持仓量指标: 最后一根K线的持仓量'),
 ('MaCross', 3, 'MaCross.zep', 1, '4,4', 'FastLength,SlowLength', 4, 'MaCross', '', '', '', 1, 1,
  'MaCross|||FastLength: 快线周期, SlowLength: 慢线周期|||均线交叉反手: 快线上穿慢线时买入一手 (先平空), 下穿时卖空一手 (先平多)');

INSERT INTO SortIndicator VALUES
 ('Avgline', 1), ('Avgsheaf', 2), ('Expoline', 3), ('Fallsline', 4), ('Bandline', 5),
 ('Triavg', 6), ('Deviline', 7), ('Intline', 8), ('MaCross', 9);
