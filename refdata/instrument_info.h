#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/identity.h"
#include "records/tick_record.h"
#include "refdata/reference_records.h"

// The reference data of the terminal: the instrument catalogue with its aliases, contract
// records, trading days and sessions, fees, the account summary and the server lists. Fetched
// from the business server as JSON, cached under update/, kept in process-wide tables. Every
// member is static; the tables are guarded, so any thread may ask. Callers get copies.
class CFuturesInstrumentInfo : public UserIdentity {
public:
    // --- Catalogue -------------------------------------------------------------------------
    // Reads update/Instrument.json (downloaded while missing or broken) and rebuilds the tables.
    static void GetAndResolveGoods();
    // Product code of a contract code, by market edition.
    static std::string GetProductCode(const std::string& code);
    // Copies of the goods map, the exchange-product list and the kind map.
    static void CopyGoodsTables(GoodsMap& goods, ExchangeProductList& exchangeProducts,
                                ProductKindMap& kinds);
    static ExchangeList CopyExchangeList();
    // Product code of the first product whose name contains `text`; `text` itself when none.
    static std::string FindProductCodeByName(const ProductKindMap& kinds, const std::string& text);

    // --- Start-up --------------------------------------------------------------------------
    // The fixed sequence: catalogue, product-to-exchange table, holidays, one-year spans,
    // every contract record, the exchange groups.
    static void Goods_Data_Init();
    // The exchange groups of the contract lists, built once (a copy).
    static HqExchangeGroupList GetHqListData();

    // --- Contract queries ------------------------------------------------------------------
    // Fills `out` with the record of `code`; false only when it was just built from the main
    // alias of the code's product. A code nothing matches leaves `out` as handed in.
    static bool GetInstrumentInfo(const std::string& code, InstrumentRecord& out);
    static bool IsFilledFromMainAlias(const std::string& code);
    // Whole days from now to the listing end; INT32_MAX when the listing end is unknown.
    static std::int32_t DaysToLastDate(const std::string& code);
    static bool IsShfeContract(const std::string& code);
    // Whether now lies in the night part of the contract's trading day.
    static bool IsNightPartNow(const std::string& code);
    // Fills the product-to-exchange table; the number of exchanges.
    static int CalGoodsAndExchangeData();
    // Exchange code of the code's product ("CFFEX" before the table is built).
    static std::string GetExchangeCode(const std::string& code);
    static std::string GetContractExchangeCode(const std::string& code);
    // n minimum changes of the code as a price distance.
    static double TicksToPrice(const std::string& code, std::int32_t n);

    // --- Aliases ---------------------------------------------------------------------------
    // Current main contract of a main alias (product + "ZL"); any other code unchanged; an
    // empty code gives "IFZL".
    static std::string GetMainRealCode(const std::string& code);
    // Real contract of an alias; empty before the start-up is through or when unresolved.
    static std::string GetRealCode(const std::string& code);
    // One copy of `tick` per main alias pointing at its contract, into `out` (emptied first).
    // Constant cost per tick: one lookup in a table built with the catalogue.
    static bool MakeAliasTicks(const TickRecord& tick, std::vector<TickRecord>& out);
    // Foreign edition only: CLZ4 <-> CL_2024-12 (the year with that last digit nearest now).
    static void LetterCodeToDateCode(std::string& code);
    static void DateCodeToLetterCode(std::string& code);

    // --- Main-contract history, one-year spans, holidays ----------------------------------
    static bool LoadMainContractHistory(const std::string& code, std::vector<MainContractSpan>& out);
    static bool OneYearGoodsInit();
    static bool HolidayInit(const std::string& range);
    // The holiday range of the start-up: five years back to two years ahead of now.
    static std::string DefaultHolidayRange();

    // --- Trading days ----------------------------------------------------------------------
    static bool IsValidTradeDay(const std::string& code, std::int64_t day);
    static bool CalValidateTradeDayFromDay(const std::string& code, const std::string& startDay,
                                           const std::string& endDay, std::vector<std::string>& days,
                                           std::map<std::string, std::vector<std::string>>& contracts);
    static bool HasValidTradeDays(const std::string& code, const std::string& startDay,
                                  const std::string& endDay);
    // At most n trading days up to `endDay`, newest first.
    static void GetLastTradeDays(const std::string& code, const std::string& endDay, std::int32_t n,
                                 std::vector<std::string>& out);
    static std::string MakeTradeDayKey(const std::string& code, const std::string& endDay, std::int32_t n);

    // --- Sessions --------------------------------------------------------------------------
    static bool IsInTradeTime(const std::string& code, std::int64_t time);
    // Session spans of the last trading days up to `day` and of the next trading day, in
    // ascending start order; the number of trading days laid out.
    static std::int32_t CalValidateTradeDayTimeZone(const std::string& code, const std::string& day,
                                                    std::vector<SessionSpan>& out);

    // --- Account, fees, margin -------------------------------------------------------------
    static UserAccountInfo GetAccountInfo();
    // Fetches the account summary; false when the reply is missing, broken or empty.
    static bool ReadAccuntInfoInit();
    static bool GetFeeRecord(const std::string& code, FeeRecord& out);
    static double CalOpenFee(const std::string& code, std::int32_t lots, double price);
    static double CalCloseFee(const std::string& code, std::int32_t lots, double price);
    static double CalMargin(const std::string& code, std::int32_t lots, double price);

    // --- History addresses -----------------------------------------------------------------
    static void GetCodeDownloadAddr(const std::string& code, char letter, std::string& path,
                                    std::string& path1, std::string& ip, std::int32_t& port,
                                    std::string& filename);
    static void SetCodeDownloadAddr(const std::string& code, char letter, const std::string& path,
                                    const std::string& path1, const std::string& ip, std::int32_t port,
                                    const std::string& filename);

    // --- Server lists and the quote-server login --------------------------------------------
    static bool GetServerJsonData();
    static void GetServerList(std::vector<std::string>& names, ServerTree& tree);
    static void GetHqIpList(std::vector<std::string>& names, std::vector<std::string>& addresses);
    // Logs in at the chosen quote front and takes the MQTT and data servers it reports; true
    // when the front answered with success.
    static bool ZepMqttAndHisServerInit();

    // Test seam: every table back to its state at program start.
    static void ResetForTesting();
};

// False for an empty code or a code ending in "ZL".
bool IsOriginalCode(const std::string& code);
// Foreign edition: a trailing month letter and year digit written out (CLZ5 -> CL 2025-12).
void FormatForeignMonth(std::string& text);
std::string MakeDisplayName(const std::string& code, const std::string& productCode,
                            const std::string& prefix);
std::string MakeCodeRow(const std::string& code, const std::string& productCode, const std::string& prefix);
void AddKindRow(const std::string& key, ProductKindTable& table, const std::string& code,
                const std::string& productCode, const std::string& prefix);
void AddKindValue(const std::string& key, ProductKindTable& table, const std::string& value);

// Downloads the server's update-time list into update/FileUpdateTime.json.
void Data_GetUpdateTimeList();
