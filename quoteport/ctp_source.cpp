/*
 * Carries depth records from the CTP API's callback thread to the adapter's tick queue.
 * OnRtnDepthMarketData only copies a record into raw_ and wakes the data thread; Poll takes
 * records out in batches, converts them with ToTickRecord and appends the ticks to queues_. Start
 * opens the API, OnFrontConnected sends the login, and a good reply becomes a status code whose
 * handling calls SubscribeAllContracts. lock_ guards raw_ and hostCodesLock_ guards hostCodes_;
 * neither is held during a call into the API.
 */
#include "quoteport/ctp_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "brokerapi/field_text.h"
#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "quoteport/adapter_log.h"
#include "quoteport/hq_api.h"

namespace quoteport {
namespace {

// Trading windows in local time, hour * 100 + minute, both ends included.
struct SessionWindow {
    int begin;
    int end;
};
// The night session crosses midnight, so it is split into 2059-2359 and 0-230: a test of begin <=
// t <= end cannot match a window that wraps.
constexpr SessionWindow kCTPSessionTable[] = {{0, 230}, {859, 1130}, {1300, 1515}, {2059, 2359}};

// Codes per SubscribeMarketData call.
constexpr std::size_t kSubscribeChunk = 1000;

// A price that is not a number, negative or above 1e10 is one the front did not fill.
double Price(double value) {
    return std::isnan(value) || value < 0 || value > 1e10 ? 0 : value;
}

// Volumes, open interest and turnover: kept whatever their size (a day's turnover passes
// 1e10), but not when negative, not a number or the front's "unset" marker.
double Quantity(double value) {
    // NaN fails the first comparison and so becomes 0 without a test of its own.
    return value >= 0 && value < std::numeric_limits<double>::max() ? value : 0;
}

// A value too large for 32 bits becomes 0, since the cast would be undefined for it. The caller
// passes the value through Quantity first, so it is never negative here.
std::int32_t Int32Of(double value) {
    return value <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(value) : 0;
}

// Reads exactly two characters, so the caller checks the length first; -1 when either is not a
// digit.
int TwoDigits(const char* text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(text[0]) && digit(text[1]) ? (text[0] - '0') * 10 + (text[1] - '0') : -1;
}

// The front sends only the clock time. It is put on the local date that brings it nearest to
// `now`, so a 23:59:59 record received just after midnight keeps the day it belongs to.
double TickTime(const CThostFtdcDepthMarketDataField& record, std::time_t now) {
    const std::string clock = FieldText(record.UpdateTime);
    int hour = -1, minute = -1, second = -1;
    if (clock.size() >= 8 && clock[2] == ':' && clock[5] == ':') {
        hour = TwoDigits(&clock[0]);
        minute = TwoDigits(&clock[3]);
        second = TwoDigits(&clock[6]);
    }
    // An unreadable clock gives the time of receipt, in whole seconds.
    if (hour < 0 || minute < 0 || second < 0) return static_cast<double>(now);
    constexpr std::int64_t kHalfDay = 12 * 3600;
    std::int64_t time = Fun_GetDayStart(now) + hour * 3600 + minute * 60 + second;
    // With now at 00:00:01, a record of 23:59:59 first lands 86398 s ahead; that is over 43200, so
    // a day is taken off and it ends 2 s before now. The other branch handles a record just past
    // midnight while the local clock still shows the old day.
    if (time - now > kHalfDay)
        time -= 2 * kHalfDay;
    else if (now - time > kHalfDay)
        time += 2 * kHalfDay;
    const int millis = record.UpdateMillisec >= 0 && record.UpdateMillisec < 1000 ? record.UpdateMillisec : 0;
    return static_cast<double>(time) + millis / 1000.0;
}

} // namespace

CTPData::CTPData(HqQueues& queues) : queues_(queues) {}

// api_ is declared before lock_ and raw_ and so is destroyed after them; without this Stop, a
// callback could still use both once they are gone.
CTPData::~CTPData() {
    Stop();
}

// True means only that the API object exists. Connection and login follow on the API's thread, and
// their outcome arrives as status codes.
bool CTPData::Start() {
    // A loadable module never prompts on the console (a GUI host would block on it, and the
    // password would echo): without settings the front address stays empty.
    if (!ReadConnectionSettings(kCtpSection, settings_))
        AdapterLog("CTPData::StartCtpSource", "[CTP Authority Info] 没有 IP\r\n");
    const std::string flowFolder = GetProgramFolder() + "system/temp/md/";
    std::error_code ignored;
    std::filesystem::create_directories(flowFolder, ignored);
    api_.Reset(CThostFtdcMdApi::CreateFtdcMdApi(flowFolder.c_str(), false, false));
    if (!api_) return false;
    // The callback object and the front are registered before Init, because Init starts the
    // connection and callbacks may come from then on.
    api_->RegisterSpi(this);
    api_->RegisterFront(settings_.IP.data());
    api_->Init();
    return true;
}

// Does nothing when no API object exists, so a second call, such as the destructor's, is harmless.
void CTPData::Stop() {
    if (!api_) return;
    api_->RegisterSpi(nullptr);
    api_.Reset();
    // Taken only after Reset: Release waits for the API's thread, which may itself be waiting for
    // lock_ in OnRtnDepthMarketData, so holding it earlier could deadlock.
    std::lock_guard guard(lock_);
    raw_.clear();
}

// The code is remembered before it is sent, so one given before the login still goes out with
// SubscribeAllContracts.
bool CTPData::Subscribe(const std::string& code) {
    {
        std::lock_guard guard(hostCodesLock_);
        hostCodes_.insert(code);
    }
    SubscribeAtApi({code});
    return true;
}

bool CTPData::Unsubscribe(const std::string& code) {
    {
        std::lock_guard guard(hostCodesLock_);
        hostCodes_.erase(code);
    }
    // The API takes non-const char pointers, hence a copy of the text.
    std::string text = code;
    char* codes[] = {text.data()};
    if (api_) api_->UnSubscribeMarketData(codes, 1);
    return true;
}

void CTPData::SubscribeAtApi(const std::vector<std::string>& codes) {
    if (!api_) return;
    // The pointers handed to the API point into these copies, so the vector must not change while
    // the loop runs. 2500 codes go out as 1000, 1000 and 500; an empty list makes no call.
    std::vector<std::string> texts(codes);
    std::vector<char*> pointers;
    for (std::size_t begin = 0; begin < texts.size(); begin += kSubscribeChunk) {
        const std::size_t end = std::min(texts.size(), begin + kSubscribeChunk);
        pointers.clear();
        for (std::size_t i = begin; i < end; ++i)
            pointers.push_back(texts[i].data());
        api_->SubscribeMarketData(pointers.data(), static_cast<int>(pointers.size()));
    }
}

// A contract file that cannot be read is reported, but the host's own contracts are still sent.
void CTPData::SubscribeAllContracts() {
    std::vector<std::string> list;
    if (!GetSubscribeList(list)) {
        queues_.PushStatusCode(kHqCtpContractFileError);
    } else {
        AdapterPrint("CTP 订阅合约" + std::to_string(list.size()) + "个\r\n");
        AdapterPrint("订阅所有的合约\r\n");
        SubscribeAtApi(list);
    }
    std::vector<std::string> hostCodes;
    {
        // Copied out so that Subscribe and Unsubscribe are not blocked while the codes are sent.
        std::lock_guard guard(hostCodesLock_);
        hostCodes.assign(hostCodes_.begin(), hostCodes_.end());
    }
    if (!hostCodes.empty()) SubscribeAtApi(hostCodes);
}

bool CTPData::GetSubscribeList(std::vector<std::string>& list) {
    return ReadInstrumentFile("Instrument.json", list);
}

bool CTPData::IsOutsideSession(const std::tm& localTime) {
    // 11:30:59 gives 1130 and is still inside; 11:31 gives 1131 and is outside.
    const int t = localTime.tm_hour * 100 + localTime.tm_min;
    return std::none_of(std::begin(kCTPSessionTable), std::end(kCTPSessionTable),
                        [t](const SessionWindow& w) { return w.begin <= t && t <= w.end; });
}

bool CTPData::Poll() {
    const auto now = platform::Now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    if (IsOutsideSession(local)) {
        queues_.PushStatusCodeUnlessFront(kHqCtpOutsideSession);
        // What arrives outside the windows is stale by the time a window opens: it is dropped,
        // never delivered later as if it were live.
        std::lock_guard guard(lock_);
        droppedOutsideSession_ += raw_.size();
        raw_.clear();
        return false;
    }
    // The count grows over all polls outside the windows and is logged once, at the first poll
    // inside one.
    if (droppedOutsideSession_ > 0) {
        AdapterLog("CTPData::PollCtpSource",
                   "交易时段外丢弃行情 " + std::to_string(droppedOutsideSession_) + " 条\r\n");
        droppedOutsideSession_ = 0;
    }
    // Records are only moved under the lock; converting them afterwards keeps the API's thread
    // from waiting on it.
    std::vector<CThostFtdcDepthMarketDataField> batch;
    bool waiting = false;
    {
        std::lock_guard guard(lock_);
        // With 70 records waiting and no new ones, three polls take 30, 30 and 10 and return true,
        // true and false.
        const std::size_t n = std::min(kPollBatch, raw_.size());
        batch.assign(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(n));
        raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(n));
        waiting = !raw_.empty();
    }
    if (batch.empty()) return false;
    std::vector<TickRecord> ticks;
    ticks.reserve(batch.size());
    for (const auto& record : batch) {
        TickRecord tick;
        if (ToTickRecord(record, now, tick))
            ticks.push_back(tick);
        else
            NoteUnfitCode(record);
    }
    queues_.AppendTicks(ticks);
    return waiting;
}

void CTPData::NoteUnfitCode(const CThostFtdcDepthMarketDataField& record) {
    const std::string code = FieldText(record.InstrumentID);
    // insert reports true only for a new code, so a contract is logged once, not at each of its
    // records.
    if (unfitCodes_.insert(code).second)
        AdapterLog("CTPData::PollCtpSource",
                   "合约代码过长, 行情丢弃 " + code + " " + FieldText(record.ExchangeID) + "\r\n");
}

bool CTPData::ToTickRecord(const CThostFtdcDepthMarketDataField& record,
                           std::chrono::system_clock::time_point now, TickRecord& tick) {
    // Fields not set below stay zero. After a false return the tick may be partly filled and is
    // not to be used.
    tick = {};
    if (!TickRecord_SetText(tick.exchange, FieldText(record.ExchangeID)) ||
        !TickRecord_SetText(tick.code, FieldText(record.InstrumentID)))
        return false;
    tick.last = Price(record.LastPrice);
    tick.volume = Quantity(record.Volume);
    tick.openInterest = Quantity(record.OpenInterest);
    tick.bidPrice[0] = Price(record.BidPrice1);
    tick.bidVolume[0] = Quantity(record.BidVolume1);
    tick.askPrice[0] = Price(record.AskPrice1);
    tick.askVolume[0] = Quantity(record.AskVolume1);
    tick.preClose = Price(record.PreClosePrice);
    tick.openPrice = Price(record.OpenPrice);
    tick.preSettlement = Price(record.PreSettlementPrice);
    tick.settlement = Price(record.SettlementPrice);
    tick.lowerLimit = Price(record.LowerLimitPrice);
    tick.upperLimit = Price(record.UpperLimitPrice);
    // Quantity comes first: it turns the unset marker and negatives into 0 before the value is
    // narrowed to an integer.
    tick.preOpenInterest = Int32Of(Quantity(record.PreOpenInterest));
    tick.turnover = Quantity(record.Turnover);
    tick.open = Price(record.OpenPrice);
    tick.high = Price(record.HighestPrice);
    tick.low = Price(record.LowestPrice);
    // Poll reads the clock once and passes it in, so a whole batch is dated against the same
    // moment.
    tick.time = TickTime(record, std::chrono::system_clock::to_time_t(now));
    return true;
}

// Runs at each connection, a reconnect included, so the login and the subscriptions that follow it
// are repeated.
void CTPData::OnFrontConnected() {
    CThostFtdcReqUserLoginField request{};
    CopyFieldText(request.BrokerID, settings_.Port);
    CopyFieldText(request.UserID, settings_.User);
    CopyFieldText(request.Password, settings_.Password);
    api_->ReqUserLogin(&request, requestId_++);
    AdapterPrint("CTPBase::OnFrontConnected\r\n");
}

void CTPData::OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* pRspInfo, int, bool) {
    AdapterPrint("CTPBase::OnRspUserLogin\r\n");
    // A reply without an info block counts as success. Subscribing is left to the message thread,
    // which acts on the pushed code.
    queues_.PushStatusCode(!pRspInfo || pRspInfo->ErrorID == 0 ? kHqCtpLoginOk : kHqCtpLoginFailed);
}

void CTPData::OnRspUserLogout(CThostFtdcUserLogoutField*, CThostFtdcRspInfoField*, int, bool) {
    queues_.PushStatusCode(kHqCtpLogout);
}

void CTPData::OnRspError(CThostFtdcRspInfoField* pRspInfo, int, bool) {
    AdapterPrint("CTPBase::OnRspError=" + (pRspInfo ? FieldText(pRspInfo->ErrorMsg) : std::string()) +
                 "\r\n");
    queues_.PushStatusCode(kHqCtpErrorReply);
}

void CTPData::OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) {
    if (!pDepthMarketData) return;
    {
        std::lock_guard guard(lock_);
        // Stored by value, because the API's record is valid only during the callback.
        raw_.push_back(*pDepthMarketData);
    }
    queues_.WakeDataThread();
}

} // namespace quoteport
