-- system/user/<account>/tradeData.db: the account's trading record. Every read and write names
-- its columns. Changing anything here means raising the version text of DbInfo: an account file
-- of another version is moved aside and replaced.
-- Small pages: a fill changes about ten pages (its row, their indexes, the curve and the model
-- row), and each goes to the write-ahead log whole when the fill's transaction commits.
PRAGMA page_size=1024;
CREATE TABLE DbInfo (
    strName    TEXT,
    strVersion TEXT
);
INSERT INTO DbInfo VALUES ('tradeData', '1.0.0');

-- One row per environment (0 playback, 1 simulation, 2 real account), made on first start.
CREATE TABLE TradeListInfo (
    tradeId         INTEGER,
    strCode         TEXT,
    StartTime       TEXT,
    EndTime         TEXT,
    CreateTradeTime TEXT,
    HisOrReal       INTEGER,
    OptionId        INTEGER
);

-- Products traded under a trade id.
CREATE TABLE TradeCode (
    tradeId INTEGER,
    strCode TEXT
);

-- Fills of environments 0, 1 and 2 (the playback table stays empty: those fills live in memory).
-- A fill is looked up by its trade number before it is stored.
CREATE TABLE HisTradeListPlayBack (
    tradeId        INTEGER,
    strCode        TEXT,
    tradeDirection INTEGER,
    price          REAL,
    vol            INTEGER,
    strTradeTime   TEXT,
    strReportNo    TEXT,
    tradeStatus    INTEGER,
    strTradeNo     TEXT,
    Data           INTEGER,
    strOption      TEXT,
    strOrderTime   TEXT,
    strEntrustTime TEXT,
    strGoodName    TEXT,
    strModalName   TEXT,
    strCommision   REAL,
    strKaiPing     TEXT,
    strBuySell     TEXT,
    zepCommision   REAL,
    Id             INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX HisTradeListPlayBack_TradeNo ON HisTradeListPlayBack(strTradeNo);
CREATE INDEX HisTradeListPlayBack_Data ON HisTradeListPlayBack(Data);
CREATE TABLE SimTradeList (
    tradeId        INTEGER,
    strCode        TEXT,
    tradeDirection INTEGER,
    price          REAL,
    vol            INTEGER,
    strTradeTime   TEXT,
    strReportNo    TEXT,
    tradeStatus    INTEGER,
    strTradeNo     TEXT,
    Data           INTEGER,
    strOption      TEXT,
    strOrderTime   TEXT,
    strEntrustTime TEXT,
    strGoodName    TEXT,
    strModalName   TEXT,
    strCommision   REAL,
    strKaiPing     TEXT,
    strBuySell     TEXT,
    zepCommision   REAL,
    Id             INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX SimTradeList_TradeNo ON SimTradeList(strTradeNo);
CREATE INDEX SimTradeList_Data ON SimTradeList(Data);
CREATE TABLE RealTradeList (
    tradeId        INTEGER,
    strCode        TEXT,
    tradeDirection INTEGER,
    price          REAL,
    vol            INTEGER,
    strTradeTime   TEXT,
    strReportNo    TEXT,
    tradeStatus    INTEGER,
    strTradeNo     TEXT,
    Data           INTEGER,
    strOption      TEXT,
    strOrderTime   TEXT,
    strEntrustTime TEXT,
    strGoodName    TEXT,
    strModalName   TEXT,
    strCommision   REAL,
    strKaiPing     TEXT,
    strBuySell     TEXT,
    zepCommision   REAL,
    Id             INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX RealTradeList_TradeNo ON RealTradeList(strTradeNo);
CREATE INDEX RealTradeList_Data ON RealTradeList(Data);

-- Order tables of the environments; nothing reads or writes them.
CREATE TABLE HisEntrustList (
    Id         INTEGER PRIMARY KEY AUTOINCREMENT,
    strCode    TEXT,
    strOrderNo TEXT,
    strText    TEXT
);
CREATE TABLE SimEntrustList (
    Id         INTEGER PRIMARY KEY AUTOINCREMENT,
    strCode    TEXT,
    strOrderNo TEXT,
    strText    TEXT
);
CREATE TABLE RealEntrustList (
    Id         INTEGER PRIMARY KEY AUTOINCREMENT,
    strCode    TEXT,
    strOrderNo TEXT,
    strText    TEXT
);

-- Pending conditional orders of environments 0, 1 and 2, identified by their creation time.
CREATE TABLE HisOptionList (
    OptionId         INTEGER,
    strCode          TEXT,
    strCodeChName    TEXT,
    tradeDirection   INTEGER,
    vol              INTEGER,
    price            REAL,
    addPrice         INTEGER,
    tradeListType    INTEGER,
    trade_price_type INTEGER,
    conditionType    INTEGER,
    strMemo          TEXT,
    policyId         INTEGER,
    dVar1            REAL,
    dVar2            REAL,
    dVar3            REAL,
    dVar4            REAL,
    strVar1          TEXT,
    strVar2          TEXT,
    bIsValid         INTEGER,
    createTime       REAL,
    drawOrderType    INTEGER
);
CREATE INDEX HisOptionList_CreateTime ON HisOptionList(createTime);
CREATE TABLE SimOptionList (
    OptionId         INTEGER,
    strCode          TEXT,
    strCodeChName    TEXT,
    tradeDirection   INTEGER,
    vol              INTEGER,
    price            REAL,
    addPrice         INTEGER,
    tradeListType    INTEGER,
    trade_price_type INTEGER,
    conditionType    INTEGER,
    strMemo          TEXT,
    policyId         INTEGER,
    dVar1            REAL,
    dVar2            REAL,
    dVar3            REAL,
    dVar4            REAL,
    strVar1          TEXT,
    strVar2          TEXT,
    bIsValid         INTEGER,
    createTime       REAL,
    drawOrderType    INTEGER
);
CREATE INDEX SimOptionList_CreateTime ON SimOptionList(createTime);
CREATE TABLE RealOptionList (
    OptionId         INTEGER,
    strCode          TEXT,
    strCodeChName    TEXT,
    tradeDirection   INTEGER,
    vol              INTEGER,
    price            REAL,
    addPrice         INTEGER,
    tradeListType    INTEGER,
    trade_price_type INTEGER,
    conditionType    INTEGER,
    strMemo          TEXT,
    policyId         INTEGER,
    dVar1            REAL,
    dVar2            REAL,
    dVar3            REAL,
    dVar4            REAL,
    strVar1          TEXT,
    strVar2          TEXT,
    bIsValid         INTEGER,
    createTime       REAL,
    drawOrderType    INTEGER
);
CREATE INDEX RealOptionList_CreateTime ON RealOptionList(createTime);

-- Strategy models: settings and position book, one row per model and environment.
CREATE TABLE ModalOption (
    Id                          INTEGER PRIMARY KEY AUTOINCREMENT,
    TradeEnv                    INTEGER,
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
    nSameDirectionPosition      INTEGER,
    nLogicLongPosition          INTEGER DEFAULT 0,
    nLogicShortPosition         INTEGER DEFAULT 0,
    dLogicLongPositionAvgPrice  REAL DEFAULT 0,
    dLogicShortPositionAvgPrice REAL DEFAULT 0
);
CREATE INDEX ModalOption_Start ON ModalOption(TradeEnv, startTime);

-- Money-curve points per environment, identified by environment and trade time.
CREATE TABLE ProfitAndLossCurve (
    tradeEnv   INTEGER,
    plValue    REAL,
    moneyValue REAL,
    preMoney   REAL,
    profitLoss REAL,
    tradeTime  INTEGER
);
CREATE INDEX ProfitAndLossCurve_Time ON ProfitAndLossCurve(tradeEnv, tradeTime);

-- Account summary of each environment at the last shutdown.
CREATE TABLE TradeUserInfo (
    TradeEnv  INTEGER,
    AssetNet  REAL,
    CostTotal REAL,
    ProfitLoss REAL,
    PreMoney  REAL
);
INSERT INTO TradeUserInfo VALUES (0, 0, 0, 0, 0);
INSERT INTO TradeUserInfo VALUES (1, 0, 0, 0, 0);
INSERT INTO TradeUserInfo VALUES (2, 0, 0, 0, 0);
