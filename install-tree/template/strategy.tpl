//------------------------------------------------------------------------
// 名称: 
// 说明: 交易策略
// 用户版本	
//------------------------------------------------------------------------
参数声明
    数值类型 FastLength(5);
    数值类型 SlowLength(20);
策略逻辑变量声明
    数值序列类型 Fast;
    数值序列类型 Slow;
编写开始
    Fast = AverageFC(Close, FastLength);
    Slow = AverageFC(Close, SlowLength);
    PlotNumeric("Fast", Fast);
    PlotNumeric("Slow", Slow);
编写结束
