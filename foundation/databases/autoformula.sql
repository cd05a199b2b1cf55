-- The strategy generator's store user/<account>/AutoFormula.db (copied from
-- resource/Template/). Rows are read by position, so the column order is part of the format.

-- One row per quick strategy.
CREATE TABLE ModalOption (
    id                INTEGER PRIMARY KEY, -- 0 neither written nor read by the generator
    modalName         TEXT,                -- 1 the strategy name
    openCloseVol      INTEGER,             -- 2 lots per order
    addPrice          INTEGER,             -- 3 price offset in ticks
    marketPriceType   INTEGER,             -- 4 0 last price, 1 opposing quote
    usePreBar         INTEGER,             -- 5 1 judged on the previous bar
    tipType           INTEGER,             -- 6 0 orders, 1 orders and sound, 2 sound and mark only
    longBuyOption     TEXT,                -- 7 condition keys of the four groups, joined by "|"
    longSellOption    TEXT,                -- 8
    shortBuyOption    TEXT,                -- 9
    shortSellOption   TEXT,                -- 10
    passWord          BLOB,                -- 11 the password's salted hash, empty for none
    longSellSameFlag  INTEGER,             -- 12 0 or 1
    shortSellSameFlag INTEGER,             -- 13 0 or 1
    content           TEXT                 -- 14 description
);

-- The order settings a new strategy starts with: those saved last.
CREATE TABLE UserSetting (
    openCloseVol    INTEGER,
    addPrice        INTEGER,
    marketPriceType INTEGER,
    usePreBar       INTEGER,
    tipType         INTEGER
);
INSERT INTO UserSetting VALUES (1, 1, 1, 1, 0);

-- The parameter values last chosen per indicator, joined by "|".
CREATE TABLE IndicatorSetting (
    indicatorName TEXT,
    varVec        TEXT
);

-- The time of each indicator's last use (seconds since 1970).
CREATE TABLE CommonIndicator (
    id            INTEGER PRIMARY KEY, -- 0 neither written nor read by the generator
    indicatorName TEXT,                -- 1
    userFreq      INTEGER              -- 2
);
