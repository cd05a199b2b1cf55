#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Bounds of the transfers with the maker's servers, from the [Limits] section of
// config/config.ini. A missing key, or a value that is not a positive number, keeps the default.
struct TransferLimits {
    std::int64_t replyMaxBytes = 16 << 20;   // ReplyMaxBytes: one reply read into memory
    std::int64_t fileMaxBytes = 256 << 20;   // FileMaxBytes: one downloaded file
    std::int32_t historyChunksMax = 2000;    // HistoryChunksMax: chunk files a history reply may announce
    int requestMaxSeconds = 20;              // RequestMaxSeconds: one download, all its tries and rounds
    int startupMaxSeconds = 30;              // StartupMaxSeconds: the reference downloads of the start-up
    int uploadMaxSeconds = 600;              // UploadMaxSeconds: one upload, whole
};

// The limits as config.ini sets them now (read on each call: transfers are few).
TransferLimits Http_GetLimits();

// Bounds the transfers of this thread while it lives: a try gets no more than the time left,
// and none starts once it has passed. An inner deadline never extends an outer one.
class TransferDeadline {
public:
    explicit TransferDeadline(std::chrono::milliseconds budget);
    ~TransferDeadline();
    TransferDeadline(const TransferDeadline&) = delete;
    TransferDeadline& operator=(const TransferDeadline&) = delete;

    // The time left of this thread's deadline (zero once passed); none when no deadline is set.
    static std::optional<std::chrono::milliseconds> Remaining();

private:
    std::optional<std::chrono::steady_clock::time_point> outer_;
};
