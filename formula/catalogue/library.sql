-- The script language as the system catalogue formula.db ships it: one Function row and one
-- Keyword row for every library word, and Keyword rows for the language's own words. Read after
-- the schema (foundation/databases/formula_schema.sql); docs/script-language.md describes every
-- word, and a test keeps the two alike.
--
-- Function rows: type 1 marks plain library functions (generated code calls Prefix + name),
-- type 0 series functions (a member object of the formula with its own history). Return code 6
-- marks a bar series that a script may index (Close[1]). Columns 8-10 are the call prefix and the
-- leading and trailing fixed arguments.
-- Keyword kinds: 0 operation symbols, 1-5 the element groups (script tags, data types,
-- statements, logic operators, math operators), 6-18 the function groups (math, string, colour,
-- time, logic, property, display, market, account, trade, risk, strategy status, strategy
-- performance), 100 the other (series) functions.
-- Keyword columns: 0 the Chinese word, 1 its call form, 2 the kind, 3 the English word, 4 the
-- English call form.

CREATE TEMP TABLE LibraryWord (
    en TEXT, cn TEXT, kind INTEGER, type INTEGER, para_type TEXT, para_name TEXT, ret INTEGER,
    prefix TEXT, description TEXT);

INSERT INTO LibraryWord VALUES
 -- 6 math
 ('Abs', '绝对值', 6, 1, '4', 'X', 4, '', 'X 的绝对值'),
 ('Sqr', '平方', 6, 1, '4', 'X', 4, '', 'X 的平方'),
 ('Sqrt', '平方根', 6, 1, '4', 'X', 4, '', 'X 的平方根; X 小于 0 时无效'),
 ('Ln', '自然对数', 6, 1, '4', 'X', 4, '', 'X 的自然对数; X 不大于 0 时无效'),
 ('Log', '常用对数', 6, 1, '4', 'X', 4, '', 'X 以 10 为底的对数; X 不大于 0 时无效'),
 ('Exp', '指数函数', 6, 1, '4', 'X', 4, '', 'e 的 X 次方'),
 ('Power', '幂函数', 6, 1, '4,4', 'X,Y', 4, '', 'X 的 Y 次方'),
 ('Sin', '正弦', 6, 1, '4', 'X', 4, '', 'X (弧度) 的正弦'),
 ('Cos', '余弦', 6, 1, '4', 'X', 4, '', 'X (弧度) 的余弦'),
 ('Tan', '正切', 6, 1, '4', 'X', 4, '', 'X (弧度) 的正切'),
 ('Atan', '反三角函数', 6, 1, '4', 'X', 4, '', 'X 的反正切 (弧度)'),
 ('Asin', '反正弦', 6, 1, '4', 'X', 4, '', 'X 的反正弦 (弧度); X 不在 -1 到 1 之间时无效'),
 ('Acos', '反余弦', 6, 1, '4', 'X', 4, '', 'X 的反余弦 (弧度); X 不在 -1 到 1 之间时无效'),
 ('Max', '最大值', 6, 1, '4,4', 'A,B', 4, '', 'A 与 B 中较大的一个; 无效值让给有效值'),
 ('Min', '最小值', 6, 1, '4,4', 'A,B', 4, '', 'A 与 B 中较小的一个; 无效值让给有效值'),
 ('Ceiling', '向上取整', 6, 1, '4', 'X', 4, '', '不小于 X 的最小整数'),
 ('Floor', '向下取整', 6, 1, '4', 'X', 4, '', '不大于 X 的最大整数'),
 ('IntPart', '取整数部分', 6, 1, '4', 'X', 4, '', 'X 的整数部分 (向零取整)'),
 ('FracPart', '取小数部分', 6, 1, '4', 'X', 4, '', 'X 减去其整数部分'),
 ('Round', '四舍五入', 6, 1, '4,4', 'X,Digits', 4, '', 'X 四舍五入到 Digits 位小数 (0 到 10)'),
 ('Mod', '求余', 6, 1, '4,4', 'X,Y', 4, '', 'X 除以 Y 的余数, 符号同 X; Y 为 0 时无效'),
 ('Sign', '符号', 6, 1, '4', 'X', 4, '', 'X 为正得 1, 为负得 -1, 为 0 得 0'),
 -- 7 string
 ('Text', '数值转字符串', 7, 1, '4', 'Value', 7, '', '数值的文字 (最多 10 位有效数字); 无效值为空串'),
 ('NumToStr', '格式化数值', 7, 1, '4,4', 'Value,Digits', 7, '', '数值保留 Digits 位小数的文字'),
 ('StrToNum', '字符串转数值', 7, 1, '7', 'Text', 4, '', '文字开头的数值; 开头不是数值时无效'),
 ('Len', '字符串长度', 7, 1, '7', 'Text', 4, '', '文字的字节数 (一个汉字两个字节)'),
 ('Left', '左取字符串', 7, 1, '7,4', 'Text,Count', 7, '', '文字左边 Count 个字节'),
 ('Right', '右取字符串', 7, 1, '7,4', 'Text,Count', 7, '', '文字右边 Count 个字节'),
 ('Mid', '中间取字符串', 7, 1, '7,4,4', 'Text,Start,Count', 7, '', '从第 Start 个字节 (从 1 起) 起的 Count 个字节'),
 ('Upper', '转大写', 7, 1, '7', 'Text', 7, '', '英文字母转为大写, 汉字不变'),
 ('Lower', '转小写', 7, 1, '7', 'Text', 7, '', '英文字母转为小写, 汉字不变'),
 ('Trim', '去空格', 7, 1, '7', 'Text', 7, '', '去掉文字两端的空格, 制表符和换行'),
 ('InStr', '查找字符串', 7, 1, '7,7', 'Text,Part', 4, '', 'Part 在文字中第一次出现的位置 (从 1 起), 没有时为 0'),
 -- 8 colour
 ('RGB', '颜色值', 8, 1, '4,4,4', 'Red,Green,Blue', 4, '', '由红, 绿, 蓝三个分量 (0 到 255) 组成的颜色'),
 ('Red', '红色', 8, 1, '', '', 4, '', '红色'),
 ('Green', '绿色', 8, 1, '', '', 4, '', '绿色'),
 ('Blue', '蓝色', 8, 1, '', '', 4, '', '蓝色'),
 ('Yellow', '黄色', 8, 1, '', '', 4, '', '黄色'),
 ('Cyan', '青色', 8, 1, '', '', 4, '', '青色'),
 ('Magenta', '紫色', 8, 1, '', '', 4, '', '紫色'),
 ('White', '白色', 8, 1, '', '', 4, '', '白色'),
 ('Black', '黑色', 8, 1, '', '', 4, '', '黑色'),
 ('Gray', '灰色', 8, 1, '', '', 4, '', '灰色'),
 -- 9 time
 ('Date', '当前日期', 9, 1, '', '', 6, '', '当前K线的日期, 如 20170103; Date[1] 为前一根K线的'),
 ('Time', '当前时间', 9, 1, '', '', 6, '', '当前K线的时间, 1970 年以来的秒数; Time[1] 为前一根K线的'),
 ('Year', '年份', 9, 1, '', '', 4, '', '当前K线的年份'),
 ('Month', '月份', 9, 1, '', '', 4, '', '当前K线的月份 (1 到 12)'),
 ('Day', '日', 9, 1, '', '', 4, '', '当前K线是当月第几日'),
 ('Hour', '小时', 9, 1, '', '', 4, '', '当前K线的小时'),
 ('Minute', '分钟', 9, 1, '', '', 4, '', '当前K线的分钟'),
 ('Second', '秒', 9, 1, '', '', 4, '', '当前K线的秒'),
 ('Weekday', '星期', 9, 1, '', '', 4, '', '当前K线是星期几 (0 为星期日)'),
 ('CurrentDate', '系统日期', 9, 1, '', '', 4, '', '电脑当前的日期, 如 20170103'),
 ('CurrentTime', '系统时间', 9, 1, '', '', 4, '', '电脑当前的时间, 如 93000 为 09:30:00'),
 ('TimeToString', '时间转字符串', 9, 1, '4,4', 'Time,Format', 7, '', '时间的文字; Format 0 为 "2017-01-03 09:30:00", 1 只有日期, 2 只有时间'),
 -- 10 logic
 ('CrossOver', '上穿', 10, 0, '6,6', 'Price1,Price2', 1, '', 'Price1 在本K线上穿 Price2: 本K线大于, 前一根K线不大于'),
 ('CrossUnder', '下穿', 10, 0, '6,6', 'Price1,Price2', 1, '', 'Price1 在本K线下穿 Price2: 本K线小于, 前一根K线不小于'),
 ('TurnUp', '拐头向上', 10, 0, '6,4', 'Price,Length', 1, '', 'Price 在本K线拐头向上: 本K线大于前一根, 此前 Length-1 步都不升'),
 ('TurnDown', '拐头向下', 10, 0, '6,4', 'Price,Length', 1, '', 'Price 在本K线拐头向下: 本K线小于前一根, 此前 Length-1 步都不降'),
 ('Between', '介于', 10, 1, '4,4,4', 'Value,Low,High', 1, '', 'Value 介于 Low 与 High 之间 (含两端)'),
 ('IIF', '条件取值', 10, 1, '1,4,4', 'Condition,TrueValue,FalseValue', 4, '', '条件成立时取 TrueValue, 否则取 FalseValue'),
 ('IsValid', '有效数值', 10, 1, '4', 'Value', 1, '', 'Value 是有效数值 (不是无效值)'),
 -- 11 property
 ('CurrentBar', '当前Bar', 11, 1, '', '', 4, 'Data(0).', '当前K线的序号, 第一根K线为 0'),
 ('BarCount', 'K线数量', 11, 1, '', '', 4, 'Data(0).', '已有K线的根数'),
 ('Symbol', '合约代码', 11, 1, '', '', 7, '', '公式所在合约的代码'),
 ('SymbolName', '合约名称', 11, 1, '', '', 7, '', '公式所在合约的名称'),
 ('BarInterval', 'K线周期', 11, 1, '', '', 4, '', 'K线周期的秒数'),
 ('MinMove', '跳', 11, 1, '', '', 4, '', '合约的最小变动价位'),
 ('OneJump', '一跳价位', 11, 1, '', '', 4, '', '合约的最小变动价位 (同 跳)'),
 ('BigPointValue', '合约乘数', 11, 1, '', '', 4, '', '价格变动 1 时一手的金额; 合约未知时为 1'),
 ('MarginRatio', '保证金比例', 11, 1, '', '', 4, '', '合约的保证金比例'),
 -- 12 display
 ('PlotNumeric', '输出数值型值', 12, 1, '7,4', 'Name,Value', 0, '', '把数值画为名为 Name 的线的当前K线点'),
 ('PlotString', '显示字符', 12, 1, '7,7', 'Name,Text', 0, '', '在当前K线上显示名为 Name 的文字'),
 ('PlotBool', '输出布尔型值', 12, 1, '7,1', 'Name,Value', 0, '', '把条件画为名为 Name 的线的当前K线点 (成立为 1, 否则为 0)'),
 ('Alert', '显示报警', 12, 1, '7', 'Text', 0, '', '实时运行时报警: 写入公式日志并响起警告声音, 每根K线每段文字一次'),
 ('UnPlot', '取消输出', 12, 1, '7', 'Name', 0, '', '取消名为 Name 的线在当前K线的点'),
 ('Sound', '播放声音', 12, 1, '7', 'Text', 0, '', '实时运行时播放名为 Text 的声音, 每根K线每段文字一次'),
 ('DrawIcon', '画图标', 12, 1, '4,7', 'Price,Text', 0, '', '在当前K线的 Price 处画名为 Text 的标记 (名为 Text 的线的点)'),
 -- 13 market
 ('Open', '开盘价', 13, 1, '', '', 6, 'Data(0).', '当前K线的开盘价; Open[1] 为前一根K线的'),
 ('High', '最高价', 13, 1, '', '', 6, 'Data(0).', '当前K线的最高价; High[1] 为前一根K线的'),
 ('Low', '最低价', 13, 1, '', '', 6, 'Data(0).', '当前K线的最低价; Low[1] 为前一根K线的'),
 ('Close', '收盘价', 13, 1, '', '', 6, 'Data(0).', '当前K线的收盘价 (最新价); Close[1] 为前一根K线的'),
 ('Vol', '成交量', 13, 1, '', '', 6, 'Data(0).', '当前K线的成交量; Vol[1] 为前一根K线的'),
 ('OpenInt', '持仓量', 13, 1, '', '', 6, '', '当前K线的持仓量; OpenInt[1] 为前一根K线的'),
 ('Q_AskPrice', '卖一价', 13, 1, '', '', 4, '', '最新行情的卖一价; 也可写 Q_AskPrice(0) (第一档)'),
 ('Q_BidPrice', '买一价', 13, 1, '', '', 4, '', '最新行情的买一价; 也可写 Q_BidPrice(0) (第一档)'),
 ('Q_AskVol', '卖一量', 13, 1, '', '', 4, '', '最新行情的卖一量'),
 ('Q_BidVol', '买一量', 13, 1, '', '', 4, '', '最新行情的买一量'),
 ('Q_Last', '最新成交价', 13, 1, '', '', 4, '', '最新行情的成交价'),
 ('Q_LastVol', '现量', 13, 1, '', '', 4, '', '最新行情的成交量'),
 ('Q_OpenInt', '最新持仓量', 13, 1, '', '', 4, '', '最新行情的持仓量'),
 -- 14 account
 ('A_FreeMargin', '账户可用资金', 14, 1, '', '', 4, '', '策略的可用资金 (初始资金加减公式内部成交)'),
 ('A_CurrentEquity', '账户动态权益', 14, 1, '', '', 4, '', '交易账户的动态权益'),
 ('A_PreviousEquity', '昨日结存', 14, 1, '', '', 4, '', '策略的初始资金'),
 ('A_TotalPosition', '当前持仓量', 14, 1, '', '', 4, '', '策略模型在账户中的持仓手数'),
 ('A_BuyPosition', '多头持仓量', 14, 1, '', '', 4, '', '策略模型在账户中的多头手数'),
 ('A_SellPosition', '空头持仓量', 14, 1, '', '', 4, '', '策略模型在账户中的空头手数'),
 ('A_TodayBuyPosition', '今日多头持仓', 14, 1, '', '', 4, '', '账户中本合约今日的多头手数'),
 ('A_TodaySellPosition', '今日空头持仓', 14, 1, '', '', 4, '', '账户中本合约今日的空头手数'),
 ('A_BuyAvgPrice', '持仓均价', 14, 1, '', '', 4, '', '策略模型多头持仓的均价'),
 ('A_SellAvgPrice', '空头持仓均价', 14, 1, '', '', 4, '', '策略模型空头持仓的均价'),
 ('A_BuyProfitLoss', '多头浮动盈亏', 14, 1, '', '', 4, '', '账户中本合约多头按开仓价的浮动盈亏'),
 ('A_SellProfitLoss', '空头浮动盈亏', 14, 1, '', '', 4, '', '账户中本合约空头按开仓价的浮动盈亏'),
 ('Portfolio_UsedMargin', '持仓保证金', 14, 1, '', '', 4, '', '策略持仓按均价占用的保证金'),
 -- 15 trade
 ('Buy', '买入', 15, 1, '4,4', 'Lots,Price', 4, '', '买入开仓 Lots 手, 价格 Price; 先平掉空头; 结果为开仓手数'),
 ('Sell', '卖出', 15, 1, '4,4', 'Lots,Price', 4, '', '卖出平多 Lots 手 (不超过多头持仓), 价格 Price; 结果为平仓手数'),
 ('SellShort', '卖空', 15, 1, '4,4', 'Lots,Price', 4, '', '卖出开仓 Lots 手, 价格 Price; 先平掉多头; 结果为开仓手数'),
 ('BuyToCover', '买入平仓', 15, 1, '4,4', 'Lots,Price', 4, '', '买入平空 Lots 手 (不超过空头持仓), 价格 Price; 结果为平仓手数'),
 -- 16 risk
 ('StopLoss', '止损', 16, 1, '4', 'Points', 4, '', '持仓亏损达到 Points 个价位时在止损价全部平仓; 结果为平仓手数'),
 ('ProfitTarget', '止盈', 16, 1, '4', 'Points', 4, '', '持仓盈利达到 Points 个价位时在止盈价全部平仓; 结果为平仓手数'),
 ('ExitOnClose', '收盘前平仓', 16, 1, '', '', 4, '', '在交易时段收盘前的最后一根K线以收盘价全部平仓; 结果为平仓手数'),
 -- 17 strategy status
 ('MarketPosition', '持仓状态', 17, 1, '', '', 4, '', '策略持仓: 1 多头, -1 空头, 0 空仓'),
 ('CurrentContracts', '持仓手数', 17, 1, '', '', 4, '', '策略持有的手数'),
 ('EntryPrice', '开仓均价', 17, 1, '', '', 4, '', '策略持仓的均价; 空仓时为 0'),
 ('BarsSinceEntry', '开仓后K线数', 17, 1, '', '', 4, '', '最近一次开仓以来的K线根数; 空仓时无效'),
 ('PositionProfit', '持仓盈亏', 17, 1, '', '', 4, '', '策略持仓按收盘价的浮动盈亏'),
 -- 18 strategy performance
 ('NetProfit', '净利润', 18, 1, '', '', 4, '', '策略已平仓交易的净盈亏 (总利润加总亏损)'),
 ('GrossProfit', '总利润', 18, 1, '', '', 4, '', '策略盈利平仓的盈利之和'),
 ('GrossLoss', '总亏损', 18, 1, '', '', 4, '', '策略亏损平仓的亏损之和 (负数)'),
 ('TotalTrades', '交易次数', 18, 1, '', '', 4, '', '策略平仓的次数'),
 ('NumWinTrades', '盈利次数', 18, 1, '', '', 4, '', '策略盈利平仓的次数'),
 ('NumLosTrades', '亏损次数', 18, 1, '', '', 4, '', '策略亏损平仓的次数'),
 ('PercentProfit', '胜率', 18, 1, '', '', 4, '', '盈利次数占平仓次数的百分比'),
 -- 100 series functions
 ('Average', '平均值', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线 Price 的平均值; K线不足 Length 根时无效'),
 ('AverageFC', '快速求平均', 100, 0, '6,4', 'Price,Length', 4, '', '与 Average 相同, 计算更快'),
 ('MA', '快速求平均值', 100, 0, '6,4', 'Price,Length', 4, '', '与 AverageFC 相同'),
 ('XAverage', '指数平均', 100, 0, '6,4', 'Price,Length', 4, '', 'Price 的指数移动平均, 平滑系数 2 / (Length + 1), 从第一根K线起'),
 ('EMA', '指数加权移动平均值', 100, 0, '6,4', 'Price,Length', 4, '', '与 XAverage 相同, 无效值照样传入'),
 ('Summation', '求和', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线 Price 的和; K线不足 Length 根时无效'),
 ('SummationFC', '快速求和', 100, 0, '6,4', 'Price,Length', 4, '', '与 Summation 相同, 计算更快'),
 ('Cum', '累计值', 100, 0, '6', 'Price', 4, '', '从第一根K线起 Price 的累计和'),
 ('Highest', '最高值', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线中 Price 的最大值'),
 ('Lowest', '最低值', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线中 Price 的最小值'),
 ('HighestBar', '最高值位置', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线中 Price 最大值在几根K线之前 (0 为当前)'),
 ('LowestBar', '最低值位置', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线中 Price 最小值在几根K线之前 (0 为当前)'),
 ('StdDev', '标准差', 100, 0, '6,4', 'Price,Length', 4, '', '最近 Length 根K线 Price 的总体标准差; K线不足时无效'),
 ('CountIf', '条件计数', 100, 0, '3,4', 'Condition,Length', 4, '', '最近 Length 根K线中条件成立的根数'),
 ('TrueHigh', '真实高点', 100, 0, '', '', 4, '', '当前K线最高价与前一根收盘价中较高的'),
 ('TrueLow', '真实低点', 100, 0, '', '', 4, '', '当前K线最低价与前一根收盘价中较低的'),
 ('TrueRange', '真实波幅', 100, 0, '', '', 4, '', '真实高点减真实低点'),
 ('AvgTrueRange', '平均真实波幅', 100, 0, '4', 'Length', 4, '', '最近 Length 根K线真实波幅的平均值'),
 -- 100 the standard indicators' lines, as the strategy generator calls them (table FunCall)
 ('AvgsheafLines', 'MA组合线', 100, 0, '4,4,4,4,4,5,5,5,5,5', 'MA1,MA2,MA3,MA4,MA5,Line1,Line2,Line3,Line4,Line5', 4, '',
  'MA 移动平均线组合的五条线: Linei 为收盘价最近 MAi 根K线的简单平均'),
 ('ExpolineLines', '指数平均组合线', 100, 0, '4,4,4,4,4,5,5,5,5,5', 'N1,N2,N3,N4,N5,Line1,Line2,Line3,Line4,Line5', 4, '',
  'Expoline 指数移动平均线的五条线: Linei 为收盘价的 Ni 周期指数平均'),
 ('BandlineLines', '均线通道线', 100, 0, '4,5,5,5', 'N1,HighLine,LowLine,CloseLine', 4, '',
  'Bandline 均线通道的三条线: 最高价, 最低价与收盘价的 N1 周期指数平均'),
 ('IntlineLines', '持仓量线', 100, 0, '5', 'Line', 4, '', 'Intline 持仓量指标的线: 当前K线的持仓量');

-- The language's own words: kinds 0-5, and the further Chinese words of library words.
CREATE TEMP TABLE LanguageWord (cn TEXT, en TEXT, kind INTEGER, description TEXT);

INSERT INTO LanguageWord VALUES
 ('参数声明', 'Params', 1, '参数声明段的开始'),
 ('策略逻辑变量声明', 'Vars', 1, '变量声明段的开始'),
 ('编写开始', 'Begin', 1, '语句的开始'),
 ('编写结束', 'End', 1, '语句的结束'),
 ('建立指标', 'Create_Indicator', 1, '引用一个指标: Create_Indicator("指标名", 变量[, 周期秒数]); 不写周期时用公式自己的周期'),
 ('数值类型', 'Numeric', 2, '数值'),
 ('数值引用类型', 'NumericRef', 2, '数值的引用 (函数参数)'),
 ('数值序列类型', 'NumericSeries', 2, '每根K线一个数值的序列'),
 ('布尔类型', 'Bool', 2, '条件 (真或假)'),
 ('布尔引用类型', 'BoolRef', 2, '条件的引用 (函数参数)'),
 ('布尔序列类型', 'BoolSeries', 2, '每根K线一个条件的序列'),
 ('字符串类型', 'String', 2, '文字'),
 ('字符串引用类型', 'StringRef', 2, '文字的引用 (函数参数)'),
 ('字符串序列类型', 'StringSeries', 2, '每根K线一段文字的序列'),
 ('指标类型', 'Indicator', 2, '引用的指标'),
 ('GlobalNumeric', 'GlobalNumeric', 2, '只在第一根K线前初始化的数值 (没有中文写法)'),
 ('如果', 'If', 3, '条件语句'),
 ('满足条件', 'If', 3, '条件语句'),
 ('否则', 'Else', 3, '条件不成立时的分支'),
 ('从', 'For', 3, '计数循环'),
 ('上升到', 'To', 3, '计数循环的上限'),
 ('下降到', 'DownTo', 3, '倒数循环的下限'),
 ('当', 'While', 3, '条件循环'),
 ('跳出循环', 'Break', 3, '离开循环'),
 ('继续', 'Continue', 3, '进入下一次循环'),
 ('返回', 'Return', 3, '函数的结果'),
 ('和', 'And', 4, '并且'),
 ('与', 'And', 4, '并且'),
 ('并且', 'And', 4, '并且'),
 ('或', 'Or', 4, '或者'),
 ('真', 'True', 4, '条件成立'),
 ('假', 'False', 4, '条件不成立'),
 ('大于', '>', 4, '大于'),
 ('小于', '<', 4, '小于'),
 ('等于', '==', 4, '等于'),
 ('大于等于', '>=', 4, '大于或等于'),
 ('小于等于', '<=', 4, '小于或等于'),
 ('不等于', '!=', 4, '不等于 (也可写 <>)'),
 ('+', '+', 5, '加'),
 ('-', '-', 5, '减'),
 ('*', '*', 5, '乘'),
 ('/', '/', 5, '除'),
 ('%', '%', 5, '取余'),
 ('=', '=', 0, '赋值'),
 ('(', '(', 0, '括号'),
 (')', ')', 0, '括号'),
 ('[', '[', 0, '序列的K线偏移: Close[1]'),
 (']', ']', 0, '序列的K线偏移'),
 ('{', '{', 0, '语句块的开始'),
 ('}', '}', 0, '语句块的结束'),
 (';', ';', 0, '语句的结束'),
 (',', ',', 0, '参数的分隔'),
 ('最新价', 'Close', 13, '与收盘价相同'),
 ('显示数值', 'PlotNumeric', 12, '与输出数值型值相同'),
 ('显示曲线', 'PlotNumeric', 12, '与输出数值型值相同');

INSERT INTO Function
 SELECT en, type, '', 1, para_type, para_name, ret, cn, prefix, '', '', 0, 0, description FROM LibraryWord;

-- Call forms: the name, with the parameter names in parentheses when there are any.
INSERT INTO Keyword
 SELECT cn, cn || CASE WHEN para_name = '' THEN '' ELSE '(' || para_name || ')' END, kind, en,
        en || CASE WHEN para_name = '' THEN '' ELSE '(' || para_name || ')' END
 FROM LibraryWord;
INSERT INTO Keyword SELECT cn, description, kind, en, en FROM LanguageWord;

DROP TABLE LibraryWord;
DROP TABLE LanguageWord;
