#pragma once

// Minute history for the crossover strategy: day files of 3, 8 and 9 April behind the main
// contract rbZL's index, served by the stand-in (2 April is missing on the server and skipped),
// and as the chunk a chart of rbZL loads.

#include <cmath>
#include <string>
#include <vector>

#include "foundation/time_helpers.h"
#include "refdata/history_files.h"
#include "refdata/tests/history_fixture.h"
#include "tools/standin/protocol.h"

namespace evaluation_test {

// A market that swings around 3500 and drifts up, so the averages cross every few bars.
inline double CrossoverPrice(int i) {
    return 3500 + 30 * std::sin(i * 0.5 + 3.3) + 0.37 * i;
}

// The rules that serve the history from the stand-in on `port`; the bars' closes and times go
// into the two lists.
inline std::vector<standin::Rule> CrossoverHistoryRules(const std::string& code, int port,
                                                        std::vector<double>& closes,
                                                        std::vector<double>& times) {
    using standin::Rule;
    std::vector<Rule> rules{
        Rule::For("/webjson/rbZL-f.json")
            .Body(platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/history/rbZL-f.json"))};
    std::vector<BarRecord> all;
    int i = 0;
    for (const char* day : {"20240403", "20240408", "20240409"}) {
        std::vector<BarRecord> bars = refdata_test::MinuteBars(code, std::string(day) + "090100", 20);
        for (BarRecord& bar : bars) {
            bar.open = bar.close = CrossoverPrice(i++);
            bar.high = bar.close + 1;
            bar.low = bar.close - 1;
            // Copied out first: the packed record's fields cannot bind to push_back's reference.
            const double close = bar.close, time = bar.time;
            closes.push_back(close);
            times.push_back(time);
        }
        rules.push_back(Rule::For(std::string("/his/2024/") + day + "/" + code + "-f-" + day + ".dat.zep")
                            .Body(refdata_test::BarBytes(bars))
                            .Gzip());
        all.insert(all.end(), bars.begin(), bars.end());
    }
    // The same bars as the one history chunk of the main contract that a chart loads.
    rules.push_back(Rule::For("/market/get_history_data")
                        .Body("{\"ret\":0,\"ip\":\"127.0.0.1\",\"port\":" + std::to_string(port) +
                              ",\"path\":\"his\",\"path1\":\"his/\",\"filename\":\"rbZL\",\"last_index\":1,"
                              "\"data_list\":[]}"));
    rules.push_back(Rule::For("/his/rbZL_1-f.dat.zep").Body(refdata_test::BarBytes(all)).Gzip());
    return rules;
}

// A tick day file of `code` on disk: `count` ticks from 09:01:30, `step` seconds apart, priced
// CrossoverPrice(from + k / perPrice).
inline void WriteCrossoverTickDay(const std::string& code, const std::string& day, int from, int count,
                                  double step, int perPrice = 1) {
    std::vector<BarRecord> ticks;
    const double start = static_cast<double>(Fun_ParseDateTimeCompact(day + "090130"));
    for (int k = 0; k < count; ++k) {
        BarRecord tick{};
        BarRecord_SetCode(tick, code);
        tick.time = start + step * k;
        tick.open = tick.high = tick.low = tick.close = CrossoverPrice(from + k / perPrice);
        tick.volume = k + 1;
        tick.bidPrice = tick.close - 1;
        tick.askPrice = tick.close + 1;
        tick.bidVolume = tick.askVolume = 5;
        ticks.push_back(tick);
    }
    refdata_test::WriteBars(Data_HisFolder('t') + Data_MakeDayFileName('t', code, day, ""), ticks);
}

} // namespace evaluation_test
