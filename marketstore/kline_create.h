#pragma once

#include <string>

// Builds the bars of a period from a file of base bars: every bar of `source` (full path) gets
// `code`, the bars go in file order into a series of `periodSeconds` bars aligned on the
// period's clock boundaries, and the series replaces `target`. False, nothing written, when the
// source's size cannot be taken or the target cannot be written. Runs under the K-line
// store's lock.
bool Kline_CreatKbarData(const std::string& code, int periodSeconds, const std::string& source,
                         const std::string& target);
