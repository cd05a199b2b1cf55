#pragma once

// The preview's own entries in a chart view of the strategy engine: "K线" and formulas added by
// name with their drawing area and output colours, bound to a contract's K-lines, and computed
// over the 5000 bars that end at a time. The editor's preview and the generator's share them.

#include <cstdint>
#include <string>

#include "strategy/policy_info.h"

inline constexpr std::int32_t kPreviewEntryKind = 2;   // the previews' own entries
inline constexpr std::int32_t kPreviewBars = 5000;     // bars of one computation
inline constexpr int kPreviewRepaintMs = 80;           // the chart's own repaint

// Adds "K线" or the formula of that name to the view: "Avgline" from the standard folder, any
// other name from the catalogue (its first entry of that name). A main-area formula draws in
// area 0, any other in `nextArea`, which then counts on. Formulas get empty trading and filter
// times and the default output colours. Null when the name is not listed or the engine refuses.
IndicatorInfo* PreviewEntries_Add(ViewKey view, const std::string& name, int& nextArea);

// Binds the entry (and its imports) to the contract's K-lines of count x unit seconds.
void PreviewEntries_Bind(ViewKey view, IndicatorInfo& entry, const std::string& code, int count,
                         int unitSeconds);

// Computes the view's entries over the 5000 bars that end at `end` (seconds; 0 now).
void PreviewEntries_Compute(ViewKey view, std::int64_t end);

// One log line per parameter of the entry: "指标参数, build date, build time, name = value".
void PreviewEntries_LogParameters(const IndicatorInfo& entry);

// The contract a preview opens on: `last` while the catalogue still lists it, else the
// catalogue's first contract (the main alias of its first product where it has one).
std::string PreviewEntries_Contract(const std::string& last);

// The strategy's preview settings file below the program folder; empty when the catalogue has no
// entry for it.
std::string PreviewSettings_Path(const std::string& strategy);
// Deletes that file; false when there was none.
bool PreviewSettings_Delete(const std::string& strategy);
