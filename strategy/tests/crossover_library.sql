-- The function library rows the crossover script calls, added to formula.db beside the
-- indicators. tradeOrder is the host's order callback, called with the formula's contract and
-- policy id around the script's direction, volume and price.
CREATE TABLE IF NOT EXISTS Constant (name TEXT, cn_name TEXT, type INTEGER);
DELETE FROM Function WHERE funcname IN ('PlotNumeric', 'Close', 'MA', 'tradeOrder');
INSERT INTO Function VALUES ('PlotNumeric', 1, '', 1, '7,4', 'Name,Value', 0, 'PlotNumeric', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('Close', 1, '', 1, '4', 'Offset', 4, 'Close', 'Data(0).', '', '', 0, 0, '');
INSERT INTO Function VALUES ('MA', 0, 'MA.zep', 1, '6,4', 'Price,Length', 4, 'MA', '', '', '', 0, 0, '');
INSERT INTO Function VALUES ('tradeOrder', 1, '', 1, '4,4,4', 'Direction,Volume,Price', 4, 'tradeOrder',
    'm_pHostContext->callbacks->', 'Data(0).code', 'm_PolicyId', 0, 0, '');
