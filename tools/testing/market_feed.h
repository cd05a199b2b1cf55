#pragma once

// A whole market published to the test broker at a steady rate, for the benchmarks. Each
// payload carries the moment it was sent (the steady clock, in its turnover field), so the
// receiving side can tell how long the tick travelled.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/testing/mqtt_test_broker.h"

namespace testsupport {

// The broker of a live feed: it keeps every message for a client that lags (QoS 0 messages past
// the queue limit would be dropped, and the figures would be the broker's), and sends each at
// once. With Nagle's delay left on, a payload that follows another before its acknowledgement
// waits for the receiver's delayed one, about 40 ms, now and then for a whole burst.
inline constexpr const char* kLiveFeedBrokerConfig = "max_queued_messages 0\nset_tcp_nodelay true\n";

// A quote-server payload (21 "|"-separated fields) of one contract, stamped with the moment now.
std::string StampedPayload(const std::string& code, const std::string& exchange, double time, double last,
                           double volume);
// Milliseconds since the payload whose turnover field is `stamp` was made.
double MillisecondsSinceStamp(double stamp);
// The stamp of a payload made by StampedPayload; false for another payload.
bool PayloadStamp(std::string_view payload, double& stamp);

// Publishes payloads 0 .. count-1 at `perSecond`, in bursts of `burst` at even intervals;
// `payload(n)` makes the n-th, with its topic.
struct FeedMessage {
    std::string topic;
    std::string payload;
};
void PublishAtRate(MqttTestPublisher& publisher, int perSecond, int burst, long count,
                   const std::function<FeedMessage(long n)>& payload);

// Publishes each message whose `arrived(i)` is false, round after round (QoS 0 keeps nothing
// for a subscription not yet in place), until every one has arrived; false after a stretched 5 s.
bool PublishUntilAllArrive(MqttTestPublisher& publisher, const std::vector<FeedMessage>& messages,
                           const std::function<bool(std::size_t i)>& arrived);

// Waits until `count()` has not changed for `quiet` (what was published before has come), a stretched 10 s
// at most.
void WaitUntilQuiet(const std::function<long()>& count, std::chrono::milliseconds quiet);

// The value below which the share `q` (0..1) of `values` lies; 0 for none.
double Percentile(std::vector<double> values, double q);

} // namespace testsupport
