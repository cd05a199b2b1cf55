#pragma once

// The optimiser's parameter table read as a grid: every row's current value and, for the rows
// the user set, the range of signed integers to run through. A row counts as set once its start
// or its end is filled in; an empty step is 1. A row that cannot be read refuses the whole
// table with a message naming the row, so nothing is dropped without a word.

#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "optimiser/optimise_grid.h"

namespace Tunesmith {

struct ParamTableRow {
    QString name;
    QString current;
    QString start;
    QString end;
    QString step;
};

struct ParamTableGrid {
    std::vector<std::int32_t> current;
    std::map<std::int32_t, ValueRange> ranges;
    QString error; // the refusal; empty when the table can be run
};

// A whole signed 32-bit integer ("-5", "+3", "0"); false for anything else ("2.5", "x", "").
bool ParamTable_ReadInt(const QString& text, std::int32_t& out);

ParamTableGrid ParamTable_Read(const std::vector<ParamTableRow>& rows);

// The refusal of a capital that is not a whole number above 0; empty when it serves.
QString ParamTable_CapitalError(const QString& capital, std::int32_t& out);

// A result's parameter text ("12,26") as the strategy's strParam ("12/26"): the non-empty
// values joined by "/".
std::string ParamTable_StrParam(const std::string& paramText);

} // namespace Tunesmith
