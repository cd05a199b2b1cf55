#pragma once

#include <string>

// Builds the bars of a period from a file of bars: every bar of `source` (full path) gets
// `code` and goes, in file order, into a K-line series of `periodSeconds` laid out by the
// trading-time rules; the series' bars replace `target`. False, nothing written, when the
// source's size cannot be taken or it cannot be opened, the period is not positive, or the
// target cannot be written. Runs under the K-line store's lock.
bool Kline_CreatKbarData(const std::string& code, int periodSeconds, const std::string& source,
                         const std::string& target);
