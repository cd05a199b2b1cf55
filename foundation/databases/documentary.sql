-- resource/Template/documentary.db: the copy-trading program's followed accounts, its copy
-- settings and its copy history. The program reads every table by column position behind the
-- leading row identifier, so a new column goes at the end.
CREATE TABLE User (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    strFutCom     TEXT,
    strId         TEXT,
    strPwd        TEXT,
    emDirection   INTEGER,
    emDtaryPrice  INTEGER,
    emType        INTEGER,
    nJump         INTEGER,
    nHandnum      INTEGER,
    IsPause       INTEGER,
    strStatus     TEXT,
    strCodeList   TEXT,
    nTimesHandnum INTEGER,
    emOperate     INTEGER
);

CREATE TABLE Setting (
    Id         INTEGER PRIMARY KEY,
    nCancel    INTEGER,
    nRepeatNum INTEGER,
    emRepeat   INTEGER
);
INSERT INTO Setting (Id, nCancel, nRepeatNum, emRepeat) VALUES (0, 3, 0, 4);

-- The followed fills that were copied and the copy orders made for them. strTradingDay and
-- strExchangeId with the account and the trade number key a fill (trade numbers repeat across
-- exchanges); nOrderRef, nStatus and strStatusMsg hold the
-- main account's answer to the copy order.
CREATE TABLE RevTradeData (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    strUserId     TEXT,
    strCode       TEXT,
    direction     INTEGER,
    strTradeNo    TEXT,
    tradePrice    REAL,
    tradedVolume  INTEGER,
    tradeTime     TEXT,
    strTradingDay TEXT,
    nOrderRef     INTEGER DEFAULT -1,
    nStatus       INTEGER DEFAULT 0,
    strStatusMsg  TEXT,
    strExchangeId TEXT
);

CREATE TABLE SendTradeData (
    Id            INTEGER PRIMARY KEY AUTOINCREMENT,
    strUserId     TEXT,
    strCode       TEXT,
    direction     INTEGER,
    strTradeNo    TEXT,
    tradePrice    REAL,
    tradedVolume  INTEGER,
    tradeTime     TEXT,
    strTradingDay TEXT,
    nOrderRef     INTEGER DEFAULT -1,
    nStatus       INTEGER DEFAULT 0,
    strStatusMsg  TEXT,
    strExchangeId TEXT
);
