-- Tables of the formula databases: the library system/formula/lib/formula.db and each
-- account's system/user/<account>/userformula.db (copied from resource/Template/).
-- Columns are read by position, so their order is part of the file format.

-- One row per indicator, function or user script.
CREATE TABLE Function (
    funcname    TEXT,     -- 0 class name; the plug-in's file name without extension
    type        INTEGER,  -- 1 script type; 3 marks the indicators the catalogue lists
    filename    TEXT,     -- 2 script file name (".zep")
    compiled    INTEGER,  -- 3 1 when the last build succeeded
    para_type   TEXT,     -- 4 parameter type codes, separated by ","
    para_name   TEXT,     -- 5 parameter names, separated by ","
    "return"    INTEGER,  -- 6 return type code
    displayname TEXT,     -- 7 the name users see; key of updates and deletes
    reserve1    TEXT,     -- 8 always empty
    reserve2    TEXT,     -- 9 always empty
    reserve3    TEXT,     -- 10 always empty
    sub_type    INTEGER,  -- 11 catalogue category 0-5
    isMain      INTEGER,  -- 12 1 drawn in the main chart, 0 in a sub-chart
    detailInfo  TEXT      -- 13 descriptive texts joined by "|||", the third the description
);

-- Position of a formula in the indicator lists.
CREATE TABLE SortIndicator (
    funcname  TEXT,
    sortIndex INTEGER
);

-- Indicators a script references (written by the compile commands).
CREATE TABLE CallRelation (
    name     TEXT,
    becalled TEXT
);

-- Keywords of the script language in Chinese and English.
CREATE TABLE Keyword (
    name    TEXT,
    text1   TEXT,
    kind    INTEGER,
    en_name TEXT,
    text2   TEXT
);

-- Named constants of the script language, grouped by type.
CREATE TABLE constant (
    name    TEXT,
    cn_name TEXT,
    type    INTEGER
);

-- Strategies of the script editor.
CREATE TABLE Policy (
    id               INTEGER,
    name             TEXT,
    compiled         INTEGER,
    script_path      TEXT,
    dll_path         TEXT,
    indi_cfg         TEXT,
    has_rule         INTEGER,
    rule_cfg         TEXT,
    displayname      TEXT,
    type             INTEGER,
    exchange_code    TEXT,
    exchange_name    TEXT,
    goods_code       TEXT,
    goods_name       TEXT,
    contract_code    TEXT,
    data_source      INTEGER,
    avail_cycle      TEXT,
    product_property TEXT,
    trade_kind       TEXT,
    contract_name    TEXT,
    number           TEXT,
    provider         TEXT,
    comment          TEXT
);
