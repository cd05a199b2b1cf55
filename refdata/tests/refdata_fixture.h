#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/request_paths.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "refdata/instrument_info.h"
#include "transfer_fixture.h"

namespace refdata_test {

// The business server's replies, as kept below tools/fixtures/refdata/ (GBK bytes).
inline std::string Fixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/refdata/" + name);
}

// Empty reference tables and update/ folder, the domestic edition and a clock standing at
// Wednesday 2024-04-10 10:00 local time.
class RefdataTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        SetNow("20240410100000");
        platform::SetClockForTesting(&clock_);
        Data_SetMarketEdition(0);
        Data_InitRequestPaths();
        CFuturesInstrumentInfo::ResetForTesting();
        std::filesystem::remove_all(File("update"));
        std::filesystem::create_directories(File("update"));
    }
    void TearDown() override {
        platform::SetClockForTesting(nullptr);
        Data_SetMarketEdition(0);
        Data_InitRequestPaths();
    }

    void SetNow(const std::string& compact) {
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeCompact(compact)));
    }

    // The reference pages of the business server answered from the fixture files.
    static std::vector<standin::Rule> ReferenceRules() {
        using standin::Rule;
        return {
            Rule::For("/hy/RecGoods.ashx").Body(Fixture("goods.json")),
            Rule::For("/hy/RecWorkList.ashx").Body(Fixture("holiday.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("hy=OneYearGoods").Body(Fixture("oneyeargoods.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("AppKey=ZL|0").Body(Fixture("allzl.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("AppKey=rb2405|0").Body(Fixture("rb2405.json"))};
    }

    // The whole start-up against the stand-in.
    void LoadReferenceData() {
        server_.Script(ReferenceRules());
        CFuturesInstrumentInfo::Goods_Data_Init();
    }

    // A catalogue of our own as the cached goods file, read in.
    void LoadGoodsText(const std::string& json) {
        platform::WriteFile(File("update/Instrument.json"), json);
        CFuturesInstrumentInfo::GetAndResolveGoods();
    }

    platform::FakeClock clock_;
};

} // namespace refdata_test
