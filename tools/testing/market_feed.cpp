/*
 * Makes, sends and times the quote payloads of the benchmarks. StampedPayload writes the steady
 * clock into a payload, PayloadStamp reads it back and MillisecondsSinceStamp turns it into an
 * age, so sender and receiver must share one machine's clock. PublishAtRate paces the feed,
 * PublishUntilAllArrive and WaitUntilQuiet wait on what the receiver reports, and Percentile
 * condenses a set of figures.
 */
#include "tools/testing/market_feed.h"

#include "tools/testing/test_deadline.h"
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// A double holds whole nanoseconds exactly up to 2^53, about 104 days on this clock; past that the
// rounding is still far below a microsecond.
double NowNanoseconds() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

} // namespace

std::string StampedPayload(const std::string& code, const std::string& exchange, double time, double last,
                           double volume) {
    char text[512];
    std::snprintf(
        text, sizeof text,
        "%s|%s|%.3f|%.2f|%.0f|88000|%.2f|10|%.2f|12|3480|3490|3470|0|3300|3700|87000|%.0f|3491|3510|3470",
        code.c_str(), exchange.c_str(), time, last, volume, last - 1, last + 1, NowNanoseconds());
    return text;
}

double MillisecondsSinceStamp(double stamp) {
    return (NowNanoseconds() - stamp) / 1e6;
}

bool PayloadStamp(std::string_view payload, double& stamp) {
    // The turnover field, the 18th.
    std::size_t at = 0;
    // Each pass steps over one separator, so after 17 of them `at` is at the start of the 18th
    // field. The number then ends at the next separator, where from_chars stops.
    for (int field = 0; field < 17; ++field) {
        at = payload.find('|', at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    const std::string_view rest = payload.substr(at);
    return std::from_chars(rest.data(), rest.data() + rest.size(), stamp).ec == std::errc();
}

void PublishAtRate(MqttTestPublisher& publisher, int perSecond, int burst, long count,
                   const std::function<FeedMessage(long n)>& payload) {
    const auto start = Clock::now();
    const auto interval = std::chrono::duration<double>(static_cast<double>(burst) / perSecond);
    long n = 0;
    for (long round = 0; n < count; ++round) {
        // Each burst is due at a time counted from the start, so a late wake-up does not push back
        // the later ones. At 5000 per second in bursts of 50 the interval is 10 ms, and round 3 is
        // due at 30 ms.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(interval * round));
        for (int k = 0; k < burst && n < count; ++k, ++n) {
            const FeedMessage message = payload(n);
            publisher.Publish(message.topic, message.payload);
        }
    }
}

bool PublishUntilAllArrive(MqttTestPublisher& publisher, const std::vector<FeedMessage>& messages,
                           const std::function<bool(std::size_t i)>& arrived) {
    const auto all = [&] {
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (!arrived(i)) return false;
        return true;
    };
    for (const auto giveUp = Clock::now() + suite_testing::Scaled(std::chrono::seconds(5));
         Clock::now() < giveUp;) {
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (!arrived(i)) publisher.Publish(messages[i].topic, messages[i].payload);
        for (const auto end = Clock::now() + std::chrono::milliseconds(100); Clock::now() < end;) {
            if (all()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return all();
}

void WaitUntilQuiet(const std::function<long()>& count, std::chrono::milliseconds quiet) {
    const auto end = Clock::now() + suite_testing::Scaled(std::chrono::seconds(10));
    long last = count();
    auto since = Clock::now();
    while (Clock::now() < end && Clock::now() - since < quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const long now = count(); now != last) {
            last = now;
            since = Clock::now();
        }
    }
}

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    // Four values and q = 0.5 give index 2, the third smallest; q = 1 would give 4 and is held to
    // 3.
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

} // namespace testsupport
