/*
 * Fetches ticks and bars from the data server and unpacks their "|"-separated texts into packed
 * records. Data_GetLastestTickData does the request for the latest ticks; the batched list and
 * ReferenceTick build on it. Data_GetTodayTickData joins two replies: the day's bars, converted to
 * ticks, and the reference tick that supplies the daily values. The only shared state is the
 * installed bar conversion, which must be set before the day's ticks are asked for.
 */
#include "refdata/server_ticks.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/locked_value.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

// Spacing of the indexes at which a batch is sent, see Data_GetLastestTickDataList.
constexpr std::size_t kBatch = 100;

// Clearing first removes the rest of a longer earlier text, and stopping at N - 1 keeps a closing
// zero: a field of 4 takes "ABCDE" as "ABC".
template <std::size_t N> void SetText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Writes a number into the packed record at `offset`: no reference to a member is ever bound.
template <class Record> void Put(Record& record, std::size_t offset, const std::string& text) {
    const double value = std::atof(text.c_str());
    std::memcpy(reinterpret_cast<char*>(&record) + offset, &value, sizeof value);
}

// A reply of the data server listing its elements under "data_list"; another is logged.
bool IsTickReply(const char* tag, const std::string& reply, Json::Value& root) {
    // A null or absent data_list counts as a valid reply without ticks.
    if (Json_ParseReply(reply, root) && root.isObject() && (root["data_list"].isArray() || root["data_list"].isNull()))
        return true;
    File_Log(tag, "服务器返回的行情数据格式错误\r\n");
    return false;
}

} // namespace

void Data_ParseTickText(const std::string& text, TickRecord& tick) {
    std::vector<std::string> f;
    Fun_SplitString(text, "|", f);
    // Short texts are padded with empty fields, so every index up to 20 can be read and a number
    // that is missing becomes 0.
    f.resize(std::max<std::size_t>(f.size(), 21));
    SetText(tick.code, f[0]);
    SetText(tick.exchange, f[1]);
    // Fields 3 to 16 in text order.
    constexpr std::size_t offsets[] = {
        offsetof(TickRecord, time),          offsetof(TickRecord, last),
        offsetof(TickRecord, volume),        offsetof(TickRecord, openInterest),
        offsetof(TickRecord, bidPrice),      offsetof(TickRecord, bidVolume),
        offsetof(TickRecord, askPrice),      offsetof(TickRecord, askVolume),
        offsetof(TickRecord, preClose),      offsetof(TickRecord, openPrice),
        offsetof(TickRecord, preSettlement), offsetof(TickRecord, settlement),
        offsetof(TickRecord, lowerLimit),    offsetof(TickRecord, upperLimit)};
    // Entry 0 (time) takes f[2] and entry 13 (upperLimit) takes f[15]; for the quote arrays the
    // offset is that of their first level.
    for (std::size_t i = 0; i < std::size(offsets); ++i)
        Put(tick, offsets[i], f[2 + i]);
    // This member is a 32-bit integer; Put would write eight bytes and overwrite its neighbour.
    const std::int32_t preOpenInterest = std::atoi(f[16].c_str());
    std::memcpy(reinterpret_cast<char*>(&tick) + offsetof(TickRecord, preOpenInterest), &preOpenInterest,
                sizeof preOpenInterest);
    Put(tick, offsetof(TickRecord, turnover), f[17]);
    Put(tick, offsetof(TickRecord, open), f[18]);
    Put(tick, offsetof(TickRecord, high), f[19]);
    Put(tick, offsetof(TickRecord, low), f[20]);
}

void Data_ParseBarText(const std::string& text, BarRecord& bar) {
    std::vector<std::string> f;
    Fun_SplitString(text, "|", f);
    f.resize(std::max<std::size_t>(f.size(), 11));
    // Relies on BarRecord holding eleven doubles in a row from `time` on: f[10] lands 80 bytes
    // after it.
    for (std::size_t i = 0; i < 11; ++i)
        Put(bar, offsetof(BarRecord, time) + i * sizeof(double), f[i]);
}

bool Data_GetLastestTickData(const std::string& codes, TickMap& ticks) {
    std::string reply;
    if (!Data_GetJsonDataToMemFromServer("market/get_lastest_tick_data?codelist=" + codes, reply,
                                         kDataServer) ||
        reply.empty())
        return false;
    Json::Value root;
    // A reply of the wrong form is logged but still gives true, because the request itself was
    // answered; the map stays unchanged.
    if (!IsTickReply("Data_GetLastestTickData", reply, root)) return true;
    // One record serves all elements: the parser rewrites its 21 fields each time, and the
    // remaining ones stay zero.
    TickRecord tick{};
    for (const Json::Value& item : root["data_list"]) {
        if (!item.isObject()) continue;
        // The order matters: ReferenceTick takes the second tick of a list as "secode_data".
        for (const char* key : {"first_data", "secode_data"}) {
            Data_ParseTickText(Json_ValueAsText(item[key]), tick);
            // Bounded by the field size, and the map key is the code as the field holds it, cut if
            // it was too long.
            const std::string code(tick.code, strnlen(tick.code, sizeof tick.code));
            if (!code.empty()) ticks[code].push_back(tick); // an element without a tick text names none
        }
    }
    return true;
}

bool Data_GetLastestTickDataList(const std::vector<std::string>& codes, TickMap& ticks) {
    if (codes.empty()) return false;
    auto send = [&ticks](const std::string& batch) {
        // Collected apart so that a new list replaces the caller's old one instead of growing it.
        // Codes missing from a failed batch's reply keep their old lists, and the overall result
        // stays true.
        TickMap scratch;
        Data_GetLastestTickData(batch, scratch);
        for (auto& [code, list] : scratch)
            ticks[code] = std::move(list);
    };
    std::string batch = codes[0];
    for (std::size_t i = 1; i < codes.size(); ++i) {
        batch += "," + codes[i];
        // With 250 codes, indexes 0 to 100 go out at i = 100, 101 to 200 at i = 200, and 201 to
        // 249 after the loop.
        if (i % kBatch == 0) {
            send(batch);
            batch.clear();
            // The next batch starts with its first code, without a leading comma, and the index
            // moves past it. With exactly 101 codes the batch stays empty and nothing more is
            // sent.
            if (i + 1 < codes.size()) batch = codes[++i];
        }
    }
    if (!batch.empty()) send(batch);
    return true;
}

namespace {

foundation::LockedValue<KbarToTickFn> g_kbarToTick;

// The "secode_data" tick of the code's latest ticks; all zero when the reply names none.
TickRecord ReferenceTick(const std::string& code) {
    TickMap scratch;
    Data_GetLastestTickData(code, scratch);
    const auto it = scratch.find(code);
    // A single tick does not show which of the two keys it came from, so it counts as none.
    if (it == scratch.end() || it->second.size() < 2) return TickRecord{};
    return it->second[1];
}

} // namespace

void Data_SetKbarToTick(KbarToTickFn convert) {
    g_kbarToTick.Set(convert);
}

bool Data_GetTodayTickData(const std::string& code, std::vector<TickRecord>& ticks) {
    // Held in a local, so installing another conversion meanwhile does not affect this call.
    const KbarToTickFn convert = g_kbarToTick.Get();
    if (!convert) return false;
    // Asked with the code as given, while the day's bars below are requested for the real contract
    // behind it.
    const TickRecord reference = ReferenceTick(code);
    const std::string real = CFuturesInstrumentInfo::GetMainRealCode(code);
    std::string reply;
    if (!Data_GetJsonDataToMemFromServer("market/get_today_tick_data?code=" + real + "&num=30&exchangeCode=" +
                                             CFuturesInstrumentInfo::GetContractExchangeCode(real),
                                         reply, kDataServer) ||
        reply.empty())
        return false;
    Json::Value root;
    if (!IsTickReply("Data_GetTodayTickData", reply, root)) return true;
    BarRecord bar{};
    // The caller's vector may already hold ticks; this mark keeps the quotes below off them when
    // the reply adds none.
    const std::size_t first = ticks.size();
    for (const Json::Value& item : root["data_list"]) {
        if (!item.isObject()) continue;
        // Bar texts carry no code, so the conversion receives a bar whose code is all zero.
        Data_ParseBarText(Json_ValueAsText(Json_Member(item, "data")), bar);
        TickRecord tick{};
        convert(bar, tick);
        // Set after the conversion, so the reference values replace whatever it wrote to these
        // fields.
        tick.preClose = reference.preClose;
        tick.openPrice = reference.openPrice;
        tick.preSettlement = reference.preSettlement;
        tick.settlement = reference.settlement;
        tick.lowerLimit = reference.lowerLimit;
        tick.upperLimit = reference.upperLimit;
        tick.preOpenInterest = reference.preOpenInterest;
        tick.turnover = reference.turnover;
        ticks.push_back(tick);
    }
    if (ticks.size() > first) {
        TickRecord& last = ticks.back();
        // The latest quotes fit only the newest tick; just the first level is copied.
        last.bidPrice[0] = reference.bidPrice[0];
        last.bidVolume[0] = reference.bidVolume[0];
        last.askPrice[0] = reference.askPrice[0];
        last.askVolume[0] = reference.askVolume[0];
    }
    return true;
}

double Data_GetLastTickTime(const std::string& code) {
    // Each call sends its own request; nothing is cached.
    return ReferenceTick(code).preSettlement;
}
