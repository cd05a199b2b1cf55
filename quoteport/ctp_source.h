#pragma once

// The CTP market-data source: logs in with [CTP Authority Info], subscribes the Instrument.json
// contracts and the host's contracts after every login, queues the depth records the API
// delivers and turns them into ticks on the data thread, inside the trading windows only.

#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "brokerapi/ctp_md/ctp_md_api.h"
#include "quoteport/adapter_config.h"
#include "quoteport/hq_queues.h"
#include "quoteport/hq_source.h"

namespace quoteport {

class CTPData final : public CThostFtdcMdSpi, public HqSource {
public:
    explicit CTPData(HqQueues& queues);
    ~CTPData() override;

    bool Start() override; // StartCtpSource
    bool Poll() override;  // PollCtpSource
    bool Subscribe(const std::string& code) override;
    bool Unsubscribe(const std::string& code) override;
    void Stop() override;

    // The adapter's reaction to status 1, on its message thread.
    void SubscribeAllContracts();

    // Fills `tick` from a depth record received at `now`; false when a code does not fit.
    static bool ToTickRecord(const CThostFtdcDepthMarketDataField& record,
                             std::chrono::system_clock::time_point now, TickRecord& tick);
    // True when the local time lies in none of the trading windows.
    static bool IsOutsideSession(const std::tm& localTime);
    // The Instrument.json contracts; false when the file cannot be read.
    static bool GetSubscribeList(std::vector<std::string>& list);

    void OnFrontConnected() override;
    void OnRspUserLogin(CThostFtdcRspUserLoginField* pRspUserLogin, CThostFtdcRspInfoField* pRspInfo,
                        int nRequestID, bool bIsLast) override;
    void OnRspUserLogout(CThostFtdcUserLogoutField* pUserLogout, CThostFtdcRspInfoField* pRspInfo,
                         int nRequestID, bool bIsLast) override;
    void OnRspError(CThostFtdcRspInfoField* pRspInfo, int nRequestID, bool bIsLast) override;
    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField* pDepthMarketData) override;

private:
    // Owns the API object. Release joins the API's thread while the pointer is still set, so
    // a callback in flight can still use it.
    class ApiHandle {
    public:
        ~ApiHandle() { Reset(); }
        void Reset(CThostFtdcMdApi* api = nullptr) {
            if (api_) api_->Release();
            api_ = api;
        }
        CThostFtdcMdApi* operator->() const { return api_; }
        explicit operator bool() const { return api_ != nullptr; }

    private:
        CThostFtdcMdApi* api_ = nullptr;
    };

    // Sends the codes in calls of at most kSubscribeChunk codes.
    void SubscribeAtApi(const std::vector<std::string>& codes);
    void NoteUnfitCode(const CThostFtdcDepthMarketDataField& record);

    HqQueues& queues_;
    ApiHandle api_;
    ConnectionSettings settings_;
    std::recursive_mutex lock_; // the CTP lock: guards raw_
    std::deque<CThostFtdcDepthMarketDataField> raw_;
    int requestId_ = 0; // used on the API's thread only

    // Contracts the host subscribed: sent again after every login, since the front forgets
    // them with the connection.
    std::mutex hostCodesLock_;
    std::set<std::string> hostCodes_;

    // Data thread only.
    std::size_t droppedOutsideSession_ = 0;
    std::set<std::string> unfitCodes_;
};

} // namespace quoteport
