#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "records/instrument_record.h"

// The records of the reference data. Texts are 8-bit GBK as the business server sends them;
// every time value is 64-bit seconds since 1970.

// One product's names as the quote list and the pickers show them.
struct GoodsEntry {
    std::string exchangeName;
    std::string exchangeCode;
    std::string productName;
    std::string displayName; // display name of the code
};

// One member of a product in the goods data, with the caption kept for it.
struct ProductKind {
    std::string kindText;            // caption ("主力合约", "有效合约", ...)
    std::string key;                 // member key ("ZL", "valid_instrument", ...)
    std::vector<std::string> values; // an alias kind holds "alias(real)", e.g. rbZL(rb2405)
};

struct ProductEntry {
    std::string name;
    std::string code;
    std::vector<ProductKind> kinds; // in key order
};

struct ExchangeEntry {
    std::string name;
    std::string code;
    std::string source; // decimal text
    std::vector<ProductEntry> products;
};

struct ProductRef {
    std::string productCode;
    std::string productName;
};

struct ExchangeProducts {
    std::string exchangeCode;
    std::string exchangeName;
    std::vector<ProductRef> products;
};

using ExchangeList = std::vector<ExchangeEntry>;
using ExchangeProductList = std::vector<ExchangeProducts>;
using GoodsMap = std::map<std::string, GoodsEntry>;
// member key -> rows or values of one product
using ProductKindTable = std::map<std::string, std::vector<std::string>>;
// product name -> its kind table
using ProductKindMap = std::map<std::string, ProductKindTable>;

// Per-product fee record from the business server.
struct FeeRecord {
    std::string prefix; // product code as the server gives it
    std::string name;
    double tax = 0; // rate on turnover
    std::string unit;
    double fee_k = 0; // opening: per lot when 1 or more, else a rate on turnover
    double fee_pa = 0;
    double fee_pb = 0;
    double zep_k = 0;
    double zep_pa = 0;
    double zep_pb = 0;
};

// One span over which `hy` was the main contract (or over which a contract trades).
struct MainContractSpan {
    std::string hy;
    std::string startDate; // YYYYMMDD, local
    std::string endDate;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
};

// Rows of the exchange groups of the contract lists.
struct HqContractRow {
    std::string exchangeCode;
    std::string productCode;
    std::string displayName;
    std::string contractCode;
    std::string spare1;
    std::string spare2;
};

struct HqMainRow {
    std::int32_t value = 0;
    HqContractRow contract; // the current main contract
    std::string aliasDisplayName;
    std::string aliasCode;
};

struct HqProductRow {
    std::string exchangeCode;
    std::string productName;
    std::string productCode;
    std::vector<HqContractRow> contracts;
    std::vector<HqContractRow> spare;
    std::vector<HqMainRow> mains;
    InstrumentRecord mainRecord;
};

struct HqExchangeGroup {
    std::string exchangeName;
    std::string exchangeCode;
    std::vector<HqProductRow> rows;
};

using HqExchangeGroupList = std::vector<HqExchangeGroup>;

// The account summary of the service's user.
struct UserAccountInfo {
    double buyingPower = 0;        // 购买力
    double netAssetValue = 0;      // 资产净值
    double totalAssetValue = 0;    // 资产总值
    double amountCalled = 0;       // 追收金额
    double profitAndLoss = 0;      // 商品盈亏
    double initialMargin = 0;      // 基本保证金
    double maintenanceMargin = 0;  // 维持保证金
    double marginLevel = 0;        // 保证金水平
    double commission = 0;         // 手续费
    std::string highestMargin;     // 最高保证金
    std::string timePeriod;        // 时段
    double cashBalance = 0;        // 现金结余
    double totalCharges = 0;       // 费用总额
    double creditLimit = 0;        // 信贷限额
    std::int32_t controlLevel = 0; // 控制级数
    std::string marginClass;       // 保证金级别
    std::string broker;            // 经纪
    std::string company;           // 所属公司
    std::string serviceAccount;    // ZEP编号
    std::string title;             // 标题
    std::string editionInUse;      // 使用版本
    std::string editionShown;      // 显示版本
    std::string displayName;       // 显示名称
    std::string shown;             // 是否显示
    std::string marketType;        // 市场类型
    bool subAccount = false;       // 子帐户
};

// One front of a server list.
struct ServerEntry {
    std::string ServerName;
    std::string ip; // host:port
    std::string brokerid;
};

// server name -> list kind ("hqiplist", "jyiplist") -> fronts in file order
using ServerTree = std::map<std::string, std::map<std::string, std::vector<ServerEntry>>>;

// Where the history of a contract and period letter is fetched from.
struct CodeDownloadAddr {
    std::string path;
    std::string path1;
    std::string ip;
    std::string filename;
    std::int32_t port = 0;
};

// A session span (start, end), seconds since 1970.
using SessionSpan = std::pair<std::int64_t, std::int64_t>;
