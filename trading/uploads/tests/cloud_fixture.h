/*
 * Puts a complete simulation-account setup around each test: a fresh configuration and trade
 * database, an installed trading core, a local scripted HTTP server and a clock that the test
 * moves by hand. SetUp builds these in dependency order, and TearDown puts the global ones back,
 * because the core, the queues and the clock hook outlive a test. A test usually scripts the
 * server, runs an upload step, then compares the server's recorded requests, the queues and the
 * log.
 */
#pragma once

// The trading core of a simulation account on a real trade database, with the stand-in as its
// business server and a clock standing at Wednesday 2024-04-10 10:00 local time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "refdata/instrument_info.h"
#include "tools/standin/testing/standin.h"
#include "trading/books/trading_core.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/uploads/cloud_upload.h"

class CloudServerTest : public DatabaseTest {
protected:
    static constexpr const char* kDbFile = "system/user/M1001/tradeData.db";

    void SetUp() override {
        DatabaseTest::SetUp();
        UseBusinessServer(server_.Port());
        SetNow("20240410100000");
        platform::SetClockForTesting(&clock_);
        Data_SetMarketEdition(0);
        Data_InitRequestPaths();
        CFuturesInstrumentInfo::ResetForTesting();
        CFuturesInstrumentInfo::SetUserId("M1001", "secret", "1.0.0", 0, "");
        CopyBuilt("resource/Template/tradeData.db");
        Trade_InstallCore(instruments);
        ASSERT_TRUE(Trade_Core().db.DbInit());
        g_tradeEnv = ENV_REAL_SIM;
        Trade_Core().db.SetCurrentEnv(ENV_REAL_SIM);
        g_bSaveTradeRecords = 1;
        g_bTradeNotify = 0;
        Trade_Core().books.SetStartMoney(1000000);
        // Comes after DbInit, since opening a trade file queues again the fills it still keeps as
        // unsent.
        EmptyQueues();
        // The upload timers sit in a function-local static, so a retry wait or summary tick of the
        // previous test would otherwise carry over.
        Trade_ResetCloudUploadForTesting();
        Trade_ClearCodePositionInfo();
    }
    void TearDown() override {
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        Trade_SetRealAccountLoggedIn(false);
        EmptyQueues();
        // The core is installed anew so that the fake instruments do not stay in use after this
        // test.
        Trade_InstallCore(std::make_shared<trading::CatalogueInstrumentSource>());
        // The platform holds a plain pointer to clock_, which dies with the fixture, so the hook
        // must be taken out here.
        platform::SetClockForTesting(nullptr);
    }

    // config.ini naming 127.0.0.1:port as every server.
    static void UseBusinessServer(int port) {
        std::string ini;
        for (const char* section : {"BusinessServer", "MqttServer", "DataServer"})
            ini += std::string("[") + section + "]\r\nIP=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n";
        WriteFile("config/config.ini", ini);
        // Reading the file again makes the new port take effect, so a test can call this midway to
        // switch to a dead port and back.
        ASSERT_TRUE(File_Init());
    }

    void SetNow(const std::string& compact) {
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeCompact(compact)));
    }

    static void EmptyQueues() {
        std::string text;
        for (auto* queue : {&Trade_CloudTradeQueue(), &Trade_CloudAddQueue(), &Trade_CloudModifyQueue(),
                            &Trade_CloudDeleteQueue()})
            while (queue->TryPop(text)) {
            }
        TradeVar record;
        while (Trade_DrawLineQueue().TryPop(record)) {
        }
    }

    // The queue's texts, left in place.
    static std::vector<std::string> Peek(LockedQueue<std::string>& queue) {
        // All texts are popped before the first one is pushed back; pushing inside the loop would
        // keep the queue from ever running empty. The order survives, as both passes go from head
        // to tail.
        std::vector<std::string> texts;
        std::string text;
        while (queue.TryPop(text))
            texts.push_back(text);
        for (const std::string& t : texts)
            queue.Push(t);
        return texts;
    }

    static std::vector<std::string> LogLines(const std::string& tag) { return LogMessagesOf(LogText(), tag); }

    // The query texts of the requests to `path`, percent-decoded.
    std::vector<std::string> DecodedQueries(const std::string& path) const {
        std::vector<std::string> queries;
        for (const standin::RecordedRequest& request : server_.RequestsTo(path))
            queries.push_back(PercentDecoded(request.query));
        return queries;
    }

    static std::string PercentDecoded(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // An escape needs two characters after the percent sign: "%7C" becomes "|", while a
            // percent sign too near the end is copied as it is. Two hex digits are assumed,
            // because std::stoi throws when it finds none.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i] == '+' ? ' ' : text[i];
            }
        }
        return out;
    }

    platform::FakeClock clock_;
    standin::StandinServer server_{std::string(SUITE_SOURCE_DIR) + "/tools/fixtures"};
    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
};
