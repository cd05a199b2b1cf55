#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "records/position_class.h"
#include "trading/orders/broker_records.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/instrument_source.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_list_class.h"

namespace trading {

// Closed-profit figure of the broker's account reply that the equity of the real account uses.
struct AccountCloseProfit {
    double CloseProfit = 0;
};

} // namespace trading

class TradeDbClass;
struct CurveWrite;

// The trading core's book of orders, fills, positions and money, one set per environment 0-2.
// One re-entrant lock guards everything, including every change of the usable volumes.
class TradeListManager {
public:
    explicit TradeListManager(std::shared_ptr<const trading::TradeInstrumentSource> instruments =
                                  std::make_shared<trading::CatalogueInstrumentSource>());
    ~TradeListManager();
    TradeListManager(const TradeListManager&) = delete;
    TradeListManager& operator=(const TradeListManager&) = delete;

    void ResetAll();
    // Where fills and curve points are stored; the terminal's trade database unless set.
    void SetTradeDb(TradeDbClass* db);

    // --- Orders ------------------------------------------------------------------------
    std::int32_t AddData(std::int32_t env, TradeVar& order, std::int32_t userRef, bool checkPosition);
    std::int32_t AddDataToList(TradeVar& order, std::int32_t addValue, bool isToday);
    // False when no entry has the event's reference; `booked` tells whether a fill event was new
    // and went into the books.
    bool ModifyData(std::int32_t env, const TradeListClass& event, bool* booked = nullptr);
    bool SetEntrustData(double price, std::int32_t orderRef, const std::string& reportNo,
                        const std::string& entrustTime, std::int32_t direction, std::uint8_t closeToday);
    // True when the fill was booked: a fill key seen before (a repeated return) is not. An empty
    // key makes the trade number the key.
    bool CreateTradeId(std::int32_t orderRef, std::int32_t tradedVolume, std::int32_t surplusVolume,
                       const std::string& tradeTime, const std::string& tradeNo, double openPrice,
                       double fillPrice, const std::string& fillKey = {});
    // Fills that an import already holds: a later return of one of them is not booked again.
    bool IsFillBooked(std::int32_t env, const std::string& fillKey) const;
    void MarkFillBooked(std::int32_t env, const std::string& fillKey);
    std::uint8_t OrderCancel(std::int32_t orderRef, const std::string& reportNo);
    void SetCancelVol(std::int32_t orderRef);
    // A copy of the entry by reference, or by GUID when the reference is -1.
    bool GetTradeListObj(std::int32_t env, std::int32_t orderRef, const std::string& guid,
                         TradeListClass& out) const;
    // The same for the entry's order alone, which is all a fill asks for.
    bool GetTradeVar(std::int32_t env, std::int32_t orderRef, const std::string& guid, TradeVar& out) const;
    bool SetCancelFlag(std::int32_t env, std::int32_t orderRef, std::int32_t flag);
    void ReadOrderData(std::vector<TradeListClass>& out, const std::string& policyKey) const;
    void ReadLimitOrderData(std::vector<TradeListClass>& out) const;
    void ReadFillData(std::int32_t env, std::vector<TradeListClass>& out) const;

    // --- Conditional orders (current environment) --------------------------------------
    bool DelOptionList(const std::string& guid);
    bool EnableOptionVar(const std::string& guid, bool enable);
    bool ModifyOptionVar(const TradeVar& order);
    // Empties the set of conditional orders linked to the position "<code>_<direction>" of the
    // record and returns their GUIDs, for the caller to delete everywhere.
    std::vector<std::string> DelPositionLinkOptionList(const TradeVar& order);
    // Hands the live chart-line conditional orders to the order-line queue and empties the GUID index.
    void DelAllLimitOrderData();
    // Changes the entry of a reference under the lock; false when there is none.
    bool ChangeEntry(std::int32_t env, std::int32_t orderRef,
                     const std::function<void(TradeListClass&)>& change);
    void ClearEnvData(std::int32_t env);
    void SetOrderRef(std::int32_t env, std::int32_t next);
    std::int32_t GetOrderRef(std::int32_t env) const;

    // --- Money and positions -----------------------------------------------------------
    double CalMargin(std::int32_t env, const std::string& code, std::int32_t volume, double* zepMargin,
                     double* value, double price) const;
    double CalOpenCommision(std::int32_t env, const std::string& code, std::int32_t volume,
                            double& zepCommision, double turnover) const;
    double CalCloseCommision(std::int32_t env, const std::string& code, std::int32_t volume, bool closeToday,
                             double& zepCommision, double turnover) const;
    // Floating profit at the last price of a tick of `tickTime`; 2 when a side holds volume, else 0.
    std::int32_t UpdatePositionInfo(std::int32_t env, const std::string& code, double lastPrice,
                                    std::int32_t& result, std::int64_t tickTime = 0);
    void CalTotalMargin(std::int32_t env);
    void UpdateCodeMargin(const std::string& code);
    void SetStartMoney(double money);
    void GetDayMoneyCurve(std::vector<records::CurvePoint>& out) const;
    std::vector<records::CurvePoint> GetOneTradeProfitLoss() const;
    void SetOneTradeProfitLoss(const std::vector<records::CurvePoint>& points);
    void ReadPositionData(std::vector<PositionClass>& out) const;
    // Whether the environment has a position entry, held or closed: a tick values a held side and
    // clears the floating profit of a closed one.
    bool HasPositionEntries(std::int32_t env) const;
    void ReadCodePositionData(std::int32_t env, const std::string& code,
                              std::vector<PositionClass>& out) const;
    std::int32_t QueryCodePositionData(std::int32_t env, const std::string& code,
                                       std::int32_t direction) const;
    void ReadTradeContractData(std::vector<TradeContractData>& out) const;

    void SetCommissionRate(const std::string& key, const CommissionRate& rate);
    void SetMarginRate(const std::string& code, const MarginRate& rate);
    void SetAccountCloseProfit(double closeProfit);
    double GetAccountCloseProfit() const;

    // --- Real-account import state -----------------------------------------------------
    // Takes a broker funds reply into the environment's money figures and keeps it as the last
    // funds record; a zero PreBalance is replaced in `account` by MortgageableFund.
    void SetRealAccountInfo(std::int32_t env, RspAccountMsg& account, bool takeClosedProfit);
    // The current environment's position volumes become today's counts of CodePositionInfo.
    void SyncCodePositionInfo();
    // The broker's position details and working orders of the last replies become entries,
    // fills and positions of the current environment; both set their loaded flag.
    void PositionDataToTradeList();
    void EntrustDataToTradeList();
    // Devir Izedo: the profit of offset long and short hands goes into the closed P/L.
    void AddLockProfitLoss_Sp();
    // The real account's contracts, each with the key its quotes were subscribed under ("" when
    // not subscribed); Trade_UnSubAccountCodes releases them.
    std::map<std::string, std::string> GetAccountCodes() const;
    void SetAccountCodeKey(const std::string& code, const std::string& key);
    void SetPositionsLoaded(bool loaded);
    void SetOrdersLoaded(bool loaded);
    // Marks the positions as imported; false when they already were since the last clear.
    bool MarkPositionsImported();
    // Closes the gates of the imports for a login again; true when anything had been imported.
    bool ResetImports();
    // Positions and working orders of the real account are both loaded.
    bool IsAccountDataReady() const;

    struct MoneyFigures {
        double totalProfitLoss = 0, startMoney = 0, totalMoney = 0, dynamicProfitLoss = 0,
               dynamicProfitLossByOpen = 0, totalMargin = 0, totalZepMargin = 0, totalValue = 0,
               totalCommision = 0;
    };
    MoneyFigures GetMoney(std::int32_t env) const;
    void SetMoney(std::int32_t env, const MoneyFigures& money);

private:
    struct EnvBook;
    struct PassResult {
        double profit = 0, leftValue = 0, leftOpenValue = 0, commision = 0;
        std::int32_t leftVol = 0;
        std::int32_t newStart = -1;
    };

    EnvBook& Book(std::int32_t env);
    const EnvBook& Book(std::int32_t env) const;
    void MakeEntry(const TradeVar& order, TradeListClass& entry) const;
    void FreezeClose(EnvBook& book, const TradeVar& order);
    // Margin of the opens not yet acknowledged. Under the lock.
    double PendingMargin(std::int32_t env, const EnvBook& book) const;
    std::array<PositionClass, 2>& MakePositions(EnvBook& book, const TradeListClass& t,
                                                const InstrumentRecord& inst);
    bool AddPositionToMap(std::int32_t env, const TradeListClass& t, std::int32_t fillIndex);
    // Marks the fill when its lots offset the other side (`nettedClose`, `isCloseToday`).
    bool AddPositionToMap_Sp(std::int32_t env, TradeListClass& t, std::int32_t fillIndex);
    void AppendOpenIndex(EnvBook& book, PositionClass& record, const TradeListClass& t,
                         std::int32_t fillIndex);
    void CalAveragePrice(std::int32_t env, PositionClass& record, const TradeListClass& t);
    // One pass over the open fills of a side for a close at `fillPrice`: `volume` is what is
    // still to close, and what is left after the pass.
    PassResult HandlePostionToInfo(std::int32_t env, PositionClass& record, bool today, double fillPrice,
                                   std::int32_t& volume, std::int32_t closeDirection);
    void AddTradeContractData(std::int32_t env, const std::string& code, std::int32_t volume,
                              std::int32_t direction, double openPrice, double profit, double commision);
    void BookClosedProfit(std::int32_t env, double profit, double commision, const std::string& tradeTime,
                          bool dayMoney);
    void SumDynamicProfitLoss(EnvBook& book);
    void UpdateEquity(std::int32_t env, EnvBook& book);
    bool Instrument(const std::string& code, InstrumentRecord& out) const;
    // An order of the broker's account under its catalogue name; `known` tells whether the
    // catalogue has the contract, `inst` its record.
    TradeVar AccountOrder(const std::string& code, std::int32_t direction, double price, std::int32_t vol,
                          InstrumentRecord& inst, bool& known) const;
    // The broker's rate of the contract's product in the real account; null otherwise.
    const CommissionRate* BrokerCommissionRate(std::int32_t env, const std::string& code) const;
    // The entry of a reference, or of a GUID when the reference is -1; null when there is none.
    // Under the lock.
    const TradeListClass* FindEntry(std::int32_t env, std::int32_t orderRef, const std::string& guid) const;
    // Appends the entry made for `order` with reference `ref` and indexes it.
    std::int32_t AppendEntry(EnvBook& book, TradeVar& order, TradeListClass&& entry, std::int32_t ref);

    std::shared_ptr<const trading::TradeInstrumentSource> m_instruments;
    TradeDbClass* m_tradeDb;
    // Curve points of the fill being booked, stored in the fill's transaction (under m_lock).
    std::vector<CurveWrite> m_fillCurve;
    mutable std::recursive_mutex m_lock;
    bool m_positionsLoaded = false;
    bool m_ordersLoaded = false;
    bool m_positionsImported = false;
    std::array<std::unique_ptr<EnvBook>, kTradeEnvCount> m_books;
    std::map<std::string, CommissionRate> m_commissionRates;
    std::map<std::string, MarginRate> m_marginRates;
    double m_accountCloseProfit = 0;
    std::map<std::string, std::string> m_accountCodes;
};

// The terminal's trade books.
TradeListManager& Trade_GetTradeListManager();
bool Trade_IsAccountDataReady();
