#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/settings_file.h"
#include "records/auto_trade_param.h"

// The terminal's small per-user settings files, each a SetFileToJson subclass bound to one
// record. A missing file is written with the defaults of its key table at its first load.
// Numbers are stored as texts: integers "%d", doubles "%lf", times "%lld", flags "0" or "1".

// File numbers of File_GetUserSetFilePath.
enum UserSetFileNo : int {
    kUserFileSelectedContract = 0, // SelectedContract.json
    kUserFileMarketPlayback = 1,   // MarketPlayback.json
    kUserFileOrderSound = 2,       // SetOrderSound.json
    kUserFileCustomCycle = 3,      // CustomCycle.json
    kUserFileTradeAccount = 4,     // TradeAccount.json
    kUserFileAutoTrade = 5,        // AutoTradeGlobalConfig.json (the terminal's lives under system/user/)
    kUserFileAssaydeskAtgc = 6,    // AssaydeskATGC.json
    kUserFileCapitalManage = 7,    // CapitalManage.json
    kUserFileEvaluation = 8,       // EvaluationConfig.json
    kUserFilePreviewKline = 9,     // PreviewKlineCfg.json
    kUserFileDtarySet = 10,        // DtarySetCfg.json
};

// "user/<account>/<name>" for the current user; empty for an unknown number.
std::string File_GetUserSetFilePath(int fileNo);
// "system/user/<account>/AutoTradeGlobalConfig.json" for the current user.
std::string File_GetAutoTradeGlobalConfigPath();
// "system/user/<account>/AssaydeskATGC.json": the evaluation desk's strategy settings, same keys.
std::string File_GetAssaydeskAtgcPath();

// The key tables (each ended by a kSetFileKeyEnd entry).
const SetFileKeyItem* Settings_SelectedContractKeys();
const SetFileKeyItem* Settings_MarketPlaybackKeys();
const SetFileKeyItem* Settings_OrderSoundKeys();
const SetFileKeyItem* Settings_CycleKeys();
const SetFileKeyItem* Settings_CapitalManageKeys();
const SetFileKeyItem* Settings_AutoTradeKeys();
const SetFileKeyItem* Settings_PreviewKlineKeys();
const SetFileKeyItem* Settings_QuotationKeys();
const SetFileKeyItem* Settings_DtarySetKeys(); // the copy-trading program's DtarySetCfg.json

struct SelectedContractList {
    std::string strName; // names of the selected contracts joined by "/"
    std::string strCode; // their codes, in the same order
};

struct MarketPlaybackSetting {
    std::string strCode;
    double dStartTime = 0; // seconds since 1970; 0: not set
    double dEndTime = 0;
    std::int32_t nSpeed = 1;
};

inline constexpr int kOrderSoundKeyCount = 13;

// The sound file names of the order events, in key order (strOrder ... strWaring).
struct OrderSoundSetting {
    OrderSoundSetting();
    ~OrderSoundSetting();
    std::array<std::string, kOrderSoundKeyCount> texts;
};

struct PreviewKlineParam {
    std::string strTestDate1, strTestDate2, strTradeTime1, strTradeTime2;
    std::string strFilterTime1, strFilterTime2, strFilterTime3, strFilterTime4, strFilterTime5,
        strFilterTime6;
    std::string strSellTime1, strSellTime2, strCode, strCodeName;
    std::int32_t nCycle = 1;
    std::int32_t emCycleType = 60;
    std::string strParam;
    std::int64_t ttStartTime = 0;
    std::int64_t ttEndTime = 0;
    double dInitMoney = 100000000.0;

    PreviewKlineParam();
};

inline constexpr int kQuotationKeyCount = 42;

// The quotation display settings: the captions chosen on the settings page, in the order of
// Settings_QuotationKeyName.
struct QuotationSetting {
    std::array<std::string, kQuotationKeyCount> texts;
};
// The key of text i of QuotationSetting.
const char* Settings_QuotationKeyName(int index);

// Each class loads its file into its record (Load); change the record and Update saves it.
class CSelectedContractFileToJson : public SetFileToJson {
public:
    bool Load(SelectedContractList& record);
    // A history file named by its full path (the shared dialogs library's callers hand it over).
    bool LoadFile(const std::string& fullPath, SelectedContractList& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class MarketSetFileToJson : public SetFileToJson {
public:
    bool Load(MarketPlaybackSetting& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class CSetOrderSoundFileToJson : public SetFileToJson {
public:
    bool Load(OrderSoundSetting& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class CCycleFileToJson : public SetFileToJson {
public:
    bool Load(std::string& cycles);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class CCapitalManageFileToJson : public SetFileToJson {
public:
    bool Load(std::int32_t& initCapital);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class CAutoTradeFileToJson : public SetFileToJson {
public:
    bool Load(AutoTradeParam& record);
    // Another file of the same keys (relative to the program folder): the evaluation desk's.
    bool Load(const std::string& fileName, AutoTradeParam& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

class CPreviewKlineFileToJson : public SetFileToJson {
public:
    // The formula's settings file (its catalogue JSON path, relative to the program folder).
    bool Load(const std::string& jsonPath, PreviewKlineParam& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};

// config/SettingQuotation.json, one file for every account.
class SettingQuotationToJson : public SetFileToJson {
public:
    bool Load(QuotationSetting& record);
    bool ReadFromMap(TextMap& map, void* record) override;
    bool WriteToMap(TextMap& map, void* record) override;
};
