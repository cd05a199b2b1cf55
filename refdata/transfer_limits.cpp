/*
 * Reads the transfer limits from the settings and keeps one deadline per thread. A
 * TransferDeadline puts the earlier of its own end and the current one in the thread's slot and
 * restores the old one when it dies, so nested ones must end in reverse order on the thread that
 * made them.
 */
#include "refdata/transfer_limits.h"

#include <algorithm>

#include "foundation/server_table.h"
#include "platform/profile.h"

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> t_deadline;

template <typename Number> void ReadLimit(const std::string& ini, const char* key, Number& value) {
    if (ini.empty()) return;
    // The fallback 0 makes a missing key look like a bad value, and both leave value alone.
    const int read = platform::ProfileGetInt(ini, "Limits", key, 0);
    if (read > 0) value = read;
}

} // namespace

TransferLimits Http_GetLimits() {
    TransferLimits limits;
    const std::string ini = File_GetConfigIniPath();
    ReadLimit(ini, "ReplyMaxBytes", limits.replyMaxBytes);
    ReadLimit(ini, "FileMaxBytes", limits.fileMaxBytes);
    ReadLimit(ini, "HistoryChunksMax", limits.historyChunksMax);
    ReadLimit(ini, "RequestMaxSeconds", limits.requestMaxSeconds);
    ReadLimit(ini, "StartupMaxSeconds", limits.startupMaxSeconds);
    ReadLimit(ini, "UploadMaxSeconds", limits.uploadMaxSeconds);
    return limits;
}

TransferDeadline::TransferDeadline(std::chrono::milliseconds budget) : outer_(t_deadline) {
    const auto end = std::chrono::steady_clock::now() + budget;
    // With 2 s left outside, an inner budget of 10 s still ends after 2 s.
    t_deadline = outer_ ? std::min(*outer_, end) : end;
}

TransferDeadline::~TransferDeadline() {
    t_deadline = outer_;
}

std::optional<std::chrono::milliseconds> TransferDeadline::Remaining() {
    if (!t_deadline) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t_deadline -
                                                                             std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}
