-- system/user/<account>/evaluationdb.db: the evaluation desk's saved evaluations. Columns are
-- read by position. The evaluation option table is added with the evaluation desk.
CREATE TABLE HisDataList (
    id                 INTEGER PRIMARY KEY,
    strFormulaName     TEXT,
    strCode            TEXT,
    strCycle           TEXT,
    strTimeZone        TEXT,
    strMaxProfit       TEXT,
    strDynOrStatic     TEXT,
    strStartTime       TEXT,
    strInitMoney       TEXT,
    strFinalMoney      TEXT,
    strGoodsPL         TEXT,
    strPoundage        TEXT,
    strTradeDayNum     TEXT,
    strTradeTimeNum    TEXT,
    strTradeHandNum    TEXT,
    strTotalTurnover   TEXT,
    strProfitPenNum    TEXT,
    strLossPenNum      TEXT,
    strWinRate         TEXT,
    strProfitMoney     TEXT,
    strLossMoney       TEXT,
    strPLRate          TEXT,
    strSharpeRatio     TEXT,
    strDayPL           TEXT,
    strPenPL           TEXT,
    strYearYR          TEXT,
    strTotalYR         TEXT,
    strMaxSingleProfit TEXT,
    strMaxSingleLoss   TEXT,
    strMaxSerBackprobe TEXT,
    strMaxSerProfit    TEXT,
    strMaxPosHandNum   TEXT,
    strMaxPosRatio     TEXT,
    strMaxCapital      TEXT,
    strMinCapital      TEXT,
    strMaxSpTS         TEXT,
    strMaxSpTE         TEXT,
    strReserved1       TEXT
);

CREATE TABLE HisTradeList (
    hisDataId       INTEGER,
    strBuySell      TEXT,
    strKaiping      TEXT,
    price           TEXT,
    vol             TEXT,
    strTradeTime    TEXT,
    profitLoss      TEXT,
    profitLossMoney TEXT,
    strFee          TEXT
);

CREATE TABLE HisProfitAndLossCurve (
    hisDataId  INTEGER,
    tradeTime  REAL,
    profitLoss REAL
);

CREATE TABLE EvaluationOptionName (
    optionId         INTEGER PRIMARY KEY,
    optionName       TEXT,
    optionCreateTime TEXT
);
