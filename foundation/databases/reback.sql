-- resource/Template/reback.db: the replay database's empty form with its index of playbacks.
-- The bar tables TickTable_<code>_60 are created by the replay store.
CREATE TABLE TickInfo (
    Instrument TEXT,
    Period     INTEGER,
    StartTime  TEXT,
    EndTime    TEXT,
    nStartTime INTEGER,
    nEndTime   INTEGER,
    TableName  TEXT
);
