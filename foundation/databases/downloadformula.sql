-- user/<account>/downloadformula: the strategies an account downloaded from the service.
CREATE TABLE downloadLink (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    formulaName  TEXT,    -- display name of the formula, UTF-8
    Link         TEXT,    -- the link it was downloaded from, UTF-8
    downloadTime INTEGER  -- seconds since 1970
);
