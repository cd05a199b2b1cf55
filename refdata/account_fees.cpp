/*
 * Obtains the account summary and the per-product fee records from the business server as JSON and
 * turns them into opening fees, closing fees and margins. Both kinds of data live in the tables of
 * refdata::AccountTables() and are touched only under their mutex, which is released while a
 * request runs. The summary is replaced as a whole by ReadAccuntInfoInit and handed out as a copy.
 * A fee record is fetched the first time a product is asked for and then kept, and a failed fetch
 * is remembered for a while too. The Cal functions multiply a turnover, priced from the contract
 * record, by the rates found this way.
 */
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/time_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/http_client.h"
#include "refdata/refdata_tables.h"
#include "refdata/transfer_limits.h"

namespace {


// The "ALLData" object of a reply; false when the reply is missing, broken or holds none.
bool FetchAllData(const char* tag, const std::string& path, Json::Value& data) {
    Json::Value root;
    // A missing member comes out of the lookup as a null value, which the isObject test then
    // rejects, so absent and malformed data end the same way.
    if (!refdata::FetchJsonReply(tag, path, kBusinessServer, root)) return false;
    data = root["ALLData"];
    return data.isObject() && !data.empty();
}

// Fills `a` from the summary `d`; the number of the summary's members that were there.
int ReadAccount(const Json::Value& d, UserAccountInfo& a) {
    int found = 0;
    // Counts the key when it is present and returns its value either way; an absent key yields a
    // null value, so a partial summary is still read through to the end.
    const auto member = [&d, &found](const char* key) -> const Json::Value& {
        if (d.isMember(key)) ++found;
        return d[key];
    };
    a.buyingPower = Json_Double(member("购买力"));
    a.netAssetValue = Json_Double(member("资产净值"));
    a.totalAssetValue = Json_Double(member("资产总值"));
    a.amountCalled = Json_Double(member("追收金额"));
    a.profitAndLoss = Json_Double(member("商品盈亏"));
    a.initialMargin = Json_Double(member("基本保证金"));
    a.maintenanceMargin = Json_Double(member("维持保证金"));
    a.marginLevel = Json_Double(member("保证金水平"));
    a.highestMargin = Json_ValueAsText(member("最高保证金"));
    a.timePeriod = Json_ValueAsText(member("时段"));
    a.cashBalance = Json_Double(member("现金结余"));
    a.totalCharges = Json_Double(member("费用总额"));
    a.creditLimit = Json_Double(member("信贷限额"));
    a.controlLevel = Json_Int(member("控制级数"));
    a.marginClass = Json_ValueAsText(member("保证金级别"));
    a.broker = Json_ValueAsText(member("经纪"));
    a.company = Json_ValueAsText(member("所属公司"));
    a.serviceAccount = Json_ValueAsText(member("ZEP编号"));
    a.title = Json_ValueAsText(member("标题"));
    a.editionInUse = Json_ValueAsText(member("使用版本"));
    a.editionShown = Json_ValueAsText(member("显示版本"));
    a.displayName = Json_ValueAsText(member("显示名称"));
    a.shown = Json_ValueAsText(member("是否显示"));
    a.marketType = Json_ValueAsText(member("市场类型"));
    a.commission = Json_Double(member("手续费"));
    a.subAccount = Json_Bool(member("子帐户"));
    return found;
}

// GetFeeRecord takes an empty prefix in the result as "no fee data", so prefix is the one member
// that decides whether the record is kept.
FeeRecord ReadFee(const Json::Value& d) {
    FeeRecord f;
    f.prefix = Json_ValueAsText(d["prefix"]);
    f.name = Json_ValueAsText(d["name"]);
    f.tax = Json_Double(d["tax"]);
    f.unit = Json_ValueAsText(d["unit"]);
    f.fee_k = Json_Double(d["fee_k"]);
    f.fee_pa = Json_Double(d["fee_pa"]);
    f.fee_pb = Json_Double(d["fee_pb"]);
    f.zep_k = Json_Double(d["zep_k"]);
    f.zep_pa = Json_Double(d["zep_pa"]);
    f.zep_pb = Json_Double(d["zep_pb"]);
    return f;
}

// Turnover in money of `lots` at `price`; the contract record goes to `record`.
double Turnover(const std::string& code, std::int32_t lots, double price, InstrumentRecord& record) {
    // The result is not checked: a record still at its defaults has tickValue 0 and gives turnover
    // 0. With tickValue 10, price 3500 and 2 lots the turnover is 70000.
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    return record.tickValue * price * lots;
}

// GetFeeRecord writes its output only when it returns true, so on failure the caller gets a
// default-constructed record.
FeeRecord FeesOf(const std::string& code) {
    FeeRecord fee;
    CFuturesInstrumentInfo::GetFeeRecord(code, fee);
    return fee;
}

} // namespace

UserAccountInfo CFuturesInstrumentInfo::GetAccountInfo() {
    refdata::Accounts& a = refdata::AccountTables();
    // The copy is made while the lock is held, so a caller never sees a half-replaced summary.
    std::lock_guard lock(a.mutex);
    return a.account;
}

bool CFuturesInstrumentInfo::ReadAccuntInfoInit() {
    constexpr const char* kTag = "CFuturesInstrumentInfo::ReadAccuntInfoInit";
    const std::string path = refdata::FillRequestPath("Settlement/UserAmount.ashx?appKey=%s", GetUserId());
    Json::Value root;
    if (!refdata::FetchJsonReply(kTag, path, kBusinessServer, root)) {
        File_Log(kTag, "CommonInfo ReadAccuntInfoInit 无法获取服务器的用户数据信息  %s\r\n", path.c_str());
        return false;
    }
    const Json::Value& data = root["ALLData"];
    if (!data.isObject() || data.empty()) return false;
    // A summary naming none of the account's members is no summary (every field would read 0).
    UserAccountInfo account;
    if (ReadAccount(data, account) == 0) {
        File_Log(kTag, "用户数据信息没有可识别的字段 %s", path.c_str());
        return false;
    }
    // The lock is taken only after the transfer and the parsing, so readers do not wait for the
    // network, and each failure above leaves the previous summary in place.
    refdata::Accounts& a = refdata::AccountTables();
    std::lock_guard lock(a.mutex);
    a.account = account;
    return true;
}

bool CFuturesInstrumentInfo::GetFeeRecord(const std::string& code, FeeRecord& out) {
    constexpr const char* kTag = "CFuturesInstrumentInfo::GetFeeRecord";
    // Fees are kept by product, so the contracts of one product share one record and one request.
    const std::string product = GetProductCode(code);
    refdata::Accounts& a = refdata::AccountTables();
    // Taken before the request: a miss is stamped with the moment the attempt began, not when it
    // ended.
    const std::int64_t now = Fun_GetCurTime();
    {
        std::lock_guard lock(a.mutex);
        const auto it = a.fees.find(product);
        if (it != a.fees.end()) {
            out = it->second;
            return true;
        }
        // Within kMissRetrySeconds of a failed attempt the answer is false without a request. An
        // old miss needs no removal after a success, because the fees are looked up first.
        const auto miss = a.feeMisses.find(product);
        if (miss != a.feeMisses.end() && now - miss->second < refdata::kMissRetrySeconds) return false;
    }
    const std::string path = refdata::FillRequestPath(
        refdata::FillRequestPath("hy/recfee.ashx?appKey=%s|%s", GetUserId()), product);
    Json::Value data;
    // Commissions are asked on trading threads: the fee request gets one try's time, not a download's.
    const bool fetched = [&] {
        // The deadline object lives only as long as the lambda, so it covers this fetch and
        // nothing after it.
        const TransferDeadline deadline{std::chrono::seconds(kHttpMemTimeoutSeconds)};
        return FetchAllData(kTag, path, data);
    }();
    // A failed fetch and a reply without a prefix both end in an empty prefix and share the miss
    // path below.
    const FeeRecord fee = fetched ? ReadFee(data) : FeeRecord{};
    if (fee.prefix.empty()) {
        File_Log(kTag, "%s 没有手续费数据,手续费按0计算", product.c_str());
        std::lock_guard lock(a.mutex);
        a.feeMisses[product] = now;
        return false;
    }
    {
        // Kept under the asked product as well, so a prefix in another letter case is not
        // fetched again on every commission.
        std::lock_guard lock(a.mutex);
        // Two threads that miss together may both fetch; the later one simply overwrites the
        // entries.
        a.fees[fee.prefix] = fee;
        a.fees[product] = fee;
    }
    out = fee;
    return true;
}

// A fee_k of 1 or more is an amount per lot, below 1 a share of the turnover; tax is a share in
// both cases. For 2 lots, turnover 70000 and tax 0, fee_k 3 gives 6 and fee_k 0.0001 gives 7.
double CFuturesInstrumentInfo::CalOpenFee(const std::string& code, std::int32_t lots, double price) {
    InstrumentRecord record;
    const double t = Turnover(code, lots, price, record);
    const FeeRecord fee = FeesOf(code);
    return t * fee.tax + (fee.fee_k >= 1 ? lots * fee.fee_k : t * fee.fee_k);
}

// fee_k also selects the basis here, while fee_pa is the rate applied to it: with fee_k 3 and
// fee_pa 2, closing 2 lots costs 4. No tax is added on closing.
double CFuturesInstrumentInfo::CalCloseFee(const std::string& code, std::int32_t lots, double price) {
    InstrumentRecord record;
    const double t = Turnover(code, lots, price, record);
    const FeeRecord fee = FeesOf(code);
    return (fee.fee_k >= 1 ? lots : t) * fee.fee_pa;
}

// Uses the contract record's own ratio and needs no fee record: turnover 70000 at the default
// ratio 0.4 gives 28000.
double CFuturesInstrumentInfo::CalMargin(const std::string& code, std::int32_t lots, double price) {
    InstrumentRecord record;
    const double t = Turnover(code, lots, price, record);
    return t * record.marginRatio;
}
