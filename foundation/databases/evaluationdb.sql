-- system/user/<account>/evaluationdb.db: the evaluation desk's saved evaluations and named
-- configurations. Columns are read by position (editor/backtest/evaluation_layout.h).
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

-- The strategy settings of a configuration: the columns of tradeData.db's ModalOption with
-- optionId in place of the trading environment.
CREATE TABLE EvaluationOption (
    Id                          INTEGER PRIMARY KEY AUTOINCREMENT,
    optionId                    INTEGER,
    strCode                     TEXT,
    strCodeName                 TEXT,
    strPolicyModel              TEXT,
    nCycle                      INTEGER,
    hrType                      INTEGER,
    emCycleType                 INTEGER,
    emTradeMode                 INTEGER,
    emBuyType                   INTEGER,
    nBuyNum                     INTEGER,
    dAddPrice                   INTEGER,
    nCancelOrder                INTEGER,
    emRepeat                    INTEGER,
    nRepeatNum                  INTEGER,
    nMaxPosition                INTEGER,
    startTime                   REAL,
    isSetData                   INTEGER,
    tradeDate1                  REAL,
    tradeDate2                  REAL,
    isSetTradeTime              INTEGER,
    tradeTime1                  REAL,
    tradeTime2                  REAL,
    isSetFilterTime1            INTEGER,
    filterTime1                 REAL,
    filterTime2                 REAL,
    isSetFilterTime2            INTEGER,
    filterTime3                 REAL,
    filterTime4                 REAL,
    isSetFilterTime3            INTEGER,
    filterTime5                 REAL,
    filterTime6                 REAL,
    isCloseEveryDay             INTEGER,
    sellTime                    REAL,
    isCloseEndDay               INTEGER,
    endCloseTime                REAL,
    nDevPriceRatio              INTEGER,
    ModalLongPosition           INTEGER DEFAULT 0,
    ModalShortPosition          INTEGER DEFAULT 0,
    ModalTotalPosition          INTEGER DEFAULT 0,
    ModalLongPositionAvgPrice   REAL DEFAULT 0,
    ModalShortPositionAvgPrice  REAL DEFAULT 0,
    nSameDirectionPosition      INTEGER
);
